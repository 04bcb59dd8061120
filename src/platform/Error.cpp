/*
 * Builds Error values and renders them as text; description() walks the chain of causes that
 * withUnderlying() attaches, nesting each one in parentheses.
 */
#include "platform/Error.h"

#include <cstring>

namespace platform {

Error::Error(QString domain, qint64 code, QString message, QVariantMap userInfo)
    : domain(std::move(domain)), code(code), message(std::move(message)), userInfo(std::move(userInfo)) {}

Error Error::withUnderlying(const Error &cause) const {
    Error copy = *this;
    // The cause is copied once and held const, so later copies of this error share it.
    copy.underlying = std::make_shared<const Error>(cause);
    return copy;
}

QString Error::description() const {
    QString text = QStringLiteral("%1 %2: %3").arg(domain).arg(code).arg(message);
    if (underlying)
        text += QStringLiteral(" (") + underlying->description() + QStringLiteral(")");
    return text;
}

Error posixError(int errnoValue) {
    return Error(kPosixErrorDomain, errnoValue, QString::fromLocal8Bit(strerror(errnoValue)));
}

} // namespace platform
