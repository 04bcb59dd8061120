/*
 * Produces a synthetic history file for the benchmarks: LXBenchHistoryFile writes the outer JSON
 * by hand and appends one compact record per index, each built by record with its developer
 * diagnostics from diagnostics. Every figure is derived from the record's index and, in the
 * diagnostics, from the key's length, so the same count gives the same content apart from the
 * timestamps, which count back from the current UTC time. Even indexes get Chinese text and odd
 * ones English, and the quarter, durations and flags cycle with the index, so the records vary but
 * repeat.
 */
#include "BenchHistory.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Builds one record's developer diagnostics; numbers and flags mix index with the key's length, so
// keys in one record differ and the same index always gives the same object.
QJsonObject diagnostics(int index) {
    QJsonObject d;
    const char *const milliseconds[] = {"recordedDurationMs",
                                        "sourcePcmDurationMs",
                                        "trimmedLeadingSilenceMs",
                                        "trimmedTrailingSilenceMs",
                                        "sentAudioDurationMs",
                                        "archiveAudioDurationMs",
                                        "monoConvertMs",
                                        "vadDetectMs",
                                        "opusEncodeWallMs",
                                        "opusEncodeExtraWaitMs",
                                        "archiveFinalizeMs",
                                        "firstSpeechDetectedAtMs",
                                        "asrNetworkMs",
                                        "asrModelMs",
                                        "totalStopToTextMs",
                                        "captureStartupMs",
                                        "firstAudioFrameMs",
                                        "speechStartDetectedMs",
                                        "lastAudioSentAfterStopMs",
                                        "asrFirstResultMs",
                                        "asrFinalResultMs",
                                        "polishFirstTokenMs",
                                        "polishCompleteMs",
                                        "pasteDurationMs",
                                        "totalStopToPasteMs",
                                        "connectionSetupMs"};
    // Milliseconds range from 100 to 4099; for index 0, vadDetectMs (11 characters) gives 100 + (0
    // + 121) % 4000 = 221.
    for (const char *key : milliseconds)
        d.insert(QLatin1String(key), 100 + (index * 37 + int(qstrlen(key)) * 11) % 4000);
    const char *const counts[] = {"promptInputLength",       "smartContextLength",
                                  "dictionaryEntryCount",    "dictionaryCharacterCount",
                                  "promptTokenCount",        "completionTokenCount",
                                  "inputTextLength",         "outputTextLength",
                                  "reconnectCount",          "retryCount",
                                  "audioPacketCount",        "sentAudioBytes",
                                  "capturedAudioBytes",      "archiveFileBytes",
                                  "deviceInputChannelCount", "capturedInputChannelCount",
                                  "asrChannelCount",         "archiveChannelCount",
                                  "inputSampleRate",         "normalizedSampleRate",
                                  "memoryStartBytes",        "memoryPeakBytes",
                                  "memoryEndBytes",          "temporaryPeakBytes",
                                  "dictionaryTermsSent",     "dictionaryTermsMatched",
                                  "actualInputChannelCount"};
    // Counts are computed in qint64; index 2 and retryCount (10 characters) give 2 × 1031 + 10 ×
    // 4099 = 43,052, and index % 97 makes the values repeat every 97 records.
    for (const char *key : counts)
        d.insert(QLatin1String(key), qint64(index % 97) * 1031 + qint64(qstrlen(key)) * 4099);
    const char *const flags[] = {"monoInputRequested",
                                 "monoDownmixUsed",
                                 "speechDetected",
                                 "fallbackUsed",
                                 "systemVolumeDuckingEnabled",
                                 "systemVolumeChanged",
                                 "systemVolumeRestoreAttempted",
                                 "systemVolumeRestored",
                                 "connectionReused",
                                 "temporaryCleanupSucceeded",
                                 "emptyResult",
                                 "hallucinationFilterTriggered",
                                 "dictionaryBudgetTruncated",
                                 "sceneContextSent",
                                 "pasteAttempted",
                                 "pasteSucceeded"};
    // A flag is false only when index plus the key's length is a multiple of 3: fallbackUsed (12
    // characters) is false at index 0 and true at index 1.
    for (const char *key : flags)
        d.insert(QLatin1String(key), (index + int(qstrlen(key))) % 3 != 0);
    const char *const ratios[] = {
        "compressionRatio",        "partialToFinalRevisionRatio", "latinTokenRetentionRatio",
        "numberRetentionRatio",    "systemVolumeBeforeRecording", "systemVolumeTarget",
        "systemVolumeAfterRestore"};
    // All seven ratios of a record share one value, 0.25 to 0.74 in steps of 0.01, repeating every
    // 50 records.
    for (const char *key : ratios)
        d.insert(QLatin1String(key), 0.25 + (index % 50) / 100.0);
    // The text fields from here on are the same in every record; only the figures above change
    // with index.
    d.insert(QStringLiteral("audioTransportFormat"), QStringLiteral("pcm_s16le_16000_mono"));
    d.insert(QStringLiteral("archiveFormat"), QStringLiteral("ogg_opus"));
    d.insert(QStringLiteral("fallbackReason"), QStringLiteral("none"));
    d.insert(QStringLiteral("systemVolumeError"), QStringLiteral(""));
    d.insert(QStringLiteral("diagnosticsSchemaVersion"), QStringLiteral("1"));
    d.insert(QStringLiteral("buildProfile"), QStringLiteral("internal"));
    d.insert(QStringLiteral("appVersion"), QStringLiteral("1.8.2"));
    d.insert(QStringLiteral("appBuild"), QStringLiteral("20261214.3"));
    d.insert(QStringLiteral("audioPipelineVersion"), QStringLiteral("opus-archive-v3"));
    d.insert(QStringLiteral("configurationFingerprint"), QStringLiteral("4f1c9a7e2b3d6c8a0e5f7b9d1a3c5e7f"));
    d.insert(QStringLiteral("promptTemplateVersion"), QStringLiteral("polish-2026-10"));
    d.insert(QStringLiteral("transcriptionHintVersion"), QStringLiteral("hint-v4"));
    d.insert(QStringLiteral("inputDeviceName"), QStringLiteral("Built-in Audio Analog Stereo"));
    d.insert(QStringLiteral("inputDeviceUID"), QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo"));
    d.insert(QStringLiteral("inputDeviceType"), QStringLiteral("builtin"));
    d.insert(QStringLiteral("outcomeStage"), QStringLiteral("inserted"));
    d.insert(QStringLiteral("failureCategory"), QStringLiteral("none"));
    d.insert(QStringLiteral("hallucinationFilterReason"), QStringLiteral("none"));
    d.insert(QStringLiteral("pasteMethod"), QStringLiteral("clipboard-shortcut"));
    d.insert(QStringLiteral("pasteFailureReason"), QStringLiteral(""));
    return d;
}

QJsonObject record(int index, const QDateTime &createdAt) {
    // Records alternate languages, Chinese at even indexes and English at odd ones, so a history
    // holds both scripts in equal turns.
    const bool chinese = index % 2 == 0;
    // The quarter number is index % 4 + 1, from 1 to 4; index 6 gives quarter 3, in the raw and in
    // the final text alike.
    const QString raw =
        chinese
            ? QStringLiteral("嗯那个我们明天下午三点开会讨论一下第%1季度的预算然后把结果整理好发给大家看一下")
                  .arg(index % 4 + 1)
            : QStringLiteral("so um let's move the quarter %1 budget review to thursday afternoon and "
                             "send everyone the notes afterwards")
                  .arg(index % 4 + 1);
    const QString final =
        chinese ? QStringLiteral("我们明天下午三点开会，讨论第%1季度的预算，然后把结果整理好发给大家。")
                      .arg(index % 4 + 1)
                : QStringLiteral("Let's move the Q%1 budget review to Thursday afternoon and send everyone "
                                 "the notes afterwards.")
                      .arg(index % 4 + 1);
    // The identifiers embed index as eight lowercase hex digits, so index 255 gives 000000ff and
    // ids stay distinct; generation cycles through 0 to 2, recordingSeconds through 4.5 to 10.5,
    // and createdAt is the given time to the millisecond.
    return QJsonObject{
        {QStringLiteral("id"),
         QStringLiteral("6B1F0C2E-%1-4A7B-9C3D-5E6F7A8B9C0D").arg(index, 8, 16, QLatin1Char('0'))},
        {QStringLiteral("sessionIdentifier"),
         QStringLiteral("1D2C3B4A-%1-4F5E-8D7C-6B5A49382716").arg(index, 8, 16, QLatin1Char('0'))},
        {QStringLiteral("generation"), index % 3},
        {QStringLiteral("createdAt"), createdAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))},
        {QStringLiteral("rawTranscript"), raw},
        {QStringLiteral("finalText"), final},
        {QStringLiteral("transcribeProvider"), QStringLiteral("openai")},
        {QStringLiteral("transcribeModel"), QStringLiteral("gpt-4o-transcribe")},
        {QStringLiteral("polishProvider"), QStringLiteral("deepseek")},
        {QStringLiteral("polishModel"), QStringLiteral("deepseek-chat")},
        {QStringLiteral("polishLevel"), QStringLiteral("风格1 · 自然")},
        {QStringLiteral("rawOnly"), false},
        {QStringLiteral("recordingSeconds"), 4.5 + index % 7},
        {QStringLiteral("transcribeSeconds"), 0.9 + (index % 5) / 10.0},
        {QStringLiteral("polishSeconds"), 0.7 + (index % 3) / 10.0},
        {QStringLiteral("totalSeconds"), 1.8 + (index % 4) / 10.0},
        {QStringLiteral("insertionStatus"), QStringLiteral("已插入")},
        {QStringLiteral("status"), QStringLiteral("完成")},
        {QStringLiteral("targetApp"), chinese ? QStringLiteral("WPS 文字") : QStringLiteral("Text Editor")},
        {QStringLiteral("developerDiagnostics"), diagnostics(index)},
    };
}

} // namespace

// newest is read once, so every record's time counts back from the same instant: record i is 600 ×
// i seconds older, record 3 half an hour, which keeps the file newest first.
QByteArray LXBenchHistoryFile(int count) {
    const QDateTime newest = QDateTime::currentDateTimeUtc();
    // The outer object is written by hand and each record is appended as one compact line, so only
    // one record's QJsonDocument exists at a time; a count of 0 or less leaves an empty records
    // array.
    QByteArray bytes = "{\n    \"schemaVersion\": 1,\n    \"records\": [";
    for (int i = 0; i < count; ++i) {
        // A comma goes before every record except the first, which keeps the array valid JSON.
        bytes += i == 0 ? "\n        " : ",\n        ";
        bytes += QJsonDocument(record(i, newest.addSecs(-600 * qint64(i)))).toJson(QJsonDocument::Compact);
    }
    bytes += "\n    ]\n}\n";
    return bytes;
}
