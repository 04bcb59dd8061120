#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <set>

// The JSON messages of DashScope duplex recognition ("/api-ws/v1/inference") and the
// accumulator of its sentence results. A null task identifier or context counts as empty.

// Exactly "fun-asr-realtime" and "fun-asr-realtime-2025-11-07" (trimmed, any case) take a
// recognition context.
bool LXAliyunRealtimeModelSupportsRecognitionContext(const QString &model);

// The run-task message of the streaming recognizer: format "opus" (any case) or "pcm" for
// anything else; an empty model becomes "fun-asr-realtime"; the trimmed context goes into
// payload.input.context only when the model takes one.
QJsonObject LXAliyunRealtimeRunTaskPayloadWithContextAndFormat(const QString &taskIdentifier,
                                                               const QString &model,
                                                               const QString &recognitionContext,
                                                               const QString &format);
QJsonObject LXAliyunRealtimeRunTaskPayloadWithContext(const QString &taskIdentifier, const QString &model,
                                                      const QString &recognitionContext);
QJsonObject LXAliyunRealtimeRunTaskPayload(const QString &taskIdentifier, const QString &model);
// The run-task message of the one-shot transcription: "pcm", 16000, hints "zh" only and
// punctuation prediction off, an empty input; only an absent model becomes
// "fun-asr-realtime", an empty one is sent as it is.
QJsonObject LXAliyunRealtimeOneShotRunTaskPayload(const QString &taskIdentifier, const QString &model);
QJsonObject LXAliyunRealtimeFinishTaskPayload(const QString &taskIdentifier);

// A JSON scalar as text: a string as it is, a number in its shortest decimal form,
// anything else nullopt.
std::optional<QString> LXAliyunRealtimeString(const QJsonValue &value);

// The sentences of one task, ordered by number into one transcript. Not thread-safe: its
// owner calls it from one queue.
class LXAliyunRealtimeTranscriptAccumulator {
public:
    // Applies one sentence result (an empty object when the event carried none) and returns
    // the transcript. Heartbeats and blank texts change nothing; a final text is replaced
    // only by another final one.
    QString applySentence(const QJsonValue &sentence);

    const QString &latestTranscript() const { return latestTranscript_; }
    const std::map<qint64, QString> &textBySentenceID() const { return textBySentenceID_; }
    const std::set<qint64> &finalSentenceIDs() const { return finalSentenceIDs_; }

private:
    QString latestTranscript_;
    std::map<qint64, QString> textBySentenceID_;
    std::set<qint64> finalSentenceIDs_;
};
