/*
 * Reads and writes the JSON object that stands for one history record. The writer builds the
 * object from normalised fields, leaving out empty optional texts, and includes diagnostics only
 * while developer diagnostics are enabled. The reader works in a fixed order. It first rejects any
 * key outside the accepted set, then checks each field's kind, the date's form and the
 * generation's range. Only after that does it copy values into LXHistoryRecordFields and pass them
 * to LXHistoryRecord::make, which applies the record's own checks. The written-form scan tells
 * make whether a line's text can be kept instead of written anew.
 */
#include "pipeline/LXHistoryRecordJson.h"

#include "pipeline/LXHistoryRecordValues.h"
#include "pipeline/LXHistoryStoreErrorDomain.h"
#include "settings/LXSettingsAccess.h"

#include <QJsonDocument>
#include <QLocale>
#include <QSet>

#include <cmath>

namespace {

const QString kIdentifierKey = QStringLiteral("id");
// A reference to the header's constant, so reader and writer share one spelling; the legacy key
// below is accepted and read but never written.
const QString &kDiagnosticsKey = LXHistoryRecordDiagnosticsKey;
const QString kLegacyDiagnosticsKey = QStringLiteral("audioMetrics");

// Each of these must be present and a JSON string. An empty string passes here; blank identifiers
// are left to make's code 1.
const QStringList &requiredStringKeys() {
    static const QStringList keys = {
        kIdentifierKey,
        QStringLiteral("sessionIdentifier"),
        QStringLiteral("createdAt"),
        QStringLiteral("rawTranscript"),
        QStringLiteral("finalText"),
        QStringLiteral("transcribeProvider"),
        QStringLiteral("transcribeModel"),
        QStringLiteral("polishProvider"),
        QStringLiteral("polishModel"),
        QStringLiteral("insertionStatus"),
        QStringLiteral("status"),
    };
    return keys;
}

// Doubles and booleans both count, since rawOnly is written as a JSON bool and generation as an
// integer.
const QStringList &requiredNumberKeys() {
    static const QStringList keys = {
        QStringLiteral("generation"),       QStringLiteral("rawOnly"),
        QStringLiteral("recordingSeconds"), QStringLiteral("transcribeSeconds"),
        QStringLiteral("polishSeconds"),    QStringLiteral("totalSeconds"),
    };
    return keys;
}

const QStringList &optionalStringKeys() {
    static const QStringList keys = {QStringLiteral("errorMessage"), QStringLiteral("targetApp")};
    return keys;
}

// Built once from the three lists plus polishLevel and both diagnostics keys. A single key outside
// this set rejects the whole record.
const QSet<QString> &acceptedKeys() {
    static const QSet<QString> keys = [] {
        QSet<QString> set(requiredStringKeys().cbegin(), requiredStringKeys().cend());
        set.unite(QSet<QString>(requiredNumberKeys().cbegin(), requiredNumberKeys().cend()));
        set.unite(QSet<QString>(optionalStringKeys().cbegin(), optionalStringKeys().cend()));
        set << QStringLiteral("polishLevel") << kDiagnosticsKey << kLegacyDiagnosticsKey;
        return set;
    }();
    return keys;
}

// Code 3 of the history store's domain, shared by the key check and the kind check, not the
// record's own codes 1 to 5.
platform::Error fieldError(const QString &message) {
    return platform::Error(LXHistoryStoreErrorDomain, 3, message);
}

bool isNumber(const QJsonValue &value) {
    return value.isDouble() || value.isBool();
}

bool isAbsentOrNull(const QJsonValue &value) {
    return value.isUndefined() || value.isNull();
}

// true reads as 1.0 and false as 0.0, so a duration of true is one second.
double numberValue(const QJsonValue &value) {
    return value.isBool() ? (value.toBool() ? 1.0 : 0.0) : value.toDouble();
}

// A JSON number read as a signed 64-bit integer (fractions cut off); nullopt when it is
// negative or does not fit.
std::optional<quint64> generationValue(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    const QVariant variant = value.toVariant();
    // An integer held as LongLong is taken as is, so a large generation keeps every digit instead
    // of passing through a double.
    if (variant.metaType().id() == QMetaType::LongLong) {
        const qint64 integer = variant.toLongLong();
        return integer < 0 ? std::nullopt : std::optional<quint64>(static_cast<quint64>(integer));
    }
    // Fractions are cut off: 3.7 gives 3, and -0.5 truncates to -0.0, which is not below zero and
    // so gives 0. The bound is 2^63, which keeps the cast defined.
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || number < 0 || number >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<quint64>(number);
}

// A number becomes text: true gives "1", 7 gives "7", and 2.5 gives "2.5" by the shortest spelling
// that reads back the same.
QString polishLevelText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    const QVariant variant = value.toVariant();
    if (variant.metaType().id() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

QVariant storedDiagnostics(const QJsonObject &object) {
    // While developer diagnostics are off, stored diagnostics are dropped on read, so the next
    // write leaves them out.
    if (!LXDeveloperDiagnosticsEnabled())
        return QVariant();
    // The current key wins over the legacy one; a null or missing value falls through to the next
    // key.
    for (const QString &key : {kDiagnosticsKey, kLegacyDiagnosticsKey}) {
        const QJsonValue value = object.value(key);
        if (value.isObject())
            return QVariant(value.toObject());
    }
    return QVariant();
}

bool fieldsHaveTheirKinds(const QJsonObject &object) {
    for (const QString &key : requiredStringKeys()) {
        if (!object.value(key).isString())
            return false;
    }
    for (const QString &key : requiredNumberKeys()) {
        if (!isNumber(object.value(key)))
            return false;
    }
    // polishLevel is in none of the required lists but must still be present, as a string or a
    // number.
    const QJsonValue polishLevel = object.value(QStringLiteral("polishLevel"));
    if (!polishLevel.isString() && !isNumber(polishLevel))
        return false;
    for (const QString &key : optionalStringKeys()) {
        const QJsonValue value = object.value(key);
        if (!isAbsentOrNull(value) && !value.isString())
            return false;
    }
    for (const QString &key : {kDiagnosticsKey, kLegacyDiagnosticsKey}) {
        const QJsonValue value = object.value(key);
        if (!isAbsentOrNull(value) && !value.isObject())
            return false;
    }
    // These two checks let the reader later dereference generationValue without testing it. A date
    // without a fraction, such as "2026-12-16T06:48:53Z", fails here.
    return LXHParseDate(object.value(QStringLiteral("createdAt")).toString()).isValid() &&
           generationValue(object.value(QStringLiteral("generation"))).has_value();
}

} // namespace

QJsonObject LXHistoryRecordDictionary(const LXHistoryRecord &record) {
    // The record's compact text is inflated and parsed on each call; if inflation fails, the empty
    // text gives an empty object.
    return QJsonDocument::fromJson(record.storedText()).object();
}

QJsonObject LXHistoryRecordObject(const LXHistoryRecordFields &fields, const QJsonObject &diagnostics) {
    QJsonObject object{
        {kIdentifierKey, fields.identifier},
        {QStringLiteral("sessionIdentifier"), fields.sessionIdentifier},
        {QStringLiteral("generation"), static_cast<qint64>(fields.generation)},
        {QStringLiteral("createdAt"), LXHFormatDate(fields.createdAt)},
        {QStringLiteral("rawTranscript"), fields.rawTranscript},
        {QStringLiteral("finalText"), fields.finalText},
        {QStringLiteral("transcribeProvider"), fields.transcribeProvider},
        {QStringLiteral("transcribeModel"), fields.transcribeModel},
        {QStringLiteral("polishProvider"), fields.polishProvider},
        {QStringLiteral("polishModel"), fields.polishModel},
        {QStringLiteral("polishLevel"), fields.polishLevel},
        {QStringLiteral("rawOnly"), fields.rawOnly},
        {QStringLiteral("recordingSeconds"), fields.recordingSeconds},
        {QStringLiteral("transcribeSeconds"), fields.transcribeSeconds},
        {QStringLiteral("polishSeconds"), fields.polishSeconds},
        {QStringLiteral("totalSeconds"), fields.totalSeconds},
        {QStringLiteral("insertionStatus"), fields.insertionStatus},
        {QStringLiteral("status"), fields.status},
    };
    // Null and empty both leave the key out, and the reader turns a missing key back into a null
    // string.
    if (!fields.errorMessage.isEmpty())
        object.insert(QStringLiteral("errorMessage"), fields.errorMessage);
    if (!fields.targetApp.isEmpty())
        object.insert(QStringLiteral("targetApp"), fields.targetApp);
    if (LXDeveloperDiagnosticsEnabled() && !diagnostics.isEmpty())
        object.insert(kDiagnosticsKey, diagnostics);
    return object;
}

std::optional<LXHistoryRecord> LXHistoryRecordFromDictionary(const QJsonValue &value, platform::Error *error,
                                                             QByteArrayView readText) {
    const QJsonObject object = value.toObject();
    // toObject turns an array or string into an empty object, so the flag starts from isObject to
    // reject those under the same message.
    bool onlyAcceptedKeys = value.isObject();
    // The loop stops at the first key that is not accepted.
    for (auto it = object.constBegin(); onlyAcceptedKeys && it != object.constEnd(); ++it)
        onlyAcceptedKeys = acceptedKeys().contains(it.key());
    if (!onlyAcceptedKeys) {
        platform::setError(error,
                           fieldError(QStringLiteral(
                               "历史记录包含未允许的字段；凭据、请求头、音频和任意附加数据不会被载入。")));
        return std::nullopt;
    }
    if (!fieldsHaveTheirKinds(object)) {
        platform::setError(error, fieldError(QStringLiteral("历史记录字段类型或必填字段无效。")));
        return std::nullopt;
    }

    // After the kind check every required key holds a string, so toString never falls back to its
    // default.
    const auto text = [&object](const QString &key) { return object.value(key).toString(); };
    const auto number = [&object](const QString &key) { return numberValue(object.value(key)); };
    LXHistoryRecordFields fields;
    fields.identifier = text(kIdentifierKey);
    fields.sessionIdentifier = text(QStringLiteral("sessionIdentifier"));
    fields.generation = *generationValue(object.value(QStringLiteral("generation")));
    fields.createdAt = LXHParseDate(text(QStringLiteral("createdAt")));
    fields.rawTranscript = text(QStringLiteral("rawTranscript"));
    fields.finalText = text(QStringLiteral("finalText"));
    fields.transcribeProvider = text(QStringLiteral("transcribeProvider"));
    fields.transcribeModel = text(QStringLiteral("transcribeModel"));
    fields.polishProvider = text(QStringLiteral("polishProvider"));
    fields.polishModel = text(QStringLiteral("polishModel"));
    fields.polishLevel = polishLevelText(object.value(QStringLiteral("polishLevel")));
    // Any non-zero number counts as true, so 2 reads as raw-only.
    fields.rawOnly = number(QStringLiteral("rawOnly")) != 0;
    fields.recordingSeconds = number(QStringLiteral("recordingSeconds"));
    fields.transcribeSeconds = number(QStringLiteral("transcribeSeconds"));
    fields.polishSeconds = number(QStringLiteral("polishSeconds"));
    fields.totalSeconds = number(QStringLiteral("totalSeconds"));
    fields.insertionStatus = text(QStringLiteral("insertionStatus"));
    fields.status = text(QStringLiteral("status"));
    // toString with a null default keeps a missing or null value as a null QString, the record's
    // mark for absent.
    fields.errorMessage = object.value(QStringLiteral("errorMessage")).toString(QString());
    fields.targetApp = object.value(QStringLiteral("targetApp")).toString(QString());
    fields.audioMetrics = storedDiagnostics(object);
    const LXHistoryStoredForm read{object, readText};
    // Without the line's text there is nothing to keep, so make writes the text anew.
    return LXHistoryRecord::make(fields, error, readText.isEmpty() ? nullptr : &read);
}

bool LXHistoryTextIsInWrittenForm(QByteArrayView text) {
    // A text with a missing outer brace, or bytes that are not valid UTF-8, fails before the scan.
    if (!text.startsWith('{') || !text.endsWith('}') || !text.isValidUtf8())
        return false;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar byte = uchar(text[i]);
        if (!inString) {
            // Between tokens only ASCII punctuation, digits and letters: no white space, and
            // no byte of a multi-byte character such as a byte-order mark.
            if (byte <= 0x20 || byte >= 0x80)
                return false;
            // A quote opens a string; every other allowed byte leaves the state as it is.
            inString = byte == '"';
        } else if (byte < 0x20) {
            return false;
        } else if (byte == '\\') {
            if (++i == text.size() || !QByteArrayView("\"\\bfnrt").contains(text[i]))
                return false;
        } else {
            // An escaped quote was consumed above, so only a bare quote closes the string.
            inString = byte != '"';
        }
    }
    // Catches {"a} whose closing brace lies inside an unfinished string.
    return !inString;
}
