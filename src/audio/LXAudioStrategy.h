#pragma once

#include "audio/LXAudioTransportPlan.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QVariant>
#include <QVariantMap>

#include <optional>

extern const QString LXAudioCapabilityDefaultsPrefix; // "audioOpusCapability.v1"
extern const QString LXAudioActiveSessionMarker;      // ".active"

// Trimmed, lower-cased text; absent counts as empty.
QString LXAudioNormalized(const QString &value);
// The normalized text with every UTF-16 unit that is not a letter or digit replaced by "-";
// "unknown" when empty.
QString LXAudioSafeComponent(const QString &value);
// "audioOpusCapability.v1.<safe provider>.<safe model>.ogg_opus".
QString LXAudioCapabilityKey(const QString &provider, const QString &model);
// A date stays a date; a value whose numeric reading is above 0 is seconds since 1970;
// anything else is an invalid date.
QDateTime LXAudioDateFromValue(const QVariant &value);
// "2025-03-01T08:15:30Z"; empty for an invalid date.
QString LXAudioISO8601String(const QDateTime &date);

// Stateless service: transport planning per provider and model, the memory of providers
// that rejected Ogg Opus (24 h cool-down in the user defaults), the audio strategy
// diagnostics file, and private temporary folders for audio jobs.
class LXAudioStrategy {
public:
    static LXAudioTransportPlan plan(const QString &provider, const QString &model, bool isRealtime,
                                     bool encoderAvailable);

    // The stored record, always with "state"; an ended cool-down is written back as
    // available on reading.
    static QVariantMap capability(const QString &provider, const QString &model);
    static void markOpusSuccess(const QString &provider, const QString &model);
    static void markOpusRejected(const QString &provider, const QString &model, const QString &reason);
    static void resetOpusCooling(const QString &provider, const QString &model);
    static void resetAllOpusCooling();

    // MIME type by the file's extension, "application/octet-stream" when unknown.
    static QString contentTypeForAudioFile(const QString &path);

    static QString applicationSupportDirectory();
    static QString diagnosticsFilePath(); // "audio-strategy-diagnostics.json" in it
    // Appends the event with "recordedAt", keeping the newest 500, its texts without any
    // key the program holds; errors are ignored.
    static void recordDiagnostic(const QVariantMap &event);
    static std::optional<QVariantMap> latestDiagnostic();

    // "BrindlecoveAudioSessions" in the private temporary root; empty when that root is
    // refused.
    static QString temporaryAudioRoot();
    // "BRINDLECOVE_KEEP_TEMP_AUDIO" is "1" or "true" in any letter case.
    static bool shouldKeepTemporaryAudio();
    // A 0700 folder for one job, holding the ".active" marker; empty with an error on
    // failure, leaving nothing half made.
    static QString createTemporarySessionDirectory(const QString &identifier,
                                                   platform::Error *error = nullptr);
    // Removes a folder made above (a folder directly in the root; anything else is refused);
    // "result", "removed", "bytes", "errorCode".
    static QVariantMap removeTemporarySessionDirectory(const QString &path);
    // The launch sweep of folders (and their markers) older than a day.
    static QVariantMap cleanupExpiredTemporaryAudio();
};
