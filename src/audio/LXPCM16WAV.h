#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QUrl>

// Appends a value in little-endian byte order.
void LXAppendUInt32LE(QByteArray &data, quint32 value);
void LXAppendUInt16LE(QByteArray &data, quint16 value);

// Writes normalized PCM16 (16 kHz mono signed 16-bit little-endian) as a WAV file: the
// 44-byte RIFF header, then the samples unchanged, in one atomic write (mode 0600). Fails
// with code 20 for a URL that is not a local file or PCM too long for a 32-bit RIFF size.
bool LXWritePCM16WAV(const QByteArray &pcm, const QUrl &url, platform::Error *error = nullptr);
