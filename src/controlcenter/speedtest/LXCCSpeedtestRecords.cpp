/*
 * Turns the metrics file's records (QVariantMaps) into the speed page's texts: the newest 100
 * records, the three summary figures, the filter options and the table rows. The model columns
 * combine a model display name with a short provider abbreviation. The same texts serve as filter
 * options and as the values LXCCSpeedRows compares a filter with, so a chosen option matches its
 * rows exactly. Durations are read from numbers or from numeric strings.
 */
#include "controlcenter/speedtest/LXCCSpeedtestRecords.h"

#include "kit/LXCCProviderNames.h"
#include "pipeline/LXMetricsCSV.h"
#include "pipeline/LXMetricsFile.h"
#include "settings/LXProviderTable.h"

#include <QTextBoundaryFinder>

namespace {

// The page's cap. Both the loader and LXCCSpeedRows keep only the last 100 entries of the list,
// which are treated as the newest.
constexpr qsizetype keptRecords = 100;
const QString dash = QStringLiteral("—");

// Counts grapheme clusters rather than UTF-16 units, so a combined character or a surrogate pair
// is never split. It stops early at the end of the text.
QString firstCharacters(const QString &text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count && end < text.size(); ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

// A number, or a text read as one; absent for anything else.
std::optional<double> secondsValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().trimmed().toDouble();
    default:
        return std::nullopt;
    }
}

QString seconds(double value) {
    // Two decimals with a trailing "s": 1.234 gives "1.23s".
    return QString::asprintf("%.2fs", value);
}

QString text(const QVariantMap &record, const char *key) {
    return LXMetricsValue(record, QString::fromLatin1(key));
}

QString transcribeModelText(const QVariantMap &record) {
    return LXCCModelWithProvider(text(record, "transcribeModel"), text(record, "transcribeProvider"));
}

QString polishModelText(const QVariantMap &record) {
    return LXCCModelWithProvider(text(record, "polishModel"), text(record, "chatProvider"));
}

} // namespace

QVariantList LXCCLoadMetricsRecords() {
    const QVariantList records = LXLoadMetricsRecords();
    return records.size() > keptRecords ? records.mid(records.size() - keptRecords) : records;
}

QString LXCCProviderAbbreviation(const QString &provider) {
    const QString name = LXCCProviderDisplayName(provider.isNull() ? QStringLiteral("") : provider);
    if (name.isEmpty() || name == dash)
        return dash;
    // A name whose first character is outside ASCII is shortened to its first two characters.
    if (name.at(0).unicode() > 127)
        return firstCharacters(name, 2);
    // Otherwise up to three ASCII letters, skipping anything else and lowercased: "X-1 Labs" gives
    // "xla". A name with no ASCII letters falls back to its first three characters, so "123" stays
    // "123".
    QString letters;
    for (const QChar c : name) {
        if (letters.size() == 3)
            break;
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            letters.append(c);
    }
    return letters.isEmpty() ? firstCharacters(name, 3).toLower() : letters.toLower();
}

QString LXCCModelWithProvider(const QString &model, const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    QString name = LXTranscribeModelDisplayName(canonical, model);
    if (name.isEmpty())
        name = dash;
    // An unknown model shows as "— (xyz)". The dash in it keeps the text out of the filter
    // options.
    return QStringLiteral("%1 (%2)").arg(name, LXCCProviderAbbreviation(provider));
}

QString LXCCSecondsString(const QVariant &value) {
    const auto number = secondsValue(value);
    // A missing or non-numeric value gives an empty cell, not the dash.
    return number ? seconds(*number) : QStringLiteral("");
}

LXCCMetricRow LXCCMetricRowFromRecord(const QVariantMap &record) {
    const auto value = [&](const char *key) { return record.value(QString::fromLatin1(key)); };
    // The cell order matches the header's seven titles. LXCCSpeedRows filters on cells 5 and 6,
    // the two model texts.
    return {text(record, "time"),
            LXCCSecondsString(value("recordingSeconds")),
            LXCCSecondsString(value("transcribeSeconds")),
            LXCCSecondsString(value("polishSeconds")),
            LXCCSecondsString(value("totalSeconds")),
            transcribeModelText(record),
            polishModelText(record)};
}

LXCCSpeedtestSummary LXCCSummarizeMetricsRecords(const QVariantList &records) {
    qsizetype failures = 0;
    qsizetype timed = 0;
    double sum = 0;
    for (const QVariant &element : records) {
        const QVariantMap record = element.toMap();
        // A record counts as failed only when its status text is exactly "失败".
        if (text(record, "status") == QStringLiteral("失败"))
            ++failures;
        const auto total = secondsValue(record.value(QStringLiteral("totalSeconds")));
        // Only positive totals enter the mean. Totals of 2, 0 and 4, for example, average to 3.00
        // s. With none, the figure is the dash.
        if (total && *total > 0) {
            sum += *total;
            ++timed;
        }
    }
    // The sample count covers every element in the list, including any that are not maps.
    return {QStringLiteral("%1 次").arg(records.size()),
            timed > 0 ? QString::asprintf("%.2f s", sum / double(timed)) : dash,
            QStringLiteral("%1 次").arg(failures)};
}

QStringList LXCCSpeedFilterOptions(bool transcribe, const QVariantList &records) {
    QStringList options{transcribe ? LXCCAllTranscribeModels : LXCCAllPolishModels};
    for (const QVariant &element : records) {
        const QVariantMap record = element.toMap();
        const QString option = transcribe ? transcribeModelText(record) : polishModelText(record);
        // Options skip empty texts, any text containing the dash, and duplicates. They follow the
        // "all" entry in the order they first appear in the list.
        if (!option.isEmpty() && !option.contains(dash) && !options.contains(option))
            options.append(option);
    }
    return options;
}

QList<LXCCMetricRow> LXCCSpeedRows(const QVariantList &records, const QString &transcribeFilter,
                                   const QString &polishFilter) {
    const auto keeps = [](const QString &filter, const QString &all, const QString &value) {
        // A null filter, or the menu's "all" entry, keeps every row.
        return filter.isEmpty() || filter == all || filter == value;
    };
    QList<LXCCMetricRow> rows;
    // Walks backwards from the end over at most the last 100 entries, so rows come newest first.
    const qsizetype oldest = std::max<qsizetype>(0, records.size() - keptRecords);
    for (qsizetype i = records.size() - 1; i >= oldest; --i) {
        // Elements that are not maps are skipped rather than shown as empty rows.
        if (records[i].typeId() != QMetaType::QVariantMap)
            continue;
        const LXCCMetricRow row = LXCCMetricRowFromRecord(records[i].toMap());
        if (keeps(transcribeFilter, LXCCAllTranscribeModels, row[5]) &&
            keeps(polishFilter, LXCCAllPolishModels, row[6]))
            rows.append(row);
    }
    return rows;
}
