#pragma once

#include <QString>
#include <QVariantMap>

#include <mutex>

// The developer record of one recording: the guard's verdicts and the moments of the
// capture, written once to "recording-protection-metrics.json" when the recording ends.
// The capture thread counts frames into it while the main thread stamps it, so every
// access holds its lock.
class LXRecordingDiagnostics {
public:
    explicit LXRecordingDiagnostics(QVariantMap initial) : values_(std::move(initial)) {}

    // Capture thread: the first frame's time once, and one more frame.
    void noteAudioFrame(double time);
    // The first stamp of a key wins; keys without a name and times not above 0 are ignored.
    void stampOnce(const QString &key, double time);
    void set(const QString &key, const QVariant &value);
    QVariantMap snapshot() const;

private:
    mutable std::mutex mutex_;
    QVariantMap values_;
};

// The keys a recording starts with.
struct LXRecordingDiagnosticsStart {
    QString recordingIdentifier;
    quint64 generation = 0;
    double pressedAt = 0;
    QString transcribeProvider;
    QString transcribeModel;
    bool hardLimitEnabled = false;
    double startSoundSuppressionSeconds = 0;
};
QVariantMap LXRecordingDiagnosticsStartValues(const LXRecordingDiagnosticsStart &start);

// The entry written for an ended recording: the record, then the guard's snapshot over it,
// the outcome ("unknown" when none), the end time and the capture length (from the capture
// start stamp, never below 0; 0 without one), and the wall-clock time.
QVariantMap LXRecordingDiagnosticsEntry(const QVariantMap &record, const QVariantMap &guardSnapshot,
                                        const QString &outcome, double finishedAt, double recordedAt);

// Appends one entry to "recording-protection-metrics.json", keeping the newest 500, its
// texts without any key the program holds; the file is replaced whole in one atomic write
// (0600). A file that is not a JSON array is moved
// aside first and never overwritten; an empty entry and every failure change nothing.
void LXAppendRecordingDiagnostics(const QVariantMap &entry);

// The text a recording message shows: the "Localizable" translation of the built-in text
// when the program has one, else the built-in text.
QString LXRecordingLocalizedString(const char *key, const char *builtInText);
