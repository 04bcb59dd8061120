#pragma once

#include "fakes/FakeWebSocketServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace fakes {

// DashScope duplex recognition on the fake WebSocket server. It answers run-task with
// task-started (unless told not to) followed by the scripted events, and finish-task with
// its own scripted events. In every scripted event "%TASK%" stands for the task_id of the
// client's newest run-task. It keeps the client's run-task and finish-task texts and the sizes of
// the audio frames between them.
class FakeDashScopeRealtime {
public:
    struct Script {
        bool startTask = true;
        QList<QByteArray> afterStart;
        QList<QByteArray> afterFinish;
    };

    explicit FakeDashScopeRealtime(Script script);

    FakeWebSocketServer &server() { return server_; }
    // "ws://127.0.0.1:<port>/api-ws/v1/inference"
    QString url() const;
    // Sends one event now (with "%TASK%" replaced) on the newest connection.
    void send(const QByteArray &event);

    // The text frames of the client (run-task first), the binary frames' sizes and bytes.
    QList<QByteArray> texts() const;
    QList<qsizetype> audioSizes() const;
    QByteArray audio() const;
    // The task_id of the client's newest run-task; empty before one arrived.
    QString taskIdentifier() const;

    // Server events; text, id and flags go in as given.
    static QByteArray taskStarted();
    static QByteArray result(qint64 sentenceId, const QString &text, bool sentenceEnd);
    static QByteArray taskFinished();
    static QByteArray taskFailed(const QString &errorMessage);

private:
    QByteArray withTask(QByteArray event) const;

    Script script_;
    FakeWebSocketServer server_;
};

} // namespace fakes
