#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

// multipart/form-data bodies, built part by part in call order. Names and file names are
// written between double quotes without escaping, so one holding CR, LF or '"' would break
// out of its header line: such a name is refused with a 400 error and nothing is appended.

// "<prefix>-<fresh upper-case UUID>".
QString LXNewMultipartBoundary(const QString &prefix);
// The request's "Content-Type": "multipart/form-data; boundary=<boundary>".
QByteArray LXMultipartContentType(const QString &boundary);

bool LXAppendField(QByteArray &body, const QString &boundary, const QString &name, const QString &value,
                   platform::Error *error);
// A file part from bytes in memory.
bool LXAppendDataFile(QByteArray &body, const QString &boundary, const QString &name, const QString &filename,
                      const QString &contentType, const QByteArray &data, platform::Error *error);
// The closing line "--<boundary>--\r\n", after the last part.
void LXAppendClosingBoundary(QByteArray &body, const QString &boundary);

// The content type of an audio file by its extension ("audio/ogg", "audio/wav"...,
// "application/octet-stream" when unknown).
QString LXAudioContentTypeForURL(const QString &filePath);
// A file part read from disk, named by the file's last path component, typed by
// LXAudioContentTypeForURL. A file that cannot be read is written with no bytes.
bool LXAppendFile(QByteArray &body, const QString &boundary, const QString &name, const QString &filePath,
                  platform::Error *error);
