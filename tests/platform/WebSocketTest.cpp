/*
 * Drives websocket::Task against fake servers on the loopback address, pumping the event loop with
 * runUntil until the expected completions have landed. Each test resumes a task, queues sends and
 * receives, and reads the outcomes from a Recorder whose shared log outlives the task. The cases
 * cover the upgrade request and its headers, message order and large messages, refused upgrades,
 * addresses and headers, redirects of built-in hosts, a server that closes, timeouts, a second
 * pending receive, and the bounds that end a socket fed by a hostile server.
 */
#include "platform/WebSocket.h"

#include "fakes/FakeHostileServer.h"
#include "fakes/FakeWebSocketServer.h"
#include "platform/Http.h"
#include "support/EventLoop.h"
#include "support/TimeLimits.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <vector>

using namespace platform;
using fakes::FakeWebSocketMessage;
using fakes::FakeWebSocketPeer;
using fakes::FakeWebSocketServer;
using websocket::Message;

namespace {

// One receive completion. Either a message or an error is set, and the tests check which.
struct Received {
    std::optional<Message> message;
    std::optional<Error> error;
};

// Collects completions, which all arrive on the main thread, also after the test's socket
// is gone: they hold what they fill.
struct Recorder {
    struct Log {
        std::vector<QString> events;
        std::vector<Received> received;
    };
    // Every completion copies this pointer, so one that runs after the Recorder is gone still
    // writes to live storage. The two references below only give the tests direct access to the
    // same vectors.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<QString> &events = log->events;
    std::vector<Received> &received = log->received;

    // Each completion appends "<name> sent", or "<name> failed <code>" when an error comes; for
    // example, a send after cancel logs "late failed" followed by the cancelled code.
    websocket::SendCompletion sent(const QString &name) {
        return [log = log, name](std::optional<Error> error) {
            log->events.push_back(error ? name + " failed " + QString::number(error->code) : name + " sent");
        };
    }
    // Stores the message and the error exactly as delivered, so a test can tell a message from a
    // failure.
    websocket::ReceiveCompletion receive() {
        return [log = log](std::optional<Message> message, std::optional<Error> error) {
            log->received.push_back({std::move(message), std::move(error)});
        };
    }
};

// Sets only the URL. Headers, timeout and bounds keep the Request defaults unless a test sets
// them.
websocket::Request requestFor(const QString &url) {
    websocket::Request request;
    request.url = QUrl(url);
    return request;
}

class WebSocketTest : public testing::Test {
protected:
    // Host redirects are process-wide, so clearing them here keeps a redirect set by one test from
    // reaching the next.
    void TearDown() override { http::clearHostRedirectsForTesting(); }
};

TEST_F(WebSocketTest, UpgradesWithHeadersAndExchangesMessagesInOrder) {
    FakeWebSocketServer server;
    server.setOnOpen([](FakeWebSocketPeer &peer) {
        // Both arrive before the client asks: they wait for their receives, in order.
        peer.sendText("{\"hello\":1}");
        peer.sendBinary(QByteArray("\x00\x01", 2));
    });
    websocket::Request request = requestFor(server.baseURL() + "/api/path?x=1");
    request.headers = {{"Authorization", "Bearer secret"}, {"X-Extra", "value"}};
    websocket::Task task(request);
    Recorder recorder;

    // The sends are queued straight after resume, with no wait for the upgrade. The test expects
    // them to reach the server, and to complete, in call order.
    task.resume();
    task.send(Message::text(QStringLiteral("{\"action\":\"run\"}")), recorder.sent("run"));
    task.send(Message::binary(QByteArray(3200, 'a')), recorder.sent("audio"));
    task.send(Message::binary(QByteArray(600, 'b')), recorder.sent("tail"));
    ASSERT_TRUE(runUntil([&] { return server.messages().size() == 3 && recorder.events.size() == 3; }));
    // The upgrade request is read only after the messages arrived. Checking that exactly one was
    // recorded shows the three sends shared one connection.
    ASSERT_TRUE(runUntil([&] { return server.upgradeRequests().size() == 1; }));
    // Receives are asked for one at a time, each after the previous one completed, because a
    // second receive while one waits is refused.
    task.receive(recorder.receive());
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 1; }));
    task.receive(recorder.receive());
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 2; }));

    const fakes::FakeRequest upgrade = server.upgradeRequests().front();
    EXPECT_EQ(upgrade.target, "/api/path?x=1");
    EXPECT_EQ(upgrade.header("Authorization"), "Bearer secret");
    EXPECT_EQ(upgrade.header("X-Extra"), "value");
    EXPECT_EQ(server.messages(), (QList<FakeWebSocketMessage>{{true, "{\"action\":\"run\"}"},
                                                              {false, QByteArray(3200, 'a')},
                                                              {false, QByteArray(600, 'b')}}));
    EXPECT_EQ(recorder.events, (std::vector<QString>{"run sent", "audio sent", "tail sent"}));
    ASSERT_TRUE(recorder.received[0].message && recorder.received[1].message);
    EXPECT_TRUE(recorder.received[0].message->isText());
    EXPECT_EQ(recorder.received[0].message->data, "{\"hello\":1}");
    EXPECT_FALSE(recorder.received[1].message->isText());
    EXPECT_EQ(recorder.received[1].message->data, QByteArray("\x00\x01", 2));

    // A receive still waiting when the caller closes ends as cancelled; the server sees the code.
    task.receive(recorder.receive());
    // Cancelling with 1000 sends that close code. It also completes the pending receive with
    // kCancelled rather than leaving it waiting.
    task.cancel(1000);
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 3 && server.closeCodes().size() == 1; }));
    ASSERT_TRUE(recorder.received[2].error);
    EXPECT_EQ(recorder.received[2].error->code, http::kCancelled);
    EXPECT_EQ(server.closeCodes(), QList<int>{1000});
    // A send after cancel still gets its completion, with the cancelled code, instead of never
    // being answered.
    task.send(Message::text(QStringLiteral("late")), recorder.sent("late"));
    ASSERT_TRUE(runUntil([&] { return recorder.events.size() == 4; }));
    EXPECT_EQ(recorder.events.back(), QStringLiteral("late failed %1").arg(http::kCancelled));
}

TEST_F(WebSocketTest, MessagesLargerThanOneFrameCompleteInOrderOnceWritten) {
    FakeWebSocketServer server;
    websocket::Task task(requestFor(server.baseURL()));
    Recorder recorder;
    // 3 MB plus 17 bytes, filled with a pattern that changes from byte to byte, so a lost,
    // repeated or reordered chunk makes the comparison fail.
    QByteArray large(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);

    task.resume();
    task.send(Message::binary(large), recorder.sent("large"));
    // The short text is queued behind the large binary message. Its completion must not come
    // first, even though it is quicker to write.
    task.send(Message::text(QStringLiteral("after")), recorder.sent("after"));
    ASSERT_TRUE(runUntil([&] { return server.messages().size() == 2 && recorder.events.size() == 2; }));

    EXPECT_EQ(recorder.events, (std::vector<QString>{"large sent", "after sent"}));
    EXPECT_EQ(server.messages().front().data, large);
    EXPECT_EQ(server.messages().back(), (FakeWebSocketMessage{true, "after"}));
    task.cancel(1000);
}

TEST_F(WebSocketTest, RefusedUpgradeIsBadServerResponseWithTheStatus) {
    // Not only error statuses: a 200 or a 302 in answer to the upgrade is also a refusal.
    for (const int status : {401, 403, 200, 302, 500}) {
        FakeWebSocketServer server;
        server.refuseUpgrades(status, "{\"error\":\"refused\"}");
        websocket::Task task(requestFor(server.baseURL() + "/ws"));
        Recorder recorder;

        task.resume();
        task.send(Message::text(QStringLiteral("run")), recorder.sent("run"));
        task.receive(recorder.receive());
        ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 1 && recorder.events.size() == 1; }))
            << status;

        ASSERT_TRUE(recorder.received[0].error) << status;
        const Error &error = *recorder.received[0].error;
        EXPECT_EQ(error.domain, http::transportErrorDomain()) << status;
        EXPECT_EQ(error.code, http::kBadServerResponse) << status;
        // The HTTP status travels in userInfo under "statusCode", so a caller can tell 401 from
        // 500.
        EXPECT_EQ(error.userInfo.value(QStringLiteral("statusCode")).toInt(), status);
        EXPECT_EQ(recorder.events,
                  std::vector<QString>{QStringLiteral("run failed %1").arg(http::kBadServerResponse)})
            << status;
        // The queued send fails together with the receive and never reaches the server.
        EXPECT_TRUE(server.messages().isEmpty()) << status;
    }
}

TEST_F(WebSocketTest, OnlyEncryptedOrLoopbackAddressesArePermitted) {
    const struct {
        const char *url;
        bool permitted;
    } cases[] = {
        {"wss://speech.example/api", true},
        {"WSS://speech.example", true},
        {"ws://127.0.0.1:8080/x", true},
        {"ws://127.9.9.9", true},
        {"ws://localhost:1234", true},
        {"ws://[::1]:99", true},
        {"ws://speech.example/api", false},
        {"ws://10.1.2.3:8080", false},
        {"ws://192.168.1.20", false},
        {"https://speech.example", false},
        {"http://127.0.0.1", false},
        {"wss://", false},
        {"ws://127.0.0.1.evil.example", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(websocket::isPermittedURL(QUrl(QString::fromLatin1(c.url))), c.permitted) << c.url;
}

TEST_F(WebSocketTest, RefusedAddressOrHeaderFailsBeforeAnyConnection) {
    FakeWebSocketServer server;
    websocket::Request injected = requestFor(server.baseURL());
    // The CR LF inside the value would start a second header line if it were written out.
    injected.headers = {{"Authorization", "Bearer key\r\nX-Injected: 1"}};
    websocket::Task clearText(requestFor(QStringLiteral("ws://speech.example/api")));
    websocket::Task badHeader(injected);
    Recorder first;
    Recorder second;
    clearText.resume();
    badHeader.resume();
    clearText.receive(first.receive());
    badHeader.receive(second.receive());
    // Both tasks fail without touching the network. The empty list of upgrade requests shows the
    // injected header never reached the fake.
    ASSERT_TRUE(runUntil([&] { return first.received.size() == 1 && second.received.size() == 1; }));
    ASSERT_TRUE(first.received[0].error);
    EXPECT_EQ(first.received[0].error->code, http::kUnsupportedURL);
    EXPECT_EQ(first.received[0].error->message,
              "语音识别服务只能通过 wss 加密地址连接，不会以明文发送密钥和录音。");
    ASSERT_TRUE(second.received[0].error);
    EXPECT_EQ(second.received[0].error->code, http::kBadRequest);
    EXPECT_TRUE(server.upgradeRequests().isEmpty());
}

TEST_F(WebSocketTest, BuiltInHostsReachTheLoopbackRedirectOfTests) {
    FakeWebSocketServer server;
    // The built-in host goes to the fake's plain loopback port. The request still starts as a wss
    // URL, and the path of the upgrade must survive the redirect.
    http::setHostRedirectForTesting(QStringLiteral("speech.example"),
                                    QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
    websocket::Task task(requestFor(QStringLiteral("wss://speech.example/api/v3/x")));
    Recorder recorder;
    task.resume();
    task.send(Message::text(QStringLiteral("hi")), recorder.sent("hi"));
    ASSERT_TRUE(runUntil([&] { return recorder.events.size() == 1; }));
    EXPECT_EQ(recorder.events.front(), "hi sent");
    ASSERT_EQ(server.upgradeRequests().size(), 1);
    EXPECT_EQ(server.upgradeRequests().front().target, "/api/v3/x");
}

TEST_F(WebSocketTest, ServerClosingDeliversWhatArrivedThenConnectionLost) {
    FakeWebSocketServer server;
    // On the first message the server answers once and closes at once.
    server.setOnMessage([](FakeWebSocketPeer &peer, const FakeWebSocketMessage &) {
        peer.sendText("last words");
        peer.close(1000);
    });
    websocket::Task task(requestFor(server.baseURL()));
    Recorder recorder;
    task.resume();
    task.send(Message::text(QStringLiteral("go")), recorder.sent("go"));
    // Waiting for the close before any receive means the reply is already queued. It must still
    // come out first, and only the next receive reports the lost connection.
    ASSERT_TRUE(runUntil([&] { return server.closeCodes().size() == 1; }));
    task.receive(recorder.receive());
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 1; }));
    task.receive(recorder.receive());
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 2; }));

    ASSERT_TRUE(recorder.received[0].message);
    EXPECT_EQ(recorder.received[0].message->data, "last words");
    ASSERT_TRUE(recorder.received[1].error);
    EXPECT_EQ(recorder.received[1].error->code, http::kNetworkConnectionLost);
}

TEST_F(WebSocketTest, UnansweredUpgradeTimesOutAndNoListenerCannotConnect) {
    FakeWebSocketServer silent;
    silent.leaveUpgradesUnanswered();
    websocket::Request slow = requestFor(silent.baseURL());
    // The upgrade is never answered, so this 0.2 second limit is what ends the task, with
    // kTimedOut.
    slow.requestTimeoutSeconds = 0.2;
    websocket::Task unanswered(slow);
    // Nothing listens on this port, so the connection is refused and reported as
    // kCannotConnectToHost rather than as a timeout.
    websocket::Task nobody(requestFor(QStringLiteral("ws://127.0.0.1:%1").arg(fakes::unusedLoopbackPort())));
    Recorder first;
    Recorder second;

    unanswered.resume();
    nobody.resume();
    unanswered.receive(first.receive());
    nobody.receive(second.receive());
    ASSERT_TRUE(runUntil([&] { return first.received.size() == 1 && second.received.size() == 1; }));

    ASSERT_TRUE(first.received[0].error);
    EXPECT_EQ(first.received[0].error->code, http::kTimedOut);
    ASSERT_TRUE(second.received[0].error);
    EXPECT_EQ(second.received[0].error->code, http::kCannotConnectToHost);
}

TEST_F(WebSocketTest, SecondReceiveWhileOneWaitsIsRefused) {
    FakeWebSocketServer server;
    websocket::Task task(requestFor(server.baseURL()));
    Recorder recorder;
    task.resume();
    task.receive(recorder.receive());
    // The server sends nothing, so the first receive stays waiting. The single entry that arrives
    // is the refused second receive.
    task.receive(recorder.receive());
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 1; }));
    ASSERT_TRUE(recorder.received[0].error);
    EXPECT_EQ(recorder.received[0].error->code, http::kBadRequest);
}

// A server that sends a message too big, never finishes one or floods the client ends the
// socket at once with a clear error, as a dropped connection does, and the client closes with
// 1009 (too big) or 1008 (not asked for) and drops the connection. What it handed out never
// passes the queue's bounds.
TEST_F(WebSocketTest, AHostileServerEndsTheSocketAtItsBounds) {
    using fakes::Hostility;
    // maxMessageBytes caps one message. maxQueuedMessages and maxQueuedBytes cap what may wait
    // unread. closeCode is the code the client is expected to close with.
    struct Case {
        const char *name;
        Hostility hostility;
        qint64 maxMessageBytes;
        qsizetype maxQueuedMessages;
        qint64 maxQueuedBytes;
        int closeCode;
    };
    // The two floods hit different bounds. With 100 messages allowed the count runs out first;
    // with 100000 allowed but only 4096 bytes, the bytes run out first. Both close with 1008,
    // while an oversized or never-ending message closes with 1009.
    const Case cases[] = {
        {"300 MB message", Hostility::HugeWebSocketMessage, 64 * 1024, 100, 1024 * 1024, 1009},
        {"300 MB message, default bounds", Hostility::HugeWebSocketMessage,
         websocket::kDefaultMaxMessageBytes, websocket::kDefaultMaxQueuedMessages,
         websocket::kDefaultMaxQueuedBytes, 1009},
        {"endless continuations", Hostility::EndlessContinuations, 64 * 1024, 100, 1024 * 1024, 1009},
        {"flood past the message count", Hostility::MessageFlood, 64 * 1024, 100, 1024 * 1024, 1008},
        {"flood past the queued bytes", Hostility::MessageFlood, 64 * 1024, 100000, 4096, 1008},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeHostileServer server({c.hostility});
        websocket::Request request = requestFor(server.webSocketURL() + "/stream");
        request.maxMessageBytes = c.maxMessageBytes;
        request.maxQueuedMessages = c.maxQueuedMessages;
        request.maxQueuedBytes = c.maxQueuedBytes;
        websocket::Task task(request);
        Recorder recorder;
        QElapsedTimer clock;
        clock.start();
        task.resume();
        // The test waits up to 10000 on the server side for the connection to end, then checks the
        // elapsed time against a 5000 limit scaled by stretchedMs.
        ASSERT_TRUE(runUntil([&] { return server.connectionsEnded() == 1; }, 10000));
        EXPECT_LT(clock.elapsed(), testsupport::stretchedMs(5000));

        // What arrived before the limit is handed out, then the error.
        qint64 bytes = 0;
        qsizetype messages = 0;
        // Drains the socket one receive at a time, counting messages and bytes, until the first
        // error ends it.
        for (;;) {
            task.receive(recorder.receive());
            ASSERT_TRUE(runUntil([&] { return !recorder.received.empty(); }));
            const Received received = recorder.received.back();
            // Clearing the log lets the next runUntil wait for a new entry instead of seeing the
            // old one.
            recorder.received.clear();
            if (!received.message) {
                ASSERT_TRUE(received.error);
                EXPECT_EQ(received.error->code, http::kDataLengthExceedsMaximum)
                    << received.error->description().toStdString();
                EXPECT_EQ(received.error->message, "服务器的响应过大，已停止接收。");
                // The close code appears only in the detail text. The user-facing message is the
                // same for every case.
                EXPECT_TRUE(received.error->userInfo.value("detail").toString().contains(
                    QString::number(c.closeCode)));
                break;
            }
            ++messages;
            bytes += received.message->data.size();
        }
        EXPECT_LE(messages, c.maxQueuedMessages);
        EXPECT_LE(bytes, c.maxQueuedBytes);
        // A server still sending when the client closes gets a reset that may overtake the
        // close frame; when the frame arrives, it carries the code.
        const QList<int> codes = server.closeCodes();
        EXPECT_TRUE(codes.isEmpty() || codes == QList<int>{c.closeCode}) << codes.size();
    }
}

// The bounds take nothing from a well-behaved server: a message of exactly the cap, in one
// frame that just fits the read buffer, arrives whole, and so does the next.
TEST_F(WebSocketTest, AMessageUpToItsBoundArrivesWhole) {
    // 256 KiB is allowed per message. The queue allows 16 bytes more, so the full message (262144
    // bytes) plus the 11-byte text (262155 in all) fit together.
    constexpr qint64 kCap = 256 * 1024;
    QByteArray largest(kCap, '\0');
    for (qsizetype i = 0; i < largest.size(); ++i)
        largest[i] = static_cast<char>(i * 13);
    FakeWebSocketServer server;
    server.setOnOpen([&largest](FakeWebSocketPeer &peer) {
        peer.sendBinary(largest);
        peer.sendText("{\"after\":1}");
    });
    websocket::Request request = requestFor(server.baseURL());
    request.maxMessageBytes = kCap;
    request.maxQueuedBytes = kCap + 16;
    websocket::Task task(request);
    Recorder recorder;
    task.resume();
    task.receive(recorder.receive());
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 1; }));
    task.receive(recorder.receive());
    ASSERT_TRUE(runUntil([&] { return recorder.received.size() == 2; }));
    // If the first receive failed, the error description is printed instead of dereferencing an
    // empty message.
    ASSERT_TRUE(recorder.received[0].message) << recorder.received[0].error->description().toStdString();
    EXPECT_EQ(recorder.received[0].message->data, largest);
    ASSERT_TRUE(recorder.received[1].message);
    EXPECT_EQ(recorder.received[1].message->data, "{\"after\":1}");
}

} // namespace
