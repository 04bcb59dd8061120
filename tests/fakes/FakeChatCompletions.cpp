/*
 * Fakes a chat-completions endpoint. handle checks each request's method, headers and message
 * shape; any failures go into problems_ and are answered with 400. Otherwise it returns the stored
 * reply, which replyWith and replyWithContent swap under mutex_. The requests themselves are kept
 * by the server, where lastBody reads them.
 */
#include "fakes/FakeChatCompletions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace fakes {

// Until told otherwise, every valid request gets a completion whose content is "ok".
FakeChatCompletions::FakeChatCompletions(QByteArray expectedKey)
    : expectedKey_(std::move(expectedKey)), reply_(respond(200, completionBody(QStringLiteral("ok")))),
      server_([this](const FakeRequest &request) { return handle(request); }) {}

QStringList FakeChatCompletions::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

QJsonObject FakeChatCompletions::lastBody() const {
    const QList<FakeRequest> all = requests();
    // Returns an empty object both when there are no requests and when the last body is not a JSON
    // object.
    return all.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(all.back().body).object();
}

void FakeChatCompletions::replyWithContent(const QString &content) {
    replyWith(respond(200, completionBody(content)));
}

void FakeChatCompletions::replyWith(FakeResponse response) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(response);
}

QByteArray FakeChatCompletions::completionBody(const QString &content) {
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject choice{{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
    // The reply's content sits at choices[0].message.content, with finish_reason "stop".
    return QJsonDocument(QJsonObject{{"id", "chatcmpl-1"}, {"choices", QJsonArray{choice}}})
        .toJson(QJsonDocument::Compact);
}

FakeResponse FakeChatCompletions::handle(const FakeRequest &request) {
    QStringList found;
    if (request.method != "POST")
        found << QStringLiteral("method %1").arg(QString::fromUtf8(request.method));
    if (request.header("Content-Type") != "application/json")
        found << QStringLiteral("content type %1").arg(QString::fromUtf8(request.header("Content-Type")));
    // A missing header reads as empty and is reported as "authorization " with nothing after it.
    if (request.header("Authorization") != "Bearer " + expectedKey_)
        found << QStringLiteral("authorization %1").arg(QString::fromUtf8(request.header("Authorization")));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    const QJsonArray messages = document.object().value("messages").toArray();
    // The body checks are chained, so only the first failing one is reported. For example, a body
    // with no model and three messages reports only "no model".
    if (!document.isObject())
        found << QStringLiteral("body is not a JSON object");
    else if (!document.object().value("model").isString())
        found << QStringLiteral("no model");
    else if (messages.size() != 2 || messages[0].toObject().value("role") != "system" ||
             messages[1].toObject().value("role") != "user" ||
             !messages[0].toObject().value("content").isString() ||
             !messages[1].toObject().value("content").isString())
        found << QStringLiteral("messages are not one system and one user message");

    std::lock_guard lock(mutex_);
    if (!found.isEmpty()) {
        problems_ << found;
        // The 400 body lists the problems one per line.
        return respond(400, found.join(u'\n').toUtf8());
    }
    return reply_;
}

} // namespace fakes
