/*
 * Keeps one recording's developer record behind a mutex, builds its starting keys and its final
 * entry, and appends that entry to a JSON array file. The session controller seeds the record with
 * LXRecordingDiagnosticsStartValues. The capture thread then counts frames into it while the main
 * thread stamps moments. At the end a snapshot goes through LXRecordingDiagnosticsEntry to
 * LXAppendRecordingDiagnostics, which reads the whole array, adds one redacted entry, trims the
 * oldest entries past the cap and rewrites the file.
 */
#include "session/LXRecordingDiagnostics.h"

#include "pipeline/LXMetricsFile.h"
#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SecretRedaction.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Cap on entries kept in the file; trimming removes from the front, so the oldest entries go
// first.
constexpr qsizetype kMaximumEntries = 500;

} // namespace

void LXRecordingDiagnostics::noteAudioFrame(double time) {
    std::lock_guard lock(mutex_);
    // Only the first call sets this time; later frames leave it unchanged.
    const QString first = QStringLiteral("first_audio_frame_at");
    if (!values_.contains(first))
        values_.insert(first, time);
    const QString count = QStringLiteral("local_audio_frame_count");
    // The count is read back as an unsigned 64-bit value; a missing key reads as 0, so the first
    // frame makes it 1 even without the start values.
    values_.insert(count, values_.value(count).toULongLong() + 1);
}

void LXRecordingDiagnostics::stampOnce(const QString &key, double time) {
    // The negated test also rejects NaN, which a plain time <= 0 check would let through.
    if (key.isEmpty() || !(time > 0))
        return;
    std::lock_guard lock(mutex_);
    if (!values_.contains(key))
        values_.insert(key, time);
}

void LXRecordingDiagnostics::set(const QString &key, const QVariant &value) {
    std::lock_guard lock(mutex_);
    values_.insert(key, value);
}

QVariantMap LXRecordingDiagnostics::snapshot() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can read it while the capture thread
    // keeps counting.
    return values_;
}

QVariantMap LXRecordingDiagnosticsStartValues(const LXRecordingDiagnosticsStart &start) {
    // A null identifier becomes an empty string, so the key always holds a string. Counters start
    // at 0 and flags at false, so an event that never happened reads as false rather than as a
    // missing key.
    return {
        {QStringLiteral("recordingId"),
         start.recordingIdentifier.isNull() ? QStringLiteral("") : start.recordingIdentifier},
        {QStringLiteral("generation"), QVariant::fromValue<qulonglong>(start.generation)},
        {QStringLiteral("shortcut_pressed_at"), start.pressedAt},
        {QStringLiteral("transcribeProvider"), start.transcribeProvider},
        {QStringLiteral("transcribeModel"), start.transcribeModel},
        {QStringLiteral("cloud_task_created"), false},
        {QStringLiteral("has_detected_speech"), false},
        {QStringLiteral("cancelled_for_no_speech"), false},
        {QStringLiteral("stopped_for_continuous_silence"), false},
        {QStringLiteral("stopped_for_hard_limit"), false},
        {QStringLiteral("local_audio_frame_count"), QVariant::fromValue<qulonglong>(0)},
        {QStringLiteral("audio_chunk_count"), QVariant::fromValue<qulonglong>(0)},
        {QStringLiteral("audio_chunk_loss_detected"), false},
        {QStringLiteral("audio_chunk_duplicate_detected"), false},
        {QStringLiteral("audio_chunk_out_of_order_detected"), false},
        {QStringLiteral("hard_limit_enabled"), start.hardLimitEnabled},
        {QStringLiteral("start_sound_suppression_seconds"), start.startSoundSuppressionSeconds},
    };
}

QVariantMap LXRecordingDiagnosticsEntry(const QVariantMap &record, const QVariantMap &guardSnapshot,
                                        const QString &outcome, double finishedAt, double recordedAt) {
    QVariantMap entry = record;
    // The guard snapshot is inserted over the record, so on a shared key the guard's value wins.
    entry.insert(guardSnapshot);
    entry.insert(QStringLiteral("outcome"), outcome.isEmpty() ? QStringLiteral("unknown") : outcome);
    entry.insert(QStringLiteral("finished_at"), finishedAt);
    const QVariant captureStart = record.value(QStringLiteral("local_capture_started_at"));
    entry.insert(QStringLiteral("local_capture_seconds"),
                 captureStart.isValid() ? std::max(0.0, finishedAt - captureStart.toDouble()) : 0.0);
    entry.insert(QStringLiteral("recorded_at"), recordedAt);
    return entry;
}

void LXAppendRecordingDiagnostics(const QVariantMap &entry) {
    if (entry.isEmpty())
        return;
    const auto folder = platform::Folder::openPrivate(platform::applicationSupportDirectory());
    // Without the private folder nothing is written.
    if (!folder)
        return;
    // Only the file name is taken from the URL; the folder opened above decides where it lives.
    const QString name = QFileInfo(LXRecordingDiagnosticsFileURL()).fileName();
    QJsonArray entries;
    const platform::json::FileContent file = platform::json::readFile(*folder, name);
    // A missing file leaves entries empty, so the first append creates a one-element array.
    if (file.exists && file.document.isArray()) {
        entries = file.document.array();
    } else if (file.exists) {
        // Developer records, but still the only copy: kept aside, never written over.
        platform::Error moveError;
        // An empty path back means the move failed; the append then stops, so the damaged file
        // stays where it is.
        if (platform::moveDamagedFileAside(folder->pathOf(name),
                                           QStringLiteral("recording-protection-metrics"), &moveError)
                .isEmpty()) {
            platform::log(QStringLiteral("Brindlecove recording diagnostics damaged and could not be moved "
                                         "aside (%1); not saved")
                              .arg(moveError.message));
            return;
        }
    }
    // An entry that JSON cannot represent is not written, and the file is left as it was.
    if (!platform::json::canRepresent(entry))
        return;
    // Redaction runs on the whole entry before it joins the array.
    entries.append(QJsonValue::fromVariant(platform::redactSecrets(QVariant(entry))));
    // Example: 500 stored entries plus one gives 501, and one removal from the front leaves the
    // newest 500.
    while (entries.size() > kMaximumEntries)
        entries.removeFirst();
    folder->writeFileAtomically(name, QJsonDocument(entries).toJson(QJsonDocument::Indented));
}

QString LXRecordingLocalizedString(const char *key, const char *builtInText) {
    // The key goes in as Qt's disambiguation argument and the built-in text as the source text;
    // translate returns the source text when no translation matches.
    return QCoreApplication::translate("Localizable", builtInText, key);
}
