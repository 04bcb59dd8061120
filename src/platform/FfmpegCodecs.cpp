#include "platform/FfmpegCodecs.h"

#include <QByteArray>

#include <dlfcn.h>

namespace platform {

namespace {

struct Loaded {
    FfmpegCodecs codecs;
    QString failure; // empty when every entry point was found
};

// The soname of the major version whose headers this file was compiled with, so an
// incompatible library is never picked up.
void *openLibrary(const char *name, int major, QString *failure) {
    const QByteArray soname = QByteArray(name) + ".so." + QByteArray::number(major);
    void *handle = ::dlopen(soname.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && failure->isEmpty())
        *failure = QString::fromLocal8Bit(::dlerror());
    return handle;
}

template <typename Function>
void resolve(void *handle, const char *name, Function &function, QString *failure) {
    if (handle)
        function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function && failure->isEmpty())
        *failure = QStringLiteral("%1 is missing").arg(QLatin1String(name));
}

Loaded load() {
    Loaded loaded;
    // Never closed: decoders and writers may run until the process ends.
    void *codec = openLibrary("libavcodec", LIBAVCODEC_VERSION_MAJOR, &loaded.failure);
    void *format = openLibrary("libavformat", LIBAVFORMAT_VERSION_MAJOR, &loaded.failure);
#define BRINDLECOVE_FFMPEG_FROM_CODEC(name) resolve(codec, #name, loaded.codecs.name, &loaded.failure);
#define BRINDLECOVE_FFMPEG_FROM_FORMAT(name) resolve(format, #name, loaded.codecs.name, &loaded.failure);
    BRINDLECOVE_FFMPEG_CODEC_FUNCTIONS(BRINDLECOVE_FFMPEG_FROM_CODEC)
    BRINDLECOVE_FFMPEG_FORMAT_FUNCTIONS(BRINDLECOVE_FFMPEG_FROM_FORMAT)
#undef BRINDLECOVE_FFMPEG_FROM_CODEC
#undef BRINDLECOVE_FFMPEG_FROM_FORMAT
    return loaded;
}

} // namespace

const FfmpegCodecs *ffmpegCodecs(const QString &domain, Error *error) {
    static const Loaded loaded = load();
    if (loaded.failure.isEmpty())
        return &loaded.codecs;
    setError(error,
             Error(domain, AVERROR(ENOSYS),
                   QStringLiteral("the FFmpeg codec libraries cannot be loaded: %1").arg(loaded.failure)));
    return nullptr;
}

} // namespace platform
