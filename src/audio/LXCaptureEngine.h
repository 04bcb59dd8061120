#pragma once

#include "platform/AudioInput.h"

#include <QThread>

#include <atomic>
#include <memory>

// One recording's microphone on a thread of its own, so that converting every 1024-frame
// buffer never waits for the main thread (nor the main thread for it). The input is
// started and stopped on that thread; its buffers and its interruption arrive there.
class LXCaptureEngine {
public:
    explicit LXCaptureEngine(std::unique_ptr<platform::AudioInput> input);
    // Stops the capture and ends the thread.
    ~LXCaptureEngine();
    LXCaptureEngine(const LXCaptureEngine &) = delete;
    LXCaptureEngine &operator=(const LXCaptureEngine &) = delete;

    platform::AudioFormat format() const { return input_->format(); }
    // Waits until the input has started (or failed to).
    bool start(platform::AudioInput::BufferHandler handler,
               std::function<void(const platform::Error &)> interrupted, platform::Error *error);
    // Waits until no buffer will be delivered any more.
    void stop();
    bool isRunning() const { return running_; }

private:
    void runOnCaptureThread(const std::function<void()> &work);

    std::unique_ptr<platform::AudioInput> input_;
    QThread thread_;
    std::unique_ptr<QObject> context_;
    std::atomic<bool> running_ = false;
};
