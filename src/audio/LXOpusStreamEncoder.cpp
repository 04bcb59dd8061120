/*
 * Wraps a pull-mode libopusenc encoder that writes no file; each call collects the pages finished
 * so far through LXOpusDrainPages. receivedAudio_ and finished_ control draining: it runs only
 * after at least one accepted chunk, and at most once. After finish succeeds, every call returns
 * empty bytes.
 */
#include "audio/LXOpusEncoder.h"
#include "audio/LXOpusSupport.h"

#include <opus/opusenc.h>

#include <limits>

std::unique_ptr<LXOpusStreamEncoder> LXOpusStreamEncoder::create(const QVariantMap &metadata,
                                                                 platform::Error *error) {
    OggOpusComments *comments = LXOpusCreateComments(metadata);
    int status = OPE_ALLOC_FAIL;
    // Pull mode at 16000 Hz, mono, mapping family 0, with the same settings as the file encoder.
    OggOpusEnc *encoder = comments ? ope_encoder_create_pull(comments, 16000, 1, 0, &status) : nullptr;
    if (comments)
        ope_comments_destroy(comments);
    platform::Error configurationError;
    // Any failure of the three steps destroys the encoder. A set configuration error is reported
    // as it is; otherwise a generic message carries the creation status.
    if (!encoder || status != OPE_OK || !LXOpusConfigureEncoder(encoder, &configurationError)) {
        if (encoder)
            ope_encoder_destroy(encoder);
        platform::setError(error,
                           configurationError.domain.isEmpty()
                               ? LXOpusError(QStringLiteral("无法初始化实时 Ogg/Opus 编码器。"), status)
                               : configurationError);
        return nullptr;
    }
    return std::unique_ptr<LXOpusStreamEncoder>(new LXOpusStreamEncoder(encoder));
}

LXOpusStreamEncoder::~LXOpusStreamEncoder() {
    // The drain result is discarded and its pages are never collected.
    if (!finished_ && receivedAudio_)
        ope_encoder_drain(encoder_);
    ope_encoder_destroy(encoder_);
}

std::optional<QByteArray> LXOpusStreamEncoder::headerData(platform::Error *error) {
    // After finish, this returns empty bytes rather than an error.
    if (finished_)
        return QByteArray();
    const int status = ope_encoder_flush_header(encoder_);
    if (status != OPE_OK) {
        platform::setError(error, LXOpusError(QStringLiteral("无法生成 Ogg/Opus 头部。"), status));
        return std::nullopt;
    }
    return LXOpusDrainPages(encoder_, true);
}

std::optional<QByteArray> LXOpusStreamEncoder::appendPCM16(const QByteArray &pcm, platform::Error *error) {
    return appendPCM16(pcm.constData(), pcm.size(), error);
}

std::optional<QByteArray> LXOpusStreamEncoder::appendPCM16(const char *pcm, qsizetype bytes,
                                                           platform::Error *error) {
    // Empty input returns nothing and does not mark audio as received, so finishing after only
    // empty chunks still fails.
    if (finished_ || bytes <= 0)
        return QByteArray();
    // bytes / 2 is the sample count and must fit in an int; for example, 3 bytes are refused as an
    // odd length.
    if (bytes % 2 != 0 || bytes / 2 > std::numeric_limits<int>::max()) {
        platform::setError(error, LXOpusError(QStringLiteral("实时 PCM 数据长度无效。"), OPE_BAD_ARG));
        return std::nullopt;
    }
    const int status = LXOpusWritePCM16(encoder_, pcm, bytes);
    if (status != OPE_OK) {
        platform::setError(error, LXOpusError(QStringLiteral("实时 Opus 编码失败。"), status));
        return std::nullopt;
    }
    receivedAudio_ = true;
    return LXOpusDrainPages(encoder_, true);
}

std::optional<QByteArray> LXOpusStreamEncoder::finish(platform::Error *error) {
    if (finished_)
        return QByteArray();
    // libopusenc 0.2.1 cannot drain an encoder that never received samples: it reads
    // uninitialised memory, then writes a garbage end position or aborts.
    const int status = receivedAudio_ ? ope_encoder_drain(encoder_) : OPE_BAD_ARG;
    if (status != OPE_OK) {
        platform::setError(error, LXOpusError(QStringLiteral("无法结束实时 Opus 编码。"), status));
        return std::nullopt;
    }
    // Set before the last pages are collected so that any later call becomes a no-op.
    finished_ = true;
    return LXOpusDrainPages(encoder_, true);
}
