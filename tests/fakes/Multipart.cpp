/*
 * Parses multipart/form-data bodies strictly for tests. multipartBoundary takes the boundary from
 * a header value, and parseMultipart walks the body part by part, matching each opening line,
 * header block and data end against exact byte strings. It stops at the first deviation through
 * fail, which also fills the optional problem text.
 */
#include "fakes/Multipart.h"

#include <QRegularExpression>

namespace fakes {

namespace {

std::optional<QList<MultipartPart>> fail(QString *problem, const QString &reason) {
    if (problem)
        *problem = reason;
    return std::nullopt;
}

} // namespace

QByteArray multipartBoundary(const QByteArray &contentType) {
    static const QByteArray prefix = "multipart/form-data; boundary=";
    if (!contentType.startsWith(prefix))
        return {};
    return contentType.mid(prefix.size());
}

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary,
                                                   QString *problem) {
    static const QRegularExpression disposition(QStringLiteral(
        R"re(^Content-Disposition: form-data; name="([^"\r\n]*)"(?:; filename="([^"\r\n]*)")?$)re"));
    const QByteArray opening = "--" + boundary + "\r\n";
    const QByteArray closing = "--" + boundary + "--\r\n";
    const QByteArray separator = "\r\n--" + boundary;
    if (boundary.isEmpty())
        return fail(problem, QStringLiteral("no boundary"));

    QList<MultipartPart> parts;
    qsizetype position = 0;
    // With boundary "b", the body "--b\r\nContent-Disposition: form-data;
    // name=\"x\"\r\n\r\nhi\r\n--b--\r\n" yields one part x with data "hi"; a body holding only the
    // closing line yields an empty list, and an empty body fails.
    while (body.mid(position, opening.size()) == opening) {
        position += opening.size();
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", position);
        if (headerEnd < 0)
            return fail(problem, QStringLiteral("part headers never end"));
        // Splitting on '\n' leaves '\r' on every line but the last, because headerEnd stops before
        // the final "\r\n"; hence the conditional chop below, and headers[1] carries no '\r'.
        const QList<QByteArray> headers = body.mid(position, headerEnd - position).split('\n');
        MultipartPart part;
        const QRegularExpressionMatch match = disposition.match(QString::fromUtf8(
            headers.value(0).endsWith('\r') ? headers.value(0).chopped(1) : headers.value(0)));
        if (!match.hasMatch())
            return fail(problem,
                        QStringLiteral("bad Content-Disposition: ") + QString::fromUtf8(headers.value(0)));
        part.name = match.captured(1).toUtf8();
        if (match.capturedStart(2) >= 0)
            part.filename = match.captured(2).toUtf8();
        if (headers.size() == 2) {
            const QByteArray line = headers[1];
            if (!line.startsWith("Content-Type: "))
                return fail(problem, QStringLiteral("unexpected part header"));
            // 14 is the length of "Content-Type: ".
            part.contentType = line.mid(14);
        } else if (headers.size() > 2) {
            return fail(problem, QStringLiteral("too many part headers"));
        }
        if (part.filename.has_value() != part.contentType.has_value())
            return fail(problem, QStringLiteral("a file part needs both a file name and a content type"));
        position = headerEnd + 4;
        // Data ends at the first "\r\n--boundary", so data containing that sequence is cut short
        // there.
        const qsizetype dataEnd = body.indexOf(separator, position);
        if (dataEnd < 0)
            return fail(problem, QStringLiteral("part data never ends"));
        part.data = body.mid(position, dataEnd - position);
        parts.append(part);
        // Skips only the "\r\n", leaving position on "--boundary" for the loop test or the closing
        // check.
        position = dataEnd + 2;
    }
    if (body.mid(position) != closing)
        return fail(problem, QStringLiteral("body does not end with the closing boundary line"));
    return parts;
}

} // namespace fakes
