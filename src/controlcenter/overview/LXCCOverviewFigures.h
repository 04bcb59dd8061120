#pragma once

#include "controlcenter/overview/LXCCOverviewCalendar.h"
#include "controlcenter/overview/LXCCOverviewStatistics.h"
#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Every number and text of the overview that comes from the history, for one period and one
// clock reading.
struct LXCCOverviewFigures {
    LXCCOverviewSummary summary;
    LXCCOverviewTrend trend;
    QString comparison; // the first highlight
};

// The figures of the whole history `records`: the period's start, the summary of its counted
// records from there on, the trend and the comparison, all with the same `now`. Touches no
// widget, so it may run on any thread.
LXCCOverviewFigures LXCCOverviewFiguresForRecords(const QList<LXHistoryRecord> &records, int period,
                                                  const QDateTime &now, const LXCCOverviewCalendar &calendar);
