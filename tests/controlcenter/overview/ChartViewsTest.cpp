/*
 * Tests geometry and behaviour of the overview page's drawn views: halo rectangles and waveform
 * bars for the hero, and the rhythm chart's points, hover, nodes, axis texts, tooltip and
 * accessible text. Each test builds a view at a fixed size, asks it for computed rectangles,
 * points or indexes, and compares them with expected numbers. The `Chart` helper feeds a rhythm
 * view its values, labels and axis labels in that order. Later calls to the setters can drop a
 * hover, as one test checks.
 */
#include "OverviewRecords.h"

#include "controlcenter/overview/LXCCOverviewHeroViews.h"
#include "controlcenter/overview/LXCCOverviewRhythmView.h"

#include <QAccessible>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The expected rectangles are given to one or two decimals, so each edge is compared within 0.01.
void expectRect(const QRectF &actual, const QRectF &expected, const char *what) {
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

// From index 0 to 2, each halo moves 16 right and 4.48 down, and loses 18.4 of width and 8.8 of
// height. Indexes past 2 give the rectangle of index 2, as the case for index 7 shows.
TEST(OverviewHero, HalosShrinkTowardsTheRightEnd) {
    const struct {
        QRectF bounds;
        int index;
        QRectF halo;
    } cases[] = {
        {{0, 0, 696, 184}, 0, {408, 17.92, 261.9, 104.3}},
        {{0, 0, 696, 184}, 1, {424, 22.4, 243.5, 95.5}},
        {{0, 0, 696, 184}, 2, {440, 26.88, 225.1, 86.7}},
        {{0, 0, 696, 184}, 7, {440, 26.88, 225.1, 86.7}},
        // The origin is not added; a wider hero moves the halos right.
        {{30, 40, 1000, 184}, 0, {712, 17.92, 261.9, 104.3}},
    };
    for (const auto &c : cases)
        expectRect(LXCCOverviewHeroHaloRect(c.bounds, c.index), c.halo, "halo");
}

// The 19 bars are each 4 wide and spaced 10 apart, so they span 18 × 10 + 4 = 184 points. In a
// 225-wide view they start at 20, which is (225 - 184) / 2 rounded down, and are centred on y 43.
TEST(OverviewHero, WaveformBarsAreCentredAndNeverFlat) {
    LXCCOverviewWaveformView wave;
    wave.resize(225, 87);
    QList<QRectF> bars = wave.barRects();
    ASSERT_EQ(bars.size(), 19);
    expectRect(bars[0], {20, 43 - 6.75, 4, 13.5}, "first bar");
    expectRect(bars[6], {80, 43 - 37.5, 4, 75}, "tallest bar");
    expectRect(bars[18], {200, 43 - 9.375, 4, 18.75}, "last bar");

    // In a low view the bars keep 8 points.
    wave.resize(184, 30);
    bars = wave.barRects();
    EXPECT_DOUBLE_EQ(bars[0].height(), 8);
    EXPECT_DOUBLE_EQ(bars[6].height(), 18);
    EXPECT_DOUBLE_EQ(bars[0].x(), 0);
}

// Both decoration views pass mouse events through, and the waveform reports itself invisible to
// assistive technology.
TEST(OverviewHero, DecorationLetsClicksThroughAndHidesFromAssistiveTechnology) {
    LXCCOverviewHeroBackgroundView background;
    LXCCOverviewWaveformView wave;
    EXPECT_TRUE(background.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(wave.testAttribute(Qt::WA_TransparentForMouseEvents));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&wave);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
}

// Seven weekday labels, one for each point of a week chart.
const QStringList kWeek = {"一", "二", "三", "四", "五", "六", "日"};

// A chart of the page's size with the data set as the page sets it.
struct Chart {
    // Empty axis labels fall back to the labels, matching the page. The default size is 390 × 142,
    // which all the expected numbers below assume.
    explicit Chart(const QList<quint64> &values, const QStringList &labels,
                   const QStringList &axisLabels = {}, QSize size = {390, 142}) {
        view.resize(size);
        view.setValues(values);
        view.setLabels(labels);
        view.setAxisLabels(axisLabels.isEmpty() ? labels : axisLabels);
    }
    LXCCOverviewRhythmView view;
};

QStringList monthLabels(int days) {
    QStringList labels;
    for (int d = 1; d <= days; ++d)
        labels << QStringLiteral("12月%1日").arg(d);
    return labels;
}

// The month's axis texts as the trend gives them on the 31st.
QStringList monthAxisOn31st() {
    QStringList axis;
    for (int d = 1; d <= 31; ++d)
        axis << ((d == 1 || (d % 5 == 0 && d != 30) || d == 31) ? QStringLiteral("%1日").arg(d) : QString());
    return axis;
}

// Points span x from 8 to 382, so a week's step is 374 / 6 ≈ 62.33. The expected y fits 116 −
// value / max × 108; in the week, 60 of 120 gives 62 and 30 gives 89. A zero value sits at 114,
// two above that baseline. With values 50, 100 and 400 but two labels, 400 still sets the max, so
// 50 gives 102.5.
TEST(OverviewRhythm, PointsSpanTheWidthAndScaleToTheGreatestValue) {
    const struct {
        const char *name;
        QList<quint64> values;
        QStringList labels;
        QList<QPointF> points;
    } cases[] = {
        {"a week",
         {0, 60, 120, 30, 0, 0, 0},
         kWeek,
         {{8, 114}, {70.333, 62}, {132.667, 8}, {195, 89}, {257.333, 114}, {319.667, 114}, {382, 114}}},
        {"an all-zero week lies 2 points above the baseline",
         {0, 0, 0, 0, 0, 0, 0},
         kWeek,
         {{8, 114}, {70.333, 114}, {132.667, 114}, {195, 114}, {257.333, 114}, {319.667, 114}, {382, 114}}},
        {"one value sits in the middle", {5}, {"12月1日"}, {{195, 8}}},
        {"values beyond the labels still scale the others",
         {50, 100, 400},
         {"一", "二"},
         {{8, 102.5}, {382, 89}}},
        {"labels beyond the values are not plotted", {10}, {"一", "二"}, {{195, 8}}},
        {"nothing", {}, {}, {}},
    };
    for (const auto &c : cases) {
        Chart chart(c.values, c.labels);
        const QList<QPointF> points = chart.view.plotPoints();
        ASSERT_EQ(points.size(), c.points.size()) << c.name;
        for (qsizetype i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.points[i].x(), 0.001) << c.name << " point " << i;
            EXPECT_NEAR(points[i].y(), c.points[i].y(), 0.001) << c.name << " point " << i;
        }
    }
}

TEST(OverviewRhythm, HoverFollowsTheNearestPointWithinReach) {
    // Half of the 62.33 step is 31.17, and each point reaches 34.28 from its centre.
    Chart week({0, 60, 120, 30, 0, 0, 0}, kWeek);        // points 62.33 apart, reach 34.28
    Chart month(QList<quint64>(30, 1), monthLabels(30)); // points 12.9 apart, reach 12
    // In a 100-wide view the single point sits at x 50.
    Chart single({5}, {"12月1日"}, {}, {100, 142});      // reach 55 around the middle
    const struct {
        const char *name;
        LXCCOverviewRhythmView *view;
        double x;
        int hovered;
    } cases[] = {
        {"left edge", &week.view, 0, 0},
        {"just before half-way", &week.view, 39.1, 0},
        {"half-way goes to the earlier point", &week.view, (8 + (8 + 374.0 / 6)) / 2, 0},
        {"just past half-way", &week.view, 39.2, 1},
        {"right edge", &week.view, 389, 6},
        {"beyond the reach", &week.view, 382 + 34.5, -1},
        {"month: within 12 of a point", &month.view, 8 - 12, 0},
        {"month: beyond 12 of every point", &month.view, 8 - 12.5, -1},
        {"month: past the last point's reach", &month.view, 382 + 12.5, -1},
        {"single point: within the reach", &single.view, 50 - 55, 0},
        {"single point: beyond it", &single.view, 50 + 55.5, -1},
    };
    for (const auto &c : cases) {
        c.view->updateHoveredIndexForPosition({c.x, 60});
        EXPECT_EQ(c.view->hoveredIndex(), c.hovered) << c.name;
    }
}

// Changing the axis labels keeps the hover, but new values or new labels clear it to −1.
TEST(OverviewRhythm, NewDataDropsTheHover) {
    Chart week({0, 60, 120, 30, 0, 0, 0}, kWeek);
    week.view.updateHoveredIndexForPosition({70, 60});
    ASSERT_EQ(week.view.hoveredIndex(), 1);
    week.view.setAxisLabels(kWeek);
    EXPECT_EQ(week.view.hoveredIndex(), 1);
    week.view.setValues({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(week.view.hoveredIndex(), -1);
    week.view.updateHoveredIndexForPosition({70, 60});
    week.view.setLabels(kWeek);
    EXPECT_EQ(week.view.hoveredIndex(), -1);
}

// Every day of a week gets a node. Longer series get a node only at the last point, the first
// greatest value and the hovered point; an all-zero month gets the last one alone.
TEST(OverviewRhythm, NodesOnEveryDayOfAWeekElseOnlyLastPeakAndHovered) {
    auto nodes = [](const LXCCOverviewRhythmView &view) {
        QList<int> indexes;
        for (int i = 0; i < view.plotPoints().size(); ++i) {
            if (view.drawsNodeAt(i))
                indexes << i;
        }
        return indexes;
    };
    Chart zeroWeek(QList<quint64>(7, 0), kWeek);
    EXPECT_EQ(nodes(zeroWeek.view), (QList<int>{0, 1, 2, 3, 4, 5, 6}));

    QList<quint64> values(30, 3);
    values[11] = 40;
    values[20] = 40; // a later equal value is not the peak
    Chart month(values, monthLabels(30));
    EXPECT_EQ(nodes(month.view), (QList<int>{11, 29}));
    month.view.updateHoveredIndexForPosition(month.view.plotPoints()[4]);
    EXPECT_EQ(nodes(month.view), (QList<int>{4, 11, 29}));

    Chart zeroMonth(QList<quint64>(30, 0), monthLabels(30));
    EXPECT_EQ(nodes(zeroMonth.view), (QList<int>{29}));
}

QList<int> axisIndexes(const LXCCOverviewRhythmView &view) {
    QList<int> indexes;
    for (const auto &text : view.axisTexts())
        indexes << text.index;
    return indexes;
}

// Axis text origins all sit at y 142 − 18 = 124 and never start left of 0.
TEST(OverviewRhythm, AxisTextsKeepApartAndTheLastAlwaysShows) {
    Chart month31(QList<quint64>(31, 1), monthLabels(31), monthAxisOn31st());
    EXPECT_EQ(axisIndexes(month31.view), (QList<int>{0, 4, 9, 14, 19, 24, 30}));
    for (const auto &text : month31.view.axisTexts()) {
        EXPECT_GE(text.origin.x(), 0);
        EXPECT_DOUBLE_EQ(text.origin.y(), 142 - 18);
    }

    // Narrowed until texts crowd each other: earlier ones give way, the last stays.
    Chart narrow(QList<quint64>(31, 1), monthLabels(31), monthAxisOn31st(), {150, 142});
    const QList<int> shown = axisIndexes(narrow.view);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), 7);
    EXPECT_EQ(shown.last(), 30);
    const QList<LXCCOverviewRhythmView::AxisText> texts = narrow.view.axisTexts();
    for (qsizetype i = 0; i + 1 < texts.size(); ++i)
        EXPECT_LE(texts[i].origin.x(), texts[i + 1].origin.x() - 16) << "texts " << i << " and " << i + 1;

    // Axis texts of the wrong length give way to the full labels.
    Chart mismatched({1, 2, 3}, {"10月", "11月", "12月"}, {"x", "y"});
    EXPECT_EQ(axisIndexes(mismatched.view), (QList<int>{0, 1, 2}));
    EXPECT_EQ(mismatched.view.axisTexts().first().text, QStringLiteral("10月"));
}

// The bubble is 24 high and sits 10 above its point. Under point 0, at y 114, that gives y 114 −
// 24 − 10 = 80, and x is clamped to 2 inside the left edge.
TEST(OverviewRhythm, TooltipStaysInsideTheView) {
    Chart week({0, 0, 0, 0, 0, 0, 120}, kWeek);
    week.view.updateHoveredIndexForPosition({0, 0});
    std::optional<LXCCOverviewRhythmView::Tooltip> tip = week.view.tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text, QStringLiteral("一 · 0字"));
    // Above a point low in the chart, centred on it but 2 points inside the left edge.
    EXPECT_DOUBLE_EQ(tip->bubble.x(), 2);
    EXPECT_DOUBLE_EQ(tip->bubble.y(), 114 - 24 - 10);
    EXPECT_DOUBLE_EQ(tip->bubble.height(), 24);

    // The peak touches the top: its bubble opens below it, 2 points inside the right edge.
    week.view.updateHoveredIndexForPosition({389, 0});
    tip = week.view.tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text, QStringLiteral("日 · 120字"));
    EXPECT_DOUBLE_EQ(tip->bubble.y(), 8 + 10);
    EXPECT_DOUBLE_EQ(tip->bubble.right(), 390 - 2);
    EXPECT_GE(tip->textOrigin.x(), tip->bubble.x());

    // x 500 is beyond the last point's reach, so nothing is hovered and there is no tooltip.
    week.view.updateHoveredIndexForPosition({500, 0});
    EXPECT_FALSE(week.view.tooltip());
}

// The default locale is set to `zh_CN` so that counts group as 12,345; the previous default is
// restored at the end.
TEST(OverviewRhythm, AssistiveTechnologyReadsEveryBucket) {
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
    Chart week({120, 0, 0, 0, 0, 0, 0}, kWeek);
    EXPECT_EQ(week.view.accessibilityValue(),
              QStringLiteral("一 120字，二 0字，三 0字，四 0字，五 0字，六 0字，日 0字"));
    Chart large({12345}, {"3月"});
    EXPECT_EQ(large.view.accessibilityValue(), QStringLiteral("3月 12,345字"));
    // A chart with no buckets has an empty accessible value.
    EXPECT_EQ(Chart({}, {}).view.accessibilityValue(), QString());

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&week.view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Chart);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("完成文字趋势"));
    EXPECT_EQ(accessible->text(QAccessible::Value), week.view.accessibilityValue());
    QLocale::setDefault(before);
}

} // namespace
