/*
 * Drives the history page through PageFixture, on the real stores and widgets: arrow keys across
 * day groups, favourites changed in place or under the favourites filter, search and its clear
 * button, retry for a failed recovery stage, the detail width at which final and raw texts sit
 * side by side, and the contrast of those texts. Records are added before build() so they show at
 * once; later changes go through the page's own calls (reloadHistoryPage, favoriteToggled,
 * filterChanged, sectionToggled, recoveryTaskStoreDidChange) or through kittest's simulated
 * pointer and keys.
 */
#include "PageFixture.h"

#include "controlcenter/history/LXCCHistoryDetailViews.h"
#include "controlcenter/history/LXCCHistoryListViews.h"
#include "controlcenter/history/LXCCHistoryRecordText.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCTextFields.h"

#include <QApplication>

using namespace historytest;

namespace {

// Looks only among the detail document's direct children, by object name; a nested widget is not
// found.
template <typename View> View *detailChild(LXCCHistoryPage &page, const QString &name) {
    return page.detailDocument()->findChild<View *>(name, Qt::FindDirectChildrenOnly);
}

} // namespace

TEST_F(PageFixture, ArrowKeysWalkTheRowsAcrossDayGroupsAndStopAtTheEnds) {
    // One record per group (today, yesterday, earlier), so each arrow step has to cross a header.
    scope->add(record(QStringLiteral("t"), local(2026, 6, 10, 9)));
    scope->add(record(QStringLiteral("y"), local(2026, 6, 9, 9)));
    scope->add(record(QStringLiteral("e"), local(2026, 5, 9, 9)));
    build();
    // The model's record identifiers hold rows only; headers are not among them.
    ASSERT_EQ(rowIdentifiers(), (QStringList{"t", "y", "e"}));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("t"));

    // The keyboard starts from the selected row.
    kittest::key(list(), Qt::Key_Down);
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("y")) << "the 昨天 header is skipped";
    // From "y", the first Down reaches "e" and the second stays on it.
    kittest::key(list(), Qt::Key_Down);
    kittest::key(list(), Qt::Key_Down);
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("e")) << "the last row stays";
    EXPECT_EQ(list()->selectedRecord(), QStringLiteral("e"));
    clickRow(QStringLiteral("t"));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("t"));
    kittest::key(list(), Qt::Key_Up);
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("t")) << "the first row has nothing above";
    EXPECT_EQ(list()->selectedRecord(), QStringLiteral("t"));

    // Collapsing 昨天 removes "y", so Down from "t" goes straight to "e".
    page->sectionToggled(LXCCHistorySectionYesterday);
    EXPECT_EQ(rowIdentifiers(), (QStringList{"t", "e"})) << "a collapsed group's rows are gone";
    kittest::key(list(), Qt::Key_Down);
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("e"));
}

TEST_F(PageFixture, FavouritesChangeInPlaceExceptUnderTheFavouritesFilter) {
    scope->add(record(QStringLiteral("a"), local(2026, 6, 10, 9)));
    scope->add(record(QStringLiteral("b"), local(2026, 6, 10, 8)));
    build();
    // Taken before any toggle, so the later checks prove the same row changed in place.
    const int item = itemOf(QStringLiteral("a"));
    int resets = 0;
    // Counts model resets; under filter 0 a favourite must only update its row.
    QObject::connect(model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    // The pointer hovers "b"'s heart first and then clicks it, which favourites "b" without moving
    // the selection off "a".
    kittest::move(list()->viewport(), heartCentre(QStringLiteral("b")));
    kittest::click(list()->viewport(), heartCentre(QStringLiteral("b")));
    page->favoriteToggled(QStringLiteral("a"));
    EXPECT_EQ(resets, 0) << "no rebuild under 全部";
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("a")) << "the heart's click selects nothing";
    EXPECT_EQ(page->state().favoriteIdentifiers(), (QSet<QString>{"a", "b"}));
    EXPECT_TRUE(model()->index(item).data(LXCCHistoryListModel::FavoriteRole).toBool());
    EXPECT_TRUE(list()->showsFavorite(item));
    EXPECT_TRUE(
        model()->index(item).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("已收藏")));

    // Filter 2 lists favourites only; both rows qualify, and the selection stays on "a".
    page->filterChanged(2);
    EXPECT_EQ(rowIdentifiers(), (QStringList{"a", "b"}));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("a"));
    // Removing both favourites under this filter empties the list, clears the selection and puts
    // the filtered empty hint in the detail.
    page->favoriteToggled(QStringLiteral("a"));
    page->favoriteToggled(QStringLiteral("b"));
    EXPECT_TRUE(rowIdentifiers().isEmpty());
    EXPECT_TRUE(page->state().selectedIdentifier.isNull());
    EXPECT_EQ(detailChild<QLabel>(*page, "history-detail-empty")->text(),
              QStringLiteral("当前条件下没有可查看的记录"));
}

TEST_F(PageFixture, SearchClearsTheSelectionAndClearingGivesTheFieldItsFocusBack) {
    scope->add(record(QStringLiteral("a"), local(2026, 6, 10, 9), QStringLiteral("会议纪要")));
    scope->add(record(QStringLiteral("b"), local(2026, 6, 10, 8), QStringLiteral("买菜清单")));
    build();
    // The window is made active so that the field can hold keyboard focus when the clear button
    // hands it back.
    QApplication::setActiveWindow(window.get());
    page->state().selectedIdentifier = QStringLiteral("b");
    // A query of spaces is kept exactly as typed, yet it lists every row and hides the clear
    // button.
    page->searchInput()->setText(QStringLiteral("   "));
    EXPECT_FALSE(page->searchClearButton()->isVisibleTo(pageView)) << "spaces only";
    EXPECT_EQ(page->state().query, QStringLiteral("   "));
    EXPECT_EQ(rowIdentifiers(), (QStringList{"a", "b"}));

    page->searchInput()->setText(QStringLiteral("清单"));
    EXPECT_EQ(rowIdentifiers(), QStringList{"b"});
    EXPECT_TRUE(page->searchClearButton()->isVisibleTo(pageView));
    // Clearing restores both rows; "b" was dropped by the search, so the first row "a" is
    // selected.
    page->searchClearButton()->click();
    EXPECT_EQ(rowIdentifiers(), (QStringList{"a", "b"}));
    EXPECT_EQ(page->state().selectedIdentifier, QStringLiteral("a")) << "the search dropped the selection";
    EXPECT_TRUE(page->searchInput()->activeField()->hasFocus());
}

TEST_F(PageFixture, DetailTurnsSideBySideAt620AndOffersRetryForTheFailedStep) {
    // The final text is empty and the raw text is "原文"; a transcription failure registered for the
    // session makes the detail offer a retry of transcription and polishing.
    LXHistoryRecordFields f =
        fields(QStringLiteral("a"), local(2026, 6, 10, 9), QString(), QStringLiteral("原文"));
    f.sessionIdentifier = QStringLiteral("6f1c2a4e-0d7b-4c55-9a57-3d1f0c8e9b21");
    scope->add(make(f));
    recovery->registerFailure(f.sessionIdentifier, LXRecoveryStageTranscriptionFailed, {}, {}, QString(),
                              false);
    build();
    // Each visible action button becomes "title@tooltip", so a button and its hint are checked
    // together.
    const auto titles = [&] {
        QStringList list;
        for (LXCCActionView *button :
             page->detailDocument()->findChildren<LXCCActionView *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button->isVisibleTo(page->detailDocument()))
                list << button->title() + QStringLiteral("@") + button->toolTip();
        }
        return list;
    };
    EXPECT_FALSE(page->detailUsesSideBySideLayout());
    EXPECT_TRUE(titles().contains(QStringLiteral("复制文本@")));
    EXPECT_TRUE(titles().contains(QStringLiteral("重试@重新执行转写与润色")));

    // A Control Center window 1338 wide gives a card of 1054, a list of 433 and a detail of 620.
    resizeWindow(1338);
    // At 1338 the detail column reaches 620 and goes side by side; at 980 it stacks again.
    EXPECT_TRUE(page->detailUsesSideBySideLayout());
    resizeWindow(980);
    EXPECT_FALSE(page->detailUsesSideBySideLayout());

    // After the recovery task is removed and the page is told, the detail's buttons are built
    // again, and a copy-raw action is among them.
    recovery->removeTask(f.sessionIdentifier);
    page->recoveryTaskStoreDidChange();
    EXPECT_TRUE(titles().contains(QStringLiteral("复制原始@")));
}

// The window's layout places the page: the columns follow the card, and the selected record's
// texts go side by side once the detail column is 620 wide. Between rebuilds the boxes stretch
// with the column from the frames they were built with.
TEST_F(PageFixture, WindowLayoutSplitsTheCardAndArrangesTheSelectedTexts) {
    scope->add(make(fields(QStringLiteral("a"), local(2026, 6, 10, 9), QStringLiteral("整理后的文字"),
                           QStringLiteral("整理前的文字"))));
    build();
    ASSERT_EQ(page->state().selectedIdentifier, QStringLiteral("a"));
    const struct {
        int window;
        double list;
        double detail;
        bool sideBySide;
        QRect finalBox;
        QRect rawBox; // in the stacked arrangement: below the final text, as wide
    } cases[] = {
        {980, 254, 441, false, QRect(20, 45, 401, 63), QRect(20, 153, 401, 63)},
        {1200, 364, 551, false, QRect(20, 45, 511, 63), QRect(20, 153, 511, 63)},
        {1338, 433, 620, true, QRect(20, 45, 282, 63), QRect(318, 45, 282, 63)},
        {1336, 432, 619, false, QRect(20, 45, 579, 63), QRect(20, 153, 579, 63)},
    };
    // The detail sits one point to the right of the list, 474 high. Side by side at 620: 20 + 282
    // + 16 + 282 + 20 = 620. Stacked, each box is the column less 40 (441 gives 401), and the raw
    // box starts at 153 instead of 45. At 1336 the column is 619, one short, so the texts stay
    // stacked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        resizeWindow(c.window);
        EXPECT_EQ(views.list->width(), c.list);
        EXPECT_EQ(views.detail->geometry(), QRect(c.list + 1, 0, c.detail, 474));
        EXPECT_EQ(page->detailDocument()->width(), c.detail);
        EXPECT_EQ(page->detailUsesSideBySideLayout(), c.sideBySide);
        EXPECT_EQ(list()->width(), c.list);
        // The only row sits 30 below the list's top, after the 今天 header, and spans the list's
        // width.
        EXPECT_EQ(rowRect(QStringLiteral("a")), QRect(0, 30, c.list, 74));
        const QList<LXCCHistoryTextBlockView *> boxes =
            page->detailDocument()->findChildren<LXCCHistoryTextBlockView *>(QString(),
                                                                             Qt::FindDirectChildrenOnly);
        ASSERT_GE(boxes.size(), 2);
        EXPECT_EQ(boxes[0]->geometry(), c.finalBox);
        EXPECT_EQ(boxes[1]->geometry(), c.rawBox);
    }
}

// The final and raw texts are what the record holds, not placeholders: they are drawn as
// strongly as the list's own text, in both appearances.
TEST_F(PageFixture, SelectedTextsReadAsContent) {
    scope->add(make(fields(QStringLiteral("a"), local(2026, 6, 10, 9), QStringLiteral("整理后的文字"),
                           QStringLiteral("整理前的文字"))));
    build();
    // The boxes are fetched once, so the same two widgets are drawn again under each appearance.
    const QList<LXCCHistoryTextBlockView *> boxes =
        page->detailDocument()->findChildren<LXCCHistoryTextBlockView *>(QString(),
                                                                         Qt::FindDirectChildrenOnly);
    ASSERT_GE(boxes.size(), 2);
    for (const bool dark : {false, true}) {
        kittest::AppearanceScope appearance(dark ? platform::AppearanceMode::Dark
                                                 : platform::AppearanceMode::Light);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (i == 0 ? "final" : "raw"));
            LXCCHistoryTextBlockView *box = boxes[i];
            const QImage image = kittest::renderOver(box, LXCCWindow::baseColor(dark));
            // Ink is measured in a strip inset 12 from each side and 9 from the top, 20 high, and
            // must reach a contrast of at least 7.
            EXPECT_GE(kittest::inkContrast(image, QRectF(12, 9, box->width() - 24, 20), QPointF(6, 30)), 7);
        }
    }
}
