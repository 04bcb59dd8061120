/*
 * Owns the shared test audio file and runs one recording at a time through LXCCComparisonRecorder.
 * startRecording builds a recorder from the input factory. Only once that recorder runs does it
 * delete the previous file and clear filePath_. stopRecording writes the WAV when it is long
 * enough and deletes it otherwise, then returns the path without installing it. A tool installs a
 * file through setFilePath. recordingPath_ holds a value only between a start and its stop.
 */
#include "controlcenter/comparison/LXCCComparisonAudio.h"

#include "controlcenter/comparison/LXCCComparisonValues.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

LXCCComparisonAudio::LXCCComparisonAudio(InputFactory makeInput) : makeInput_(std::move(makeInput)) {
    if (!makeInput_)
        makeInput_ = [] { return std::make_unique<platform::MicrophoneAudioInput>(); };
}

LXCCComparisonAudio::~LXCCComparisonAudio() {
    // Resetting the recorder stops a running capture. recordingPath_ needs no removal here because
    // the WAV is only written inside stopRecording.
    recorder_.reset();
    deleteFile(filePath_);
}

QString LXCCComparisonAudio::temporaryFolder(platform::Error *error) {
    return platform::privateTemporaryRoot(error);
}

void LXCCComparisonAudio::deleteFile(const QString &path) {
    if (!path.isEmpty())
        QFile::remove(path);
}

bool LXCCComparisonAudio::startRecording(const QString &fileNamePrefix, platform::Error *error) {
    // The folder is checked before the recorder starts, so a missing root leaves the current test
    // audio in place.
    const QString folder = temporaryFolder(error);
    if (folder.isEmpty())
        return false;
    std::unique_ptr<LXCCComparisonRecorder> recorder = LXCCComparisonRecorder::start(makeInput_(), error);
    if (!recorder)
        return false;
    recorder_ = std::move(recorder);
    recordingPath_ = QDir(folder).filePath(LXCCComparisonRecordingFileName(fileNamePrefix));
    deleteFile(filePath_);
    filePath_.clear();
    return true;
}

std::optional<LXCCComparisonAudio::Stopped> LXCCComparisonAudio::stopRecording() {
    if (!recorder_)
        return std::nullopt;
    Stopped stopped;
    stopped.seconds = recorder_->stop();
    // Example: a 0.2 second recording is below the 0.35 minimum, so no WAV is written, path stays
    // empty and error stays unset.
    if (stopped.seconds >= LXCCComparisonMinimumRecordingSeconds) {
        platform::Error error;
        if (recorder_->writeWAV(recordingPath_, &error))
            stopped.path = recordingPath_;
        else
            stopped.error = error;
    }
    recorder_.reset();
    // This also removes a partial or failed write; a path that was never written is simply
    // ignored.
    if (stopped.path.isEmpty())
        deleteFile(recordingPath_);
    recordingPath_.clear();
    return stopped;
}

void LXCCComparisonAudio::setFilePath(const QString &path) {
    // Setting the current path again keeps that file instead of deleting the file that is now
    // current.
    if (!filePath_.isEmpty() && filePath_ != path)
        deleteFile(filePath_);
    filePath_ = path;
}
