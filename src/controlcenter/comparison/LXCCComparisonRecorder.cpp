/*
 * Connects a capture engine to a capture processor. The engine delivers microphone buffers from
 * its thread, and the processor converts and keeps them. start builds both and returns null if
 * either step fails. stop halts the engine and turns the processor's sample count into seconds.
 * writeWAV finalizes the processor into a file at the given path.
 */
#include "controlcenter/comparison/LXCCComparisonRecorder.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXCaptureEngine.h"

#include <QUrl>

namespace {

constexpr double kNormalizedRate = 16000;

} // namespace

std::unique_ptr<LXCCComparisonRecorder>
LXCCComparisonRecorder::start(std::unique_ptr<platform::AudioInput> input, platform::Error *error) {
    std::unique_ptr<LXCCComparisonRecorder> recorder(new LXCCComparisonRecorder);
    recorder->engine_ = std::make_unique<LXCaptureEngine>(std::move(input));
    // The processor takes its format from the engine, so the engine has to be built first.
    recorder->processor_ = LXAudioCaptureProcessor::create(recorder->engine_->format(), false, {}, error);
    if (!recorder->processor_)
        return nullptr;
    LXAudioCaptureProcessor *processor = recorder->processor_.get();
    // A buffer that cannot be converted is dropped; an interrupted device just ends the
    // recording early, and the user's stop keeps what came before.
    const bool started = recorder->engine_->start(
        [processor](const platform::AudioBuffer &buffer) { processor->processInputBuffer(buffer); },
        [](const platform::Error &) {}, error);
    // If the engine does not start, the recorder is dropped here and its destructor cancels the
    // processor.
    return started ? std::move(recorder) : nullptr;
}

LXCCComparisonRecorder::~LXCCComparisonRecorder() {
    if (engine_)
        engine_->stop();
    // A processor already finalized by writeWAV is left alone; otherwise what it holds is
    // cancelled.
    if (processor_ && !processor_->finalized())
        processor_->cancel();
}

double LXCCComparisonRecorder::stop() {
    engine_->stop();
    // Duration is the sample count divided by the 16 kHz normalized rate: 8000 samples give 0.5
    // seconds.
    return double(processor_->sourceSamples()) / kNormalizedRate;
}

bool LXCCComparisonRecorder::writeWAV(const QString &path, platform::Error *error) {
    return processor_->finalizeToWAV(QUrl::fromLocalFile(path), error);
}
