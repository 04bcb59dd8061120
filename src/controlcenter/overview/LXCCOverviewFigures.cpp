/*
 * Computes the period start once and passes it to the summary, the trend and the comparison, so
 * all three cover the same span counted from the same `now`.
 */
#include "controlcenter/overview/LXCCOverviewFigures.h"

LXCCOverviewFigures LXCCOverviewFiguresForRecords(const QList<LXHistoryRecord> &records, int period,
                                                  const QDateTime &now,
                                                  const LXCCOverviewCalendar &calendar) {
    LXCCOverviewFigures figures;
    const QDateTime start = LXCCOverviewPeriodStart(period, now, records, calendar);
    figures.summary =
        LXCCOverviewSummaryForRecords(LXCCOverviewRecordsInRange(records, start, std::nullopt), calendar);
    figures.trend = LXCCOverviewTrendForPeriod(records, period, now, start, calendar);
    // The comparison takes the summary that was just computed, so the summary must be filled
    // before this call.
    figures.comparison = LXCCOverviewComparisonText(records, period, now, start, figures.summary, calendar);
    return figures;
}
