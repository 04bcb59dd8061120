/*
 * Tests the menu from LXInstallMainMenu. It holds two submenus, and the tests find their actions
 * by title with a local helper. Once installed, showing an ordinary window or dialog attaches the
 * menu's actions to it, and the editing items act on the focused widget. The tests check item
 * order, shortcuts and the separator, which kinds of window carry the actions, and that a
 * popped-up QMenu lists only its own entries.
 */
#include "app/LXMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Searches every submenu's actions for an exact text match and returns null when none matches,
// which makes the contains checks come out false.
QAction *item(const LXMainMenu &menu, const QString &title) {
    for (const LXMainMenu::Submenu &submenu : menu.submenus())
        for (QAction *action : submenu.actions)
            if (action->text() == title)
                return action;
    return nullptr;
}

TEST(MainMenu, HasTheTwoSubmenusWithTheirItemsAndControlShortcuts) {
    const auto menu = LXInstallMainMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("Brindlecove"));
    ASSERT_EQ(menu->submenus().size(), 2);
    EXPECT_EQ(menu->submenus().at(0).title, QStringLiteral("Brindlecove"));
    EXPECT_EQ(menu->submenus().at(1).title, QStringLiteral("编辑"));

    QStringList items;
    // Flattens both submenus into one list, with "-" for a separator and otherwise the title plus
    // the shortcut in portable text, such as "Ctrl+Shift+Z". One comparison then fixes the order,
    // the shortcuts and the place of the single separator.
    for (const LXMainMenu::Submenu &submenu : menu->submenus())
        for (QAction *action : submenu.actions)
            items << (action->isSeparator()
                          ? QStringLiteral("-")
                          : action->text() + QLatin1Char(' ') + action->shortcut().toString());
    EXPECT_EQ(items, QStringList({
                         QStringLiteral("退出 Brindlecove Ctrl+Q"),
                         QStringLiteral("撤销 Ctrl+Z"),
                         QStringLiteral("重做 Ctrl+Shift+Z"),
                         QStringLiteral("-"),
                         QStringLiteral("剪切 Ctrl+X"),
                         QStringLiteral("复制 Ctrl+C"),
                         QStringLiteral("粘贴 Ctrl+V"),
                         QStringLiteral("全选 Ctrl+A"),
                     }));
}

TEST(MainMenu, ComesWithEveryWindowShownAndSendsEditingToTheFocusedField) {
    const auto menu = LXInstallMainMenu();
    QWidget window;
    auto *field = new QLineEdit(QStringLiteral("dictated text"), &window);
    // Showing the window attaches the actions; the next two checks take one item from each
    // submenu.
    window.show();

    EXPECT_TRUE(window.actions().contains(item(*menu, QStringLiteral("全选"))));
    EXPECT_TRUE(window.actions().contains(item(*menu, QStringLiteral("退出 Brindlecove"))));
    // Shown again: attached once only.
    window.hide();
    // Hiding and showing again must not attach the same action a second time, so the count must be
    // exactly 1.
    window.show();
    EXPECT_EQ(window.actions().count(item(*menu, QStringLiteral("全选"))), 1);

    // Activating the window, focusing the field and processing events make the line edit the focus
    // widget, which the editing items act on.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    // Clearing the selection first makes the select-all effect visible. Cut then empties the field
    // and undo restores it, which shows each item reached the line edit's own operations.
    field->deselect();
    item(*menu, QStringLiteral("全选"))->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("dictated text"));
    item(*menu, QStringLiteral("剪切"))->trigger();
    EXPECT_EQ(field->text(), QString());
    item(*menu, QStringLiteral("撤销"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("dictated text"));

    // A focused widget without the operation is left alone.
    field->clearFocus();
    // With focus on the bare window, paste finds no operation to run, so the field keeps its text.
    window.setFocus();
    item(*menu, QStringLiteral("粘贴"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("dictated text"));
}

TEST(MainMenu, OnlyOrdinaryWindowsAndDialogsCarryTheItems) {
    const auto menu = LXInstallMainMenu();
    QAction *quit = item(*menu, QStringLiteral("退出 Brindlecove"));
    // Each case builds a top-level widget with the given window flags and says whether the quit
    // action should be attached once it is shown. Tool windows, tooltips, popups and frameless
    // windows that bypass the window manager must not carry it.
    const struct {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> make;
        bool carries;
    } cases[] = {
        {"a window", [] { return std::make_unique<QWidget>(); }, true},
        {"a dialog", [] { return std::make_unique<QWidget>(nullptr, Qt::Dialog); }, true},
        {"a tool window (the capsule)",
         [] { return std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint); }, false},
        {"a tooltip", [] { return std::make_unique<QWidget>(nullptr, Qt::ToolTip); }, false},
        {"a popup", [] { return std::make_unique<QWidget>(nullptr, Qt::Popup); }, false},
        {"the tray icon's window (Qt's flags for it)",
         [] {
             return std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                           Qt::BypassWindowManagerHint);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window = c.make();
        window->show();
        EXPECT_EQ(window->actions().contains(quit), c.carries);
        window->hide();
    }
}

TEST(MainMenu, APoppedUpMenuListsOnlyItsOwnEntries) {
    const auto menu = LXInstallMainMenu();
    QWidget window;
    window.show();
    // A QMenu is a popup window of its own; after popup, its actions must be exactly the two added
    // here, with no main-menu items attached.
    QMenu list(&window);
    list.addAction(QStringLiteral("gpt-4o-mini"));
    list.addAction(QStringLiteral("whisper-1"));
    list.popup(QPoint(10, 10));
    ASSERT_TRUE(list.isVisible());
    QStringList entries;
    for (QAction *action : list.actions())
        entries << action->text();
    EXPECT_EQ(entries, QStringList({"gpt-4o-mini", "whisper-1"}));
    list.close();
}

} // namespace
