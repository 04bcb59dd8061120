#include "pipeline/LXHistoryRecordValues.h"

#include "platform/Json.h"
#include "platform/Text.h"
#include "platform/Time.h"

#include <QRegularExpression>

#include <cmath>

QString LXHTrimmedString(const QVariant &value) {
    if (!LXHObjectIsString(value))
        return QStringLiteral("");
    const QString text = platform::trimmed(value.toString());
    return text.isNull() ? QStringLiteral("") : text;
}

QString LXHOptionalTrimmedString(const QVariant &value, qsizetype maximumLength) {
    // Trimmed again after the cut: white space the cut leaves at the end would otherwise
    // go only at the next load, and a record would change from one load to the next.
    const QString text = LXHTrimmedString(platform::prefixUtf16(LXHTrimmedString(value), maximumLength));
    return text.isEmpty() ? QString() : text;
}

bool LXHDurationIsValid(double seconds) {
    return std::isfinite(seconds) && seconds >= 0;
}

bool LXHObjectIsString(const QVariant &value) {
    return value.metaType().id() == QMetaType::QString;
}

bool LXHObjectIsNumber(const QVariant &value) {
    return value.typeId() == QMetaType::Bool || platform::json::isNumber(value);
}

bool LXHDateIsStorable(const QDateTime &date) {
    if (!date.isValid())
        return false;
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QString LXHFormatDate(const QDateTime &date) {
    return platform::iso8601UtcMillis(date);
}

QDateTime LXHParseDate(const QString &text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d+(Z|[+-]\d{2}:?\d{2})$)"));
    if (!form.match(text).hasMatch())
        return QDateTime();
    return platform::parseIso8601(text);
}
