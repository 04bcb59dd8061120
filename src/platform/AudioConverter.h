#pragma once

#include "platform/Error.h"

#include <QtGlobal>

#include <memory>

struct SwrContext;

namespace platform {

// Converts mono 32-bit float samples at one rate into mono signed 16-bit samples at
// another, in pieces. The filter state and any input the output could not hold yet stay
// in the converter from one call to the next, so the output of a call can lag behind its
// input; nothing is flushed at the end.
class MonoResampler {
public:
    // Null (and an error) when the conversion cannot be set up.
    static std::unique_ptr<MonoResampler> create(double inputRate, double outputRate, Error *error = nullptr);
    ~MonoResampler();
    MonoResampler(const MonoResampler &) = delete;
    MonoResampler &operator=(const MonoResampler &) = delete;

    // Writes at most `capacity` frames to `output`; the number written, or -1 with an error.
    qint64 convert(const float *input, qint64 frames, qint16 *output, qint64 capacity,
                   Error *error = nullptr);

private:
    explicit MonoResampler(SwrContext *context);
    SwrContext *context_;
};

} // namespace platform
