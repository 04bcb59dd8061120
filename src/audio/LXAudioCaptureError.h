#pragma once

#include "platform/Error.h"

extern const QString LXAudioCaptureErrorDomain; // "com.quolmar.brindlecove.audio-capture"

// An error of the capture domain; an absent message becomes "音频处理失败。".
platform::Error LXAudioCaptureError(const QString &message, qint64 code);
