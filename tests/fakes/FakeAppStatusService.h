#pragma once

#include "fakes/FakeHttpServer.h"
#include "fakes/TestSigningKey.h"

#include <QJsonObject>
#include <QStringList>

#include <mutex>

namespace fakes {

// The maker's app-status service under "<baseURL>/api". Every request must be exactly
// what the program sends: "GET /api/app-status?version=<expected>" with the headers
// Host, Accept: application/json, User-Agent and Connection: close in that order, and
// no body. Anything else is listed in problems() and answered with 400. A proper request
// gets the configured status payload signed with the service's own throwaway key, or the
// raw reply set with replyWith().
class FakeAppStatusService {
public:
    explicit FakeAppStatusService(QByteArray expectedVersionQuery);

    // The base address the program is configured with.
    QString baseURL() const { return server_.baseURL() + QStringLiteral("/api"); }
    const TestSigningKey &signingKey() const { return key_; }
    int requestCount() const { return int(server_.requests().size()); }
    QStringList problems() const;

    // Replies {"signed_status": envelope of the payload's compact JSON}.
    void replyWithStatus(const QJsonObject &payload);
    void replyWith(FakeResponse response);
    void dropNextRequests(int count) { server_.dropNextRequests(count); }

private:
    FakeResponse handle(const FakeRequest &request);

    QByteArray expectedVersionQuery_;
    TestSigningKey key_;
    mutable std::mutex mutex_;
    QStringList problems_;
    FakeResponse reply_;
    FakeHttpServer server_;
};

} // namespace fakes
