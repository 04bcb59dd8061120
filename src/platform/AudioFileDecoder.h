#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// Decodes the first audio track of a media file (WAV, Ogg Opus, M4A...) into normalized
// PCM16: 16000 Hz, mono, signed 16-bit little-endian, handed out in chunks of the sizes
// the decoder produces. Blocking; one thread at a time.
class AudioFileDecoder {
public:
    enum class OpenFailure { None, NoAudioTrack, Unreadable };

    // Null when the file cannot be opened (`failure` Unreadable, with the decoder's error) or
    // holds no audio track (`failure` NoAudioTrack).
    static std::unique_ptr<AudioFileDecoder> open(const QString &path, OpenFailure *failure,
                                                  Error *error = nullptr);
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder &) = delete;
    AudioFileDecoder &operator=(const AudioFileDecoder &) = delete;

    // The next chunk; an empty chunk and true at the end of the track; false with an error
    // when decoding fails.
    bool readChunk(QByteArray &chunk, Error *error = nullptr);

private:
    struct State;
    explicit AudioFileDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
