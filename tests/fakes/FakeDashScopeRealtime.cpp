/*
 * Fakes a realtime recognition WebSocket endpoint on FakeWebSocketServer. The message handler
 * reads the action of each client text frame and answers run-task and finish-task with scripted
 * events, while send pushes extra events to the newest connection. Every outgoing event passes
 * through withTask, which fills the "%TASK%" placeholder with the task_id found in the server's
 * recorded client frames, so scripts can be written without knowing the id. The same recorded
 * frames also give the client's texts and audio.
 */
#include "fakes/FakeDashScopeRealtime.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace fakes {

namespace {

// event and task_id are inserted after the extra header is copied, so an extra field with either
// name cannot replace them. The payload defaults to an empty object.
QByteArray event(const char *name, const QJsonObject &extraHeader = {}, const QJsonObject &payload = {}) {
    QJsonObject header = extraHeader;
    header.insert(QStringLiteral("event"), QString::fromLatin1(name));
    header.insert(QStringLiteral("task_id"), QStringLiteral("%TASK%"));
    return QJsonDocument(
               QJsonObject{{QStringLiteral("header"), header}, {QStringLiteral("payload"), payload}})
        .toJson(QJsonDocument::Compact);
}

// A frame that is not JSON, or has no header.action string, gives an empty action.
QString actionOf(const QByteArray &text) {
    return QJsonDocument::fromJson(text)
        .object()
        .value(QLatin1String("header"))
        .toObject()
        .value(QLatin1String("action"))
        .toString();
}

} // namespace

FakeDashScopeRealtime::FakeDashScopeRealtime(Script script) : script_(std::move(script)) {
    server_.setOnMessage([this](FakeWebSocketPeer &peer, const FakeWebSocketMessage &message) {
        // Binary audio frames never trigger replies.
        if (!message.text)
            return;
        const QString action = actionOf(message.data);
        QList<QByteArray> replies;
        if (action == QLatin1String("run-task")) {
            if (script_.startTask)
                replies.append(taskStarted());
            replies += script_.afterStart;
        } else if (action == QLatin1String("finish-task")) {
            replies = script_.afterFinish;
        }
        // The placeholder is filled at sending time, from whichever run-task taskIdentifier finds
        // at that moment.
        for (const QByteArray &reply : replies)
            peer.sendText(withTask(reply));
    });
}

QString FakeDashScopeRealtime::url() const {
    return server_.baseURL() + QStringLiteral("/api-ws/v1/inference");
}

void FakeDashScopeRealtime::send(const QByteArray &event) {
    const QByteArray text = withTask(event);
    // The filled text is captured by value for the lambda that runs on the newest peer.
    server_.withLatestPeer([text](FakeWebSocketPeer &peer) { peer.sendText(text); });
}

QList<QByteArray> FakeDashScopeRealtime::texts() const {
    QList<QByteArray> texts;
    for (const FakeWebSocketMessage &message : server_.messages()) {
        if (message.text)
            texts.append(message.data);
    }
    return texts;
}

// Gives one entry per binary frame, in the order the server recorded them; audio joins the same
// frames into one byte array.
QList<qsizetype> FakeDashScopeRealtime::audioSizes() const {
    QList<qsizetype> sizes;
    for (const FakeWebSocketMessage &message : server_.messages()) {
        if (!message.text)
            sizes.append(message.data.size());
    }
    return sizes;
}

QByteArray FakeDashScopeRealtime::audio() const {
    QByteArray audio;
    for (const FakeWebSocketMessage &message : server_.messages()) {
        if (!message.text)
            audio += message.data;
    }
    return audio;
}

// The newest run-task: a client that connects again (a replay after a broken stream) is
// answered for its own task.
QString FakeDashScopeRealtime::taskIdentifier() const {
    const QList<QByteArray> sent = texts();
    // The scan walks backwards, so a newer run-task wins over an earlier one.
    for (auto it = sent.crbegin(); it != sent.crend(); ++it) {
        if (actionOf(*it) != QLatin1String("run-task"))
            continue;
        return QJsonDocument::fromJson(*it)
            .object()
            .value(QLatin1String("header"))
            .toObject()
            .value(QLatin1String("task_id"))
            .toString();
    }
    return {};
}

QByteArray FakeDashScopeRealtime::withTask(QByteArray event) const {
    // replace fills every occurrence. Before any run-task the id is empty, so the placeholder is
    // simply removed.
    return event.replace("%TASK%", taskIdentifier().toUtf8());
}

QByteArray FakeDashScopeRealtime::taskStarted() {
    return event("task-started");
}

QByteArray FakeDashScopeRealtime::result(qint64 sentenceId, const QString &text, bool sentenceEnd) {
    const QJsonObject sentence{{QStringLiteral("sentence_id"), sentenceId},
                               {QStringLiteral("text"), text},
                               {QStringLiteral("sentence_end"), sentenceEnd}};
    // The sentence goes in payload.output.sentence, with no extra header fields.
    return event("result-generated", {},
                 {{QStringLiteral("output"), QJsonObject{{QStringLiteral("sentence"), sentence}}}});
}

QByteArray FakeDashScopeRealtime::taskFinished() {
    return event("task-finished");
}

QByteArray FakeDashScopeRealtime::taskFailed(const QString &errorMessage) {
    // The error message travels in the header, not in the payload.
    return event("task-failed", {{QStringLiteral("error_message"), errorMessage}});
}

} // namespace fakes
