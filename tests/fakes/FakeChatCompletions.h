#pragma once

#include "fakes/FakeHttpServer.h"

#include <QJsonObject>
#include <QStringList>

#include <mutex>

namespace fakes {

// A chat-completions service. Every request is checked against what any such service
// demands (POST, "Content-Type: application/json", "Authorization: Bearer <key>", a JSON
// object with "model" and a system and a user message); what is wrong is listed in
// problems() and answered with 400. Otherwise the configured reply goes back, by default
// one choice holding `content`.
class FakeChatCompletions {
public:
    explicit FakeChatCompletions(QByteArray expectedKey);

    QString baseURL() const { return server_.baseURL(); }
    QList<FakeRequest> requests() const { return server_.requests(); }
    void forgetRequests() { server_.forgetRequests(); }
    QStringList problems() const;
    // The JSON body of the last request.
    QJsonObject lastBody() const;

    void replyWithContent(const QString &content);
    void replyWith(FakeResponse response);
    void dropNextRequests(int count) { server_.dropNextRequests(count); }

    static QByteArray completionBody(const QString &content);

private:
    FakeResponse handle(const FakeRequest &request);

    QByteArray expectedKey_;
    mutable std::mutex mutex_;
    QStringList problems_;
    FakeResponse reply_;
    FakeHttpServer server_;
};

} // namespace fakes
