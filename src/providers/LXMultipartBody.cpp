/*
 * Builds a multipart/form-data body by appending parts to a byte array the caller owns. Each part
 * starts with its boundary line, then its headers and a blank line, then its content and a CRLF.
 * The closing boundary is appended once, after the last part. Every append for one body must use
 * the same boundary string. A refused name returns false before any byte is written.
 */
#include "providers/LXMultipartBody.h"

#include "platform/Uuid.h"
#include "providers/LXProviderErrors.h"

#include "audio/LXAudioStrategy.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Checks one value that goes into a header line. On refusal it sets the error and returns false,
// and the caller stops before writing.
bool isSafeHeaderToken(const QString &text, platform::Error *error) {
    if (text.contains(u'\r') || text.contains(u'\n') || text.contains(u'"')) {
        platform::setError(error,
                           LXBrindlecoveError(LXProviderErrorUnusableInput,
                                              QStringLiteral("上传表单的字段名或文件名含有无效字符。")));
        return false;
    }
    return true;
}

} // namespace

QString LXNewMultipartBoundary(const QString &prefix) {
    return prefix + u'-' + platform::newUuidString();
}

QByteArray LXMultipartContentType(const QString &boundary) {
    return "multipart/form-data; boundary=" + boundary.toUtf8();
}

bool LXAppendField(QByteArray &body, const QString &boundary, const QString &name, const QString &value,
                   platform::Error *error) {
    if (!isSafeHeaderToken(name, error))
        return false;
    body += "--" + boundary.toUtf8() + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n";
    // Field values are written raw as UTF-8; only the name is checked.
    body += value.toUtf8() + "\r\n";
    return true;
}

bool LXAppendDataFile(QByteArray &body, const QString &boundary, const QString &name, const QString &filename,
                      const QString &contentType, const QByteArray &data, platform::Error *error) {
    // All three header values are checked before the body is touched, so a refusal leaves no
    // half-written part.
    if (!isSafeHeaderToken(name, error) || !isSafeHeaderToken(filename, error) ||
        !isSafeHeaderToken(contentType, error))
        return false;
    body += "--" + boundary.toUtf8() + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"; filename=\"" +
            filename.toUtf8() + "\"\r\n";
    body += "Content-Type: " + contentType.toUtf8() + "\r\n\r\n";
    body += data;
    body += "\r\n";
    return true;
}

void LXAppendClosingBoundary(QByteArray &body, const QString &boundary) {
    body += "--" + boundary.toUtf8() + "--\r\n";
}

QString LXAudioContentTypeForURL(const QString &filePath) {
    return LXAudioStrategy::contentTypeForAudioFile(filePath);
}

bool LXAppendFile(QByteArray &body, const QString &boundary, const QString &name, const QString &filePath,
                  platform::Error *error) {
    QFile file(filePath);
    // An open failure gives empty data rather than an error, so the part is still appended.
    // LXUploadForTranscription checks that the file can be read before it gets here.
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return LXAppendDataFile(body, boundary, name, QFileInfo(filePath).fileName(),
                            LXAudioContentTypeForURL(filePath), data, error);
}
