#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace platform::http {

// Reads one HTTP/1.1 response from the bytes of its connection as they arrive: the status
// line, the headers and a body framed by "Content-Length", chunked transfer coding or the
// end of the connection. Interim 1xx responses are skipped. Bytes after the response are
// ignored (the connection is never reused).
//
// The reply may take at most `maxReplyBytes` bytes as they arrive (status line, headers,
// chunk framing and body): a reply that announces or delivers more is TooLarge, and the
// bytes past the cap are never kept. Each byte is read once: nothing already read is
// scanned or copied again, however the reply is split.
class ResponseParser {
public:
    enum class State { Reading, Complete, Malformed, TooLarge };

    // A reply to HEAD has headers only, whatever they announce.
    explicit ResponseParser(bool replyToHead, qint64 maxReplyBytes)
        : replyToHead_(replyToHead), maxReplyBytes_(maxReplyBytes) {}

    State feed(const QByteArray &bytes);
    // The connection has ended: a body that runs to the end of the connection is complete
    // now; anything else still reading was cut short.
    State finish();
    State state() const { return state_; }

    int statusCode() const { return statusCode_; }
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return headers_; }
    // The value of the first header of that name (compared without case); null when absent.
    QByteArray header(const QByteArray &name) const;
    const QByteArray &body() const { return body_; }
    // The most bytes this reply held between two reads: unread input, headers and body.
    qint64 peakBytesHeld() const { return peakBytesHeld_; }

private:
    enum class Phase {
        StatusLine,
        Headers,
        FixedBody,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        UntilClose,
        Done
    };

    void process();
    // Takes one line (without its CR LF) from the unread input; false while incomplete.
    bool takeLine(QByteArray &line);
    bool readStatusLine(const QByteArray &line);
    bool readHeaderLine(const QByteArray &line);
    bool startBody();
    // Whether `count` more body bytes still fit under the cap.
    bool bodyFits(qint64 count) const;
    void takeBody(qint64 &remaining);
    qsizetype unread() const { return buffer_.size() - position_; }
    void fail() { state_ = State::Malformed; }
    void noteBytesHeld();

    bool replyToHead_;
    qint64 maxReplyBytes_;
    State state_ = State::Reading;
    Phase phase_ = Phase::StatusLine;
    // Input not yet read starts at position_; a line being looked for has no line feed
    // before scanned_.
    QByteArray buffer_;
    qsizetype position_ = 0;
    qsizetype scanned_ = 0;
    qint64 received_ = 0;
    qint64 headerBytes_ = 0;
    qint64 headerBytesHeld_ = 0;
    qint64 remaining_ = 0;
    int statusCode_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    qint64 peakBytesHeld_ = 0;
};

} // namespace platform::http
