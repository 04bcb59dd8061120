/*
 * Builds CSV text from speed-record maps: csvColumns pairs each user-facing header with the record
 * key its cells come from, LXMetricsValue renders one value, and LXMetricsCSVCell quotes it.
 */
#include "pipeline/LXMetricsCSV.h"

#include "pipeline/LXMetricsFile.h"

#include <QJsonDocument>
#include <QLocale>
#include <QStringList>

namespace {

// The order of this table is the column order of the CSV; each header sits beside its key, so the
// two cannot fall out of step.
const char *const csvColumns[][2] = {
    {"时间", "time"},
    {"转写服务", "transcribeProvider"},
    {"转写模型", "transcribeModel"},
    {"润色服务", "chatProvider"},
    {"润色模型", "polishModel"},
    {"录音时长", "recordingSeconds"},
    {"转写耗时", "transcribeSeconds"},
    {"final等待", "finalWaitSeconds"},
    {"润色耗时", "polishSeconds"},
    {"总耗时", "totalSeconds"},
    {"原文字数", "rawLength"},
    {"成文字数", "finalLength"},
    {"自动粘贴", "pasteSuccess"},
    {"状态", "status"},
    {"错误", "error"},
};

} // namespace

QString LXMetricsValue(const QVariantMap &record, const QString &key) {
    const QVariant value = record.value(key);
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest round-trip form prints 0.1 as 0.1 and 2.0 as 2, with no padding digits.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        // Lists, maps and any other type fall back to compact JSON.
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    }
}

QString LXMetricsCSVForRecords(const QVariantList &records) {
    QStringList lines;
    QStringList cells;
    for (const auto &column : csvColumns)
        cells.append(LXMetricsCSVCell(QString::fromUtf8(column[0])));
    lines.append(cells.join(u','));
    for (const QVariant &element : records) {
        // A row that is not a map is skipped, so it produces no line.
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap record = element.toMap();
        cells.clear();
        for (const auto &column : csvColumns)
            cells.append(LXMetricsCSVCell(LXMetricsValue(record, QString::fromUtf8(column[1]))));
        lines.append(cells.join(u','));
    }
    return lines.join(u'\n');
}
