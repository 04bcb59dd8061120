/*
 * Tests the adaptive layout. LXCCLayoutMetricsForBounds turns a window size into content and page
 * metrics, and LXCCAdaptiveFrame maps one baseline frame from its built parent size to a new one.
 * LXCCAdaptiveLayout stores baselines with captureBaseline, and every layoutDescendants pass
 * re-derives frames from those baselines rather than from current geometry. Overview-specific
 * rules (named content rows, metric columns, highlight bands) and the polish style grid are
 * checked with worked numbers.
 */
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/layout/LXCCLayoutMetrics.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCWindow.h"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sizes below 980 x 620 clamp to it. The content width is the window width less 224, and the page
// width is capped at 1180. The origin centres the surplus, so 1276 gives (1276 - 1180) / 2 = 48,
// while a 1-pixel surplus at 1181 still gives 0. The inner width is the page width less 60.
TEST(LayoutMetrics, FollowTheWindowAboveTheMinimumAndCentreWidePages) {
    const struct {
        QSizeF bounds;
        LXCCLayoutMetrics expected;
    } cases[] = {
        {{980, 620}, {980, 620, 756, 620, 756, 0, 696}},
        {{1500, 900}, {1500, 900, 1276, 900, 1180, 48, 1120}},
        {{1405, 700}, {1405, 700, 1181, 700, 1180, 0, 1120}},
        {{500, 300}, {980, 620, 756, 620, 756, 0, 696}},
        {{2560, 1440}, {2560, 1440, 2336, 1440, 1180, 578, 1120}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bounds.width()) + " x " + std::to_string(c.bounds.height()));
        // The origin (7, 9) is non-zero only to show that position never enters the metrics.
        const LXCCLayoutMetrics m = LXCCLayoutMetricsForBounds(QRectF(QPointF(7, 9), c.bounds));
        EXPECT_EQ(m.windowWidth, c.expected.windowWidth);
        EXPECT_EQ(m.windowHeight, c.expected.windowHeight);
        EXPECT_EQ(m.contentWidth, c.expected.contentWidth);
        EXPECT_EQ(m.contentHeight, c.expected.contentHeight);
        EXPECT_EQ(m.pageWidth, c.expected.pageWidth);
        EXPECT_EQ(m.pageOriginX, c.expected.pageOriginX);
        EXPECT_EQ(m.innerWidth, c.expected.innerWidth);
    }
}

// Growth is shared out by where a frame sits in its parent. A full-width card takes all of it (696
// to 1120 in 1180). A left half-width label takes half of 564, growing 220 to 502. A right column
// moves and grows by half of 200 each. A right-edge button moves by the full 300. A block with
// equal side gaps only moves. A 0.01 change or a zero-width parent returns the baseline.
TEST(AdaptiveFrame, HorizontalRulesByWidthRatioGapsAndCentring) {
    const struct {
        const char *what;
        QRectF baseline;
        QSizeF parent;
        QSizeF now;
        QRectF expected;
    } cases[] = {
        {"a full-width card stretches", {30, 80, 696, 100}, {756, 620}, {1180, 620}, {30, 80, 1120, 100}},
        {"a left half-width label grows by half",
         {18, 10, 220, 20},
         {696, 200},
         {1260, 200},
         {18, 10, 502, 20}},
        {"a right half-width column moves and grows by half",
         {360, 10, 300, 20},
         {696, 200},
         {896, 200},
         {460, 10, 400, 20}},
        {"a button at the right edge moves", {588, 10, 90, 32}, {696, 200}, {996, 200}, {888, 10, 90, 32}},
        {"a centred block moves by half", {248, 10, 200, 20}, {696, 200}, {897, 200}, {348, 10, 200, 20}},
        {"gaps 2.5 apart are not centred: a left column",
         {247, 10, 199.5, 20},
         {696, 200},
         {896, 200},
         {247, 10, 299.5, 20}},
        {"ratio 0.56 left of the middle stretches",
         {100, 0, 560, 20},
         {1000, 200},
         {1200, 200},
         {100, 0, 760, 20}},
        {"ratio 0.55 with wide gaps grows by half",
         {100, 0, 550, 20},
         {1000, 200},
         {1200, 200},
         {100, 0, 650, 20}},
        {"ratio 0.555 on the right of the middle stays",
         {100, 0, 555, 20},
         {1000, 200},
         {1200, 200},
         {100, 0, 555, 20}},
        {"a change of 0.01 leaves it alone", {588, 10, 90, 32}, {696, 200}, {696.01, 200}, {588, 10, 90, 32}},
        {"a parent without width gives the baseline", {5, 6, 7, 8}, {0, 200}, {900, 900}, {5, 6, 7, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LXCCAdaptiveFrame(c.baseline, c.parent, c.now, false), c.expected);
    }
}

// The parent grows 280 in height in every case. A bar ending 20 above the bottom (560 + 40 = 600)
// moves down 280 to 840, and views spanning most of the height grow by 280 (537 to 817). Passing
// true keeps the height.
TEST(AdaptiveFrame, VerticalRulesStretchTallViewsAndCarryBottomBars) {
    const struct {
        const char *what;
        QRectF baseline;
        bool holds;
        QRectF expected;
    } cases[] = {
        {"a bar 20 above the bottom follows it", {30, 560, 100, 40}, false, {30, 840, 100, 40}},
        {"the same bar in the middle stays", {30, 300, 100, 40}, false, {30, 300, 100, 40}},
        {"a tall body grows", {30, 83, 100, 537}, false, {30, 83, 100, 817}},
        {"a card near the top ending near the bottom grows", {30, 90, 100, 480}, false, {30, 90, 100, 760}},
        {"rows and day headers keep their height", {30, 83, 100, 537}, true, {30, 83, 100, 537}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LXCCAdaptiveFrame(c.baseline, {756, 620}, {756, 900}, c.holds), c.expected);
    }
}

// After passes at 1000, 1180 and 900 the result matches a single pass at 900 (696 + 144 = 840, 588
// + 144 = 732), which shows the passes do not compound.
TEST(AdaptiveLayout, EveryPassStartsFromTheBaselineAndTheBaseSizeRestoresIt) {
    LXCCAdaptiveLayout layout;
    LXCCFlippedView page;
    LXCCSetFrame(&page, QRectF(0, 0, 756, 620));
    auto *card = new LXCCRoundedView(&page);
    LXCCSetFrame(card, QRectF(30, 80, 696, 200));
    auto *button = new QWidget(card);
    LXCCSetFrame(button, QRectF(588, 18, 90, 32));
    layout.captureBaseline(&page, true);
    for (const double width : {1000.0, 1180.0, 900.0}) {
        page.resize(int(width), 620);
        layout.layoutDescendants(&page);
    }
    EXPECT_EQ(card->geometry(), QRect(30, 80, 840, 200));
    EXPECT_EQ(button->geometry(), QRect(732, 18, 90, 32));
    // Going back to the built width restores the exact built frames.
    page.resize(756, 620);
    layout.layoutDescendants(&page);
    EXPECT_EQ(card->geometry(), QRect(30, 80, 696, 200));
    EXPECT_EQ(button->geometry(), QRect(588, 18, 90, 32));
}

TEST(AdaptiveLayout, DescendsOnlyIntoPlainContainersAndScrollDocuments) {
    LXCCAdaptiveLayout layout;
    LXCCFlippedView page;
    LXCCSetFrame(&page, QRectF(0, 0, 756, 620));
    // A subclass of the plain container is treated as a leaf: it is resized itself, but its
    // children get no baseline.
    auto *control = new LXCCBackdropView; // a subclass of the plain container
    control->setParent(&page);
    LXCCSetFrame(control, QRectF(30, 80, 696, 40));
    auto *inside = new QWidget(control);
    LXCCSetFrame(inside, QRectF(600, 0, 90, 40));
    auto *scroll = new QScrollArea(&page);
    LXCCSetFrame(scroll, QRectF(0, 130, 756, 490));
    auto *document = new LXCCFlippedView;
    LXCCSetFrame(document, QRectF(0, 0, 756, 900));
    auto *row = new QWidget(document);
    LXCCSetFrame(row, QRectF(30, 10, 696, 40));
    // The scroll area's document is still captured, so its rows get baselines.
    scroll->setWidget(document);
    layout.captureBaseline(&page, true);
    EXPECT_FALSE(layout.hasBaseline(inside));
    EXPECT_TRUE(layout.hasBaseline(row));

    page.resize(1000, 620);
    layout.layoutDescendants(&page);
    // The control stretches with the page, 696 + 244 = 940.
    EXPECT_EQ(control->width(), 940);
    EXPECT_EQ(inside->geometry(), QRect(600, 0, 90, 40)); // a subclass is a leaf
    // The document takes the viewport width but keeps its 900 height instead of shrinking to the
    // 490-high area.
    EXPECT_EQ(document->width(), scroll->maximumViewportSize().width());
    EXPECT_EQ(document->height(), 900); // grown for its content, never cut
    EXPECT_EQ(row->width(), document->width() - 60);
}

// A pass puts back the baseline frame unless refreshBaseline first records the owner's new size.
// After a refresh, width still stretches from it: 696 + 244 = 940 with the refreshed 260 height.
TEST(AdaptiveLayout, AViewResizedByItsOwnerKeepsItsSizeOnceItsBaselineIsRefreshed) {
    LXCCAdaptiveLayout layout;
    LXCCFlippedView page;
    LXCCSetFrame(&page, QRectF(0, 0, 756, 620));
    auto *area = new QWidget(&page);
    LXCCSetFrame(area, QRectF(30, 100, 696, 120));
    layout.captureBaseline(&page, true);
    // The user drags the text area's grip.
    area->resize(696, 260);
    layout.layoutDescendants(&page);
    EXPECT_EQ(area->height(), 120) << "without a refresh the pass puts the built size back";
    area->resize(696, 260);
    layout.refreshBaseline(area);
    layout.layoutDescendants(&page);
    EXPECT_EQ(area->height(), 260);
    page.resize(1000, 620);
    layout.layoutDescendants(&page);
    EXPECT_EQ(area->geometry(), QRect(30, 100, 940, 260));
}

TEST(AdaptiveLayout, ABaselineLeavesWithItsView) {
    LXCCAdaptiveLayout layout;
    LXCCFlippedView page;
    auto *view = new QWidget(&page);
    layout.captureBaseline(view, false);
    ASSERT_TRUE(layout.hasBaseline(view));
    const QWidget *address = view;
    delete view;
    // The deleted pointer is only compared, never dereferenced: the baseline entry goes away with
    // its widget.
    EXPECT_FALSE(layout.hasBaseline(address));
}

TEST(OverviewRules, MetricColumnsHeroAndContentRow) {
    const QRectF columns[] = {LXCCOverviewMetricColumnFrame(0, 664, 40),
                              LXCCOverviewMetricColumnFrame(1, 664, 40),
                              LXCCOverviewMetricColumnFrame(2, 664, 40)};
    // 664 splits as 221, 222, 221, with the middle column taking the leftover pixel.
    EXPECT_EQ(columns[0], QRectF(0, 0, 221, 40));
    EXPECT_EQ(columns[1], QRectF(221, 0, 222, 40));
    EXPECT_EQ(columns[2], QRectF(443, 0, 221, 40));

    // These cards are placed by their object names alone, with no captureBaseline call.
    LXCCAdaptiveLayout layout;
    LXCCFlippedView row;
    row.setObjectName(QStringLiteral("overview-content-row"));
    auto *rhythm = new LXCCRoundedView(&row);
    rhythm->setObjectName(QStringLiteral("overview-rhythm-card"));
    auto *highlights = new LXCCRoundedView(&row);
    highlights->setObjectName(QStringLiteral("overview-highlights-card"));
    const struct {
        int width;
        QRect rhythm;
        QRect highlights;
    } cases[] = {
        {696, {0, 0, 430, 200}, {446, 0, 250, 200}},
        {1120, {0, 0, 774, 200}, {790, 0, 330, 200}},
    };
    for (const auto &c : cases) {
        row.resize(c.width, 200);
        layout.layoutDescendants(&row);
        EXPECT_EQ(rhythm->geometry(), c.rhythm);
        EXPECT_EQ(highlights->geometry(), c.highlights);
    }
}

// The polish comparison's recording card: a line that widens with the card and a column of
// buttons at its right that would otherwise stay behind under the line.
TEST(AdaptiveLayout, ControlsThatKeepTheirRightMarginMoveWithTheEdgeAndTextNeverReachesThem) {
    LXCCAdaptiveLayout layout;
    LXCCFlippedView card;
    card.resize(696, 200);
    auto *line = new QLabel(QStringLiteral("测试转写"), &card);
    line->setGeometry(18, 37, 400, 16);
    auto *button = new QWidget(&card);
    button->setGeometry(426, 18, 120, 30);
    // Only the marked button follows the right edge; the unmarked one below is left to the general
    // rules.
    LXCCKeepRightMargin(button);
    auto *unmarked = new QWidget(&card);
    unmarked->setGeometry(426, 54, 120, 30);
    // A first pass at the built width comes before any resize.
    layout.layoutDescendants(&card);
    for (const int width : {696, 1200}) {
        card.resize(width, 200);
        layout.layoutDescendants(&card);
        EXPECT_EQ(button->geometry(), QRect(426 + width - 696, 18, 120, 30)) << width;
        // The line stays at least 8 clear of the button at every width.
        EXPECT_LE(line->geometry().right() + 8, button->x()) << width;
    }
    EXPECT_EQ(unmarked->x(), 426) << "the general rules leave an unmarked one behind";
}

// Rows are 38 high, start 52 and step 49 as built, and never draw closer. Once the card is tall
// enough, the space between 46.5 from the top and 16.5 from the bottom splits into equal bands.
// Rows sit centred in the bands and hairlines sit at band tops: (320 - 63) / 3 = 85.67, and 46.5 +
// 42.83 - 19 = 70.33. At 240 the rows only spread (step 59) and get no hairlines.
TEST(OverviewRules, HighlightRowsShareATallerCardAsEqualBandsUnderTheTitle) {
    const struct {
        int count;
        double height;
        LXCCOverviewHighlightPlacement expected;
    } cases[] = {
        {3, 210, {{52, 101, 150}, {}}}, // as built
        {3, 160, {{52, 101, 150}, {}}}, // never closer than built
        {3, 240, {{57, 116, 175}, {}}}, // still one list: no hairline between rows 21 apart
        // The smallest window's card: bands of 85.67 from 46.5, rows in their middles.
        {3, 320, {{70 + 1 / 3.0, 156, 241 + 2 / 3.0}, {46.5, 132 + 1 / 6.0, 217 + 5 / 6.0}}},
        // A 1680 x 1050 window's card: the last band ends 16.5 above the bottom, as built.
        {3, 620, {{120 + 1 / 3.0, 306, 491 + 2 / 3.0}, {46.5, 232 + 1 / 6.0, 417 + 5 / 6.0}}},
        {1, 400, {{196}, {46.5}}},
        {0, 400, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " rows in " + std::to_string(c.height));
        const LXCCOverviewHighlightPlacement placement = LXCCOverviewHighlightPlacementIn(c.count, c.height);
        ASSERT_EQ(placement.rowTops.size(), c.expected.rowTops.size());
        ASSERT_EQ(placement.separatorTops.size(), c.expected.separatorTops.size());
        for (qsizetype i = 0; i < placement.rowTops.size(); ++i)
            EXPECT_DOUBLE_EQ(placement.rowTops[i], c.expected.rowTops[i]) << "row " << i;
        for (qsizetype i = 0; i < placement.separatorTops.size(); ++i)
            EXPECT_DOUBLE_EQ(placement.separatorTops[i], c.expected.separatorTops[i]) << "hairline " << i;
    }

    // The card as the overview builds it (hairlines hidden), then made taller by a large
    // window and given back its built size.
    LXCCAdaptiveLayout layout;
    LXCCFlippedView row;
    row.setObjectName(QStringLiteral("overview-content-row"));
    row.resize(696, 210);
    auto *card = new LXCCRoundedView(&row);
    card->setObjectName(QStringLiteral("overview-highlights-card"));
    card->setGeometry(446, 0, 250, 210);
    QList<QWidget *> texts, bars, separators;
    for (int i = 0; i < 3; ++i) {
        // Bars sit 2 below their text, which is why the check below expects the row top + 2.
        bars << new QWidget(card);
        bars.last()->setObjectName(QStringLiteral("overview-highlight-bar"));
        bars.last()->setGeometry(18, 54 + 49 * i, 4, 31);
        texts << new QWidget(card);
        texts.last()->setObjectName(QStringLiteral("overview-highlight-text"));
        texts.last()->setGeometry(32, 52 + 49 * i, 198, 38);
        separators << new QWidget(card);
        separators.last()->setObjectName(QStringLiteral("overview-highlight-separator"));
        separators.last()->setGeometry(18, 46 + 49 * i, 214, 1);
        separators.last()->hide();
    }
    // A pass at the built 210 height comes first; the card then grows to 400 along with its row.
    layout.layoutDescendants(&row);
    row.resize(1120, 400);
    layout.layoutDescendants(&row);
    ASSERT_EQ(card->height(), 400);
    const LXCCOverviewHighlightPlacement placement = LXCCOverviewHighlightPlacementIn(3, 400);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i]->y(), qRound(placement.rowTops[i])) << i;
        EXPECT_EQ(bars[i]->y(), qRound(placement.rowTops[i] + 2)) << i;
        EXPECT_GT(texts[i]->width(), 198) << "the text takes the wider card";
        EXPECT_FALSE(separators[i]->isHidden()) << i;
        EXPECT_EQ(separators[i]->y(), qRound(placement.separatorTops[i])) << i;
        EXPECT_EQ(separators[i]->x(), bars[i]->x()) << "from the bars";
        // Each hairline runs from the bar's x to the same inset from the card's right edge.
        EXPECT_EQ(separators[i]->x() + separators[i]->width(), card->width() - bars[i]->x())
            << "to as far in";
    }
    // Back at the built size the rows return to 52 + 49i and the hairlines are hidden again.
    row.resize(696, 210);
    layout.layoutDescendants(&row);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i]->y(), 52 + 49 * i) << i;
        EXPECT_TRUE(separators[i]->isHidden()) << "the built list has no hairlines";
    }
}

// In a 100-wide column the pair is held to 76, leaving 12 on each side. The title keeps its
// measured width and the long value is the one that narrows.
TEST(OverviewRules, MetricColumnNarrowsTheValueWhenThePairDoesNotFit) {
    LXCCFlippedView column;
    column.resize(100, 40);
    auto *value = new QLabel(QStringLiteral("12345678901234567890"), &column);
    value->setObjectName(QStringLiteral("overview-hero-metric-value"));
    auto *title = new QLabel(QStringLiteral("分钟"), &column);
    title->setObjectName(QStringLiteral("overview-hero-metric-title"));
    LXCCLayoutOverviewMetricColumn(&column);
    const double titleWidth = LXCCOverviewMetricLabelWidth(title);
    EXPECT_EQ(title->width(), titleWidth);
    EXPECT_EQ(value->width() + 10 + title->width(), 76);
    EXPECT_EQ(value->x(), 12);
    EXPECT_EQ(title->x(), value->x() + value->width() + 10);
    EXPECT_EQ(LXCCOverviewMetricLabelWidth(nullptr), 0);
}

// Three columns with 12 gaps: (696 - 24) / 3 = 224 at x 0, 236 and 472, and custom rows step 132 +
// 12. At 1000 the widths are 325, 325, 326, with the last column taking the remainder. Without the
// custom cell, index 4 lands at x 337 in the top row with the given height 90. A width of 10 gives
// cells of width 0 instead of negative.
TEST(GridRule, CellsFlowInThreeColumnsOfTheUsableWidth) {
    const struct {
        int index;
        double width;
        bool custom;
        QRectF expected;
    } cases[] = {
        {0, 696, true, {0, 0, 224, 132}},    {1, 696, true, {236, 0, 224, 132}},
        {2, 696, true, {472, 0, 224, 132}},  {3, 696, true, {0, 144, 224, 132}},
        {0, 1000, true, {0, 0, 325, 132}},   {1, 1000, true, {337, 0, 325, 132}},
        {2, 1000, true, {674, 0, 326, 132}}, {4, 1000, false, {337, 0, 325, 90}},
        {0, 10, false, {0, 0, 0, 90}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " in " + std::to_string(c.width));
        EXPECT_EQ(LXCCPolishStyleGridCellFrame(c.index, c.width, 90, c.custom), c.expected);
    }
}

} // namespace
