#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace platform::http {

// Reads one HTTP/1.1 response from the bytes of its connection as they arrive: the status
// line, the headers and a body framed by "Content-Length", chunked transfer coding or the
// end of the connection. Interim 1xx responses are skipped. Bytes after the response are
// ignored (the connection is never reused).
class ResponseParser {
public:
    enum class State { Reading, Complete, Malformed };

    // A reply to HEAD has headers only, whatever they announce.
    explicit ResponseParser(bool replyToHead = false) : replyToHead_(replyToHead) {}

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
    // Takes one line (without its CR LF) from the front of the buffer; false while incomplete.
    bool takeLine(QByteArray &line);
    bool readStatusLine(const QByteArray &line);
    bool readHeaderLine(const QByteArray &line);
    bool startBody();
    void takeBody(qint64 &remaining);
    void fail() { state_ = State::Malformed; }

    bool replyToHead_;
    State state_ = State::Reading;
    Phase phase_ = Phase::StatusLine;
    QByteArray buffer_;
    qint64 headerBytes_ = 0;
    qint64 remaining_ = 0;
    int statusCode_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
};

} // namespace platform::http
