// Capture processor and stream encoder speed, reported as multiples of real time
// ("xRealTime" = seconds of audio handled per second of one core).

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXOpusEncoder.h"

#include <benchmark/benchmark.h>
#include <opus/opusenc.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Ten seconds at the device rate: 470 buffers × 1024 frames = 481,280 frames, about 10.03 s at
// 48,000 frames a second.
constexpr double kDeviceRate = 48000;
constexpr int kChannels = 2;
constexpr qint64 kFrames = 1024;
constexpr int kBuffers = 470; // about 10 s of microphone audio

// 10 s of stereo speech-like sound: a voiced tone that pauses every other second.
std::vector<platform::AudioBuffer> microphoneBuffers() {
    std::vector<platform::AudioBuffer> buffers;
    // One interleaved buffer of 1024 × 2 = 2048 floats, overwritten for every buffer.
    std::vector<float> interleaved(size_t(kFrames * kChannels));
    for (int b = 0; b < kBuffers; ++b) {
        for (qint64 i = 0; i < kFrames; ++i) {
            // Time is taken from the frame's place in the whole stream, so the tone continues
            // without a jump from one buffer to the next; buffer 2 starts at 2048 / 48000 ≈ 0.043
            // s.
            const double t = double(b * kFrames + i) / kDeviceRate;
            // Whole seconds 0, 2, 4 … carry a 220 Hz tone of amplitude 0.2, and the odd seconds
            // are silent.
            const double voiced = (int(t) % 2 == 0) ? 0.2 * std::sin(2 * std::numbers::pi * 220 * t) : 0.0;
            // Left goes at 2i and right at 2i + 1, scaled by 0.9 so the two channels are not
            // identical.
            interleaved[size_t(i * 2)] = float(voiced);
            interleaved[size_t(i * 2 + 1)] = float(voiced * 0.9);
        }
        buffers.push_back(
            platform::AudioBuffer::fromInterleavedFloat(interleaved.data(), kFrames, kChannels, kDeviceRate));
    }
    return buffers;
}

// 10 s of normalized PCM16 in the chunks the processor hands on (about 341 samples).
std::vector<QByteArray> normalizedChunks() {
    std::vector<QByteArray> chunks;
    for (int c = 0; c < kBuffers; ++c) {
        // Each chunk is 341 samples of 2 bytes, written in host byte order, and the tone's phase
        // runs on across chunks at 16 kHz.
        QByteArray chunk(341 * 2, Qt::Uninitialized);
        auto *samples = reinterpret_cast<qint16 *>(chunk.data());
        for (int i = 0; i < 341; ++i)
            samples[i] = qint16(6000 * std::sin(2 * std::numbers::pi * 220 * double(c * 341 + i) / 16000));
        chunks.push_back(chunk);
    }
    return chunks;
}

void reportRealTime(benchmark::State &state, double audioSecondsPerIteration) {
    // kIsRate divides the audio seconds of all iterations by the measured time, which UseRealTime
    // makes wall time; 20 iterations of 10.03 s in 1 s report 200.
    state.counters["xRealTime"] = benchmark::Counter(audioSecondsPerIteration * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_CaptureProcessor48kStereo(benchmark::State &state) {
    const auto buffers = microphoneBuffers();
    for (auto _ : state) {
        // A new processor is made each iteration, so its creation and the cancel are timed
        // together with the buffers.
        auto processor = LXAudioCaptureProcessor::create(
            {platform::AudioFormat::SampleType::Float32, kDeviceRate, kChannels, true}, false, 0, {});
        for (const auto &buffer : buffers)
            benchmark::DoNotOptimize(processor->processInputBuffer(buffer));
        processor->cancel();
    }
    reportRealTime(state, kBuffers * kFrames / kDeviceRate);
}
BENCHMARK(BM_CaptureProcessor48kStereo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpusStreamEncoder(benchmark::State &state) {
    const auto chunks = normalizedChunks();
    for (auto _ : state) {
        auto encoder = LXOpusStreamEncoder::create({});
        benchmark::DoNotOptimize(encoder->headerData());
        for (const auto &chunk : chunks)
            benchmark::DoNotOptimize(encoder->appendPCM16(chunk));
        benchmark::DoNotOptimize(encoder->finish());
    }
    // 470 × 341 = 160,270 samples; dividing by 16000.0 keeps the fraction, about 10.017 s, where
    // integer division would give 10.
    reportRealTime(state, kBuffers * 341 / 16000.0);
}
BENCHMARK(BM_OpusStreamEncoder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: libopusenc called directly with the same settings and the same page
// hand-out after every chunk.
void BM_LibopusencDirect(benchmark::State &state) {
    const auto chunks = normalizedChunks();
    // Appends every ready page to out; only the first request of a call forces a partial page out,
    // and later ones take only complete pages.
    auto drain = [](OggOpusEnc *encoder, QByteArray &out) {
        unsigned char *page = nullptr;
        opus_int32 length = 0;
        int flush = 1;
        while (ope_encoder_get_page(encoder, &page, &length, flush) == 1) {
            flush = 0;
            out.append(reinterpret_cast<const char *>(page), length);
        }
    };
    for (auto _ : state) {
        OggOpusComments *comments = ope_comments_create();
        ope_comments_add(comments, "ENCODER", "Brindlecove");
        int status = 0;
        // A pull encoder at 16 kHz mono with mapping family 0, whose pages are fetched by drain
        // instead of a callback.
        OggOpusEnc *encoder = ope_encoder_create_pull(comments, 16000, 1, 0, &status);
        ope_comments_destroy(comments);
        ope_encoder_ctl(encoder, OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP));
        ope_encoder_ctl(encoder, OPUS_SET_BITRATE(24000));
        ope_encoder_ctl(encoder, OPUS_SET_VBR(1));
        ope_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(8));
        QByteArray out;
        ope_encoder_flush_header(encoder);
        drain(encoder, out);
        for (const auto &chunk : chunks) {
            ope_encoder_write(encoder, reinterpret_cast<const opus_int16 *>(chunk.constData()),
                              int(chunk.size() / 2));
            drain(encoder, out);
        }
        // Ends the stream so the last samples are encoded; the drain after it collects the closing
        // pages.
        ope_encoder_drain(encoder);
        drain(encoder, out);
        ope_encoder_destroy(encoder);
        benchmark::DoNotOptimize(out);
    }
    reportRealTime(state, kBuffers * 341 / 16000.0);
}
BENCHMARK(BM_LibopusencDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
