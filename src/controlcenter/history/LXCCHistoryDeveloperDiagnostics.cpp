/*
 * Turns the data of one history record into labelled, formatted rows for a developer diagnostics
 * view. LXCCHistoryDiagnosticRecordValues extracts fields from the record into a key-to-value map.
 * LXCCMergedHistoryDiagnosticValues overlays that map on a separate diagnostics map.
 * LXCCHistoryDiagnosticGroups lists the sections, each with a Values tag and rows that pair a
 * label with one of those keys. LXCCAudioMetricDisplayValue then formats each value according to
 * the pattern of its key name, so the key spellings in all three places must agree.
 */
#include "controlcenter/history/LXCCHistoryDeveloperDiagnostics.h"

#include "controlcenter/history/LXCCHistoryRecordText.h"
#include "platform/Json.h"
#include "platform/Text.h"

namespace {

// Booleans count as numbers, so flags take the numeric path and become yes/no or 1/0 instead of
// the text "true" or "false".
bool isNumber(const QVariant &value) {
    return value.typeId() == QMetaType::Bool || platform::json::isNumber(value);
}

// Only numeric values reach this check, because text values return earlier. It matches keys
// starting with mono or fallback, speechDetected, and systemVolume keys except the Before, Target
// and After levels. For example, systemVolumeChanged gives yes/no, while
// systemVolumeBeforeRecording goes on to the percentage branch.
bool isYesNoKey(const QString &key) {
    if (key.startsWith(QStringLiteral("mono")) || key.startsWith(QStringLiteral("fallback")) ||
        key == QStringLiteral("speechDetected"))
        return true;
    return key.startsWith(QStringLiteral("systemVolume")) && !key.contains(QStringLiteral("Before")) &&
           !key.contains(QStringLiteral("Target")) && !key.contains(QStringLiteral("After"));
}

// Used for numbers that no key rule matches, such as a boolean connectionReused, which shows "1"
// or "0".
QString plainNumberText(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Sixteen significant digits in 'g' form print 44100 as "44100" and 0.1 as "0.1", without
    // trailing zeros.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 16);
    return value.toString();
}

} // namespace

// The order of the checks below matters: each key pattern is tested only if the earlier ones did
// not match.
QString LXCCAudioMetricDisplayValue(const QString &key, const QVariant &value) {
    const QString notAvailable = QStringLiteral("N/A");
    if (!value.isValid() || value.isNull())
        return notAvailable;
    // Non-numeric values are shown as text, and an empty string counts as not available.
    if (!isNumber(value)) {
        const QString text = value.toString();
        return text.isEmpty() ? notAvailable : text;
    }
    const double number = value.toDouble();
    // A negative time on this key is shown as N/A. This check must come before the "Ms" rule,
    // which would otherwise print the negative number.
    if (key == QStringLiteral("firstSpeechDetectedAtMs") && number < 0)
        return notAvailable;
    // Any key ending in "Ms" is shown with two decimals. For example, 1234.5 becomes "1234.50 ms".
    // Because this test comes first, such keys never reach the yes/no rule.
    if (key.endsWith(QStringLiteral("Ms")))
        return QStringLiteral("%1 ms").arg(number, 0, 'f', 2);
    // Any nonzero number shows 是 and zero shows 否.
    if (isYesNoKey(key))
        return number != 0 ? QStringLiteral("是") : QStringLiteral("否");
    // Volume numbers are treated as fractions. For example, 0.35 becomes "35.0%".
    if (key.contains(QStringLiteral("Volume")))
        return QStringLiteral("%1%").arg(number * 100, 0, 'f', 1);
    return plainNumberText(value);
}

// Text fields go through orEmpty, and a null target app becomes the literal "N/A". Durations are
// converted from seconds to milliseconds so that their "Ms" keys get millisecond formatting; for
// example, 1.25 s becomes 1250 and shows as "1250.00 ms". The two lengths are the size() of the
// raw transcript and of the final text.
QVariantMap LXCCHistoryDiagnosticRecordValues(const LXHistoryRecord &record) {
    return {
        {QStringLiteral("recordID"), platform::orEmpty(record.identifier())},
        {QStringLiteral("sessionID"), platform::orEmpty(record.sessionIdentifier())},
        {QStringLiteral("generation"), record.generation()},
        {QStringLiteral("status"), platform::orEmpty(record.status())},
        {QStringLiteral("insertionStatus"), platform::orEmpty(record.insertionStatus())},
        {QStringLiteral("targetApp"),
         record.targetApp().isNull() ? QStringLiteral("N/A") : record.targetApp()},
        {QStringLiteral("rawLength"), record.rawTranscript().size()},
        {QStringLiteral("finalLength"), record.finalText().size()},
        {QStringLiteral("transcribeModelDisplay"),
         LXCCHistoryModelWithProvider(record.transcribeProvider(), record.transcribeModel(), true)},
        {QStringLiteral("polishModelDisplay"),
         LXCCHistoryModelWithProvider(record.polishProvider(), record.polishModel(), false)},
        {QStringLiteral("polishLevelDisplay"), LXCCHistoryPolishLevelDisplay(record.polishLevel())},
        {QStringLiteral("recordingMs"), record.recordingSeconds() * 1000},
        {QStringLiteral("transcribeMs"), record.transcribeSeconds() * 1000},
        {QStringLiteral("polishMs"), record.polishSeconds() * 1000},
        {QStringLiteral("processingMs"), record.totalSeconds() * 1000},
    };
}

// Starts from a copy of the diagnostics and then inserts every record value. When both maps share
// a key, such as recordingMs, the record's value wins.
QVariantMap LXCCMergedHistoryDiagnosticValues(const QVariantMap &recordValues,
                                              const QVariantMap &diagnostics) {
    QVariantMap merged = diagnostics;
    // QVariantMap::insert replaces an existing key rather than adding a second entry.
    for (auto it = recordValues.cbegin(); it != recordValues.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

// The list is built once, on the first call, as a function-local static. The reference returned
// stays valid for the rest of the program.
const QList<LXCCHistoryDiagnosticGroup> &LXCCHistoryDiagnosticGroups() {
    using Values = LXCCHistoryDiagnosticGroup::Values;
    // Each entry holds a section title, a Values tag and rows of label and key. Every key in the
    // RecordOnly section is produced by LXCCHistoryDiagnosticRecordValues. The Merged sections mix
    // record keys such as recordID and recordingMs with keys that the record map does not produce,
    // such as buildProfile and totalStopToTextMs.
    static const QList<LXCCHistoryDiagnosticGroup> groups = {
        {QStringLiteral("记录对应关系"),
         Values::Merged,
         {{QStringLiteral("历史记录 ID"), QStringLiteral("recordID")},
          {QStringLiteral("会话 ID"), QStringLiteral("sessionID")},
          {QStringLiteral("会话代次"), QStringLiteral("generation")},
          {QStringLiteral("构建类型"), QStringLiteral("buildProfile")},
          {QStringLiteral("诊断结构版本"), QStringLiteral("diagnosticsSchemaVersion")},
          {QStringLiteral("App 版本"), QStringLiteral("appVersion")},
          {QStringLiteral("App 构建号"), QStringLiteral("appBuild")},
          {QStringLiteral("音频管线版本"), QStringLiteral("audioPipelineVersion")}}},
        {QStringLiteral("任务与模型"),
         Values::RecordOnly,
         {{QStringLiteral("任务状态"), QStringLiteral("status")},
          {QStringLiteral("插入状态"), QStringLiteral("insertionStatus")},
          {QStringLiteral("目标 App"), QStringLiteral("targetApp")},
          {QStringLiteral("转写模型"), QStringLiteral("transcribeModelDisplay")},
          {QStringLiteral("润色模型"), QStringLiteral("polishModelDisplay")},
          {QStringLiteral("润色风格"), QStringLiteral("polishLevelDisplay")},
          {QStringLiteral("原文字数"), QStringLiteral("rawLength")},
          {QStringLiteral("结果字数"), QStringLiteral("finalLength")}}},
        {QStringLiteral("核心时间线"),
         Values::Merged,
         {{QStringLiteral("录音时长"), QStringLiteral("recordingMs")},
          {QStringLiteral("转写耗时"), QStringLiteral("transcribeMs")},
          {QStringLiteral("润色耗时"), QStringLiteral("polishMs")},
          {QStringLiteral("处理耗时"), QStringLiteral("processingMs")},
          {QStringLiteral("停止到文字"), QStringLiteral("totalStopToTextMs")},
          {QStringLiteral("停止到粘贴"), QStringLiteral("totalStopToPasteMs")},
          {QStringLiteral("采集启动"), QStringLiteral("captureStartupMs")},
          {QStringLiteral("粘贴耗时"), QStringLiteral("pasteDurationMs")}}},
        {QStringLiteral("输入设备与音频处理"),
         Values::DiagnosticsOnly,
         {{QStringLiteral("输入设备"), QStringLiteral("inputDeviceName")},
          {QStringLiteral("设备输入声道数"), QStringLiteral("deviceInputChannelCount")},
          {QStringLiteral("实际采集声道数"), QStringLiteral("capturedInputChannelCount")},
          {QStringLiteral("ASR 音频声道数"), QStringLiteral("asrChannelCount")},
          {QStringLiteral("历史录音声道数"), QStringLiteral("archiveChannelCount")},
          {QStringLiteral("执行单声道混合"), QStringLiteral("monoDownmixUsed")},
          {QStringLiteral("输入采样率"), QStringLiteral("inputSampleRate")},
          {QStringLiteral("标准化采样率"), QStringLiteral("normalizedSampleRate")},
          {QStringLiteral("用户实际录音时长"), QStringLiteral("recordedDurationMs")},
          {QStringLiteral("源 PCM 时长"), QStringLiteral("sourcePcmDurationMs")},
          {QStringLiteral("实际提交 ASR"), QStringLiteral("sentAudioDurationMs")},
          {QStringLiteral("历史音频时长"), QStringLiteral("archiveAudioDurationMs")},
          {QStringLiteral("开头静音裁剪"), QStringLiteral("trimmedLeadingSilenceMs")},
          {QStringLiteral("结尾静音裁剪"), QStringLiteral("trimmedTrailingSilenceMs")},
          {QStringLiteral("首次确认人声时间"), QStringLiteral("firstSpeechDetectedAtMs")},
          {QStringLiteral("检测到人声"), QStringLiteral("speechDetected")},
          {QStringLiteral("单声道处理耗时"), QStringLiteral("monoConvertMs")},
          {QStringLiteral("静音检测耗时"), QStringLiteral("vadDetectMs")}}},
        {QStringLiteral("编码、传输与兜底"),
         Values::DiagnosticsOnly,
         {{QStringLiteral("ASR 传输格式"), QStringLiteral("audioTransportFormat")},
          {QStringLiteral("历史保存格式"), QStringLiteral("archiveFormat")},
          {QStringLiteral("Opus 编码墙钟耗时"), QStringLiteral("opusEncodeWallMs")},
          {QStringLiteral("Opus 停止后额外等待"), QStringLiteral("opusEncodeExtraWaitMs")},
          {QStringLiteral("Ogg finalize 耗时"), QStringLiteral("archiveFinalizeMs")},
          {QStringLiteral("ASR 网络耗时"), QStringLiteral("asrNetworkMs")},
          {QStringLiteral("ASR 模型耗时"), QStringLiteral("asrModelMs")},
          {QStringLiteral("连接复用"), QStringLiteral("connectionReused")},
          {QStringLiteral("重连次数"), QStringLiteral("reconnectCount")},
          {QStringLiteral("重试次数"), QStringLiteral("retryCount")},
          {QStringLiteral("触发兜底"), QStringLiteral("fallbackUsed")},
          {QStringLiteral("兜底原因"), QStringLiteral("fallbackReason")}}},
        {QStringLiteral("系统音量与稳定性"),
         Values::DiagnosticsOnly,
         {{QStringLiteral("启用系统音量降低"), QStringLiteral("systemVolumeDuckingEnabled")},
          {QStringLiteral("录音前系统音量"), QStringLiteral("systemVolumeBeforeRecording")},
          {QStringLiteral("录音目标音量"), QStringLiteral("systemVolumeTarget")},
          {QStringLiteral("实际修改系统音量"), QStringLiteral("systemVolumeChanged")},
          {QStringLiteral("尝试恢复系统音量"), QStringLiteral("systemVolumeRestoreAttempted")},
          {QStringLiteral("系统音量已恢复"), QStringLiteral("systemVolumeRestored")},
          {QStringLiteral("恢复后系统音量"), QStringLiteral("systemVolumeAfterRestore")},
          {QStringLiteral("系统音量错误"), QStringLiteral("systemVolumeError")},
          {QStringLiteral("失败阶段"), QStringLiteral("outcomeStage")},
          {QStringLiteral("失败类别"), QStringLiteral("failureCategory")},
          {QStringLiteral("尝试粘贴"), QStringLiteral("pasteAttempted")},
          {QStringLiteral("粘贴成功"), QStringLiteral("pasteSucceeded")},
          {QStringLiteral("粘贴方式"), QStringLiteral("pasteMethod")},
          {QStringLiteral("粘贴失败原因"), QStringLiteral("pasteFailureReason")}}},
    };
    return groups;
}
