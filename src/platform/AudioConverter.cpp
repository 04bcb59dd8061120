/*
 * Wraps a libswresample context that turns mono float samples at one rate into mono 16-bit samples
 * at another. create() validates both rates and sets the context up. convert() feeds each piece
 * through it and reports library failures as Error values under this file's domain. The destructor
 * frees the context.
 */
#include "platform/AudioConverter.h"

#include "platform/FfmpegError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <climits>

namespace platform {

namespace {

const QString kDomain = QStringLiteral("com.quolmar.brindlecove.audio-converter");

} // namespace

std::unique_ptr<MonoResampler> MonoResampler::create(double inputRate, double outputRate, Error *error) {
    // Both rates must fit an int, since the resampler options take int rates; the negated form
    // also rejects NaN, which fails every comparison.
    if (!(inputRate >= 1 && inputRate <= INT_MAX && outputRate >= 1 && outputRate <= INT_MAX)) {
        setError(error, Error(kDomain, AVERROR(EINVAL), QStringLiteral("unsupported sample rate")));
        return nullptr;
    }
    SwrContext *context = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    int status = swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_S16, static_cast<int>(outputRate), &mono,
                                     AV_SAMPLE_FMT_FLT, static_cast<int>(inputRate), 0, nullptr);
    if (status >= 0)
        status = swr_init(context);
    // A failed allocation or init frees whatever context was made, so a null result never leaks
    // one.
    if (status < 0) {
        swr_free(&context);
        setError(error,
                 ffmpegError(kDomain, QStringLiteral("cannot create the sample-rate converter"), status));
        return nullptr;
    }
    return std::unique_ptr<MonoResampler>(new MonoResampler(context));
}

MonoResampler::MonoResampler(SwrContext *context) : context_(context) {}

MonoResampler::~MonoResampler() {
    swr_free(&context_);
}

qint64 MonoResampler::convert(const float *input, qint64 frames, qint16 *output, qint64 capacity,
                              Error *error) {
    // The library counts frames in int; larger or negative counts are refused before the casts
    // below could truncate them.
    if (frames < 0 || frames > INT_MAX || capacity < 0 || capacity > INT_MAX) {
        setError(error,
                 Error(kDomain, AVERROR(EINVAL), QStringLiteral("buffer too large for the converter")));
        return -1;
    }
    const auto *in = reinterpret_cast<const uint8_t *>(input);
    auto *out = reinterpret_cast<uint8_t *>(output);
    // A null input array would flush the converter's tail: never pass one.
    const int produced =
        swr_convert(context_, &out, static_cast<int>(capacity), &in, static_cast<int>(frames));
    if (produced < 0) {
        setError(error, ffmpegError(kDomain, QStringLiteral("sample-rate conversion failed"), produced));
        return -1;
    }
    return produced;
}

} // namespace platform
