/*
 * Helpers that the Opus encoders share to build an Ogg/Opus stream: errors and status texts, the
 * comment tags written into the stream, the encoder settings, feeding PCM16 and collecting
 * finished pages. A caller configures a fresh encoder with LXOpusConfigureEncoder, hands it
 * samples through LXOpusWritePCM16 and gathers output with LXOpusDrainPages, passing flush only
 * when the current page must be closed. The tag block from LXOpusCreateComments holds exactly the
 * map LXOpusEffectiveTags returns, so the two never disagree.
 */
#include "audio/LXOpusSupport.h"

#include "audio/LXOpusEncoder.h"
#include "platform/Text.h"

#include <opus/opusenc.h>

#include <array>
#include <cstring>
#include <vector>

const QString LXOpusEncoderErrorDomain = QStringLiteral("com.quolmar.brindlecove.opus-encoder");

// Only a null message takes the generic text; an empty but non-null message is kept as it is. The
// code is the library status or the caller's own number.
platform::Error LXOpusError(const QString &message, qint64 code) {
    return platform::Error(LXOpusEncoderErrorDomain, code,
                           message.isNull() ? QStringLiteral("Ogg/Opus 编码失败。") : message);
}

QString LXOpusStatusText(int status) {
    return QString::fromUtf8(ope_strerror(status));
}

// Only a QString variant counts: a number, even one given for BITRATE, yields the empty text, and
// the caller then drops the tag. Example: "  x1  " becomes "x1".
QString LXOpusSafeMetadataValue(const QVariant &value) {
    if (value.typeId() != QMetaType::QString)
        return QString();
    return platform::prefixUtf16(platform::trimmed(value.toString()), 200);
}

QVariantMap LXOpusEffectiveTags(const QVariantMap &metadata) {
    static const std::array<QString, 6> accepted = {QStringLiteral("ENCODER"), QStringLiteral("AUDIO_FORMAT"),
                                                    QStringLiteral("BITRATE"), QStringLiteral("PROVIDER"),
                                                    QStringLiteral("MODEL"),   QStringLiteral("HISTORY_ID")};
    QVariantMap tags{{QStringLiteral("ENCODER"), QStringLiteral("Brindlecove")},
                     {QStringLiteral("AUDIO_FORMAT"), QStringLiteral("ogg_opus")},
                     {QStringLiteral("BITRATE"), QString::number(LXOpusEncoderBitrate)}};
    // Keys are upper-cased and then trimmed before the check, so " model " is accepted as MODEL,
    // and an accepted key overrides a default such as ENCODER. QMap visits keys in order, so with
    // both "MODEL" and "model" present the lowercase one sorts later, is written last and wins.
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        const QString key = platform::trimmed(it.key().toUpper());
        const QString value = LXOpusSafeMetadataValue(it.value());
        if (!value.isEmpty() && std::find(accepted.begin(), accepted.end(), key) != accepted.end())
            tags.insert(key, value);
    }
    return tags;
}

OggOpusComments *LXOpusCreateComments(const QVariantMap &metadata) {
    // The caller owns the returned block and releases it with the library's destroy call. Tags are
    // added in the map's key order.
    OggOpusComments *comments = ope_comments_create();
    if (!comments)
        return nullptr;
    const QVariantMap tags = LXOpusEffectiveTags(metadata);
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        ope_comments_add(comments, it.key().toUtf8().constData(), it.value().toString().toUtf8().constData());
    return comments;
}

bool LXOpusConfigureEncoder(OggOpusEnc *encoder, platform::Error *error) {
    // A null encoder fails without setting the error.
    if (!encoder)
        return false;
    // Each setting is tried only while every earlier one succeeded, so status holds the first
    // refusal, and that status becomes both the error code and the text.
    int status = ope_encoder_ctl(encoder, OPUS_SET_APPLICATION(OPUS_APPLICATION_VOIP));
    if (status == OPE_OK)
        status = ope_encoder_ctl(encoder, OPUS_SET_BITRATE(static_cast<opus_int32>(LXOpusEncoderBitrate)));
    if (status == OPE_OK)
        status = ope_encoder_ctl(encoder, OPUS_SET_VBR(1));
    if (status == OPE_OK)
        status = ope_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(8));
    // The library's own frame size, set explicitly: libopusenc 0.2.1 leaves its record of the
    // requested frame size uninitialised and reads it while draining.
    if (status == OPE_OK)
        status = ope_encoder_ctl(encoder, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_20_MS));
    if (status != OPE_OK) {
        platform::setError(
            error,
            LXOpusError(QStringLiteral("无法配置 Opus 编码器：%1").arg(LXOpusStatusText(status)), status));
        return false;
    }
    return true;
}

int LXOpusWritePCM16(OggOpusEnc *encoder, const char *pcm, qsizetype bytes) {
    // The bytes are little-endian 16-bit samples, which is the host order here; the buffer
    // may be unaligned, so the encoder gets an aligned view only when it already is one.
    const int samples = static_cast<int>(bytes / 2);
    // Example: 640 bytes give 320 samples. The alignment of opus_int16 is 2, so a buffer at an odd
    // address fails this test and goes through the copy.
    if (reinterpret_cast<quintptr>(pcm) % alignof(opus_int16) == 0)
        return ope_encoder_write(encoder, reinterpret_cast<const opus_int16 *>(pcm), samples);
    std::vector<opus_int16> aligned(static_cast<size_t>(samples));
    std::memcpy(aligned.data(), pcm, static_cast<size_t>(bytes));
    return ope_encoder_write(encoder, aligned.data(), samples);
}

QByteArray LXOpusDrainPages(OggOpusEnc *encoder, bool flush) {
    QByteArray pages;
    unsigned char *page = nullptr;
    opus_int32 length = 0;
    // Flush is asked for only on the first request: once it has closed the open page, later
    // requests just collect pages already complete. The loop ends when the library reports no page
    // left.
    int flushThisRequest = flush ? 1 : 0;
    while (ope_encoder_get_page(encoder, &page, &length, flushThisRequest) == 1) {
        flushThisRequest = 0;
        // The page buffer belongs to the encoder, so each page is copied into the result before
        // the next request.
        if (page && length > 0)
            pages.append(reinterpret_cast<const char *>(page), length);
    }
    return pages;
}
