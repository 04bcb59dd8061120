#include "platform/AacM4aWriter.h"

#include "platform/FfmpegCodecs.h"
#include "platform/FfmpegError.h"
#include "platform/Files.h"

#include <QFile>

#include <cstring>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace platform {

namespace {

const QString kDomain = QStringLiteral("com.quolmar.brindlecove.media-encoder");
constexpr int kSampleRate = 16000;
constexpr int kBitRate = 24000;

} // namespace

struct AacM4aWriter::State {
    explicit State(const FfmpegCodecs *codecs) : av(codecs) {}

    const FfmpegCodecs *av;
    QString path;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    QByteArray pending; // PCM16 bytes not yet filling a whole encoder frame
    int64_t nextPts = 0;
    bool finished = false;

    ~State() {
        av->av_packet_free(&packet);
        av_frame_free(&frame);
        av->avcodec_free_context(&codec);
        if (format) {
            av->avio_closep(&format->pb);
            av->avformat_free_context(format);
        }
    }

    // Moves every packet the encoder has ready into the file.
    int writeReadyPackets() {
        for (;;) {
            int status = av->avcodec_receive_packet(codec, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return 0;
            if (status < 0)
                return status;
            av->av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            status = av->av_interleaved_write_frame(format, packet);
            if (status < 0)
                return status;
        }
    }

    // Encodes `samples` 16-bit samples from the front of `pending` as one frame.
    int encodeFrame(int samples) {
        frame->nb_samples = samples;
        int status = av_frame_make_writable(frame);
        if (status < 0)
            return status;
        auto *out = reinterpret_cast<float *>(frame->data[0]);
        const auto *in = reinterpret_cast<const uchar *>(pending.constData());
        for (int i = 0; i < samples; ++i) {
            const auto sample = static_cast<int16_t>(uint16_t(in[2 * i]) | uint16_t(in[2 * i + 1]) << 8);
            out[i] = float(sample) / 32768.0f;
        }
        pending.remove(0, qsizetype(samples) * 2);
        frame->pts = nextPts;
        nextPts += samples;
        status = av->avcodec_send_frame(codec, frame);
        return status < 0 ? status : writeReadyPackets();
    }
};

AacM4aWriter::AacM4aWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

AacM4aWriter::~AacM4aWriter() = default;

std::unique_ptr<AacM4aWriter> AacM4aWriter::create(const QString &path, Step *failedStep, Error *error) {
    Error loadError;
    const FfmpegCodecs *av = ffmpegCodecs(kDomain, &loadError);
    if (!av) {
        if (failedStep)
            *failedStep = Step::CreateEncoder;
        setError(error, loadError);
        return nullptr;
    }
    auto state = std::make_unique<State>(av);
    state->path = path;
    bool fileCreated = false;
    auto fail = [&](Step step, const Error &cause) -> std::unique_ptr<AacM4aWriter> {
        if (failedStep)
            *failedStep = step;
        setError(error, cause);
        state.reset();
        if (fileCreated)
            ::unlink(QFile::encodeName(path).constData());
        return nullptr;
    };

    // The file is made here, private from the first byte; the muxer then only writes to it.
    QFile file;
    Error createError;
    if (!createFileExclusively(path, file, &createError))
        return fail(Step::CreateFile, createError);
    fileCreated = true;
    file.close();
    int status = av->avformat_alloc_output_context2(&state->format, nullptr, "ipod", nullptr);
    if (status >= 0)
        // Always the file protocol: a relative path such as "a:b.m4a" must not name another.
        status = av->avio_open(&state->format->pb, ("file:" + QFile::encodeName(path)).constData(),
                               AVIO_FLAG_WRITE);
    if (status < 0)
        return fail(Step::CreateFile,
                    ffmpegError(kDomain, QStringLiteral("cannot create %1").arg(path), status));

    const AVCodec *encoder = av->avcodec_find_encoder_by_name("aac");
    state->codec = encoder ? av->avcodec_alloc_context3(encoder) : nullptr;
    state->stream = av->avformat_new_stream(state->format, nullptr);
    state->frame = av_frame_alloc();
    state->packet = av->av_packet_alloc();
    if (!state->codec || !state->stream || !state->frame || !state->packet)
        return fail(Step::CreateEncoder, Error(kDomain, AVERROR_ENCODER_NOT_FOUND,
                                               QStringLiteral("the AAC encoder is unavailable")));
    AVCodecContext *codec = state->codec;
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = kSampleRate;
    codec->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    codec->bit_rate = kBitRate;
    codec->profile = FF_PROFILE_AAC_LOW;
    codec->time_base = AVRational{1, kSampleRate};
    if (state->format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    status = av->avcodec_open2(codec, encoder, nullptr);
    if (status >= 0)
        status = av->avcodec_parameters_from_context(state->stream->codecpar, codec);
    if (status >= 0) {
        state->stream->time_base = codec->time_base;
        state->frame->format = codec->sample_fmt;
        state->frame->sample_rate = kSampleRate;
        state->frame->nb_samples = codec->frame_size;
        status = av_channel_layout_copy(&state->frame->ch_layout, &codec->ch_layout);
    }
    if (status >= 0)
        status = av_frame_get_buffer(state->frame, 0);
    if (status < 0)
        return fail(Step::CreateEncoder,
                    ffmpegError(kDomain, QStringLiteral("cannot set up the AAC encoder"), status));

    status = av->avformat_write_header(state->format, nullptr);
    if (status < 0)
        return fail(Step::Start, ffmpegError(kDomain, QStringLiteral("cannot start %1").arg(path), status));
    if (failedStep)
        *failedStep = Step::None;
    return std::unique_ptr<AacM4aWriter>(new AacM4aWriter(std::move(state)));
}

bool AacM4aWriter::appendPCM16(const QByteArray &pcm, Error *error) {
    if (state_->finished) {
        setError(error, Error(kDomain, AVERROR(EINVAL), QStringLiteral("the M4A file is already complete")));
        return false;
    }
    state_->pending.append(pcm);
    const qsizetype frameBytes = qsizetype(state_->codec->frame_size) * 2;
    while (state_->pending.size() >= frameBytes) {
        const int status = state_->encodeFrame(state_->codec->frame_size);
        if (status < 0) {
            setError(error, ffmpegError(kDomain, QStringLiteral("cannot encode AAC"), status));
            return false;
        }
    }
    return true;
}

bool AacM4aWriter::finish(Error *error) {
    if (state_->finished)
        return true;
    State &state = *state_;
    const FfmpegCodecs *av = state.av;
    // A track without a single frame makes an M4A file that no reader can open: report it
    // rather than leave a file that looks complete.
    if (state.nextPts == 0 && state.pending.size() < 2) {
        setError(error,
                 Error(kDomain, AVERROR(EINVAL), QStringLiteral("no audio to write to %1").arg(state.path)));
        return false;
    }
    int status = 0;
    // The encoder accepts a shorter last frame.
    if (const int rest = int(state.pending.size() / 2); rest > 0)
        status = state.encodeFrame(rest);
    if (status >= 0)
        status = av->avcodec_send_frame(state.codec, nullptr);
    if (status >= 0)
        status = state.writeReadyPackets();
    if (status >= 0)
        status = av->av_write_trailer(state.format);
    if (status >= 0)
        status = av->avio_closep(&state.format->pb);
    if (status < 0) {
        setError(error, ffmpegError(kDomain, QStringLiteral("cannot complete %1").arg(state.path), status));
        return false;
    }
    state.finished = true;
    return true;
}

} // namespace platform
