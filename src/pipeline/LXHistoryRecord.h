#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

inline const QString LXHistoryRecordErrorDomain = QStringLiteral("com.quolmar.brindlecove.history-record");

// Outcome of a dictation (the record's `status`).
inline const QString LXHistoryStatusCompleted = QStringLiteral("完成");
inline const QString LXHistoryStatusPartialSuccess = QStringLiteral("部分成功");
inline const QString LXHistoryStatusFailed = QStringLiteral("失败");
inline const QString LXHistoryStatusNoSpeech = QStringLiteral("没有声音");
inline const QString LXHistoryStatusCancelled = QStringLiteral("任务被取消");
inline const QString LXHistoryStatusNoText = QStringLiteral("未生成文字");

// What became of the text (the record's `insertionStatus`); a context that delivered
// nothing says "未插入", which has no constant.
inline const QString LXHistoryInsertionStatusInserted = QStringLiteral("已插入");
inline const QString LXHistoryInsertionStatusDeliveredUnverified = QStringLiteral("已投递，未验证");
inline const QString LXHistoryInsertionStatusCopied = QStringLiteral("已复制");
inline const QString LXHistoryInsertionStatusFailed = QStringLiteral("插入失败");
inline const QString LXHistoryInsertionStatusPolishFailedUsedRaw = QStringLiteral("润色失败，已使用原文");

// The builder's arguments, in the order the record declares its fields. A null QString
// stands for an absent value.
struct LXHistoryRecordFields {
    QString identifier;
    QString sessionIdentifier;
    quint64 generation = 0;
    QDateTime createdAt;
    QString rawTranscript;
    QString finalText;
    QString transcribeProvider;
    QString transcribeModel;
    QString polishProvider;
    QString polishModel;
    QString polishLevel;
    bool rawOnly = false;
    double recordingSeconds = 0;
    double transcribeSeconds = 0;
    double polishSeconds = 0;
    double totalSeconds = 0;
    QString insertionStatus;
    QString status;
    QString errorMessage;
    QString targetApp;
    // Becomes the sanitised developer diagnostics; anything but a map, or a JSON object as
    // read back from history.json, gives none.
    QVariant audioMetrics;
};

// A record as a line of history.json holds it: the object and the compact text it was read
// from.
struct LXHistoryStoredForm {
    QJsonObject object;
    QByteArrayView text;
};

// One history entry. It is validated and normalised when made and never changes after;
// copies share the same data. Two records are equal when their identifiers are.
class LXHistoryRecord {
public:
    // The record in normal form, or nullopt with the first failing check in `error`:
    // code 1 blank identifier or session identifier, 2 invalid date, 3 a duration that is
    // negative, infinite or NaN, 4 a generation of 2^63 or more, 5 a text that could not be
    // compressed. A record read from the file whose normal form is the object it was read
    // from, spelt as the writer spells it (LXHistoryTextIsInWrittenForm), keeps that text
    // instead of writing it anew: a large history makes thousands.
    // Its texts hold no key the program holds (see platform/SecretRedaction.h).
    static std::optional<LXHistoryRecord> make(const LXHistoryRecordFields &fields,
                                               platform::Error *error = nullptr,
                                               const LXHistoryStoredForm *read = nullptr);

    const QString &identifier() const { return d_->identifier; }
    const QString &sessionIdentifier() const { return d_->sessionIdentifier; }
    quint64 generation() const { return d_->generation; }
    const QDateTime &createdAt() const { return d_->createdAt; }
    const QString &rawTranscript() const { return d_->rawTranscript; }
    const QString &finalText() const { return d_->finalText; }
    const QString &transcribeProvider() const { return d_->transcribeProvider; }
    const QString &transcribeModel() const { return d_->transcribeModel; }
    const QString &polishProvider() const { return d_->polishProvider; }
    const QString &polishModel() const { return d_->polishModel; }
    const QString &polishLevel() const { return d_->polishLevel; }
    bool isRawOnly() const { return d_->rawOnly; }
    double recordingSeconds() const { return d_->recordingSeconds; }
    double transcribeSeconds() const { return d_->transcribeSeconds; }
    double polishSeconds() const { return d_->polishSeconds; }
    double totalSeconds() const { return d_->totalSeconds; }
    const QString &insertionStatus() const { return d_->insertionStatus; }
    const QString &status() const { return d_->status; }
    // Null when absent.
    const QString &errorMessage() const { return d_->errorMessage; }
    const QString &targetApp() const { return d_->targetApp; }
    // Decoded from the stored text on each call: only a detail pane, an export or a retry
    // asks for them, and a map per record would cost several times the record's text.
    QVariantMap developerDiagnostics() const;
    // The older name of the diagnostics, still read by the recovery retry.
    QVariantMap audioMetrics() const { return developerDiagnostics(); }
    // The record as history.json holds it: one object in compact JSON, inflated on each call.
    QByteArray storedText() const;

    // The record with the keys remembered since it was made taken out of it, made anew from
    // its stored text when that holds one; the same record when no key came since or none is
    // in it. A key that becomes known after a load (the keyring unlocked later) thus leaves
    // memory too.
    LXHistoryRecord withoutRememberedSecrets() const;

    // The final text holds more than white space and line breaks.
    bool hasGeneratedFinalText() const;

    friend bool operator==(const LXHistoryRecord &a, const LXHistoryRecord &b) {
        return a.identifier() == b.identifier();
    }

private:
    // The normalised fields without the audio metrics, and the record's stored text, which
    // alone keeps the sanitised diagnostics. The text is kept deflated (LXHistoryRecordText.h):
    // its diagnostics are most of it and repeat their keys, so a large history holds a
    // fraction of the bytes.
    struct Data : LXHistoryRecordFields {
        QByteArray deflatedText;
        // The secrets remembered when its texts were redacted (platform/SecretRedaction.h).
        quint64 secretsGeneration = 0;
    };
    explicit LXHistoryRecord(std::shared_ptr<const Data> data) : d_(std::move(data)) {}

    std::shared_ptr<const Data> d_;
};

inline size_t qHash(const LXHistoryRecord &record, size_t seed = 0) {
    return qHash(record.identifier(), seed);
}
