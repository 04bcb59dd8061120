/*
 * Checks the geometry that the page layout functions give the history, dictionary, models and
 * speedtest pages. Pure functions such as the history column split and the dictionary grid are
 * checked against tables of numbers. The history page is also laid out on a widget tree built by
 * HistoryFixture, and once through the real controller from cctest::Harness. Widgets are shown
 * with WA_DontShowOnScreen so that Qt applies geometry without a visible window.
 */
#include "ControlCenterTestSupport.h"

#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/layout/LXCCPageLayouts.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The page is the window less 224 (980 gives 756), and the card is the page less 60. The list and
// detail share the card less a 1-pixel separator, as in 254 + 441 + 1 = 696. Only the 1400 row
// reaches LXCCHistorySideBySideWidth, which therefore lies above 551 and at most at 655.
TEST(HistoryLayout, ColumnsFollowTheCardAndTheContentPane) {
    const struct {
        int window;
        double card;
        double list;
        double detail;
    } cases[] = {
        {980, 696, 254, 441},
        {1400, 1116, 460, 655},
        {1200, 916, 364, 551},
        {1130, 846, 360, 485},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        const LXCCLayoutMetrics m = LXCCLayoutMetricsForBounds(QRectF(0, 0, c.window, 620));
        ASSERT_EQ(m.pageWidth - 60, c.card);
        const LXCCHistoryColumns columns = LXCCHistoryColumnsForCard(c.card, m.contentWidth);
        EXPECT_EQ(columns.listWidth, c.list);
        EXPECT_EQ(columns.detailWidth, c.detail);
        EXPECT_EQ(columns.detailWidth >= LXCCHistorySideBySideWidth, c.window == 1400);
    }
}

// The history page's scroll views, documents and card as the history builder makes them.
struct HistoryFixture {
    // Mirrors the history builder's nesting: page, body scroll area and its document, card, clip,
    // then the list and detail scroll areas with a separator between them. Frames and scroll bars
    // are off, so each viewport is exactly its area's size, which the expected rectangles assume.
    HistoryFixture() {
        LXCCSetFrame(&page, QRectF(0, 0, 756, 620));
        views.body = new QScrollArea(&page);
        views.bodyDocument = new LXCCFlippedView;
        views.body->setWidget(views.bodyDocument);
        views.card = new LXCCFlippedView(views.bodyDocument);
        views.clip = new LXCCFlippedView(views.card);
        views.list = new QScrollArea(views.clip);
        views.listDocument = new LXCCFlippedView;
        views.list->setWidget(views.listDocument);
        views.separator = new QWidget(views.clip);
        views.detail = new QScrollArea(views.clip);
        views.detailDocument = new LXCCFlippedView;
        views.detail->setWidget(views.detailDocument);
        for (QScrollArea *area : {views.body.data(), views.list.data(), views.detail.data()}) {
            area->setFrameShape(QFrame::NoFrame);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        views.hasSelectedRecord = [this] { return selected; };
        views.rebuildDetailForSelectedRecord = [this] { ++rebuilds; };
    }

    void layout(int window, int height = 620) {
        const LXCCLayoutMetrics m = LXCCLayoutMetricsForBounds(QRectF(0, 0, window, height));
        page.resize(int(m.pageWidth), int(m.contentHeight));
        LXCCLayoutHistoryPage(&page, views, m, adaptive);
    }

    LXCCAdaptiveLayout adaptive;
    LXCCFlippedView page;
    LXCCHistoryLayoutViews views;
    bool selected = false;
    int rebuilds = 0;
};

TEST(HistoryLayout, SmallestWindowStacksTheDetail) {
    HistoryFixture f;
    auto *emptyTitle = new QLabel(QStringLiteral("还没有记录"), f.views.listDocument);
    emptyTitle->setObjectName(QStringLiteral("history-empty-title"));
    emptyTitle->resize(100, 24);
    auto *emptySubtitle = new QLabel(QStringLiteral("说点什么吧"), f.views.listDocument);
    emptySubtitle->setObjectName(QStringLiteral("history-empty-subtitle"));
    emptySubtitle->resize(100, 18);
    f.layout(980);
    // The body starts 83 below the page top and takes the rest, 620 − 83 = 537. The card sits 30
    // in and 47 down. With no intrinsic height, the list document fills its column.
    EXPECT_EQ(f.views.body->geometry(), QRect(0, 83, 756, 537));
    EXPECT_EQ(f.views.card->geometry(), QRect(30, 47, 696, 474));
    EXPECT_EQ(f.views.list->geometry(), QRect(0, 0, 254, 474));
    EXPECT_EQ(f.views.detail->geometry(), QRect(255, 0, 441, 474));
    EXPECT_EQ(f.views.listDocument->size(), QSize(254, 474));
    // The empty-list labels are the list column less 40 and less 50: 254 − 40 = 214 and 254 − 50 =
    // 204.
    EXPECT_EQ(emptyTitle->geometry(), QRect(20, 202, 214, 24));
    EXPECT_EQ(emptySubtitle->geometry(), QRect(25, 229, 204, 18));
    EXPECT_FALSE(f.views.detailUsesSideBySideLayout);
    EXPECT_EQ(f.rebuilds, 0);
}

// A rebuild happens only when the side-by-side flag flips while a record is selected. The first
// layout at 1400 flips it with nothing selected, and a repeat at 1400 does not flip it. Going to
// 1200 and back to 1400 then flips it twice.
TEST(HistoryLayout, CrossingTheSideBySideWidthRebuildsOnlyASelectedDetail) {
    HistoryFixture f;
    f.layout(1400);
    EXPECT_TRUE(f.views.detailUsesSideBySideLayout);
    EXPECT_EQ(f.rebuilds, 0) << "nothing selected: only the flag is stored";
    f.selected = true;
    f.layout(1400);
    EXPECT_EQ(f.rebuilds, 0) << "no crossing, no rebuild";
    f.layout(1200);
    EXPECT_FALSE(f.views.detailUsesSideBySideLayout);
    EXPECT_EQ(f.rebuilds, 1);
    f.layout(1400);
    EXPECT_EQ(f.rebuilds, 2);
}

// A content height of 333 makes the body clip 250, yet the document keeps 283 and the card 220, so
// the body scrolls. The document is the card plus 63, which matches 474 + 63 = 537 in the
// full-size case.
TEST(HistoryLayout, AShortBodyKeepsItsMinimumDocumentAndCard) {
    HistoryFixture f;
    f.views.listIntrinsicHeight = 900;
    LXCCLayoutMetrics shortPane = LXCCLayoutMetricsForBounds(QRectF(0, 0, 980, 620));
    shortPane.contentHeight = 333; // a body clip view 250 high
    LXCCLayoutHistoryPage(&f.page, f.views, shortPane, f.adaptive);
    EXPECT_EQ(f.views.body->height(), 250);
    EXPECT_EQ(f.views.bodyDocument->height(), 283);
    EXPECT_EQ(f.views.card->height(), 220);
    EXPECT_EQ(f.views.listDocument->height(), 900) << "a list longer than the card keeps its height";
}

// The Control Center's own history page, laid out by the window as it grows and shrinks: the
// columns and the detail's arrangement come from the window's layout of the page.
TEST(HistoryLayout, TheWindowPlacesItsHistoryPage) {
    // Here the controller builds and lays out the page itself. Resizing its window alone must move
    // the same views, so the views reference is read once and checked again after each resize.
    cctest::Harness h;
    LXControlCenterWindowController &c = *h.controller;
    c.showPage(QStringLiteral("history"));
    const LXCCHistoryLayoutViews &views = c.historyLayoutViews();
    ASSERT_TRUE(views.body && views.detailDocument);
    EXPECT_TRUE(c.page(QStringLiteral("history"))->isAncestorOf(views.body));
    const struct {
        int window;
        QRect card;
        QRect list;
        QRect detail;
        bool sideBySide;
    } cases[] = {
        {1400, QRect(30, 47, 1116, 474), QRect(0, 0, 460, 474), QRect(461, 0, 655, 474), true},
        {980, QRect(30, 47, 696, 474), QRect(0, 0, 254, 474), QRect(255, 0, 441, 474), false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.window);
        c.window()->resize(k.window, 620);
        EXPECT_EQ(views.card->geometry(), k.card);
        EXPECT_EQ(views.list->geometry(), k.list);
        EXPECT_EQ(views.detail->geometry(), k.detail);
        EXPECT_EQ(views.detailUsesSideBySideLayout, k.sideBySide);
        EXPECT_EQ(views.detailDocument->size(), QSize(k.detail.width(), 474));
        // With nothing recorded, the hint sits in the middle of the detail column.
        QWidget *hint = views.detailDocument->findChild<QWidget *>(QStringLiteral("history-detail-empty"));
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->width(), k.detail.width() - 70);
        EXPECT_EQ(hint->y(), (474 - hint->height()) / 2);
    }
}

// The cell width is the inner width less 10 between columns, divided by the column count and
// floored. For 660 that is (660 − 20) / 3 = 213.33, so 213. The 559 and 560 rows mark where two
// columns become three.
TEST(DictionaryLayout, ColumnsByInnerWidth) {
    const struct {
        double inner;
        int columns;
        double cell;
    } cases[] = {{660, 3, 213}, {1080, 5, 208}, {900, 4, 217}, {559, 2, 274}, {560, 3, 180}, {1040, 5, 200}};
    for (const auto &c : cases) {
        const LXCCDictionaryGrid grid = LXCCDictionaryGridForInnerWidth(c.inner);
        EXPECT_EQ(grid.columns, c.columns) << c.inner;
        EXPECT_EQ(grid.cellWidth, c.cell) << c.inner;
    }
}

// The arguments after the width are the empty flag, then a visible-and-count pair for terms and
// one for corrections. Rows start 24 below their heading and step 54 (44 for a cell plus a 10
// gap). Seven terms in three columns therefore sit at 76, 130 and 184, and the next heading comes
// 22 below the last row.
TEST(DictionaryLayout, SectionsFlowTermsThenCorrections) {
    const LXCCDictionaryFrames both = LXCCDictionaryFramesFor(660, false, {true, 7}, {true, 2});
    EXPECT_EQ(both.title, QRectF(18, 16, 660, 18));
    EXPECT_EQ(both.termHeading, QRectF(18, 52, 660, 16));
    ASSERT_EQ(both.terms.size(), 7);
    EXPECT_EQ(both.terms.at(0), QRectF(18, 76, 213, 44));
    EXPECT_EQ(both.terms.at(2), QRectF(464, 76, 213, 44));
    EXPECT_EQ(both.terms.at(3).y(), 130);
    EXPECT_EQ(both.terms.at(6), QRectF(18, 184, 213, 44));
    EXPECT_EQ(both.correctionHeading, QRectF(18, 250, 660, 16));
    EXPECT_EQ(both.corrections.at(1), QRectF(241, 274, 213, 44));
    EXPECT_EQ(both.cardHeight, 274 + 44 + 18);

    // The empty message takes the term heading's place and hides the terms. With one correction,
    // this case and the hidden-heading case below both come to 272.
    const LXCCDictionaryFrames empty = LXCCDictionaryFramesFor(660, true, {true, 3}, {true, 1});
    EXPECT_EQ(empty.emptyMessage, QRectF(18, 52, 660, 18));
    EXPECT_TRUE(empty.terms.isEmpty());
    EXPECT_EQ(empty.cardHeight, 272);

    const LXCCDictionaryFrames noTermHeading = LXCCDictionaryFramesFor(660, false, {false, 4}, {true, 1});
    EXPECT_TRUE(noTermHeading.termHeading.isEmpty());
    EXPECT_TRUE(noTermHeading.terms.isEmpty());
    EXPECT_EQ(noTermHeading.correctionHeading.y(), 52);
    EXPECT_EQ(noTermHeading.cardHeight, 272);
}

// The view starts at 500 of a 580 range (1200 − 620). Growing the clip to 1100 leaves a range of
// 100. The models layout keeps the document at 1200, and the position ends at 100, the new
// maximum.
TEST(ModelsLayout, AResizeKeepsTheScrollPositionWithinTheNewRange) {
    LXCCAdaptiveLayout adaptive;
    QScrollArea scroll;
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.resize(756, 620);
    scroll.setAttribute(Qt::WA_DontShowOnScreen);
    scroll.show();
    auto *document = new LXCCFlippedView;
    document->resize(756, 1200);
    auto *card = new QWidget(document);
    LXCCSetFrame(card, QRectF(30, 600, 696, 584));
    scroll.setWidget(document);
    scroll.verticalScrollBar()->setValue(500);
    ASSERT_EQ(scroll.verticalScrollBar()->value(), 500);
    // The window grows so that the document is only 100 taller than the clip view.
    scroll.resize(756, 1100);
    LXCCLayoutModelsDocument({&scroll, document, card, nullptr, nullptr}, adaptive);
    EXPECT_EQ(document->height(), 1200);
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 100);
}

// A frame's baseline x picks one of three columns, each 1060 / 3 ≈ 353.33 wide: 232 and 464 land
// on columns 1 and 2, and 20 on column 0. Hairlines keep their width and move to the floored edge,
// 353 or 706. Figures start at that edge and take the ceiled width, 354.
TEST(SpeedtestLayout, FiguresTakeThirdsAndHairlinesTheirBorders) {
    const double column = 1060 / 3.0;
    const struct {
        QRectF baseline;
        QRectF expected;
    } cases[] = {
        {{232, 10, 0.5, 40}, {std::floor(column), 10, 0.5, 40}},
        {{464, 10, 1, 40}, {std::floor(2 * column), 10, 1, 40}},
        {{20, 8, 190, 20}, {0, 8, std::ceil(column), 20}},
        {{250, 8, 190, 20}, {std::floor(column), 8, std::ceil(column), 20}},
        {{700, 8, 190, 20}, {std::floor(2 * column), 8, std::ceil(column), 20}}, // beyond 696: column 2
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCSpeedtestMetricFrame(c.baseline, c.baseline, column), c.expected) << c.baseline.x();
}

} // namespace
