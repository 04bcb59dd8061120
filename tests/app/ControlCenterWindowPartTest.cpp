/*
 * Tests the control-center window part that the tray menu drives. The first showPage builds the
 * window and a controller tied to the given action target, and later calls reuse that same window,
 * bringing it back after it was closed. A second test wires a real tray menu to the part through
 * its environment callbacks. It performs the add-custom-style entry, saves a style from the editor
 * panel and checks that the menu item, the status message and the style card all show the new
 * style as selected.
 */
#include "app/LXControlCenterWindowPart.h"
#include "app/LXStatusItemMenu.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/styles/LXCCPolishStyleCards.h"
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"
#include "controlcenter/styles/LXCCPolishStylesPage.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "settings/LXCustomPolishStyles.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace {

// An action target with no overrides, enough to build the part.
class Target : public LXControlCenterActionTarget {};

TEST(ControlCenterWindowPart, MakesTheWindowOnTheFirstRequestAndKeepsIt) {
    Target target;
    LXControlCenterWindowPart part(target);
    EXPECT_EQ(part.window(), nullptr);
    part.syncPolishLevelFromPreferences(); // nothing to bring up to date yet
    EXPECT_EQ(part.window(), nullptr);

    // A null page argument lands on the overview.
    part.showPage(QString());
    ASSERT_NE(part.controller(), nullptr);
    EXPECT_EQ(part.controller()->actionTarget(), &target);
    EXPECT_EQ(part.controller()->currentPageIdentifier(), QStringLiteral("overview"));
    QWidget *window = part.window();
    // Closed so the next showPage has to make this same window visible again.
    window->close();

    part.showPage(QStringLiteral("history"));
    EXPECT_EQ(part.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(part.controller()->currentPageIdentifier(), QStringLiteral("history"));
    // Opening the add-style editor switches the controller to the polish-styles page.
    part.showAddCustomPolishStyleEditor();
    EXPECT_EQ(part.controller()->currentPageIdentifier(), QStringLiteral("polish-styles"));
}

// The application's side of the style actions, as the delegate hands them to the tray menu.
class MenuTarget : public LXControlCenterActionTarget, public LXControlCenterPolishStyleActions {
public:
    void selectPolishLevel(int level) override { menu->selectLevel(level); }
    void selectCustomPolishStyle(const QString &identifier) override {
        menu->selectCustomPolishStyle(identifier);
    }
    // Null until the test points it at the menu, which it must do before any selection is
    // forwarded here.
    LXStatusItemMenu *menu = nullptr;
};

// The custom style items of the tray menu, as "name" or "name ✓".
QStringList customStyleItems(const QList<LXStatusMenuEntry> &entries) {
    // Depth-first: a submenu's custom items come before the entry holding that submenu, so nested
    // menus flatten into one list.
    QStringList items;
    for (const LXStatusMenuEntry &entry : entries) {
        items << customStyleItems(entry.submenu);
        if (entry.action == LXStatusMenuAction::SelectCustomPolishStyle)
            items << entry.title + (entry.checked ? QStringLiteral(" ✓") : QString());
    }
    return items;
}

TEST(ControlCenterWindowPart, TheMenusAddStyleEntryOpensTheEditorWhoseStyleTheMenuThenChecks) {
    MenuTarget target;
    LXControlCenterWindowPart part(target);
    QStringList messages;
    LXStatusItemMenu::Environment environment;
    // The menu reaches the part only through this callback and does not own it.
    environment.controlCenter = [&part] { return &part; };
    environment.showMessage = [&messages](const QString &text) { messages << text; };
    LXStatusItemMenu menu(environment);
    target.menu = &menu;

    LXStatusMenuEntry add;
    add.action = LXStatusMenuAction::AddCustomPolishStyle;
    menu.perform(add);
    ASSERT_NE(part.controller(), nullptr);
    EXPECT_EQ(part.controller()->currentPageIdentifier(), LXCCPagePolishStyles);
    auto *page = dynamic_cast<LXCCPolishStylesPage *>(part.controller()->pageObject(LXCCPagePolishStyles));
    ASSERT_NE(page, nullptr);
    // The editor panel does not exist right after the page is shown, so the event loop runs until
    // it does.
    ASSERT_TRUE(runUntil([page] { return page->editorPanel() != nullptr; }));
    LXCCPolishStyleEditorPanel *editor = page->editorPanel();
    editor->nameInput()->setText(QStringLiteral("Email draft"));
    editor->promptInput()->textView()->setPlainText(QStringLiteral("写成邮件"));
    editor->saveButton()->click();
    // Lets queued work from the save reach the menu and the page before the checks.
    QCoreApplication::processEvents();

    EXPECT_EQ(customStyleItems(menu.currentEntries()), QStringList{QStringLiteral("Email draft ✓")});
    // The status message names the style by a shortened form of its name.
    EXPECT_EQ(messages, QStringList{QStringLiteral("已切换自定义·Em")});
    const auto cards =
        part.controller()->page(LXCCPagePolishStyles)->findChildren<LXCCPolishStyleCustomRow *>();
    // Exactly one custom card exists, the new one, and it is selected as the menu item is checked.
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.first()->isSelected());
    part.window()->close();
}

} // namespace
