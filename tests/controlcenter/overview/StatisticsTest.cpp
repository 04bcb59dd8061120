/*
 * Checks the overview's statistics functions against hand-built history records in fixed zones, so
 * each expected number can be traced by hand. The period argument is 0 for a week, 1 for a month
 * and 2 for all time. LXCCOverviewPeriodStart gives the start, and LXCCOverviewRecordsInRange
 * picks the counted records. The summary, comparison and trend functions then take those records
 * with the period, now, the start and an LXCCOverviewCalendar. Comparison cases build the current
 * summary from the records since the start, then pass the full list so the previous window is
 * found in it.
 */
#include "OverviewRecords.h"

#include "controlcenter/overview/LXCCOverviewStatistics.h"

#include <gtest/gtest.h>

namespace {

using overviewtest::at;
using overviewtest::characters;
using overviewtest::record;

// Shanghai keeps one offset all year and gives the plain cases; Berlin gives the summer-time ones.
const char *const kShanghai = "Asia/Shanghai";
// Central European time: summer time from the last Sunday of March to the last of October.
const char *const kBerlin = "Europe/Berlin";

// The calendar fixes whose midnights, weeks and months the function under test uses.
LXCCOverviewCalendar calendarIn(const char *zone) {
    return LXCCOverviewCalendar(QTimeZone(zone));
}

// Counts grapheme clusters, not UTF-16 units: an accented letter, a flag pair, a joined family and
// a skin-toned emoji each count once. Every kind of white space counts zero, including U+3000 and
// the no-break space. Punctuation such as the Chinese comma, the dot and the percent sign counts
// like any other character.
TEST(OverviewCharacterCount, CountsUserPerceivedCharactersThatAreNotWhiteSpace) {
    const struct {
        const char *text;
        quint64 count;
    } cases[] = {
        {"", 0},
        {" \t\n\r\n\u3000\u00a0", 0},
        {"你好世界，", 5},
        {"a b\tc", 3},
        {"e\u0301", 1},                                    // letter with a combining accent
        {"\U0001F1E8\U0001F1F3", 1},                       // a flag, two regional indicators
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1}, // a family joined by zero-width joiners
        {"\U0001F44D\U0001F3FD", 1},                       // an emoji with a skin tone
        {"x\r\ny", 2},
        {"12.5%", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCOverviewTextCharacterCount(QString::fromUtf8(c.text)), c.count) << c.text;
}

// Period 0 starts on Monday at 00:00 and period 1 on the 1st at 00:00, both in the calendar's zone
// rather than in now's zone. The instant 20:00 UTC is Monday 04:00 in Shanghai but Sunday 21:00 in
// Berlin, so Berlin's week began on the 7th. The week of 29 March keeps its winter-time Monday
// even though it ends in summer time.
TEST(OverviewPeriodStart, WeekAndMonthStartAtLocalMidnight) {
    const struct {
        const char *zone;
        int period;
        QDateTime now;
        QDateTime expected;
    } cases[] = {
        // Wednesday noon: the Monday before.
        {kShanghai, 0, at(kShanghai, 2026, 12, 16, 12), at(kShanghai, 2026, 12, 14)},
        // A Sunday evening is still the week that began six days earlier.
        {kShanghai, 0, at(kShanghai, 2026, 12, 20, 23, 59), at(kShanghai, 2026, 12, 14)},
        // The same instant is Monday in Shanghai and Sunday in Berlin.
        {kShanghai, 0, QDateTime(QDate(2026, 12, 13), QTime(20, 0), Qt::UTC), at(kShanghai, 2026, 12, 14)},
        {kBerlin, 0, QDateTime(QDate(2026, 12, 13), QTime(20, 0), Qt::UTC), at(kBerlin, 2026, 12, 7)},
        // Summer time began on Sunday 29 March: that week starts in winter time, the next in summer.
        {kBerlin, 0, at(kBerlin, 2026, 3, 29, 12), at(kBerlin, 2026, 3, 23)},
        {kBerlin, 0, at(kBerlin, 2026, 3, 31, 9), at(kBerlin, 2026, 3, 30)},
        {kShanghai, 1, at(kShanghai, 2026, 12, 16, 12), at(kShanghai, 2026, 12, 1)},
        {kBerlin, 1, at(kBerlin, 2026, 10, 31, 23, 30), at(kBerlin, 2026, 10, 1)},
        {kBerlin, 1, at(kBerlin, 2026, 11, 1, 0, 10), at(kBerlin, 2026, 11, 1)},
    };
    for (const auto &c : cases) {
        // With no records, week and month starts depend only on now and the calendar.
        const QDateTime start = LXCCOverviewPeriodStart(c.period, c.now, {}, calendarIn(c.zone));
        EXPECT_EQ(start, c.expected) << c.zone << " period " << c.period << " now "
                                     << c.now.toString(Qt::ISODate).toStdString() << " got "
                                     << start.toString(Qt::ISODate).toStdString();
    }
}

// All time starts at the earliest record; with no records it starts at now itself. Period 7 gives
// the same result here.
TEST(OverviewPeriodStart, AllTimeStartsAtTheEarliestRecordOfAnyKind) {
    const QDateTime now = at(kShanghai, 2026, 12, 16, 12);
    EXPECT_EQ(LXCCOverviewPeriodStart(2, now, {}), now);
    const QDateTime earliest = at(kShanghai, 2026, 3, 1, 8);
    const QList<LXHistoryRecord> records = {
        record(at(kShanghai, 2026, 11, 1)),
        // Without text it counts for nothing else, but still dates the history.
        record(earliest, QStringLiteral("  ")),
        record(at(kShanghai, 2026, 6, 1)),
    };
    // The earliest record wins although it is second in the list and its text is blank, so this
    // search does not drop blank records.
    EXPECT_EQ(LXCCOverviewPeriodStart(2, now, records), earliest);
    EXPECT_EQ(LXCCOverviewPeriodStart(7, now, records), earliest);
}

// Blank records are dropped, the start is included and the end excluded, and kept records stay in
// input order. std::nullopt leaves a side open; with both sides open, only the blank record goes.
TEST(OverviewRecordsInRange, TakesCountedRecordsFromStartIncludedToEndExcluded) {
    const QDateTime start = at(kShanghai, 2026, 12, 14);
    const QDateTime end = at(kShanghai, 2026, 12, 21);
    const LXHistoryRecord atStart = record(start);
    const LXHistoryRecord before = record(start.addSecs(-1));
    const LXHistoryRecord lastSecond = record(end.addSecs(-1));
    const LXHistoryRecord atEnd = record(end);
    const LXHistoryRecord blank = record(start.addDays(1), QStringLiteral(" \n"));
    const QList<LXHistoryRecord> records = {atEnd, lastSecond, blank, atStart, before};

    EXPECT_EQ(LXCCOverviewRecordsInRange(records, start, end), (QList<LXHistoryRecord>{lastSecond, atStart}));
    EXPECT_EQ(LXCCOverviewRecordsInRange(records, start, std::nullopt),
              (QList<LXHistoryRecord>{atEnd, lastSecond, atStart}));
    EXPECT_EQ(LXCCOverviewRecordsInRange(records, std::nullopt, std::nullopt),
              (QList<LXHistoryRecord>{atEnd, lastSecond, atStart, before}));
}

// The expected values fit typing at 60, 50 and 40 characters a minute, less recording and total
// seconds. For example, 600 characters take 600, 720 and 900 s; minus 60 + 20 that gives 520, 640
// and 820.
TEST(OverviewSummary, SavingsAreFlooredPerRecordBeforeSumming) {
    const QDateTime when = at(kShanghai, 2026, 12, 16, 9);
    const struct {
        const char *name;
        QList<LXHistoryRecord> records;
        quint64 characters;
        double recording, lower, central, upper;
    } cases[] = {
        {"four characters and a comma", {record(when, QStringLiteral("今天开会，"), 3, 1)}, 5, 3, 1, 2, 3.5},
        {"six hundred characters", {record(when, characters(600), 60, 20)}, 600, 60, 520, 640, 820},
        {"a slow record takes nothing from a fast one",
         {record(when, characters(600), 60, 20), record(when, characters(10), 30)},
         610,
         90,
         520,
         640,
         820},
        {"a slow record alone saves nothing", {record(when, characters(10), 30)}, 10, 30, 0, 0, 0},
    };
    // Ten characters take at most 15 s to type, less than their 30 s of recording, so that
    // record's saving floors at zero instead of reducing the other record's. Characters and
    // recording seconds still add up to 610 and 90.
    for (const auto &c : cases) {
        const LXCCOverviewSummary summary = LXCCOverviewSummaryForRecords(c.records);
        EXPECT_EQ(summary.count, quint64(c.records.size())) << c.name;
        EXPECT_EQ(summary.characters, c.characters) << c.name;
        EXPECT_DOUBLE_EQ(summary.recordingSeconds, c.recording) << c.name;
        EXPECT_DOUBLE_EQ(summary.savedLower, c.lower) << c.name;
        EXPECT_DOUBLE_EQ(summary.savedCentral, c.central) << c.name;
        EXPECT_DOUBLE_EQ(summary.savedUpper, c.upper) << c.name;
    }
}

// An empty list gives zeros, and the placeholder text rather than an empty string for both the top
// application and the peak time.
TEST(OverviewSummary, EmptyHistoryHasNothingToShow) {
    const LXCCOverviewSummary summary = LXCCOverviewSummaryForRecords({});
    EXPECT_EQ(summary.count, 0u);
    EXPECT_EQ(summary.characters, 0u);
    EXPECT_EQ(summary.activeDays, 0u);
    EXPECT_EQ(summary.savedCentral, 0);
    EXPECT_EQ(summary.topApp, QStringLiteral("暂无"));
    EXPECT_EQ(summary.peakTime, QStringLiteral("暂无"));
}

// Active days count distinct local dates, and the peak is the six-hour quarter of the local day
// with the most records. In Shanghai the records fall at 23:30 and 00:30 on two dates, one per
// quarter, and the tie goes to the earlier quarter. In Berlin they are 16:30 and 17:30 on one
// afternoon.
TEST(OverviewSummary, ActiveDaysAndPeakTimeFollowTheLocalCalendar) {
    // 15:30 and 16:30 UTC: 23:30 and 00:30 on consecutive days in Shanghai, one afternoon in Berlin.
    const QList<LXHistoryRecord> acrossMidnight = {
        record(QDateTime(QDate(2026, 12, 13), QTime(15, 30), Qt::UTC)),
        record(QDateTime(QDate(2026, 12, 13), QTime(16, 30), Qt::UTC)),
    };
    const struct {
        const char *name;
        const char *zone;
        QList<LXHistoryRecord> records;
        quint64 activeDays;
        const char *peakTime;
    } cases[] = {
        {"across midnight in Shanghai", kShanghai, acrossMidnight, 2, "清晨 0–6点"},
        {"one afternoon in Berlin", kBerlin, acrossMidnight, 1, "下午 12–18点"},
        {"05:59 and 06:00 tie, the earlier quarter wins",
         kShanghai,
         {record(at(kShanghai, 2026, 12, 14, 6, 0)), record(at(kShanghai, 2026, 12, 14, 5, 59))},
         1,
         "清晨 0–6点"},
        {"the evening beats two other quarters",
         kShanghai,
         {record(at(kShanghai, 2026, 12, 14, 9)), record(at(kShanghai, 2026, 12, 14, 18)),
          record(at(kShanghai, 2026, 12, 15, 23, 59)), record(at(kShanghai, 2026, 12, 16, 13))},
         3,
         "晚间 18–24点"},
    };
    for (const auto &c : cases) {
        const LXCCOverviewSummary summary = LXCCOverviewSummaryForRecords(c.records, calendarIn(c.zone));
        EXPECT_EQ(summary.activeDays, c.activeDays) << c.name;
        EXPECT_EQ(summary.peakTime, QString::fromUtf8(c.peakTime)) << c.name;
    }
}

// Names are trimmed before counting, so the padded Safari adds to the plain one. Only the exact
// spelling Brindlecove is excluded. Empty, blank or absent names count for none, and a tie goes to
// the application met first.
TEST(OverviewSummary, TopApplicationIsTrimmedAndNeverTheProgramItself) {
    const QDateTime when = at(kShanghai, 2026, 12, 16, 9);
    // Each name gets one single-character record at the same time; nullptr gives a null QString,
    // keeping the absent case apart from the empty one.
    auto apps = [&](std::initializer_list<const char *> names) {
        QList<LXHistoryRecord> records;
        for (const char *name : names)
            records.append(
                record(when, QStringLiteral("字"), 0, 0, name ? QString::fromUtf8(name) : QString()));
        return records;
    };
    const struct {
        const char *name;
        QList<LXHistoryRecord> records;
        const char *topApp;
    } cases[] = {
        {"padded names are one application",
         apps({" Safari ", "Safari", "Brindlecove", "Brindlecove", "Brindlecove", "Notes"}), "Safari"},
        {"only the program itself", apps({"Brindlecove", "Brindlecove"}), "暂无"},
        {"the program's name compares case-sensitively", apps({"brindlecove"}), "brindlecove"},
        {"empty and absent names count for none", apps({"", "  ", nullptr}), "暂无"},
        {"a tie goes to the application met first", apps({"Notes", "Safari", "Safari", "Notes"}), "Notes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCOverviewSummaryForRecords(c.records).topApp, QString::fromUtf8(c.topApp)) << c.name;
}

// A record that saves exactly `seconds` (at most 150) at 50 characters a minute: 125
// characters take 150 s to type.
LXHistoryRecord saving(double seconds, const QDateTime &when) {
    // With zero recording, the total of 150 - seconds leaves exactly `seconds` out of the 150 s
    // typing time.
    return record(when, characters(125), 0, 150 - seconds);
}

// Shows the rounded percentage change in central savings against the previous window. For example,
// 72 against 64 is 12.5% and shows 13, and 56 against 64 shows 13 less, so halves round away from
// zero. Equal savings read as 0% more. If this period has nothing, or the previous window saved
// only 1 s, a prompt replaces the percentage.
TEST(OverviewComparison, ComparesWithTheSameStretchOfThePreviousPeriod) {
    // Wednesday 16 December, noon: the previous window runs from Monday 7 December 00:00 to
    // Wednesday 9 December 12:00.
    const QDateTime now = at(kShanghai, 2026, 12, 16, 12);
    const QDateTime thisWeek = at(kShanghai, 2026, 12, 14, 8);
    // Tuesday 8 December 08:00 lies inside the previous window, whose end at Wednesday 12:00 is
    // excluded.
    const QDateTime lastWeek = at(kShanghai, 2026, 12, 8, 8);
    const struct {
        const char *name;
        QList<LXHistoryRecord> records;
        const char *text;
    } cases[] = {
        {"more saved", {saving(150, thisWeek), saving(100, lastWeek)}, "比同期多节省 50%"},
        {"less saved", {saving(50, thisWeek), saving(100, lastWeek)}, "比同期少节省 50%"},
        {"the same", {saving(100, thisWeek), saving(100, lastWeek)}, "比同期多节省 0%"},
        {"a half percent more rounds up", {saving(72, thisWeek), saving(64, lastWeek)}, "比同期多节省 13%"},
        {"a half percent less rounds away from zero",
         {saving(56, thisWeek), saving(64, lastWeek)},
         "比同期少节省 13%"},
        {"one second before is not enough",
         {saving(100, thisWeek), saving(1, lastWeek)},
         "再积累一些记录，就能看到同期变化"},
        {"nothing this week", {saving(100, lastWeek)}, "再积累一些记录，就能看到同期变化"},
        {"the previous Wednesday just before noon is in the window",
         {saving(150, thisWeek), saving(100, at(kShanghai, 2026, 12, 9, 11, 59))},
         "比同期多节省 50%"},
        {"the previous Wednesday at noon is past the window",
         {saving(150, thisWeek), saving(100, at(kShanghai, 2026, 12, 9, 12))},
         "再积累一些记录，就能看到同期变化"},
        {"the Sunday before the previous Monday is outside",
         {saving(150, thisWeek), saving(100, at(kShanghai, 2026, 12, 6, 23, 59))},
         "再积累一些记录，就能看到同期变化"},
    };
    // Computed once: every case shares the week that began Monday 14 December at 00:00.
    const QDateTime start = LXCCOverviewPeriodStart(0, now, {}, calendarIn(kShanghai));
    for (const auto &c : cases) {
        const LXCCOverviewSummary current =
            LXCCOverviewSummaryForRecords(LXCCOverviewRecordsInRange(c.records, start, std::nullopt));
        EXPECT_EQ(LXCCOverviewComparisonText(c.records, 0, now, start, current, calendarIn(kShanghai)),
                  QString::fromUtf8(c.text))
            << c.name;
    }
}

// The previous window steps back one calendar period, keeping wall-clock times, and never reaches
// into this period. A record at 22 March 23:30 in Berlin lies within 168 hours of the summer-time
// 30 March 00:00, yet it is outside. On 31 May the window covers all of April but not 31 March.
TEST(OverviewComparison, PreviousWindowKeepsTheWallClockAndStaysBeforeThisPeriod) {
    const struct {
        const char *name;
        const char *zone;
        int period;
        QDateTime now;
        QDateTime previous;
        bool inWindow;
    } cases[] = {
        // Summer time began on Sunday 29 March: the week before starts at Monday 23 March
        // 00:00 winter time, not 24 hours of seven days earlier (Sunday 22:00... 23:00).
        {"the Sunday evening before a summer-time week", kBerlin, 0, at(kBerlin, 2026, 4, 1, 12),
         at(kBerlin, 2026, 3, 22, 23, 30), false},
        {"the Monday morning of the winter-time week", kBerlin, 0, at(kBerlin, 2026, 4, 1, 12),
         at(kBerlin, 2026, 3, 23, 0, 30), true},
        {"the same Wednesday just before noon", kBerlin, 0, at(kBerlin, 2026, 4, 1, 12),
         at(kBerlin, 2026, 3, 25, 11, 59), true},
        // On 31 May the previous window ends where May begins: all of April is in it.
        {"the last evening of a 30-day month", kShanghai, 1, at(kShanghai, 2026, 5, 31, 12),
         at(kShanghai, 2026, 4, 30, 23), true},
        {"the first of that month", kShanghai, 1, at(kShanghai, 2026, 5, 31, 12),
         at(kShanghai, 2026, 4, 1, 0), true},
        {"the month before", kShanghai, 1, at(kShanghai, 2026, 5, 31, 12), at(kShanghai, 2026, 3, 31, 23),
         false},
    };
    for (const auto &c : cases) {
        const LXCCOverviewCalendar calendar = calendarIn(c.zone);
        const QDateTime start = LXCCOverviewPeriodStart(c.period, c.now, {}, calendar);
        // One record an hour into this period saves 150 s and the probed one 100 s, so in-window
        // shows +50% and out-of-window shows the prompt.
        const QList<LXHistoryRecord> records = {saving(150, start.addSecs(3600)), saving(100, c.previous)};
        const LXCCOverviewSummary current =
            LXCCOverviewSummaryForRecords(LXCCOverviewRecordsInRange(records, start, std::nullopt), calendar);
        EXPECT_EQ(LXCCOverviewComparisonText(records, c.period, c.now, start, current, calendar),
                  c.inWindow ? QStringLiteral("比同期多节省 50%")
                             : QStringLiteral("再积累一些记录，就能看到同期变化"))
            << c.name;
    }
}

// All time has no previous period, so the text always names the source of the numbers. This holds
// even for an empty list, an empty summary and a start equal to now.
TEST(OverviewComparison, AllTimeAlwaysExplainsWhereTheNumbersComeFrom) {
    const QDateTime now = at(kShanghai, 2026, 12, 16, 12);
    const QList<LXHistoryRecord> records = {saving(150, now.addDays(-1)), saving(100, now.addDays(-40))};
    const LXCCOverviewSummary current = LXCCOverviewSummaryForRecords(records);
    EXPECT_EQ(LXCCOverviewComparisonText(records, 2, now, LXCCOverviewPeriodStart(2, now, records), current),
              QStringLiteral("这些数据来自本机仍保留的成功记录"));
    EXPECT_EQ(LXCCOverviewComparisonText({}, 2, now, now, {}),
              QStringLiteral("这些数据来自本机仍保留的成功记录"));
}

LXCCOverviewTrend trendAt(int period, const QDateTime &now, const QList<LXHistoryRecord> &records,
                          const char *zone) {
    const LXCCOverviewCalendar calendar = calendarIn(zone);
    return LXCCOverviewTrendForPeriod(records, period, now,
                                      LXCCOverviewPeriodStart(period, now, records, calendar), calendar);
}

// An empty history still yields full rows: 7 weekdays, 16 days for the month up to 16 December,
// and 6 months, each with a label and an axis label.
TEST(OverviewTrend, EmptyHistoryHasZeroBucketsOfEachPeriod) {
    const QDateTime now = at(kShanghai, 2026, 12, 16, 12);
    const struct {
        int period;
        qsizetype buckets;
    } cases[] = {{0, 7}, {1, 16}, {2, 6}};
    for (const auto &c : cases) {
        const LXCCOverviewTrend trend = trendAt(c.period, now, {}, kShanghai);
        EXPECT_EQ(trend.values, QList<quint64>(c.buckets, 0)) << c.period;
        EXPECT_EQ(trend.labels.size(), c.buckets);
        EXPECT_EQ(trend.axisLabels.size(), c.buckets);
    }
}

// Buckets follow local dates, not 24-hour steps from Monday, so the 23-hour Sunday keeps both its
// records (6 + 7 = 13). Values count characters: the blank Wednesday record adds 0, and the
// neighbouring weeks are left out.
TEST(OverviewTrend, WeekBucketsAreCalendarDaysAcrossSummerTime) {
    // The week of 23 March: Sunday 29 March has 23 hours.
    const QDateTime now = at(kBerlin, 2026, 3, 29, 23, 45);
    const QList<LXHistoryRecord> records = {
        record(at(kBerlin, 2026, 3, 30, 0, 30), characters(1000)), // next week
        record(at(kBerlin, 2026, 3, 29, 23, 30), characters(7)),
        record(at(kBerlin, 2026, 3, 29, 0, 30), characters(6)),
        record(at(kBerlin, 2026, 3, 25, 12), QStringLiteral("  ")),
        record(at(kBerlin, 2026, 3, 23, 0, 0), characters(2)),
        record(at(kBerlin, 2026, 3, 22, 23, 59), characters(1000)), // last week
    };
    const LXCCOverviewTrend trend = trendAt(0, now, records, kBerlin);
    EXPECT_EQ(trend.values, (QList<quint64>{2, 0, 0, 0, 0, 0, 13}));
    const QStringList days = {"一", "二", "三", "四", "五", "六", "日"};
    EXPECT_EQ(trend.labels, days);
    EXPECT_EQ(trend.axisLabels, days);
}

// The month has one bucket per day up to today, but the axis names only day 1, every fifth day and
// today. A fifth day fewer than three days before today is blanked, so 10 goes on the 12th but
// stays on the 13th.
TEST(OverviewTrend, MonthAxisLabelsKeepTheLastTwoApart) {
    const struct {
        int today;
        QStringList axisDays;
    } cases[] = {
        {1, {"1日"}},
        {6, {"1日", "6日"}},
        {10, {"1日", "5日", "10日"}},
        {12, {"1日", "5日", "12日"}},
        {13, {"1日", "5日", "10日", "13日"}},
        {31, {"1日", "5日", "10日", "15日", "20日", "25日", "31日"}},
    };
    for (const auto &c : cases) {
        const LXCCOverviewTrend trend = trendAt(1, at(kShanghai, 2026, 12, c.today, 8), {}, kShanghai);
        ASSERT_EQ(trend.labels.size(), c.today);
        EXPECT_EQ(trend.labels.first(), QStringLiteral("12月1日"));
        EXPECT_EQ(trend.labels.last(), QStringLiteral("12月%1日").arg(c.today));
        QStringList shown = trend.axisLabels;
        // Blanked axis positions hold empty strings; removing them leaves the shown labels.
        shown.removeAll(QString());
        EXPECT_EQ(shown, c.axisDays) << "today " << c.today;
    }
}

// Today's bucket spans the whole local day, so 22:00 counts although now is 08:00. The trend ends
// at today, so 4 December falls outside, as does 30 November.
TEST(OverviewTrend, MonthValuesFallOnTheirDays) {
    const QDateTime now = at(kShanghai, 2026, 12, 3, 8);
    const QList<LXHistoryRecord> records = {
        // Later today still counts in today's bucket; a record from the future past today does not.
        record(at(kShanghai, 2026, 12, 4, 0, 0), characters(50)),
        record(at(kShanghai, 2026, 12, 3, 22), characters(4)),
        record(at(kShanghai, 2026, 12, 1, 0, 0), characters(3)),
        record(at(kShanghai, 2026, 11, 30, 23, 59), characters(50)),
    };
    EXPECT_EQ(trendAt(1, now, records, kShanghai).values, (QList<quint64>{3, 0, 4}));
}

// Six whole calendar months end with now's month, so 31 March 23:00 counts though it lies after
// now. 30 September 23:59 falls just before the first bucket.
TEST(OverviewTrend, AllTimeShowsTheLastSixCalendarMonths) {
    const QDateTime now = at(kShanghai, 2027, 3, 10, 8);
    const QList<LXHistoryRecord> records = {
        record(at(kShanghai, 2027, 3, 31, 23), characters(5)),
        record(at(kShanghai, 2027, 1, 15), characters(3)),
        record(at(kShanghai, 2026, 10, 1, 0, 0), characters(2)),
        record(at(kShanghai, 2026, 9, 30, 23, 59), characters(100)),
    };
    const LXCCOverviewTrend trend = trendAt(2, now, records, kShanghai);
    const QStringList months = {"10月", "11月", "12月", "1月", "2月", "3月"};
    EXPECT_EQ(trend.labels, months);
    EXPECT_EQ(trend.axisLabels, months);
    EXPECT_EQ(trend.values, (QList<quint64>{2, 0, 0, 3, 0, 5}));
}

} // namespace
