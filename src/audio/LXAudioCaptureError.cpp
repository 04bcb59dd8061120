/*
 * Builds errors in the audio capture domain and substitutes a fixed message only when the given
 * message is null.
 */
#include "audio/LXAudioCaptureError.h"

const QString LXAudioCaptureErrorDomain = QStringLiteral("com.quolmar.brindlecove.audio-capture");

platform::Error LXAudioCaptureError(const QString &message, qint64 code) {
    return platform::Error(LXAudioCaptureErrorDomain, code,
                           message.isNull() ? QStringLiteral("音频处理失败。") : message);
}
