/*
 * Runs one platform audio input on a dedicated QThread, sending every call to it through a QObject
 * that lives on that thread. Construction starts the thread. start and stop block until their work
 * has run there. Destruction stops the capture, frees the input on the capture thread, and then
 * ends the thread.
 */
#include "audio/LXCaptureEngine.h"

#include <QMetaObject>

LXCaptureEngine::LXCaptureEngine(std::unique_ptr<platform::AudioInput> input)
    : input_(std::move(input)), context_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("com.brindlecove.capture"));
    context_->moveToThread(&thread_);
    thread_.start();
}

LXCaptureEngine::~LXCaptureEngine() {
    stop();
    // The input lives and dies on the capture thread, where its device objects were made.
    runOnCaptureThread([this] { input_.reset(); });
    thread_.quit();
    thread_.wait();
    // Its thread has ended, so nothing can reach it any more.
    context_.reset();
}

void LXCaptureEngine::runOnCaptureThread(const std::function<void()> &work) {
    // Work already on the capture thread runs at once; a blocking queued call to its own thread
    // would deadlock.
    if (QThread::currentThread() == &thread_)
        work();
    else
        QMetaObject::invokeMethod(context_.get(), work, Qt::BlockingQueuedConnection);
}

bool LXCaptureEngine::start(platform::AudioInput::BufferHandler handler,
                            std::function<void(const platform::Error &)> interrupted,
                            platform::Error *error) {
    bool started = false;
    // Set before the input starts so that an interruption during start is still forwarded; it is
    // cleared again if start fails.
    running_ = true;
    runOnCaptureThread([&] {
        input_->setInterruptionHandler(
            [this, interrupted = std::move(interrupted)](const platform::Error &cause) {
                // exchange lets the interruption be reported at most once, and never after stop
                // has cleared the flag.
                if (running_.exchange(false))
                    interrupted(cause);
            });
        started = input_->start(std::move(handler), error);
    });
    if (!started)
        running_ = false;
    return started;
}

void LXCaptureEngine::stop() {
    running_ = false;
    runOnCaptureThread([this] {
        if (input_)
            input_->stop();
    });
}
