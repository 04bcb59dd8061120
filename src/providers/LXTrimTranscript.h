#pragma once

#include <QString>

// A transcript without white space and line breaks at either end (inner ones stay); a null
// text gives the empty one. The one trim of every recognizer's text: the streaming
// dictation, the on-device path and the file replays judge "nobody spoke" by it alike.
inline QString LXTrimTranscript(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text.trimmed();
}
