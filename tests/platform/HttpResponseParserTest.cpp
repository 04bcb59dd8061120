#include "platform/HttpResponseParser.h"

#include <gtest/gtest.h>

using platform::http::ResponseParser;
using State = ResponseParser::State;

namespace {

constexpr qint64 kRoomyCap = 1024 * 1024;

// Feeds the reply one byte at a time, the worst split a connection can deliver.
State feedBytewise(ResponseParser &parser, const QByteArray &bytes) {
    for (const char c : bytes)
        parser.feed(QByteArray(1, c));
    return parser.state();
}

} // namespace

TEST(HttpResponseParser, ReadsEveryBodyFramingWhateverTheSplit) {
    struct Case {
        const char *name;
        QByteArray bytes;
        bool replyToHead;
        bool needsClose; // complete only once the connection ends
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello<ignored>", false, false, 200,
         "hello"},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n6\r\n world\r\n0\r\nX-T: "
         "1\r\n\r\n",
         false, false, 200, "hello world"},
        {"interim reply first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", false, false,
         201, "ok"},
        {"until close", "HTTP/1.0 500 Error\r\n\r\nbroken", false, true, 500, "broken"},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false, false, 204, ""},
        {"head", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", true, false, 200, ""},
        {"bare line feeds and no reason", "HTTP/1.1 407\nContent-Length: 1\n\nx", false, false, 407, "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResponseParser parser(c.replyToHead, kRoomyCap);
        EXPECT_EQ(feedBytewise(parser, c.bytes), c.needsClose ? State::Reading : State::Complete);
        EXPECT_EQ(parser.finish(), State::Complete);
        EXPECT_EQ(parser.statusCode(), c.status);
        EXPECT_EQ(parser.body(), c.body);
    }
}

TEST(HttpResponseParser, AReplyCutShortStaysIncompleteAndGarbageIsMalformed) {
    for (const QByteArray &cut : {QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"),
                                  QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"),
                                  QByteArray("HTTP/1.1 200 OK\r\nContent-")}) {
        ResponseParser parser(false, kRoomyCap);
        parser.feed(cut);
        EXPECT_EQ(parser.finish(), State::Reading) << cut.constData();
    }
    for (const QByteArray &garbage :
         {QByteArray("SSH-2.0-OpenSSH\r\n"), QByteArray("HTTP/1.1 2x0 OK\r\n"),
          QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n"),
          QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"),
          QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
          QByteArray("HTTP/1.1 200 OK\r\nBad Header: x\r\n\r\n"),
          QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(300 * 1024, 'a')}) {
        ResponseParser parser(false, kRoomyCap);
        EXPECT_EQ(parser.feed(garbage), State::Malformed) << garbage.left(40).constData();
    }
}

// Every chunk of a long chunked body in one read: each one is taken where the last ended,
// and the body comes out whole and in order.
TEST(HttpResponseParser, ReadsAllChunksOfOneLargeRead) {
    QByteArray reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QByteArray expected;
    for (int i = 0; i < 100000; ++i) {
        const char c = char('a' + i % 26);
        reply += "1\r\n" + QByteArray(1, c) + "\r\n";
        expected += c;
    }
    reply += "0\r\n\r\n";
    ResponseParser parser(false, kRoomyCap);
    EXPECT_EQ(parser.feed(reply), State::Complete);
    EXPECT_EQ(parser.body(), expected);
}

// The cap bounds the whole reply as it arrives: a length or chunk that announces more is
// refused before its bytes come, and a body that just keeps coming is refused once the cap
// is reached, never holding more than the cap.
TEST(HttpResponseParser, RefusesAReplyPastItsCapWithoutHoldingMore) {
    constexpr qint64 kCap = 4096;
    const QByteArray head = "HTTP/1.1 200 OK\r\n";
    struct Case {
        const char *name;
        QByteArray start;
        QByteArray repeated; // fed again and again after the start
    };
    const Case cases[] = {
        {"declared length", head + "Content-Length: 629145600\r\n\r\n", {}},
        {"declared chunk", head + "Transfer-Encoding: chunked\r\n\r\n10000000\r\n", {}},
        {"endless body", head + "\r\n", QByteArray(100, 'a')},
        {"endless chunked body", head + "Transfer-Encoding: chunked\r\n\r\n",
         "40\r\n" + QByteArray(64, 'b') + "\r\n"},
        {"endless headers", head, "X-Filler: " + QByteArray(50, 'c') + "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResponseParser parser(false, kCap);
        State state = parser.feed(c.start);
        for (int i = 0; i < 1000 && state == State::Reading; ++i)
            state = parser.feed(c.repeated);
        EXPECT_EQ(state, State::TooLarge);
        EXPECT_LE(parser.peakBytesHeld(), kCap);
        EXPECT_LE(parser.body().size(), kCap);
    }

    // A reply of exactly the cap is a reply.
    const QByteArray exact = head + "Content-Length: 10\r\n\r\n0123456789";
    ResponseParser parser(false, exact.size());
    EXPECT_EQ(feedBytewise(parser, exact), State::Complete);
    EXPECT_EQ(parser.body(), "0123456789");
}
