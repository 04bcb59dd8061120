/*
 * Strict typed reads of JSON values, a check that a QVariant tree can be written as JSON, and
 * loading a JSON object or file from bytes. The readers answer nullopt instead of converting
 * between kinds. canRepresent walks lists and maps recursively and builds its problem text from
 * the innermost failure outwards. The path form of readFile opens the parent folder and passes the
 * file name to the folder form, so both fill the same FileContent and tell a missing file apart
 * from one that fails to read or parse.
 */
#include "platform/Json.h"

#include "platform/Folder.h"

#include <QFileInfo>

#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cmath>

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

// 3.0 gives 3. For 3.5 and 1e300, toInteger answers the fallback and their doubles differ from it,
// so the result is nullopt. A stored -9223372036854775808 also yields the fallback, but its double
// matches, so it is accepted when min allows it.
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

bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool canRepresent(const QVariant &value, QString *problem) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QStringList:
        return true;
    // Lists add no prefix to `problem`; the failing item's own text passes up unchanged.
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList())
            if (!canRepresent(item, problem))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Prefixes wrap from the inside out: a date at {a: {b: date}} ends as member "a":
            // member "b": value of type ....
            if (!canRepresent(it.value(), problem)) {
                if (problem)
                    *problem = QStringLiteral("member \"%1\": %2").arg(it.key(), *problem);
                return false;
            }
        }
        return true;
    }
    // Bool is handled above, so only the numeric types of isNumber pass here. NaN and infinities
    // fail the finiteness test and get their own message; any other type is named by its type
    // name.
    default:
        if (isNumber(value) && std::isfinite(value.toDouble()))
            return true;
        if (problem)
            *problem = isNumber(value)
                           ? QStringLiteral("a number that is not finite cannot be written as JSON")
                           : QStringLiteral("value of type %1 cannot be written as JSON")
                                 .arg(QString::fromLatin1(value.typeName()));
        return false;
    }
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

FileContent readFile(const Folder &folder, const QString &name) {
    FileContent content;
    Error error;
    const std::optional<QByteArray> bytes = folder.readRegularFile(name, &error);
    // Any failure other than ENOENT, such as a permission error or a refused link or device,
    // counts as an existing file. Callers can then tell "absent" from "present but unreadable".
    content.exists = bytes || error.code != ENOENT;
    if (!bytes) {
        if (content.exists)
            content.error = error;
        return content;
    }
    QJsonParseError parseError{};
    content.document = QJsonDocument::fromJson(*bytes, &parseError);
    // fromJson leaves a null document on a parse error, so document is null whenever this error is
    // set.
    if (parseError.error != QJsonParseError::NoError)
        content.error = Error(kErrorDomain, parseError.error, parseError.errorString());
    return content;
}

FileContent readFile(const QString &path) {
    const QFileInfo info(path);
    Error error;
    const auto folder = Folder::openChosen(info.absolutePath(), &error, Folder::IfMissing::Fail);
    if (!folder) {
        FileContent content;
        // A missing parent folder means the file is missing too: exists is false and there is no
        // error, as for a missing file.
        content.exists = error.code != ENOENT;
        if (content.exists)
            content.error = error;
        return content;
    }
    return readFile(*folder, info.fileName());
}

} // namespace platform::json
