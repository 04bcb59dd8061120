#pragma once

#include "controlcenter/comparison/LXCCComparisonRecorder.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The one test audio file the two comparison tools share, and the recording that makes the
// next one. Whichever tool records or takes a chosen file replaces (and deletes) the file
// before; the file goes with this object. Main thread only.
class LXCCComparisonAudio {
public:
    using InputFactory = std::function<std::unique_ptr<platform::AudioInput>()>;

    // The default microphone when no factory is given.
    explicit LXCCComparisonAudio(InputFactory makeInput = {});
    // Stops a recording and deletes the test audio file.
    ~LXCCComparisonAudio();
    LXCCComparisonAudio(const LXCCComparisonAudio &) = delete;
    LXCCComparisonAudio &operator=(const LXCCComparisonAudio &) = delete;

    // The current test audio file; empty while recording and when there is none.
    QString filePath() const { return filePath_; }
    bool recording() const { return recorder_ != nullptr; }

    // Starts a recording into a new file of that name prefix in the private temporary root.
    // On failure nothing changes; on success the previous file is deleted and there is no
    // test audio until the stop.
    bool startRecording(const QString &fileNamePrefix, platform::Error *error);

    struct Stopped {
        double seconds = 0;
        // The WAV, or empty when the recording was too short or could not be written (then
        // `error` says why).
        QString path;
        std::optional<platform::Error> error;
    };
    // Ends the recording: shorter than the minimum, nothing is kept; otherwise the WAV is
    // written. The file does not become the test audio here: each tool decides when.
    std::optional<Stopped> stopRecording();

    // Makes `path` the test audio; a different previous file is deleted.
    void setFilePath(const QString &path);

    // The private temporary root, or empty with the reason.
    static QString temporaryFolder(platform::Error *error);
    // Removes a file of ours, ignoring failures.
    static void deleteFile(const QString &path);

private:
    InputFactory makeInput_;
    QString filePath_;
    QString recordingPath_;
    std::unique_ptr<LXCCComparisonRecorder> recorder_;
};
