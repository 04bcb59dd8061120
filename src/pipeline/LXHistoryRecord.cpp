#include "pipeline/LXHistoryRecord.h"

#include "pipeline/LXHistoryDiagnostics.h"
#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryRecordText.h"
#include "pipeline/LXHistoryRecordValues.h"
#include "platform/SecretRedaction.h"
#include "platform/Text.h"

#include <QJsonDocument>

#include <limits>

namespace {

constexpr qsizetype kMaximumErrorMessageLength = 500;
constexpr qsizetype kMaximumTargetAppLength = 256;

platform::Error recordError(qint64 code, const QString &message) {
    return platform::Error(LXHistoryRecordErrorDomain, code, message);
}

} // namespace

std::optional<LXHistoryRecord> LXHistoryRecord::make(const LXHistoryRecordFields &fields,
                                                     platform::Error *error,
                                                     const LXHistoryStoredForm *read) {
    const QString identifier = LXHTrimmedString(fields.identifier);
    const QString sessionIdentifier = LXHTrimmedString(fields.sessionIdentifier);
    if (identifier.isEmpty() || sessionIdentifier.isEmpty()) {
        platform::setError(error, recordError(1, QStringLiteral("历史记录缺少有效的记录 ID 或会话 ID。")));
        return std::nullopt;
    }
    if (!LXHDateIsStorable(fields.createdAt)) {
        platform::setError(error, recordError(2, QStringLiteral("历史记录时间无效。")));
        return std::nullopt;
    }
    for (const double seconds :
         {fields.recordingSeconds, fields.transcribeSeconds, fields.polishSeconds, fields.totalSeconds}) {
        if (!LXHDurationIsValid(seconds)) {
            platform::setError(error, recordError(3, QStringLiteral("历史记录耗时必须是非负有限数值。")));
            return std::nullopt;
        }
    }
    // history.json holds the generation as a signed 64-bit number, and its reader refuses
    // anything above that.
    if (fields.generation > quint64(std::numeric_limits<qint64>::max())) {
        platform::setError(error, recordError(4, QStringLiteral("历史记录代数超出可保存的范围。")));
        return std::nullopt;
    }

    auto data = std::make_shared<Data>();
    static_cast<LXHistoryRecordFields &>(*data) = fields;
    // Taken before the texts are redacted: a key remembered meanwhile is looked for again.
    data->secretsGeneration = platform::rememberedSecretsGeneration();
    // No key the program holds stays in a record, so none reaches the file, the list or an
    // export; it goes before the texts are cut, so no part of one is left either.
    for (QString *text :
         {&data->rawTranscript, &data->finalText, &data->transcribeProvider, &data->transcribeModel,
          &data->polishProvider, &data->polishModel, &data->polishLevel, &data->insertionStatus,
          &data->status, &data->errorMessage, &data->targetApp})
        *text = platform::redactSecrets(*text);
    data->identifier = identifier;
    data->sessionIdentifier = sessionIdentifier;
    data->rawTranscript = platform::orEmpty(data->rawTranscript);
    data->finalText = platform::orEmpty(data->finalText);
    for (QString *text : {&data->transcribeProvider, &data->transcribeModel, &data->polishProvider,
                          &data->polishModel, &data->polishLevel, &data->insertionStatus, &data->status})
        *text = LXHTrimmedString(*text);
    data->errorMessage = LXHOptionalTrimmedString(data->errorMessage, kMaximumErrorMessageLength);
    data->targetApp = LXHOptionalTrimmedString(data->targetApp, kMaximumTargetAppLength);
    data->audioMetrics = QVariant();
    const QJsonObject object =
        LXHistoryRecordObject(*data, LXHSanitizedDeveloperDiagnostics(fields.audioMetrics));
    // A record read in its normal form keeps the text it was read from, when that is spelt as
    // the writer spells it: a leading byte-order mark, say, would go into the middle of the file.
    const bool keepsReadText = read && read->object == object && LXHistoryTextIsInWrittenForm(read->text);
    const QByteArray written =
        keepsReadText ? QByteArray() : QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QByteArrayView text = keepsReadText ? read->text : QByteArrayView(written);
    data->deflatedText = LXHistoryDeflatedText(text);
    // Empty only when memory ran out; such a record could not be written.
    if (data->deflatedText.isEmpty()) {
        platform::setError(error, recordError(5, QStringLiteral("历史记录内容无法压缩保存。")));
        return std::nullopt;
    }
    // Sized for the worst case; a history holds thousands of these.
    data->deflatedText.squeeze();
    return LXHistoryRecord(std::move(data));
}

QByteArray LXHistoryRecord::storedText() const {
    return LXHistoryInflatedText(d_->deflatedText);
}

LXHistoryRecord LXHistoryRecord::withoutRememberedSecrets() const {
    const quint64 generation = platform::rememberedSecretsGeneration();
    if (d_->secretsGeneration >= generation)
        return *this;
    const QByteArray text = storedText();
    if (platform::redactSecretsInUtf8(text) != text) {
        // Made again from its own text, the record's texts lose every key known now.
        if (auto remade = LXHistoryRecordFromDictionary(QJsonDocument::fromJson(text).object()))
            return *remade;
    }
    auto data = std::make_shared<Data>(*d_);
    data->secretsGeneration = generation;
    return LXHistoryRecord(std::move(data));
}

QVariantMap LXHistoryRecord::developerDiagnostics() const {
    return QJsonDocument::fromJson(storedText())
        .object()
        .value(LXHistoryRecordDiagnosticsKey)
        .toObject()
        .toVariantMap();
}

bool LXHistoryRecord::hasGeneratedFinalText() const {
    return !platform::isBlank(d_->finalText);
}
