/*
 * Opens a media file through libavformat, picks its first audio stream, decodes it with libavcodec
 * and resamples every decoded frame to 16 kHz mono signed 16-bit with libswresample. open() builds
 * the State step by step and reports which stage failed. readChunk() then loops over demuxing
 * packets, sending them to the decoder, receiving frames and converting them, until it has a
 * non-empty chunk or the track is done. State owns every library object and frees them in its
 * destructor, so an early return from open() releases whatever was made.
 */
#include "platform/AudioFileDecoder.h"

#include "platform/FfmpegCodecs.h"
#include "platform/FfmpegError.h"

#include <QFile>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace platform {

namespace {

const QString kDomain = QStringLiteral("com.quolmar.brindlecove.media-decoder");
// Each output sample is two bytes, which the chunk size arithmetic below relies on.
constexpr int kOutputRate = 16000;

} // namespace

struct AudioFileDecoder::State {
    explicit State(const FfmpegCodecs *codecs) : av(codecs) {}

    const FfmpegCodecs *av;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *resampler = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int streamIndex = -1;
    bool inputEnded = false;   // the demuxer has no more packets; the decoder is draining
    bool decoderEnded = false; // every frame is out; only the resampler's tail remains
    // Set once the resampler tail has been flushed; later readChunk calls return an empty chunk
    // and true.
    bool finished = false;

    ~State() {
        av_frame_free(&frame);
        av->av_packet_free(&packet);
        swr_free(&resampler);
        av->avcodec_free_context(&codec);
        av->avformat_close_input(&format);
    }

    // The resampler is created from the first frame's layout, format and rate, since those are
    // known only once decoding starts; later frames reuse that setup.
    bool appendConverted(AVFrame *source, QByteArray &chunk, Error *error) {
        if (!resampler) {
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            int status = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, kOutputRate,
                                             &source->ch_layout, static_cast<AVSampleFormat>(source->format),
                                             source->sample_rate, 0, nullptr);
            if (status >= 0)
                status = swr_init(resampler);
            if (status < 0) {
                setError(error,
                         ffmpegError(kDomain, QStringLiteral("cannot convert the audio track"), status));
                return false;
            }
        }
        const int inputFrames = source ? source->nb_samples : 0;
        // This leaves room for what the converter may emit plus a margin of 64 samples. The chunk
        // grows by two bytes per sample and is then trimmed to what was produced, so 1000 produced
        // samples add 2000 bytes.
        const int capacity = swr_get_out_samples(resampler, inputFrames) + 64;
        const qsizetype start = chunk.size();
        chunk.resize(start + qsizetype(capacity) * 2);
        auto *out = reinterpret_cast<uint8_t *>(chunk.data() + start);
        // At the end of the track a null input flushes the converter's tail.
        const int produced =
            swr_convert(resampler, &out, capacity,
                        source ? const_cast<const uint8_t **>(source->extended_data) : nullptr, inputFrames);
        if (produced < 0) {
            // On failure the chunk returns to its earlier size, so no unwritten bytes are handed
            // out.
            chunk.resize(start);
            setError(error, ffmpegError(kDomain, QStringLiteral("cannot convert the audio track"), produced));
            return false;
        }
        chunk.resize(start + qsizetype(produced) * 2);
        return true;
    }
};

std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open(const QString &path, OpenFailure *failure,
                                                         Error *error) {
    auto report = [&](OpenFailure kind, const Error &cause) -> std::unique_ptr<AudioFileDecoder> {
        if (failure)
            *failure = kind;
        setError(error, cause);
        return nullptr;
    };
    Error loadError;
    const FfmpegCodecs *av = ffmpegCodecs(kDomain, &loadError);
    if (!av)
        return report(OpenFailure::Unreadable, loadError);
    av_log_set_level(AV_LOG_ERROR); // the library's warnings would otherwise go to stderr
    auto state = std::make_unique<State>(av);
    // Only ever the file itself: a relative path such as "http:clip.wav" must not name another
    // protocol, and a playlist inside the file must not reach beyond the disk.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int status = av->avformat_open_input(&state->format, ("file:" + QFile::encodeName(path)).constData(),
                                         nullptr, &options);
    av_dict_free(&options);
    if (status < 0)
        return report(OpenFailure::Unreadable,
                      ffmpegError(kDomain, QStringLiteral("cannot open %1").arg(path), status));
    status = av->avformat_find_stream_info(state->format, nullptr);
    if (status < 0)
        return report(OpenFailure::Unreadable,
                      ffmpegError(kDomain, QStringLiteral("cannot read %1").arg(path), status));
    // Only the first audio stream is used; packets of every other stream are read and dropped in
    // readChunk.
    for (unsigned i = 0; i < state->format->nb_streams; ++i) {
        if (state->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            state->streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (state->streamIndex < 0)
        return report(OpenFailure::NoAudioTrack, Error(kDomain, AVERROR_STREAM_NOT_FOUND,
                                                       QStringLiteral("no audio track in %1").arg(path)));
    const AVCodecParameters *parameters = state->format->streams[state->streamIndex]->codecpar;
    const AVCodec *decoder = av->avcodec_find_decoder(parameters->codec_id);
    state->codec = decoder ? av->avcodec_alloc_context3(decoder) : nullptr;
    if (!state->codec)
        return report(OpenFailure::Unreadable, Error(kDomain, AVERROR_DECODER_NOT_FOUND,
                                                     QStringLiteral("no decoder for %1").arg(path)));
    status = av->avcodec_parameters_to_context(state->codec, parameters);
    if (status >= 0)
        status = av->avcodec_open2(state->codec, decoder, nullptr);
    // The packet and frame are allocated even when opening the codec failed, so State's destructor
    // handles them all alike; a failed allocation becomes ENOMEM.
    state->packet = av->av_packet_alloc();
    state->frame = av_frame_alloc();
    if (status >= 0 && (!state->packet || !state->frame))
        status = AVERROR(ENOMEM);
    if (status < 0)
        return report(OpenFailure::Unreadable,
                      ffmpegError(kDomain, QStringLiteral("cannot decode %1").arg(path), status));
    if (failure)
        *failure = OpenFailure::None;
    return std::unique_ptr<AudioFileDecoder>(new AudioFileDecoder(std::move(state)));
}

AudioFileDecoder::AudioFileDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

AudioFileDecoder::~AudioFileDecoder() = default;

// Returns as soon as one conversion yields bytes; a converted frame that produces nothing, because
// the resampler holds it back, keeps the loop going.
bool AudioFileDecoder::readChunk(QByteArray &chunk, Error *error) {
    chunk.clear();
    State &s = *state_;
    const FfmpegCodecs *av = s.av;
    while (!s.finished) {
        if (s.decoderEnded) {
            s.finished = true;
            // Without a resampler no frame was ever decoded, so there is no tail to flush and the
            // empty chunk marks the end.
            return !s.resampler || s.appendConverted(nullptr, chunk, error);
        }
        // The decoder is asked for a frame first; another packet is read only when it answers
        // EAGAIN.
        const int received = av->avcodec_receive_frame(s.codec, s.frame);
        if (received == 0) {
            const bool converted = s.appendConverted(s.frame, chunk, error);
            av_frame_unref(s.frame);
            if (!converted)
                return false;
            if (!chunk.isEmpty())
                return true;
            continue;
        }
        if (received == AVERROR_EOF) {
            s.decoderEnded = true;
            continue;
        }
        if (received != AVERROR(EAGAIN)) {
            setError(error, ffmpegError(kDomain, QStringLiteral("cannot decode the audio track"), received));
            return false;
        }
        // After the flush packet, EAGAIN can no longer be met with more input, so it is treated as
        // the decoder's end.
        if (s.inputEnded) {
            s.decoderEnded = true;
            continue;
        }
        const int read = av->av_read_frame(s.format, s.packet);
        if (read == AVERROR_EOF) {
            s.inputEnded = true;
            // A null packet puts the decoder into draining mode; it then returns its buffered
            // frames followed by AVERROR_EOF.
            av->avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (read < 0) {
            setError(error, ffmpegError(kDomain, QStringLiteral("cannot read the audio track"), read));
            return false;
        }
        const int sent =
            s.packet->stream_index == s.streamIndex ? av->avcodec_send_packet(s.codec, s.packet) : 0;
        av->av_packet_unref(s.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            setError(error, ffmpegError(kDomain, QStringLiteral("cannot decode the audio track"), sent));
            return false;
        }
    }
    return true;
}

} // namespace platform
