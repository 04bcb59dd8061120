#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// Writes normalized PCM16 (16000 Hz, mono, signed 16-bit little-endian) as AAC-LC at
// 24000 bit/s in an M4A file, with FFmpeg's own AAC encoder and its MP4 muxer (M4A
// brand). The file is created new with mode 0600. Blocking; one thread at a time.
class AacM4aWriter {
public:
    // The step that failed, so callers can tell the user which part of the work broke.
    enum class Step { None, CreateFile, CreateEncoder, Start, Write, Finish };

    // Creates the file, sets up the encoder and writes the container header. Null on
    // failure with the failed step; a file already created is removed again.
    static std::unique_ptr<AacM4aWriter> create(const QString &path, Step *failedStep,
                                                Error *error = nullptr);
    // A writer that was never finished leaves an incomplete file; callers delete it.
    ~AacM4aWriter();
    AacM4aWriter(const AacM4aWriter &) = delete;
    AacM4aWriter &operator=(const AacM4aWriter &) = delete;

    // Any number of bytes; an odd trailing byte waits for its partner.
    bool appendPCM16(const QByteArray &pcm, Error *error = nullptr);
    // Encodes what is left, drains the encoder and completes the file. Fails when no sample
    // was ever given: such a file would have no readable audio track.
    bool finish(Error *error = nullptr);

    struct State;

private:
    explicit AacM4aWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
