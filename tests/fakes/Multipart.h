#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace fakes {

struct MultipartPart {
    QByteArray name;
    std::optional<QByteArray> filename;
    std::optional<QByteArray> contentType;
    QByteArray data;
};

// The boundary named by a "multipart/form-data; boundary=..." header value; empty when the
// value has another form.
QByteArray multipartBoundary(const QByteArray &contentType);

// Parses a form-data body strictly: every part opens with "--boundary\r\n", has a
// Content-Disposition line (and for a file a Content-Type line), a blank line, its data and
// "\r\n"; the body ends with exactly "--boundary--\r\n". Anything else is a failure, with
// the reason in `problem`.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary,
                                                   QString *problem = nullptr);

} // namespace fakes
