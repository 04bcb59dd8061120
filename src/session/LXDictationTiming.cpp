/*
 * Formats the timing summary for a dictation that did not use the realtime stream. It prints
 * seconds with two decimals and adds a local-mode line only when localRuntimeLabel is non-empty.
 * When polishSeconds is absent, both the polish time and the polish model read as skipped, and
 * polishModelLabel is ignored.
 */
#include "session/LXDictationTiming.h"

namespace {
// asprintf rounds to two decimals, so 1.234 prints as "1.23" and 0.005 may print as "0.01" or
// "0.00", depending on binary rounding.
QString seconds(double value) {
    return QString::asprintf("%.2f", value);
}
} // namespace

QString LXDictationTimingText(double transcribeSeconds, std::optional<double> polishSeconds,
                              double totalSeconds, const QString &transcribeModelLabel,
                              const QString &localRuntimeLabel, const QString &polishModelLabel) {
    // The suffix carries its own leading newline, so it attaches directly after the transcribe
    // model label.
    const QString localSuffix =
        localRuntimeLabel.isEmpty() ? QString() : QStringLiteral("\n本地模式：%1").arg(localRuntimeLabel);
    if (!polishSeconds)
        return QStringLiteral("转写：%1s\n润色：已跳过\n处理总耗时：%2s\n转写模型：%3%4\n润色模型：已跳过")
            .arg(seconds(transcribeSeconds), seconds(totalSeconds), transcribeModelLabel, localSuffix);
    return QStringLiteral("转写：%1s\n润色：%2s\n处理总耗时：%3s\n转写模型：%4%5\n润色模型：%6")
        .arg(seconds(transcribeSeconds), seconds(*polishSeconds), seconds(totalSeconds), transcribeModelLabel,
             localSuffix, polishModelLabel);
}
