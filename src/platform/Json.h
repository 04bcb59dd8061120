#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <limits>
#include <optional>

namespace platform {
class Folder;
}

namespace platform::json {

// The domain of errors about text that does not parse as JSON (code: QJsonParseError's).
inline const QString kErrorDomain = QStringLiteral("com.quolmar.brindlecove.json");

// Strict readers: each answers only for a value of exactly its kind, so a boolean is never
// read as a number nor a number as a boolean.
std::optional<bool> boolean(const QJsonValue &value);
std::optional<double> number(const QJsonValue &value);
// An integral number inside [min, max]; 3.0 counts, 3.5 and 1e300 do not.
std::optional<qint64> integer(const QJsonValue &value, qint64 min = std::numeric_limits<qint64>::min(),
                              qint64 max = std::numeric_limits<qint64>::max());
std::optional<QString> string(const QJsonValue &value);

// Whether a QVariant holds a number of any width (a boolean is not a number).
bool isNumber(const QVariant &value);

// Whether JSON can hold the value as it is: null, booleans, finite numbers, text, and
// lists and maps of those. A date or a byte buffer would come back as something else;
// `problem` then names what cannot be written.
bool canRepresent(const QVariant &value, QString *problem = nullptr);

// The top-level object of a JSON document; nullopt (and a reason) for damaged text or
// another top-level kind.
std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *reason = nullptr);

// What a JSON file holds. `exists` is false for a missing file. `error` is set when the
// file is there but cannot be read (files domain, errno: a link, pipe or device there is
// refused at once, see Folder::readRegularFile) or is not JSON (this domain,
// QJsonParseError's code); `document` is then null.
struct FileContent {
    bool exists = false;
    QJsonDocument document;
    std::optional<Error> error;
};
FileContent readFile(const Folder &folder, const QString &name);
FileContent readFile(const QString &path);

} // namespace platform::json
