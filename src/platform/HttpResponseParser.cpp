/*
 * Parses one HTTP/1.x reply incrementally from chunks of any size, under a cap on the total bytes
 * received. feed keeps what fits under the cap, runs the phase machine in process and then drops
 * consumed bytes, so only an unfinished line remains buffered. finish closes a body that runs
 * until the stream ends. Phases go from the status line to the headers, then to a fixed-length,
 * chunked or until-close body. state_ leaves Reading once for Complete, Malformed or TooLarge,
 * after which feed returns it unchanged.
 */
#include "platform/HttpResponseParser.h"

#include <algorithm>

namespace platform::http {

namespace {

// A status line and headers larger than this are not a reply any provider sends.
constexpr qint64 kMaxHeaderBytes = 256 * 1024;

// Digits only, so "", "+5" and " 5" fail; toLongLong reports overflow through ok, so a 20-digit
// number fails too.
bool parseDecimal(const QByteArray &text, qint64 &value) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

bool parseHex(const QByteArray &text, qint64 &value) {
    // At most 15 hex digits keep the value below 2^60, so a chunk size never overflows qint64; a
    // sign is refused.
    if (text.isEmpty() || text.size() > 15)
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, 16);
    return ok && value >= 0 && !text.startsWith('+') && !text.startsWith('-');
}

} // namespace

// The first match wins; a null QByteArray when absent, which startBody reads as a missing
// Content-Length.
QByteArray ResponseParser::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ResponseParser::State ResponseParser::feed(const QByteArray &bytes) {
    if (state_ != State::Reading)
        return state_;
    // Only bytes under the cap are kept: with a cap of 100, 90 received and 30 arriving, 10 are
    // appended and 20 dropped.
    const auto accepted = static_cast<qsizetype>(std::min<qint64>(bytes.size(), maxReplyBytes_ - received_));
    buffer_.append(bytes.constData(), accepted);
    received_ += accepted;
    process();
    // What was read goes; at most a line still arriving stays.
    if (position_ == buffer_.size()) {
        buffer_.clear();
        scanned_ = 0;
    } else {
        buffer_.remove(0, position_);
        scanned_ = std::max<qsizetype>(0, scanned_ - position_);
    }
    position_ = 0;
    noteBytesHeld();
    // Set after process, so the bytes that fit are still parsed, and a reply that completes within
    // them stays Complete.
    if (state_ == State::Reading && accepted < bytes.size())
        state_ = State::TooLarge;
    return state_;
}

ResponseParser::State ResponseParser::finish() {
    // Only a body that runs until close is ended by the stream closing; any other state is
    // returned unchanged.
    if (state_ == State::Reading && phase_ == Phase::UntilClose) {
        phase_ = Phase::Done;
        state_ = State::Complete;
    }
    return state_;
}

void ResponseParser::noteBytesHeld() {
    // Counts the buffer, the body and the stored header bytes together, the most this reply ever
    // holds at once.
    peakBytesHeld_ = std::max(peakBytesHeld_, qint64(buffer_.size()) + body_.size() + headerBytesHeld_);
}

bool ResponseParser::takeLine(QByteArray &line) {
    // Resumes where the previous search stopped, so a long line arriving in pieces is not
    // rescanned from its start.
    const qsizetype end = buffer_.indexOf('\n', std::max(scanned_, position_));
    if (end < 0) {
        scanned_ = buffer_.size();
        // An unfinished line still counts against the header limit, so a line without a newline
        // fails once it would pass 256 KiB.
        if (headerBytes_ + unread() > kMaxHeaderBytes)
            fail();
        return false;
    }
    // The newline and any CR count toward the limit.
    headerBytes_ += end + 1 - position_;
    if (headerBytes_ > kMaxHeaderBytes) {
        fail();
        return false;
    }
    const qsizetype length = end - position_;
    // One trailing CR is stripped; a bare LF also ends a line.
    line = buffer_.mid(position_, length > 0 && buffer_.at(end - 1) == '\r' ? length - 1 : length);
    position_ = end + 1;
    return true;
}

bool ResponseParser::readStatusLine(const QByteArray &line) {
    // "HTTP/1.1 200 OK"; the reason phrase may be empty or missing.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return false;
    // Three digits at offsets 9..11, at least 100, followed by a space or the end: "HTTP/1.1 200"
    // passes, "HTTP/1.1 2000" fails.
    qint64 status = 0;
    if (!parseDecimal(line.mid(9, 3), status) || status < 100 || (line.size() > 12 && line.at(12) != ' '))
        return false;
    statusCode_ = static_cast<int>(status);
    // A new status line after an interim 1xx reply discards that reply's headers.
    headers_.clear();
    headerBytesHeld_ = 0;
    return true;
}

bool ResponseParser::readHeaderLine(const QByteArray &line) {
    const qsizetype colon = line.indexOf(':');
    // The name must be non-empty and hold no space or tab, so ":x" and "a b: c" fail; the value is
    // trimmed.
    if (colon <= 0 || line.left(colon).contains(' ') || line.left(colon).contains('\t'))
        return false;
    headers_.append({line.left(colon), line.mid(colon + 1).trimmed()});
    headerBytesHeld_ += headers_.last().first.size() + headers_.last().second.size();
    return true;
}

bool ResponseParser::startBody() {
    // HEAD, 204 and 304 have no body, whatever their headers say.
    if (replyToHead_ || statusCode_ == 204 || statusCode_ == 304) {
        phase_ = Phase::Done;
        return true;
    }
    // Any Transfer-Encoding must end in chunked ("gzip, chunked" passes, "gzip" fails), and
    // Content-Length is then ignored.
    const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
    if (!coding.isEmpty()) {
        if (!coding.endsWith("chunked"))
            return false;
        phase_ = Phase::ChunkSize;
        return true;
    }
    const QByteArray length = header("Content-Length");
    // With neither header, the body runs until the connection closes.
    if (length.isNull()) {
        phase_ = Phase::UntilClose;
        return true;
    }
    // Two different lengths leave no way to tell where the body ends.
    for (const auto &[key, value] : headers_) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) == 0 && value != length)
            return false;
    }
    // A length that is not plain digits makes the reply malformed.
    if (!parseDecimal(length, remaining_))
        return false;
    phase_ = remaining_ == 0 ? Phase::Done : Phase::FixedBody;
    return true;
}

bool ResponseParser::bodyFits(qint64 count) const {
    // received_ minus unread() is what was already parsed, so with a cap of 1000, 300 received and
    // 100 unread, a body of up to 800 bytes fits.
    return count <= maxReplyBytes_ - (received_ - unread());
}

void ResponseParser::takeBody(qint64 &remaining) {
    // Takes whatever is buffered, up to what the body or chunk still needs.
    const qint64 count = std::min<qint64>(remaining, unread());
    body_.append(buffer_.constData() + position_, count);
    position_ += count;
    remaining -= count;
}

void ResponseParser::process() {
    QByteArray line;
    while (state_ == State::Reading) {
        switch (phase_) {
        case Phase::StatusLine:
            if (!takeLine(line))
                return;
            if (!readStatusLine(line))
                return fail();
            phase_ = Phase::Headers;
            break;
        case Phase::Headers:
            if (!takeLine(line))
                return;
            if (!line.isEmpty()) {
                if (!readHeaderLine(line))
                    return fail();
            } else if (statusCode_ < 200) {
                phase_ = Phase::StatusLine; // an interim reply: the real one follows
            } else if (!startBody()) {
                return fail();
            } else if (phase_ == Phase::FixedBody && !bodyFits(remaining_)) {
                // Refused at once: a declared length says how much would have to be held.
                state_ = State::TooLarge;
            } else {
                headerBytes_ = 0; // from here on the limit bounds each chunk line
            }
            break;
        case Phase::FixedBody:
            takeBody(remaining_);
            if (remaining_ > 0)
                return;
            phase_ = Phase::Done;
            break;
        case Phase::ChunkSize: {
            if (!takeLine(line))
                return;
            // Chunk extensions after ';' are ignored.
            const qsizetype extension = line.indexOf(';');
            if (!parseHex(line.left(extension < 0 ? line.size() : extension).trimmed(), remaining_))
                return fail();
            // Each chunk size is checked against the cap before its data arrives, so a chunk
            // declared too large fails at once.
            if (!bodyFits(remaining_)) {
                state_ = State::TooLarge;
                return;
            }
            phase_ = remaining_ == 0 ? Phase::Trailers : Phase::ChunkData;
            // Resets the line limit, so each chunk line is bounded on its own.
            headerBytes_ = 0;
            break;
        }
        case Phase::ChunkData:
            takeBody(remaining_);
            if (remaining_ > 0)
                return;
            phase_ = Phase::ChunkEnd;
            break;
        case Phase::ChunkEnd:
            if (!takeLine(line))
                return;
            // Chunk data must be followed by an empty line; anything else is malformed.
            if (!line.isEmpty())
                return fail();
            phase_ = Phase::ChunkSize;
            break;
        case Phase::Trailers:
            if (!takeLine(line))
                return;
            // Trailer lines are skipped, not stored; an empty line ends the reply.
            if (line.isEmpty())
                phase_ = Phase::Done;
            break;
        case Phase::UntilClose: {
            // Takes all buffered bytes and stays Reading; only finish ends this body.
            qint64 all = unread();
            takeBody(all);
            return;
        }
        case Phase::Done:
            state_ = State::Complete;
            return;
        }
    }
}

} // namespace platform::http
