#pragma once

#include "controlcenter/overview/LXCCOverviewCalendar.h"
#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the overview page shows, computed from history records and one clock reading. Nothing
// is kept between calls; each function takes a calendar, a new local one by default.

// The periods of the overview's switch.
enum LXCCOverviewPeriod : int {
    LXCCOverviewPeriodWeek = 0,
    LXCCOverviewPeriodMonth = 1,
    LXCCOverviewPeriodAll = 2
};

// "本周", "本月", or "累计" for any other value.
QString LXCCOverviewPeriodName(int period);

// The label of a statistic that has nothing to show yet.
inline const QString LXCCOverviewNothingYet = QStringLiteral("暂无");

struct LXCCOverviewSummary {
    quint64 count = 0;                         // records summarised
    quint64 characters = 0;                    // characters of their final texts
    double recordingSeconds = 0;               // time spoken
    double savedLower = 0;                     // seconds saved against typing 60 characters a minute
    double savedCentral = 0;                   // ... 50 characters a minute
    double savedUpper = 0;                     // ... 40 characters a minute
    quint64 activeDays = 0;                    // distinct calendar days with a record
    QString topApp = LXCCOverviewNothingYet;   // application that received the most records
    QString peakTime = LXCCOverviewNothingYet; // quarter of the day with the most records
};

// One bucket per element, in time order.
struct LXCCOverviewTrend {
    QStringList labels;     // full bucket names (tooltip, accessibility)
    QStringList axisLabels; // texts under the axis; empty for none
    QList<quint64> values;  // characters of the counted records created in the bucket
};

// A record counts when its final text holds more than white space and it has a date.
bool LXCCOverviewRecordHasGeneratedText(const LXHistoryRecord &record);

// User-perceived characters that are not only white space or line breaks.
quint64 LXCCOverviewTextCharacterCount(const QString &text);

// The first instant of the period holding `now`: Monday 00:00, the 1st at 00:00, or the
// earliest dated record (every record, counted or not; `now` when there is none).
QDateTime LXCCOverviewPeriodStart(int period, const QDateTime &now, const QList<LXHistoryRecord> &records,
                                  const LXCCOverviewCalendar &calendar = LXCCOverviewCalendar());

// The counted records with start <= createdAt < end, in input order; an absent bound does not
// limit.
QList<LXHistoryRecord> LXCCOverviewRecordsInRange(const QList<LXHistoryRecord> &records,
                                                  const std::optional<QDateTime> &start,
                                                  const std::optional<QDateTime> &end);

// The summary of exactly the given records.
LXCCOverviewSummary
LXCCOverviewSummaryForRecords(const QList<LXHistoryRecord> &records,
                              const LXCCOverviewCalendar &calendar = LXCCOverviewCalendar());

// The savings of the current period against the same stretch of the previous one, as the
// first highlight text. `records` is the whole history, `start` the period's start and
// `current` the summary of the period so far.
QString LXCCOverviewComparisonText(const QList<LXHistoryRecord> &records, int period, const QDateTime &now,
                                   const QDateTime &start, const LXCCOverviewSummary &current,
                                   const LXCCOverviewCalendar &calendar = LXCCOverviewCalendar());

// The rhythm chart's buckets: the seven days of the week, the days of the month so far, or
// the last six months. `records` is the whole history, `start` the period's start.
LXCCOverviewTrend LXCCOverviewTrendForPeriod(const QList<LXHistoryRecord> &records, int period,
                                             const QDateTime &now, const QDateTime &start,
                                             const LXCCOverviewCalendar &calendar = LXCCOverviewCalendar());
