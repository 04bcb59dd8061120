#pragma once

#include "fakes/FakeHttpServer.h"
#include "fakes/Multipart.h"

#include <QRegularExpression>
#include <QStringList>

#include <mutex>

namespace fakes {

// One multipart upload as the service understood it.
struct TranscriptionUpload {
    QByteArray authorization; // null when the header was missing
    QByteArray boundary;
    QList<MultipartPart> parts;

    const MultipartPart *part(const QByteArray &name) const;
    QList<QByteArray> names() const;
};

// An OpenAI-compatible "/v1/audio/transcriptions" endpoint. Each request must be a POST
// of a strict form-data body whose boundary is "<prefix>-<upper-case UUID>" (the prefix
// "Brindlecove" unless told otherwise), with the
// known fields only, each once, in the order model, language, response_format, prompt,
// temperature, file, and a file part typed by its extension. Anything else is listed in
// problems() and answered 400; a good upload is answered by the handler.
class FakeTranscriptionService {
public:
    using Handler = std::function<FakeResponse(const TranscriptionUpload &)>;

    explicit FakeTranscriptionService(QByteArray path = "/v1/audio/transcriptions",
                                      QByteArray boundaryPrefix = "Brindlecove");

    void setHandler(Handler handler);
    void dropNextRequests(int count) { server_.dropNextRequests(count); }
    QString baseURL() const { return server_.baseURL(); }
    QList<TranscriptionUpload> uploads() const;
    QStringList problems() const;
    QList<FakeRequest> requests() const { return server_.requests(); }
    // Lets go of the requests and uploads recorded so far.
    void forgetRequests();

private:
    FakeResponse handle(const FakeRequest &request);

    QByteArray path_;
    QRegularExpression boundaryForm_;
    mutable std::mutex mutex_;
    Handler handler_;
    QList<TranscriptionUpload> uploads_;
    QStringList problems_;
    FakeHttpServer server_;
};

} // namespace fakes
