#pragma once

#include "fakes/FakeWebSocketServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace fakes {

// One client frame as the service read it.
struct VolcengineClientFrame {
    quint8 messageType = 0;
    quint8 flags = 0;
    quint8 serialization = 0;
    quint8 compression = 0;
    std::optional<qint32> sequence;
    QByteArray payload;
    QByteArray raw;
};

// The Volcengine streaming recognizer on 127.0.0.1. It reads every client message as a
// binary frame and checks what any such service demands: header bytes 0x11 .. .. 0x00, a
// full JSON request numbered 1 first, then audio frames (no serialization, no compression)
// numbered 2, 3, ... with the last one negated and nothing after it, and a payload size that
// matches the bytes. What is wrong is listed in problems(). Well-formed frames go to the
// script, which answers with the builders below. Connections come one after another: each
// new one begins a new stream.
class FakeVolcengineService {
public:
    using OnFrame = std::function<void(FakeWebSocketPeer &, const VolcengineClientFrame &)>;

    FakeVolcengineService();
    ~FakeVolcengineService();

    // "ws://127.0.0.1:<port>/api/v3/sauc/bigmodel_async"
    QString url() const;
    FakeWebSocketServer &server() { return server_; }
    void setOnFrame(OnFrame script);

    QList<VolcengineClientFrame> frames() const;
    // The frames after the full request.
    QList<VolcengineClientFrame> audioFrames() const;
    QStringList problems() const;

    // A response frame with a JSON payload: flags 1 with a positive sequence, flags 3 with a
    // negative one when `last`, flags 0 without sequence when none is given.
    static QByteArray response(const QJsonObject &payload, std::optional<qint32> sequence, bool last = false,
                               bool gzip = false);
    // {"result": {"text": text, "utterances": [{"definite": definite}]}}
    static QJsonObject result(const QString &text, bool definite);
    static QByteArray errorFrame(quint32 code, const QByteArray &message);
    static QByteArray gzip(const QByteArray &data);

    struct State;

private:
    std::shared_ptr<State> state_;
    FakeWebSocketServer server_;
};

} // namespace fakes
