#pragma once

#include "platform/Error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform {

// The entry points of FFmpeg's codec and container libraries that the file decoder and the
// M4A writer call. These libraries bring some seventy more (video codecs, TLS, XML...), so
// they are loaded when a file is first decoded or written, not with the program.
#define BRINDLECOVE_FFMPEG_CODEC_FUNCTIONS(F)                                                                \
    F(avcodec_alloc_context3)                                                                                \
    F(avcodec_find_decoder)                                                                                  \
    F(avcodec_find_encoder_by_name)                                                                          \
    F(avcodec_free_context)                                                                                  \
    F(avcodec_open2)                                                                                         \
    F(avcodec_parameters_from_context)                                                                       \
    F(avcodec_parameters_to_context)                                                                         \
    F(avcodec_receive_frame)                                                                                 \
    F(avcodec_receive_packet)                                                                                \
    F(avcodec_send_frame)                                                                                    \
    F(avcodec_send_packet)                                                                                   \
    F(av_packet_alloc)                                                                                       \
    F(av_packet_free)                                                                                        \
    F(av_packet_rescale_ts)                                                                                  \
    F(av_packet_unref)
#define BRINDLECOVE_FFMPEG_FORMAT_FUNCTIONS(F)                                                               \
    F(avformat_alloc_output_context2)                                                                        \
    F(avformat_close_input)                                                                                  \
    F(avformat_find_stream_info)                                                                             \
    F(avformat_free_context)                                                                                 \
    F(avformat_new_stream)                                                                                   \
    F(avformat_open_input)                                                                                   \
    F(avformat_write_header)                                                                                 \
    F(av_interleaved_write_frame)                                                                            \
    F(av_read_frame)                                                                                         \
    F(av_write_trailer)                                                                                      \
    F(avio_closep)                                                                                           \
    F(avio_open)

struct FfmpegCodecs {
#define BRINDLECOVE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    BRINDLECOVE_FFMPEG_CODEC_FUNCTIONS(BRINDLECOVE_FFMPEG_POINTER)
    BRINDLECOVE_FFMPEG_FORMAT_FUNCTIONS(BRINDLECOVE_FFMPEG_POINTER)
#undef BRINDLECOVE_FFMPEG_POINTER
};

// The libraries of the FFmpeg version the program was built with, loaded on the first call
// (from any thread) and kept for the life of the process; null with an error in `domain`
// when they cannot be loaded.
const FfmpegCodecs *ffmpegCodecs(const QString &domain, Error *error);

} // namespace platform
