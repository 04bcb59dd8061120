#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace platform {

// A failure as the user and the logs see it: the component's domain, a code that callers
// compare, a message meant for the user, and optionally the lower-level cause and extra
// entries (status codes, paths) for diagnostics.
struct Error {
    QString domain;
    qint64 code = 0;
    QString message;
    std::shared_ptr<const Error> underlying;
    QVariantMap userInfo;

    Error() = default;
    Error(QString domain, qint64 code, QString message, QVariantMap userInfo = {});

    Error withUnderlying(const Error &cause) const;
    bool is(const QString &otherDomain, qint64 otherCode) const {
        return domain == otherDomain && code == otherCode;
    }
    // "domain code: message", with the underlying error's description appended.
    QString description() const;
};

// The domain of errors whose code is a bare system error number (errno).
inline const QString kPosixErrorDomain = QStringLiteral("posix");
// Code `errnoValue`, the system's text as the message.
Error posixError(int errnoValue);

// Fills an optional out-parameter, the way fallible operations report their failure.
inline void setError(Error *out, const Error &error) {
    if (out)
        *out = error;
}

} // namespace platform

// An error may travel inside another error's userInfo (QVariant::fromValue).
Q_DECLARE_METATYPE(platform::Error)
