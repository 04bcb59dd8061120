#include "../kit/KitTestSupport.h"

#include "controlcenter/dictionary/LXCCDictionaryEntryView.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "controlcenter/dictionary/LXCCDictionaryListLayout.h"
#include "controlcenter/kit/LXCCFlippedView.h"
#include "controlcenter/kit/LXCCGeometry.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace {

struct Rows {
    LXCCFlippedView list;
    LXCCDictionaryEntryView *first = new LXCCDictionaryEntryView(&list);
    LXCCDictionaryEntryView *second = new LXCCDictionaryEntryView(&list);

    Rows() {
        // Away from the pointer, which the offscreen platform keeps at the origin.
        LXCCSetFrame(&list, {300, 300, 400, 120});
        LXCCSetFrame(first, {0, 0, 200, 44});
        LXCCSetFrame(second, {0, 54, 200, 44});
        first->setCanonicalEntry(QStringLiteral("ACME"));
        second->setCanonicalEntry(QStringLiteral("a -> b"));
    }
};

bool buttonsShown(const LXCCDictionaryEntryView *row) {
    return !row->editButton()->isHidden() && !row->deleteButton()->isHidden();
}

TEST(DictionaryEntryView, RuleOrTermAndButtonPlaces) {
    LXCCDictionaryEntryView row;
    row.setCanonicalEntry(QStringLiteral("错字 -> 正字"));
    EXPECT_TRUE(row.correction());
    EXPECT_EQ(row.accessibleName(), QStringLiteral("错字 → 正字"));
    row.setCanonicalEntry(QStringLiteral("->正字"));
    EXPECT_FALSE(row.correction());

    const struct {
        double width;
        double editX;
        double deleteX;
    } cases[] = {{200, 139, 167}, {40, 0, 7}, {20, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        row.setFrame({0, 0, c.width, 44});
        EXPECT_EQ(row.editButton()->geometry(), QRect(int(c.editX), 9, 26, 26));
        EXPECT_EQ(row.deleteButton()->geometry(), QRect(int(c.deleteX), 9, 26, 26));
    }
    EXPECT_TRUE(row.editButton()->isHidden());
    EXPECT_EQ(row.actionOpacity(), 0);
}

TEST(DictionaryEntryView, ReturnEditsDeleteDeletesOtherKeysDoNothing) {
    const struct {
        int key;
        int edits;
        int deletes;
    } cases[] = {{Qt::Key_Return, 1, 0},    {Qt::Key_Enter, 1, 0}, {Qt::Key_Delete, 0, 1},
                 {Qt::Key_Backspace, 0, 1}, {Qt::Key_A, 0, 0},     {Qt::Key_Space, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        LXCCDictionaryEntryView row;
        int edits = 0;
        int deletes = 0;
        QObject::connect(row.editButton(), &QAbstractButton::clicked, [&] { ++edits; });
        QObject::connect(row.deleteButton(), &QAbstractButton::clicked, [&] { ++deletes; });
        kittest::key(&row, c.key);
        EXPECT_EQ(edits, c.edits);
        EXPECT_EQ(deletes, c.deletes);
    }
}

TEST(DictionaryEntryView, EnteringARowClearsTheOthersAtOnce) {
    Rows rows;
    kittest::enter(rows.first);
    EXPECT_TRUE(rows.first->hovered());
    EXPECT_TRUE(buttonsShown(rows.first));
    rows.first->deleteButton()->setHovered(true);

    // The pointer reached the second row without the first hearing it leave.
    kittest::enter(rows.second);
    EXPECT_FALSE(rows.first->hovered());
    EXPECT_FALSE(rows.first->deleteButton()->hovered());
    EXPECT_FALSE(buttonsShown(rows.first));
    EXPECT_EQ(rows.first->actionOpacity(), 0);
    EXPECT_TRUE(buttonsShown(rows.second));
}

TEST(DictionaryEntryView, ALateFadeOutNeverHidesButtonsShownAgain) {
    Rows rows;
    rows.list.show();
    // Activation gives the first row the focus, which would keep its buttons shown.
    QCoreApplication::processEvents();
    rows.first->clearFocus();
    ASSERT_FALSE(rows.first->keyboardFocused());
    kittest::enter(rows.first);
    ASSERT_TRUE(runUntil([&] { return rows.first->actionOpacity() == 1; }));

    kittest::leave(rows.first);
    kittest::enter(rows.first);
    ASSERT_TRUE(runUntil([&] { return rows.first->actionOpacity() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(buttonsShown(rows.first));

    kittest::leave(rows.first);
    ASSERT_TRUE(runUntil([&] { return rows.first->editButton()->isHidden(); }));
    EXPECT_TRUE(rows.first->deleteButton()->isHidden());
    EXPECT_EQ(rows.first->actionOpacity(), 0);
}

TEST(DictionaryEntryView, FocusShowsTheButtonsUntilItLeaves) {
    Rows rows;
    rows.list.show();
    rows.list.activateWindow();
    rows.second->setFocus();
    ASSERT_TRUE(runUntil([&] { return rows.second->keyboardFocused(); }));
    rows.second->updateActionVisibility(false);
    EXPECT_TRUE(buttonsShown(rows.second));
    // Entering another row takes the focused look away but not the focus.
    kittest::enter(rows.first);
    EXPECT_FALSE(rows.second->keyboardFocused());
    EXPECT_TRUE(rows.second->hasFocus());
    EXPECT_FALSE(buttonsShown(rows.second));
}

TEST(DictionaryListLayout, GridForWidthAndContent) {
    const struct {
        const char *name;
        LXCCDictionaryListContent content;
        double documentWidth;
        int columns;
        double cellWidth;
        double ruleHeadingY; // 0 without rules
        double cardHeight;
    } cases[] = {
        {"empty", {true, 0, 0}, 756, 0, 0, 0, 272},
        // Inner 660: three columns of 213.
        {"terms only", {false, 4, 0}, 756, 3, 213, 0, 272},
        {"both", {false, 4, 2}, 756, 3, 213, 52 + 24 + 98 + 22, 52 + 24 + 98 + 22 + 24 + 44 + 18},
        // Inner 524: two columns.
        {"narrow", {false, 3, 0}, 620, 2, 257, 0, 272},
        // Inner 824 and 1044: four and five columns.
        {"wide", {false, 5, 0}, 920, 4, 198, 0, 272},
        {"wider", {false, 5, 0}, 1140, 5, 200, 0, 272},
        {"many", {false, 40, 0}, 756, 3, 213, 0, 52 + 24 + 14 * 44 + 13 * 10 + 18},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LXCCDictionaryListPlan plan =
            LXCCPlanDictionaryList(c.content, c.documentWidth, 531, {30, 163, 0, 0});
        EXPECT_EQ(plan.card.x(), 30);
        EXPECT_EQ(plan.card.y(), 163);
        EXPECT_EQ(plan.card.width(), c.documentWidth - 60);
        EXPECT_EQ(plan.card.height(), c.cardHeight);
        EXPECT_EQ(plan.documentHeight, std::max(531.0, 163 + c.cardHeight + 14));
        EXPECT_EQ(plan.emptyMessage.isNull(), !c.content.emptyMessage);
        EXPECT_EQ(plan.termRows.size(), c.content.terms);
        EXPECT_EQ(plan.ruleRows.size(), c.content.rules);
        if (c.columns > 0) {
            EXPECT_EQ(plan.termRows[0], QRectF(18, 76, c.cellWidth, 44));
            if (c.content.terms > c.columns) {
                EXPECT_EQ(plan.termRows[c.columns], QRectF(18, 130, c.cellWidth, 44));
            }
            EXPECT_EQ(plan.termRows[1].x(), 18 + c.cellWidth + 10);
        }
        EXPECT_EQ(plan.ruleHeading.isNull(), c.content.rules == 0);
        if (c.content.rules > 0) {
            EXPECT_EQ(plan.ruleHeading.y(), c.ruleHeadingY);
            EXPECT_EQ(plan.ruleRows[0].y(), c.ruleHeadingY + 24);
        }
    }
}

} // namespace
