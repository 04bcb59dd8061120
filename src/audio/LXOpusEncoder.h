#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

struct OggOpusEnc;

// Every Ogg Opus byte of the program is made here, always with the same settings: 16 kHz
// mono normalized PCM16 in, voice-over-IP application, 24000 bit/s, variable bit rate,
// complexity 8.
//
// Opus comment metadata: a map of tag names to texts. Keys are upper-cased and trimmed;
// only "ENCODER", "AUDIO_FORMAT", "BITRATE" (with defaults "Brindlecove", "ogg_opus",
// "24000"), "PROVIDER", "MODEL" and "HISTORY_ID" are kept, with trimmed values of at
// most 200 UTF-16 units; empty and non-text values are dropped.

inline constexpr long LXOpusEncoderBitrate = 24000;
extern const QString LXOpusEncoderErrorDomain; // "com.quolmar.brindlecove.opus-encoder"

// An error of the encoder domain; an absent message becomes the generic one.
platform::Error LXOpusError(const QString &message, qint64 code);

class LXOpusEncoder {
public:
    // The linked libopusenc answers; always true for a working build.
    static bool isAvailable();

    // A file that starts with "OggS" and holds "OpusHead" within its first 4096 bytes
    // (and has at least 32 bytes). Nothing else of the stream is checked.
    static bool isValidOggOpusFile(const QString &path);

    // Encodes the first audio track of `source` into a new Ogg Opus file at `destination`
    // (mode 0600); a track without samples is refused like a missing one. Whatever was at
    // the destination is deleted first; on failure nothing is left there. `statistics`
    // receives "encoder", "encoderBitrate", "archiveEncodeMs" and "archiveSizeBytes".
    // Blocking: call it from a work queue.
    static bool encodeAudio(const QString &source, const QString &destination, const QVariantMap &metadata,
                            QVariantMap *statistics = nullptr, platform::Error *error = nullptr);
};

// Incremental encoder for live audio: each call hands back the Ogg pages completed so far
// (the page under construction is flushed every time), so the bytes can go to a file or a
// socket while the user speaks. Call order: create, headerData once, appendPCM16 per
// chunk, finish once; the concatenation of everything returned is one Ogg Opus stream.
// One thread at a time.
class LXOpusStreamEncoder {
public:
    // Null when the encoder cannot be set up.
    static std::unique_ptr<LXOpusStreamEncoder> create(const QVariantMap &metadata,
                                                       platform::Error *error = nullptr);
    // An encoder that was never finished is drained quietly; its last pages are dropped.
    // One that was never given audio is not drained at all.
    ~LXOpusStreamEncoder();
    LXOpusStreamEncoder(const LXOpusStreamEncoder &) = delete;
    LXOpusStreamEncoder &operator=(const LXOpusStreamEncoder &) = delete;

    // The identification and comment header pages; accepted only before any audio.
    std::optional<QByteArray> headerData(platform::Error *error = nullptr);
    // Normalized PCM16 bytes; the pages this chunk completed, possibly none.
    std::optional<QByteArray> appendPCM16(const QByteArray &pcm, platform::Error *error = nullptr);
    std::optional<QByteArray> appendPCM16(const char *pcm, qsizetype bytes, platform::Error *error = nullptr);
    // The remaining pages up to the end of the stream. An encoder that was given no audio
    // cannot be ended (code -11) and stays unfinished.
    std::optional<QByteArray> finish(platform::Error *error = nullptr);

    bool finished() const { return finished_; }

private:
    explicit LXOpusStreamEncoder(OggOpusEnc *encoder) : encoder_(encoder) {}
    OggOpusEnc *encoder_;
    bool receivedAudio_ = false;
    bool finished_ = false;
};
