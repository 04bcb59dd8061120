#pragma once

#include "platform/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

inline const QString LXRecordingArchiveErrorDomain =
    QStringLiteral("com.quolmar.brindlecove.recording-archive");
// Posted synchronously on the calling thread after the folder changed (a recording saved
// or deleted, a clear completed); no object, no user info.
inline const QString LXRecordingArchiveDidChangeNotification =
    QStringLiteral("LXRecordingArchiveDidChangeNotification");

// An error of the archive domain (code 1); an absent message becomes the generic one.
platform::Error LXRAError(const QString &message,
                          const std::optional<platform::Error> &underlying = std::nullopt);

// The session identifier reduced to letters, digits, "-" and "_"; "unknown-session" when
// nothing remains. A UUID passes unchanged.
QString LXRASafeSessionIdentifier(const QString &sessionIdentifier);

// The three ways the archive can make a file, in the order it tries them. Each writes a new
// file at the destination or leaves nothing there.
struct LXRecordingArchiveEncoders {
    std::function<bool(const QString &source, const QString &destination, const QVariantMap &metadata,
                       QVariantMap *statistics, platform::Error *error)>
        encodeOggOpus;
    std::function<bool(const QString &source, const QString &destination, platform::Error *error)>
        transcodeM4A;
    std::function<bool(const QString &source, const QString &destination, platform::Error *error)>
        transcodeWAV;

    // libopusenc, then AAC in M4A, then WAV.
    static LXRecordingArchiveEncoders standard();
};

// The recordings kept with the history: one file per session, "<safe id>.ogg", ".m4a" or
// ".wav", in the Recordings folder. Only files named that way are ever listed, exported,
// counted or deleted, so a folder chosen through "BRINDLECOVE_RECORDINGS_DIRECTORY" can
// hold other files safely. A file becomes visible only by the final rename of a complete
// hidden temporary file. Stateless; any thread.
class LXRecordingArchive {
public:
    // "BRINDLECOVE_RECORDINGS_DIRECTORY" when set and not empty, else "Recordings" in the
    // program's folder under Application Support. Creates nothing.
    static QString recordingsDirectoryPath();
    // Creates the folder with mode 0700; the program's own folder is also tightened to
    // 0700, while a folder chosen by the user keeps its mode.
    static bool ensureRecordingsDirectory(platform::Error *error = nullptr);

    static QStringList recordingFiles();
    static quint64 recordingCount();
    // Null when the session has no recording.
    static QString recordingPathForSessionIdentifier(const QString &sessionIdentifier);
    // True when there is none.
    static bool deleteRecordingForSessionIdentifier(const QString &sessionIdentifier,
                                                    platform::Error *error = nullptr);

    // Decode the source to 16 kHz mono PCM16 and write it as AAC in M4A, or as WAV.
    static bool transcodeRecordingToM4A(const QString &source, const QString &destination,
                                        platform::Error *error = nullptr);
    static bool transcodeRecordingToWAV(const QString &source, const QString &destination,
                                        platform::Error *error = nullptr);

    // Saves the session's recording: a valid live Ogg Opus source is adopted as it is;
    // anything else is encoded to Ogg Opus, else AAC in M4A, else WAV. Replaces the
    // session's previous recording only once the new one is in place. The saved file's
    // path, or null with the error.
    static QString archiveRecording(const QString &source, const QString &sessionIdentifier,
                                    const QVariantMap &metadata = {}, QVariantMap *diagnostics = nullptr,
                                    platform::Error *error = nullptr);
    static QString archiveRecording(const QString &source, const QString &sessionIdentifier,
                                    const QVariantMap &metadata, QVariantMap *diagnostics,
                                    platform::Error *error, const LXRecordingArchiveEncoders &encoders);

    // Copies the recording to the Downloads folder ("BRINDLECOVE_DOWNLOADS_DIRECTORY" when
    // set) as "Brindlecove-<yyyyMMdd-HHmmss>.<ext>", numbered "-2", "-3"... when taken.
    // Null without an error when the session has no recording.
    static QString exportRecordingForSessionIdentifier(const QString &sessionIdentifier,
                                                       const QDateTime &createdAt,
                                                       platform::Error *error = nullptr);

    // Deletes every recording; on a failure stops and reports what was deleted so far.
    static bool clearAllRecordings(quint64 *count = nullptr, quint64 *bytes = nullptr,
                                   platform::Error *error = nullptr);
};
