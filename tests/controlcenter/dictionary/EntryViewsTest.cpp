#include "kit/KitTestSupport.h"

#include "controlcenter/dictionary/LXCCDictionaryEntryView.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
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

} // namespace
