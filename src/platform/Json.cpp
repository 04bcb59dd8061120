#include "platform/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace platform::json {

std::optional<bool> boolean(const QJsonValue &value) {
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<double> number(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> integer(const QJsonValue &value, qint64 min, qint64 max) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger answers its fallback for fractions and for numbers outside qint64; the
    // fallback itself is a legal value only when the number really is that value.
    constexpr qint64 fallback = std::numeric_limits<qint64>::min();
    const qint64 result = value.toInteger(fallback);
    if (result == fallback && value.toDouble() != static_cast<double>(fallback))
        return std::nullopt;
    if (result < min || result > max)
        return std::nullopt;
    return result;
}

std::optional<QString> string(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *reason) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (reason)
            *reason = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (reason)
            *reason = QStringLiteral("top-level value is not an object");
        return std::nullopt;
    }
    return document.object();
}

} // namespace platform::json
