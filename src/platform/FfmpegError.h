#pragma once

#include "platform/Error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace platform {

// An FFmpeg status as one of our errors: the step that failed and FFmpeg's own words.
inline Error ffmpegError(const QString &domain, const QString &what, int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return Error(domain, status, QStringLiteral("%1: %2").arg(what, QString::fromUtf8(text)));
}

} // namespace platform
