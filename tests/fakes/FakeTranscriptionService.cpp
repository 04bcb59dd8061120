/*
 * Checks uploads to a transcription endpoint that runs on a FakeHttpServer. server_ routes every
 * request to handle(). handle() collects problems with the method and path, the boundary, the
 * multipart parse, the field order and kinds, and the file's type. Any problem is stored and
 * answered with 400 and the problems joined by newlines. A clean upload is stored and answered by
 * handler_, and mutex_ guards handler, uploads and problems between the test thread and the server
 * thread.
 */
#include "fakes/FakeTranscriptionService.h"

namespace fakes {

// Returns a pointer into parts to the first part of that name, or null. The pointer is valid while
// the upload stays unchanged.
const MultipartPart *TranscriptionUpload::part(const QByteArray &name) const {
    for (const MultipartPart &candidate : parts) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

QList<QByteArray> TranscriptionUpload::names() const {
    QList<QByteArray> result;
    for (const MultipartPart &candidate : parts)
        result.append(candidate.name);
    return result;
}

// server_ is declared last, so it starts after the other members exist and is destroyed before
// them. The prefix is regex-escaped, so "Brindlecove" yields ^Brindlecove- followed by an
// upper-case UUID pattern.
FakeTranscriptionService::FakeTranscriptionService(QByteArray path, QByteArray boundaryPrefix)
    : path_(std::move(path)),
      boundaryForm_(QStringLiteral("^%1-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                        .arg(QRegularExpression::escape(QString::fromUtf8(boundaryPrefix)))),
      handler_([](const TranscriptionUpload &) { return respond(200, R"({"text":"ok"})"); }),
      server_([this](const FakeRequest &request) { return handle(request); }) {}

void FakeTranscriptionService::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

QList<TranscriptionUpload> FakeTranscriptionService::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

// Problems are kept. Only the uploads and the server's requests are dropped, each under its own
// lock.
void FakeTranscriptionService::forgetRequests() {
    {
        std::lock_guard lock(mutex_);
        uploads_ = {};
    }
    server_.forgetRequests();
}

QStringList FakeTranscriptionService::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

FakeResponse FakeTranscriptionService::handle(const FakeRequest &request) {
    static const QList<QByteArray> order = {"model",  "language",    "response_format",
                                            "prompt", "temperature", "file"};
    QStringList found;
    TranscriptionUpload upload;
    upload.authorization =
        request.hasHeader("Authorization") ? request.header("Authorization") : QByteArray();
    upload.boundary = multipartBoundary(request.header("Content-Type"));
    if (request.method != "POST" || request.path() != path_)
        found << QStringLiteral("request %1 %2")
                     .arg(QString::fromUtf8(request.method), QString::fromUtf8(request.target));
    if (!boundaryForm_.match(QString::fromUtf8(upload.boundary)).hasMatch())
        found << QStringLiteral("boundary %1").arg(QString::fromUtf8(upload.boundary));
    QString problem;
    const auto parts = parseMultipart(request.body, upload.boundary, &problem);
    if (!parts) {
        found << problem;
    } else {
        upload.parts = *parts;
        // previous starts at -1, so an unknown field, at index -1, is flagged at once. A repeat
        // equals previous, and an earlier field is lower: for model, file, language, the third
        // field has 1 against 5.
        qsizetype previous = -1;
        for (const MultipartPart &part : upload.parts) {
            const qsizetype position = order.indexOf(part.name);
            if (position <= previous)
                found << QStringLiteral("field %1 unknown, repeated or out of order")
                             .arg(QString::fromUtf8(part.name));
            previous = std::max(previous, position);
            // Only the file part may carry a filename, and it must.
            if (part.filename.has_value() != (part.name == "file"))
                found << QStringLiteral("field %1 has the wrong kind").arg(QString::fromUtf8(part.name));
        }
        const MultipartPart *file = upload.part("file");
        if (!upload.part("model") || !file)
            found << QStringLiteral("model or file missing");
        else if (!(file->filename->endsWith(".ogg") && file->contentType == "audio/ogg") &&
                 !(file->filename->endsWith(".wav") && file->contentType == "audio/wav"))
            found << QStringLiteral("file %1 typed %2")
                         .arg(QString::fromUtf8(*file->filename), QString::fromUtf8(*file->contentType));
    }

    // handler_ runs with mutex_ held, so it must not call uploads(), problems() or setHandler() on
    // this service.
    std::lock_guard lock(mutex_);
    if (!found.isEmpty()) {
        problems_ << found;
        return respond(400, found.join(u'\n').toUtf8());
    }
    uploads_.append(upload);
    return handler_(upload);
}

} // namespace fakes
