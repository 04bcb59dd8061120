/*
 * Turns history records into the overview's figures for a period: its start, a summary of
 * characters, time saved and highlights, a comparison with the same stretch of the previous
 * period, and the per-bucket trend. Only records with a valid creation time and generated final
 * text are counted. Characters are non-blank grapheme clusters. All day, week, month and hour
 * arithmetic goes through the passed calendar, so a test calendar gives repeatable buckets.
 */
#include "controlcenter/overview/LXCCOverviewStatistics.h"

#include "platform/Text.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// Records whose target is this application are left out when choosing the top application.
const QString kOwnApplicationName = QStringLiteral("Brindlecove");
const QString kNotEnoughHistoryText = QStringLiteral("再积累一些记录，就能看到同期变化");
const QString kAllTimeComparisonText = QStringLiteral("这些数据来自本机仍保留的成功记录");

// Precondition: quarter is 0 to 3. The summary clamps it before calling.
QString peakTimeLabel(int quarter) {
    static const QString labels[] = {QStringLiteral("清晨 0–6点"), QStringLiteral("上午 6–12点"),
                                     QStringLiteral("下午 12–18点"), QStringLiteral("晚间 18–24点")};
    return labels[quarter];
}

// Seconds saved by speaking `characters` instead of typing them at `perMinute`, after the time
// the dictation took; never below zero, so a slow dictation takes nothing from the others.
double savedSeconds(quint64 characters, double perMinute, double spentSeconds) {
    // For example, 100 characters at 50 per minute take 120 seconds to type. With 30 seconds spent
    // dictating, that saves 90. The faster rate of 60 gives the lower bound and 40 gives the
    // upper.
    const double saved = double(characters) / perMinute * 60 - spentSeconds;
    return saved > 0 ? saved : 0;
}

struct Bucket {
    QDateTime start;
    QDateTime end;
    QString label;
    QString axisLabel;
};

QList<Bucket> weekBuckets(const QDateTime &start, const LXCCOverviewCalendar &calendar) {
    static const char *const names[] = {"一", "二", "三", "四", "五", "六", "日"};
    QList<Bucket> buckets;
    for (int i = 0; i < 7; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        // Seven consecutive calendar days from the week start. Each bucket ends where the next
        // begins, and one short name serves as both label and axis text.
        buckets.append({calendar.addingDays(start, i), calendar.addingDays(start, i + 1), name, name});
    }
    return buckets;
}

// Day 1, every fifth day and today carry a text, except that a multiple of five one or two
// days before today gives way so the last two texts do not run into each other.
bool monthDayHasAxisText(int day, int today) {
    // For example, today 12 drops day 10, giving texts for days 1, 5 and 12. Today 7 drops day 5.
    // Today 13 keeps day 10. Today 2 keeps day 1, since no fifth day lies before it.
    const int sinceFifth = today % 5;
    if (sinceFifth != 0 && today - sinceFifth >= 5 && (sinceFifth == 1 || sinceFifth == 2) &&
        day == today - sinceFifth)
        return false;
    return day == 1 || day % 5 == 0 || day == today;
}

QList<Bucket> monthBuckets(const QDateTime &now, const QDateTime &start,
                           const LXCCOverviewCalendar &calendar) {
    const int today = calendar.day(now).day();
    QList<Bucket> buckets;
    // One bucket per day from the month start through today. At least one bucket is always
    // produced, so the chart has something to plot.
    for (int i = 0; i < std::max(1, today); ++i) {
        const QDateTime bucketStart = calendar.addingDays(start, i);
        const QDate date = calendar.day(bucketStart);
        const QString label = QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
        const QString axisLabel =
            monthDayHasAxisText(date.day(), today) ? QStringLiteral("%1日").arg(date.day()) : QString();
        buckets.append({bucketStart, calendar.addingDays(start, i + 1), label, axisLabel});
    }
    return buckets;
}

// The last six calendar months, this one included, whatever the period started with.
QList<Bucket> lastSixMonthBuckets(const QDateTime &now, const LXCCOverviewCalendar &calendar) {
    const QDateTime monthStart = calendar.startOfMonth(now);
    QList<Bucket> buckets;
    for (int j = 0; j < 6; ++j) {
        // Offsets −5 to 0 from this month's start, each ending at the following month's start. Six
        // months back may cross a year boundary; only the month number is shown.
        const QDateTime bucketStart = calendar.addingMonths(monthStart, j - 5);
        const QString label = QStringLiteral("%1月").arg(calendar.day(bucketStart).month());
        buckets.append({bucketStart, calendar.addingMonths(monthStart, j - 4), label, label});
    }
    return buckets;
}

} // namespace

QString LXCCOverviewPeriodName(int period) {
    switch (period) {
    case LXCCOverviewPeriodWeek:
        return QStringLiteral("本周");
    case LXCCOverviewPeriodMonth:
        return QStringLiteral("本月");
    // The default covers all time and any other value.
    default:
        return QStringLiteral("累计");
    }
}

bool LXCCOverviewRecordHasGeneratedText(const LXHistoryRecord &record) {
    return record.hasGeneratedFinalText();
}

quint64 LXCCOverviewTextCharacterCount(const QString &text) {
    quint64 count = 0;
    // Grapheme boundaries make a combined character or multi-unit symbol count once. A cluster
    // made only of white space is not counted.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
        // Blank when every code unit is white space, as trimming would find it.
        const QStringView grapheme = QStringView(text).sliced(from, to - from);
        if (std::any_of(grapheme.begin(), grapheme.end(), [](QChar unit) { return !unit.isSpace(); }))
            ++count;
        from = to;
    }
    return count;
}

QDateTime LXCCOverviewPeriodStart(int period, const QDateTime &now, const QList<LXHistoryRecord> &records,
                                  const LXCCOverviewCalendar &calendar) {
    if (period == LXCCOverviewPeriodWeek)
        return calendar.startOfWeek(now);
    if (period == LXCCOverviewPeriodMonth)
        return calendar.startOfMonth(now);
    // For all time, the start is the earliest valid creation time of any record, including ones
    // without generated text. With none, it is now.
    QDateTime earliest;
    for (const LXHistoryRecord &record : records) {
        if (record.createdAt().isValid() && (!earliest.isValid() || record.createdAt() < earliest))
            earliest = record.createdAt();
    }
    return earliest.isValid() ? earliest : now;
}

QList<LXHistoryRecord> LXCCOverviewRecordsInRange(const QList<LXHistoryRecord> &records,
                                                  const std::optional<QDateTime> &start,
                                                  const std::optional<QDateTime> &end) {
    QList<LXHistoryRecord> inRange;
    for (const LXHistoryRecord &record : records) {
        const QDateTime &createdAt = record.createdAt();
        if (!createdAt.isValid() || !LXCCOverviewRecordHasGeneratedText(record))
            continue;
        // The range is half-open: start inclusive, end exclusive. A missing bound leaves that side
        // open.
        if ((start && createdAt < *start) || (end && createdAt >= *end))
            continue;
        inRange.append(record);
    }
    return inRange;
}

LXCCOverviewSummary LXCCOverviewSummaryForRecords(const QList<LXHistoryRecord> &records,
                                                  const LXCCOverviewCalendar &calendar) {
    LXCCOverviewSummary summary;
    QSet<QDate> days;
    // Applications in the order first met, so a tie always goes the same way: to the
    // application met first (the most recent one in the store's newest-first order).
    QStringList applications;
    QHash<QString, quint64> applicationCounts;
    quint64 quarterCounts[4] = {};

    for (const LXHistoryRecord &record : records) {
        const quint64 characters = LXCCOverviewTextCharacterCount(record.finalText());
        // Negative durations count as zero. The time spent is the recording plus the total
        // processing time.
        const double recording = std::max(0.0, record.recordingSeconds());
        const double spent = recording + std::max(0.0, record.totalSeconds());
        summary.characters += characters;
        summary.recordingSeconds += recording;
        summary.savedLower += savedSeconds(characters, 60, spent);
        summary.savedCentral += savedSeconds(characters, 50, spent);
        summary.savedUpper += savedSeconds(characters, 40, spent);

        // A set of calendar days, so several records on one day count as one active day.
        days.insert(calendar.day(record.createdAt()));

        const QString application = platform::trimmed(record.targetApp());
        // Blank targets and this application take no part in the count.
        if (!application.isEmpty() && application != kOwnApplicationName) {
            if (!applicationCounts.contains(application))
                applications.append(application);
            ++applicationCounts[application];
        }
        // Hours map to four six-hour quarters. For example, hour 14 gives quarter 2, and the clamp
        // guards against hours outside 0–23.
        ++quarterCounts[std::clamp(calendar.hour(record.createdAt()) / 6, 0, 3)];
    }

    summary.count = quint64(records.size());
    summary.activeDays = quint64(days.size());
    quint64 bestCount = 0;
    for (const QString &application : applications) {
        // Strictly greater keeps the earliest-met application on a tie. With no eligible
        // application, topApp is left unset.
        if (applicationCounts.value(application) > bestCount) {
            bestCount = applicationCounts.value(application);
            summary.topApp = application;
        }
    }
    int bestQuarter = 0;
    for (int quarter = 1; quarter < 4; ++quarter) {
        // A tie between quarters goes to the earlier one.
        if (quarterCounts[quarter] > quarterCounts[bestQuarter])
            bestQuarter = quarter;
    }
    // An empty selection gets no peak time, rather than the first quarter's label.
    if (summary.count > 0)
        summary.peakTime = peakTimeLabel(bestQuarter);
    return summary;
}

QString LXCCOverviewComparisonText(const QList<LXHistoryRecord> &records, int period, const QDateTime &now,
                                   const QDateTime &start, const LXCCOverviewSummary &current,
                                   const LXCCOverviewCalendar &calendar) {
    // All time has no previous period and gets a fixed text.
    if (period != LXCCOverviewPeriodWeek && period != LXCCOverviewPeriodMonth)
        return kAllTimeComparisonText;
    if (current.count == 0)
        return kNotEnoughHistoryText;

    // The previous period up to the same point: as far into it as `now` is into this one,
    // never reaching into this period.
    const QDateTime previousStart =
        period == LXCCOverviewPeriodWeek ? calendar.addingDays(start, -7) : calendar.addingMonths(start, -1);
    // For example, a week started on Monday at 0:00 with now Wednesday at 12:00 gives 2.5 days.
    // The previous window then runs from last Monday at 0:00 to last Wednesday at 12:00. For a
    // month, the offset can overrun a shorter previous month; the cap below stops it at this
    // period's start.
    const qint64 elapsed = std::max<qint64>(0, start.msecsTo(now));
    QDateTime previousEnd = previousStart.addMSecs(elapsed);
    if (previousEnd > start)
        previousEnd = start;
    const double previousSaved =
        LXCCOverviewSummaryForRecords(LXCCOverviewRecordsInRange(records, previousStart, previousEnd),
                                      calendar)
            .savedCentral;
    // At most one second saved before counts as too little history. This also keeps the division
    // below away from zero.
    if (previousSaved <= 1)
        return kNotEnoughHistoryText;

    // For example, 150 seconds now against 100 before gives +50, which reads as 50% more saved. A
    // negative change reads as less saved, with its absolute value.
    const long long change = std::llround((current.savedCentral - previousSaved) / previousSaved * 100);
    return (change >= 0 ? QStringLiteral("比同期多节省 %1%") : QStringLiteral("比同期少节省 %1%"))
        .arg(std::llabs(change));
}

LXCCOverviewTrend LXCCOverviewTrendForPeriod(const QList<LXHistoryRecord> &records, int period,
                                             const QDateTime &now, const QDateTime &start,
                                             const LXCCOverviewCalendar &calendar) {
    const QList<Bucket> buckets = period == LXCCOverviewPeriodWeek    ? weekBuckets(start, calendar)
                                  : period == LXCCOverviewPeriodMonth ? monthBuckets(now, start, calendar)
                                                                      : lastSixMonthBuckets(now, calendar);
    // Every eligible record is taken here; the buckets alone limit the time span. Characters are
    // counted once per record rather than once per bucket.
    const QList<LXHistoryRecord> counted = LXCCOverviewRecordsInRange(records, std::nullopt, std::nullopt);
    QList<quint64> characters;
    for (const LXHistoryRecord &record : counted)
        characters.append(LXCCOverviewTextCharacterCount(record.finalText()));

    LXCCOverviewTrend trend;
    for (const Bucket &bucket : buckets) {
        quint64 value = 0;
        for (qsizetype i = 0; i < counted.size(); ++i) {
            const QDateTime &createdAt = counted[i].createdAt();
            // Half-open like the buckets themselves, so a record at a boundary belongs only to the
            // later bucket.
            if (createdAt >= bucket.start && createdAt < bucket.end)
                value += characters[i];
        }
        trend.labels.append(bucket.label);
        trend.axisLabels.append(bucket.axisLabel);
        trend.values.append(value);
    }
    return trend;
}
