/*
 * Implements the small value rules of the comparison tools: temperature rounding and parsing, the
 * finished status text, and the two file-name builders that each add a fresh UUID.
 */
#include "controlcenter/comparison/LXCCComparisonValues.h"

#include "platform/Uuid.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

double LXCCPolishComparisonTemperature(double value) {
    const double rounded = std::round(value * 10) / 10;
    // The negated test also catches NaN, since every comparison with it is false. Examples: 0.04
    // rounds to 0, and 1.26 becomes 1.3 and is then clamped to 1.
    if (!(rounded > 0))
        return 0;
    return rounded > 1 ? 1 : rounded;
}

std::optional<double> LXCCParsePolishComparisonTemperature(const QString &text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString LXCCPolishComparisonFinishedStatus(double seconds) {
    return QStringLiteral("完成 · %1 秒").arg(std::max(0.0, seconds), 0, 'f', 2);
}

QString LXCCComparisonRecordingFileName(const QString &prefix) {
    return prefix + platform::newUuidString() + QStringLiteral(".wav");
}

QString LXCCPolishComparisonUploadFileName(const QString &chosenFileName) {
    QString extension;
    // Characters that are not ASCII letters or digits are dropped: "m4a" stays as it is, and
    // "mp3~" becomes "mp3".
    for (const QChar c : QFileInfo(chosenFileName).suffix())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            extension.append(c);
    if (extension.isEmpty())
        extension = QStringLiteral("audio");
    return QStringLiteral("brindlecove-polish-comparison-%1.%2").arg(platform::newUuidString(), extension);
}
