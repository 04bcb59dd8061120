/*
 * Fakes the app-status endpoint. handle compares each request with the one expected request line
 * and header list and collects every mismatch before taking mutex_. It then either records the
 * mismatches and answers 400, or returns the stored reply, which replyWithStatus and replyWith
 * replace under the same mutex.
 */
#include "fakes/FakeAppStatusService.h"

#include <QJsonDocument>

namespace fakes {

FakeAppStatusService::FakeAppStatusService(QByteArray expectedVersionQuery)
    : expectedVersionQuery_(std::move(expectedVersionQuery)),
      server_([this](const FakeRequest &request) { return handle(request); }) {
    // This runs after every member is built, so even the first request gets a signed status with
    // force_update false.
    replyWithStatus({{QStringLiteral("force_update"), false}});
}

QStringList FakeAppStatusService::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

void FakeAppStatusService::replyWithStatus(const QJsonObject &payload) {
    // The compact serialization is the exact byte string handed to the key's envelope.
    const QByteArray bytes = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    const QJsonObject reply{{QStringLiteral("signed_status"), key_.envelope(bytes)}};
    replyWith(respond(200, QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

void FakeAppStatusService::replyWith(FakeResponse response) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(response);
}

FakeResponse FakeAppStatusService::handle(const FakeRequest &request) {
    const QByteArray target = "/api/app-status?version=" + expectedVersionQuery_;
    // HeaderList is compared in order and exactly, so a reordered, extra or missing header fails.
    // Host must carry this server's own port.
    const HeaderList headers{{"Host", "127.0.0.1:" + QByteArray::number(server_.port())},
                             {"Accept", "application/json"},
                             {"User-Agent", "Brindlecove"},
                             {"Connection", "close"}};
    QStringList found;
    if (request.method != "GET" || request.target != target)
        found << QStringLiteral("request line %1 %2")
                     .arg(QString::fromUtf8(request.method), QString::fromUtf8(request.target));
    if (request.headers != headers) {
        QStringList sent;
        for (const auto &[name, value] : request.headers)
            sent << QString::fromUtf8(name + ": " + value);
        found << QStringLiteral("headers %1").arg(sent.join(QStringLiteral(" | ")));
    }
    if (!request.body.isEmpty())
        found << QStringLiteral("a body of %1 bytes").arg(request.body.size());

    std::lock_guard lock(mutex_);
    // Each mismatch is one problem; a request wrong in both method and headers adds two.
    if (!found.isEmpty()) {
        problems_ << found;
        return respond(400, R"({"message":"bad request","status":"bad_request"})");
    }
    return reply_;
}

} // namespace fakes
