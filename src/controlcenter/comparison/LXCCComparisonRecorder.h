#pragma once

#include "platform/AudioInput.h"
#include "platform/Error.h"

#include <QString>

#include <memory>

class LXAudioCaptureProcessor;
class LXCaptureEngine;

// One test recording of the comparison tools: the microphone on the capture thread,
// normalized by the capture processor to 16 kHz mono PCM16 (no archive), kept in memory until
// it is written as a WAV.
class LXCCComparisonRecorder {
public:
    // Null with the reason when the input has no usable format or does not start.
    static std::unique_ptr<LXCCComparisonRecorder> start(std::unique_ptr<platform::AudioInput> input,
                                                         platform::Error *error = nullptr);
    // Stops a running capture and drops what it heard.
    ~LXCCComparisonRecorder();
    LXCCComparisonRecorder(const LXCCComparisonRecorder &) = delete;
    LXCCComparisonRecorder &operator=(const LXCCComparisonRecorder &) = delete;

    // Ends the capture (no buffer arrives afterwards) and answers the seconds recorded.
    double stop();
    // The recording as a WAV at `path` (written atomically, mode 0600); after stop() only.
    bool writeWAV(const QString &path, platform::Error *error = nullptr);

private:
    LXCCComparisonRecorder() = default;

    std::unique_ptr<LXAudioCaptureProcessor> processor_;
    // Declared after the processor: the capture ends before the processor goes.
    std::unique_ptr<LXCaptureEngine> engine_;
};
