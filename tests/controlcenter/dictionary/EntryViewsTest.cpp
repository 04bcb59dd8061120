/*
 * Checks the dictionary row widget: how it tells a rule from a term, where its edit and delete
 * buttons sit, and how its text shares room with them. It also checks the row's key handling and
 * how hover, fades and focus show or hide the buttons. The tests drive rows through the kit test
 * support calls to render, enter, leave and press keys. They assert on runUntil's result when
 * waiting for an animated state.
 */
#include "kit/KitTestSupport.h"

#include "controlcenter/dictionary/LXCCDictionaryEntryView.h"
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace {

// A flipped list owning two 44-point rows at y 0 and y 54, 10 points apart, one a term and one a
// rule, for tests where hovering one row must affect the other.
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

// True only when both buttons are visible; this reads the buttons' hidden state, not the row's
// opacity.
bool buttonsShown(const LXCCDictionaryEntryView *row) {
    return !row->editButton()->isHidden() && !row->deleteButton()->isHidden();
}

// Setting an entry also sets the accessible name to the display form with "→". An entry with
// nothing before its arrow counts as a term.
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
    // With no hover or focus the buttons stay hidden and fully transparent, whatever the frame.
    EXPECT_TRUE(row.editButton()->isHidden());
    EXPECT_EQ(row.actionOpacity(), 0);
}

// A text line of 120 points with a 12-point arrow leaves 98 for the two forms, 49 each.
TEST(DictionaryEntryView, ARuleGivesTheRoomItsShortSideLeavesToTheLongOne) {
    const struct {
        const char *name;
        double line, left, right, expected;
    } cases[] = {
        {"both fit: the arrow stays in the middle", 120, 22, 40, 49},
        {"short wrong form, long right form", 120, 22, 62, 36},
        {"the right form is cut only where nothing is left", 120, 22, 90, 22},
        {"long wrong form, short right form", 120, 70, 20, 70},
        {"a short right form still keeps 20 points", 120, 90, 5, 78},
        {"both too long: halves", 120, 80, 80, 49},
        {"a narrow line keeps 20 points a side", 40, 5, 5, 20},
    };
    // In the second case the right form shows whole and the wrong form gets 98 − 62 = 36. In the
    // fifth the right form keeps its 20-point floor, leaving 98 − 20 = 78. In the last, 40 − 12
    // would give each side 14, but each still gets 20.
    for (const auto &c : cases)
        EXPECT_EQ(LXCCDictionaryRuleLeftWidth(c.line, 12, c.left, c.right), c.expected) << c.name;
}

// The rightmost point where the row's own painting (without its buttons) has text ink, its
// rounded border left aside.
double inkRight(LXCCDictionaryEntryView &row) {
    // The image is taken at twice the size, which is why the found column is halved below.
    const QImage image = kittest::render(&row, 2, QWidget::RenderFlags());
    // The background colour is sampled 12 pixels in from the left at mid height, inside the
    // border.
    const QColor fill = image.pixelColor(12, image.height() / 2);
    // Scanning starts 9 pixels in from the right and leaves 8 pixels at top and bottom, so the
    // border is not read as text. Any pixel contrasting more than 2:1 with the fill counts as ink.
    for (int x = image.width() - 9; x >= 0; --x)
        for (int y = 8; y < image.height() - 8; ++y)
            if (kittest::contrastRatio(image.pixelColor(x, y), fill) > 2)
                return x / 2.0;
    return 0;
}

TEST(DictionaryEntryView, TextUsesTheButtonsRoomWhileTheyAreAwayAndNeverReachesThem) {
    for (const QString &entry : {QStringLiteral("一个非常非常长的专有名词用来测试省略号的位置"),
                                 QStringLiteral("Postgres -> PostgreSQL 数据库服务器")}) {
        SCOPED_TRACE(entry.toStdString());
        LXCCDictionaryEntryView row;
        row.setFrame({0, 0, 240, 44});
        row.setCanonicalEntry(entry);
        row.setDisplayTitle(entry);
        // Idle text must reach past 240 − 66 = 174 points, into room the buttons take when shown,
        // yet stop before 240 − 12 + 1 = 229.
        EXPECT_GT(inkRight(row), 240 - 66) << "idle, the text stops where the buttons would be";
        EXPECT_LT(inkRight(row), 240 - 12 + 1);
        // Once the row is hovered, the text has to end left of the edit button.
        kittest::enter(&row);
        EXPECT_LT(inkRight(row), row.editButton()->x()) << "the text runs under the buttons";
    }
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
        // Counting the buttons' clicked signals shows that the keys act through the buttons.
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
    // Marking the delete button hovered lets the test check that the button's own hover is cleared
    // too.
    rows.first->deleteButton()->setHovered(true);

    // The pointer reached the second row without the first hearing it leave.
    kittest::enter(rows.second);
    EXPECT_FALSE(rows.first->hovered());
    EXPECT_FALSE(rows.first->deleteButton()->hovered());
    EXPECT_FALSE(buttonsShown(rows.first));
    // The opacity drops to 0 at once, without waiting for a fade.
    EXPECT_EQ(rows.first->actionOpacity(), 0);
    EXPECT_TRUE(buttonsShown(rows.second));
}

TEST(DictionaryEntryView, ALateFadeOutNeverHidesButtonsShownAgain) {
    Rows rows;
    // The list is shown so the fades can run through the event loop.
    rows.list.show();
    // Activation gives the first row the focus, which would keep its buttons shown.
    QCoreApplication::processEvents();
    rows.first->clearFocus();
    ASSERT_FALSE(rows.first->keyboardFocused());
    kittest::enter(rows.first);
    ASSERT_TRUE(runUntil([&] { return rows.first->actionOpacity() == 1; }));

    // Leaving and entering again without waiting overlaps a fade-out with a fade-in. The buttons
    // must still be visible after the remaining events have run.
    kittest::leave(rows.first);
    kittest::enter(rows.first);
    ASSERT_TRUE(runUntil([&] { return rows.first->actionOpacity() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(buttonsShown(rows.first));

    // A plain leave with nothing after it must still end hidden and transparent.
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
    // Focus arrives through the event loop after activation, so the test waits for the row to
    // report it.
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
