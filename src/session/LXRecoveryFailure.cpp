/*
 * Classifies failures for the recovery retry. LXRecoveryErrorIsTransient decides from the error's
 * domain, code and message whether a later retry may succeed. LXRecoveryCauseMessage turns an
 * error into a short capsule text that names the failed step and the kind of fault.
 */
#include "session/LXRecoveryFailure.h"

#include "platform/Http.h"

#include <QStringList>

#include <algorithm>

namespace {

bool containsAny(const QString &text, const QStringList &words) {
    return std::any_of(words.cbegin(), words.cend(),
                       [&text](const QString &word) { return text.contains(word); });
}

// Transport codes that count as passing: secure-connection, connectivity, lookup, lost-connection
// and time-out failures.
bool isTransientTransferCode(qint64 code) {
    using namespace platform::http;
    switch (code) {
    case kSecureConnectionFailed:
    case kNotConnectedToInternet:
    case -1006: // the host's name could not be looked up
    case kNetworkConnectionLost:
    case kCannotConnectToHost:
    case kCannotFindHost:
    case kTimedOut:
        return true;
    default:
        return false;
    }
}

} // namespace

bool LXRecoveryErrorIsTransient(const std::optional<platform::Error> &error) {
    if (!error)
        return false;
    // Transport codes count only when the error's domain is the transport one.
    if (error->domain == platform::http::transportErrorDomain() && isTransientTransferCode(error->code))
        return true;
    // Any domain with a code from 500 to 599 counts, so an HTTP status carried as the code is
    // enough.
    if (error->code >= 500 && error->code <= 599)
        return true;
    static const QStringList markers = {
        QStringLiteral("网络"),        QStringLiteral("断网"),
        QStringLiteral("连接中断"),    QStringLiteral("连接失败"),
        QStringLiteral("超时"),        QStringLiteral("network"),
        QStringLiteral("timeout"),     QStringLiteral("timed out"),
        QStringLiteral("socket"),      QStringLiteral("connection lost"),
        QStringLiteral("temporarily"), QStringLiteral("http 5"),
    };
    // The message is lowercased so English markers match in any case; matching is by substring, so
    // "HTTP 503" hits "http 5".
    return containsAny(error->message.toLower(), markers);
}

QString LXRecoveryCauseMessage(const platform::Error &error, LXRecoveryStage stage) {
    const QString step =
        stage == LXRecoveryStageTranscriptionFailed ? QStringLiteral("转写") : QStringLiteral("润色");
    const QString description = error.message.toLower();
    // Time-outs are checked first, so a message naming both a time-out and the network reads as a
    // time-out.
    if (error.code == platform::http::kTimedOut ||
        containsAny(description, {QStringLiteral("超时"), QStringLiteral("timeout")}))
        return QStringLiteral("%1服务超时").arg(step);
    if (error.domain == platform::http::transportErrorDomain() ||
        containsAny(description, {QStringLiteral("网络"), QStringLiteral("连接"), QStringLiteral("socket")}))
        return QStringLiteral("%1时网络中断").arg(step);
    // Anything else reads as a passing interruption of the step.
    return QStringLiteral("%1暂时中断").arg(step);
}
