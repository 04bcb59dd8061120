/*
 * Tests the status-tray menu in layers. The first layer is the model functions that turn an
 * LXStatusMenuState into LXStatusMenuEntry lists. The next is the LXStatusItemMenu actions, which
 * write preferences through platform::Defaults and report to injected neighbours. The last two are
 * the QMenu built from the model and the tray icon's shape, tint and legibility. The Neighbours
 * fake supplies each Environment callback and records what it was asked, so effects are read as
 * string lists. reading() and shown() flatten model entries and live QActions into one notation,
 * so expected menus compare position by position; tests sharing the standard Defaults set or
 * remove the keys they rely on first.
 */
#include "app/LXMainMenu.h"
#include "app/LXStatusItemIcon.h"
#include "app/LXStatusItemMenu.h"
#include "app/LXStatusMenuBuilder.h"
#include "app/LXStatusMenuModel.h"
#include "platform/Defaults.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Kind = LXStatusMenuEntry::Kind;

// Builds a custom-style record as a map with an id, a name and a fixed one-letter prompt, the
// shape the tests store under LXCustomPolishStylesKey and put in state.customStyles.
QVariantMap style(const QString &id, const QString &name) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("prompt"), QStringLiteral("p")}};
}

// How an entry reads in a menu: its title, "⇥" and the shortcut's name in the shortcut
// column, "✓" when checked, "—" for a separator, "(off)" when disabled.
QString reading(const LXStatusMenuEntry &entry) {
    // A separator reads as the dash alone; its title and flags are ignored.
    if (entry.kind == Kind::Separator)
        return QStringLiteral("—");
    QString text = entry.title;
    // Markers are appended in a fixed order (shortcut, check, disabled), so a disabled entry with
    // a shortcut reads "title ⇥name (off)", as the forced-update check expects.
    if (!entry.shortcutName.isEmpty())
        text += QStringLiteral(" ⇥") + entry.shortcutName;
    if (entry.checked)
        text += QStringLiteral(" ✓");
    if (!entry.enabled)
        text += QStringLiteral(" (off)");
    return text;
}

// Keeps order and count, so comparing two results compares entries position by position.
QStringList readings(const QList<LXStatusMenuEntry> &entries) {
    QStringList out;
    for (const LXStatusMenuEntry &entry : entries)
        out << reading(entry);
    return out;
}

// Checks the top-level model: titles and separators in order, then for each index its action, that
// nothing is checkable and which key equivalent it has.
TEST(StatusMenuModel, TwelveEntriesInOrderWithTheShortcutNameAndTheRecordingItemOffDuringAForcedUpdate) {
    LXStatusMenuState state;
    state.shortcutDisplayName = QStringLiteral("右 Ctrl");
    const QList<LXStatusMenuEntry> entries = LXStatusMenuEntries(state);
    EXPECT_EQ(readings(entries),
              QStringList({"开始/停止录音 ⇥右 Ctrl", "—", "概览", "模型选择", "润色风格", "个人词典",
                           "历史记录", "测速记录", "—", "功能设置", "—", "退出"}));
    // Parallel to the expected readings: separators and the style submenu at index 4 carry None,
    // as the submenu acts through its own entries.
    const QList<LXStatusMenuAction> actions = {LXStatusMenuAction::ToggleRecording,
                                               LXStatusMenuAction::None,
                                               LXStatusMenuAction::ShowControlCenter,
                                               LXStatusMenuAction::ShowControlCenterModels,
                                               LXStatusMenuAction::None,
                                               LXStatusMenuAction::ShowControlCenterDictionary,
                                               LXStatusMenuAction::ShowControlCenterHistory,
                                               LXStatusMenuAction::ShowControlCenterSpeedtest,
                                               LXStatusMenuAction::None,
                                               LXStatusMenuAction::ShowControlCenterFeatures,
                                               LXStatusMenuAction::None,
                                               LXStatusMenuAction::Quit};
    // ASSERT rather than EXPECT, because the loop indexes both lists with the same i.
    ASSERT_EQ(entries.size(), actions.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].action, actions[i]) << i;
        EXPECT_FALSE(entries[i].checkable) << i;
        // Only the last entry, index 11, has a key equivalent ("q"); every other index must have
        // an empty one.
        EXPECT_EQ(entries[i].keyEquivalent, i == 11 ? QStringLiteral("q") : QString()) << i;
    }
    EXPECT_EQ(entries[4].kind, Kind::Submenu);
    // The submenu embedded at index 4 must read the same as the list LXPolishStyleMenuEntries
    // builds from the same state.
    EXPECT_EQ(readings(entries[4].submenu), readings(LXPolishStyleMenuEntries(state)));

    // Setting only forceUpdateRequired turns the first entry off while keeping its title and
    // shortcut name.
    state.forceUpdateRequired = true;
    EXPECT_EQ(reading(LXStatusMenuEntries(state).front()), QStringLiteral("开始/停止录音 ⇥右 Ctrl (off)"));
}

TEST(StatusMenuModel, StyleSubmenuChecksTheStoredSelectionOnly) {
    // Two custom styles reused by several cases; the second has a non-Latin name.
    const QVariantList two = {style("a", "Email"), style("b", "会议纪要")};
    // The cases show that a custom id is checked only when the stored level is
    // LXPolishStyleCustomLevel, an id matching no style checks nothing, a preset level checks its
    // preset even with a remembered custom id, and a style without a name falls back to the title
    // "自定义风格". Custom styles get their own separated block only when there are any.
    const struct {
        const char *name;
        int level;
        QVariantList styles;
        QString selected;
        QStringList expected;
    } cases[] = {
        {"no custom styles",
         2,
         {},
         {},
         {"风格1 · 自然", "风格2 · 整理 ✓", "风格3 · 结构", "—", "添加自定义风格"}},
        {"a custom style selected",
         LXPolishStyleCustomLevel,
         two,
         "b",
         {"风格1 · 自然", "风格2 · 整理", "风格3 · 结构", "—", "Email", "会议纪要 ✓", "—", "添加自定义风格"}},
        {"the selected style is gone",
         LXPolishStyleCustomLevel,
         two,
         "zzz",
         {"风格1 · 自然", "风格2 · 整理", "风格3 · 结构", "—", "Email", "会议纪要", "—", "添加自定义风格"}},
        {"a preset level with a remembered custom id",
         1,
         two,
         "a",
         {"风格1 · 自然 ✓", "风格2 · 整理", "风格3 · 结构", "—", "Email", "会议纪要", "—", "添加自定义风格"}},
        {"a style without a name",
         LXPolishStyleCustomLevel,
         {QVariantMap{{"id", "n"}}},
         "n",
         {"风格1 · 自然", "风格2 · 整理", "风格3 · 结构", "—", "自定义风格 ✓", "—", "添加自定义风格"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state per case, so no case inherits another's styles or selection.
        LXStatusMenuState state;
        state.storedLevel = c.level;
        state.customStyles = c.styles;
        state.selectedCustomStyleIdentifier = c.selected;
        const QList<LXStatusMenuEntry> entries = LXPolishStyleMenuEntries(state);
        EXPECT_EQ(readings(entries), c.expected);
        // Beyond the readings, each preset item must be checkable and titled by
        // LXPresetPolishStyleTitle for its tag, and each custom item checkable with tag 0 and a
        // non-empty represented object.
        for (const LXStatusMenuEntry &entry : entries) {
            if (entry.action == LXStatusMenuAction::SelectLevel) {
                EXPECT_TRUE(entry.checkable);
                EXPECT_EQ(entry.title, LXPresetPolishStyleTitle(entry.tag));
            }
            if (entry.action == LXStatusMenuAction::SelectCustomPolishStyle) {
                EXPECT_TRUE(entry.checkable);
                EXPECT_EQ(entry.tag, 0);
                EXPECT_FALSE(entry.representedObject.isEmpty());
            }
        }
    }
}

// The table fixes the abbreviation per name: blank or empty gives "自"; "Email draft" gives "Em",
// "会议纪要" gives "会", "9am" gives "9", "é-mail" gives "é", "a会" stays whole, " zh " is trimmed to
// "zh", and an emoji with its skin-tone modifier stays one unit.
TEST(StatusMenuModel, CustomStyleAbbreviation) {
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"  \n ", "自"}, {"", "自"},         {"Email draft", "Em"},
        {"X", "X"},      {"会议纪要", "会"}, {"9am", "9"},
        {"é-mail", "é"}, {"a会", "a会"},     {"👍🏽ok", "👍🏽"},
        {" zh ", "zh"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCustomPolishStyleHUDAbbreviation(c.name), c.expected) << c.name.toStdString();
}

// The neighbours of the menu as a record of what they were asked.
struct Neighbours {
    // Each override appends a line to calls; window() returns whatever widget the test put in
    // windowShown, null by default.
    struct ControlCenter : LXControlCenterWindows {
        void showPage(const QString &identifier) override { calls << "page " + identifier; }
        void showModelsField(LXModelsPageField field) override {
            // The field is recorded by its integer value, so tests build the expected string the
            // same way.
            calls << QStringLiteral("models field %1").arg(int(field));
        }
        void showAddCustomPolishStyleEditor() override { calls << QStringLiteral("addStyle"); }
        void syncPolishLevelFromPreferences() override { calls << QStringLiteral("sync"); }
        QWidget *window() override { return windowShown; }
        QStringList calls;
        QWidget *windowShown = nullptr;
    } controlCenter;
    // Returned by the last environment callback; null stands for no classic settings window.
    QWidget *classicSettingsWindow = nullptr;
    QStringList messages;
    QStringList alerts;
    // Counters for the toggle, quit and guide callbacks, read after actions to count calls.
    int toggles = 0;
    int quits = 0;
    int guides = 0;
    // Read by the trust and forced-update callbacks, so a test sets them before acting.
    bool trusted = false;
    bool forced = false;
    // Returned by the keyring callback; nullopt stands for no keyring error.
    std::optional<platform::Error> keyringError;

    // Each callback captures this, so it reads and writes this Neighbours; the object must outlive
    // any LXStatusItemMenu built from the result.
    LXStatusItemMenu::Environment environment() {
        // The callbacks follow the Environment aggregate's order. The guide callback adds 1 for a
        // forced call and 100 for an unforced one, so a total of 1 means exactly one forced call
        // and no unforced one.
        return {[this] { ++toggles; },
                [] { return QStringLiteral("右 Ctrl"); },
                [this] { return forced; },
                [this](const QString &text) { messages << text; },
                [this] { return &controlCenter; },
                [this] { return keyringError; },
                [this] { return trusted; },
                [this](bool force) { guides += force ? 1 : 100; },
                [this] { ++quits; },
                [this](QWidget *parent, const QString &message, const QString &text, const QString &button) {
                    // The parent is named by comparing it with the two windows the test set, so
                    // each record tells which window the alert went to; the four parts are joined
                    // with "|".
                    const QString on = parent == controlCenter.windowShown ? QStringLiteral("control center")
                                       : parent == classicSettingsWindow   ? QStringLiteral("classic")
                                                                           : QStringLiteral("elsewhere");
                    alerts << QStringLiteral("%1|%2|%3|%4").arg(on, message, text, button);
                },
                [this] { return classicSettingsWindow; }};
    }
};

// Reads the stored polish level from the standard Defaults, with -1 standing for no stored value.
int storedLevelValue() {
    return int(platform::Defaults::standard().integer(LXPolishLevelDefaultsKey).value_or(-1));
}

// Tags outside 1..3 are clamped: 0 stores 1 and 7 stores 3. Each selection also removes the
// custom-style id, shows one message naming the stored level and asks the control center to sync
// once.
TEST(StatusMenuActions, SelectingAPresetShowsTheLevelThatWasStored) {
    const struct {
        int tag;
        int stored;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        Neighbours n;
        LXStatusItemMenu menu(n.environment());
        // A custom id is stored first, so the test shows that selecting a preset removes it.
        platform::Defaults::standard().set(LXSelectedCustomPolishStyleIDKey, QStringLiteral("a"));
        menu.selectLevel(c.tag);
        EXPECT_EQ(storedLevelValue(), c.stored);
        EXPECT_FALSE(platform::Defaults::standard().hasStoredValue(LXSelectedCustomPolishStyleIDKey));
        EXPECT_EQ(n.messages, QStringList{QStringLiteral("已切换风格%1").arg(c.stored)});
        EXPECT_EQ(n.controlCenter.calls, QStringList{"sync"});
    }
}

// Only a non-empty string identifier acts: a known id stores the custom level and a message with
// the style's abbreviation; an unknown id still shows a message with the fallback "自" but stores
// no level; empty, null and numeric identifiers do nothing.
TEST(StatusMenuActions, SelectingACustomStyleNeedsAnIdentifierAndNamesTheSelectedStyle) {
    platform::Defaults::standard().set(LXCustomPolishStylesKey,
                                       QVariantList{style("a", "Email"), style("b", "会议纪要")});
    const struct {
        const char *name;
        QVariant identifier;
        QStringList messages;
        int level; // -1: nothing stored
    } cases[] = {
        {"a known style", QStringLiteral("b"), {"已切换自定义·会"}, LXPolishStyleCustomLevel},
        {"an unknown style", QStringLiteral("zzz"), {"已切换自定义·自"}, -1},
        {"an empty identifier", QStringLiteral(""), {}, -1},
        {"no identifier", QVariant(), {}, -1},
        {"a number", QVariant(2), {}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are removed per case, so an expected -1 means this case stored nothing.
        platform::Defaults::standard().remove(LXPolishLevelDefaultsKey);
        platform::Defaults::standard().remove(LXSelectedCustomPolishStyleIDKey);
        Neighbours n;
        LXStatusItemMenu menu(n.environment());
        menu.selectCustomPolishStyle(c.identifier);
        EXPECT_EQ(n.messages, c.messages);
        EXPECT_EQ(storedLevelValue(), c.level);
    }
    // Each case begins by removing the selected id and the later cases store none, so none remains
    // after the loop.
    EXPECT_EQ(LXSelectedCustomPolishStyleIdentifier(), QString());
}

// Paste-after-copy and raw-transcript-only must never end both on. A refresh with both stored
// keeps raw and turns paste off. Turning either on turns the other off, and when not trusted it
// calls the guide once, forced (guides 1). Only the raw toggle shows a message.
TEST(StatusMenuActions, OutputModesStayExclusive) {
    enum Op { Refresh, TogglePaste, ToggleRaw };
    const struct {
        const char *name;
        bool paste, raw, trusted;
        Op op;
        bool pasteAfter, rawAfter;
        int guides;
        QStringList messages;
    } cases[] = {
        {"both stored on", true, true, false, Refresh, false, true, 0, {}},
        {"paste on turns raw off", false, true, false, TogglePaste, true, false, 1, {}},
        {"paste on while trusted", false, false, true, TogglePaste, true, false, 0, {}},
        {"paste off", true, false, false, TogglePaste, false, false, 0, {}},
        {"raw on turns paste off", true, false, false, ToggleRaw, false, true, 1, {"原始转写自动粘贴"}},
        {"raw off", false, true, false, ToggleRaw, false, false, 0, {"恢复润色"}},
    };
    platform::Defaults &defaults = platform::Defaults::standard();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are set per case because the standard Defaults keep values across cases.
        defaults.set(LXPasteAfterCopyDefaultsKey, c.paste);
        defaults.set(LXRawTranscriptOnlyDefaultsKey, c.raw);
        Neighbours n;
        n.trusted = c.trusted;
        LXStatusItemMenu menu(n.environment());
        if (c.op == Refresh)
            menu.refreshOutputModeMenuStates();
        else if (c.op == TogglePaste)
            menu.togglePaste();
        else
            menu.toggleRawOnly();
        EXPECT_EQ(defaults.boolean(LXPasteAfterCopyDefaultsKey), c.pasteAfter);
        EXPECT_EQ(defaults.boolean(LXRawTranscriptOnlyDefaultsKey), c.rawAfter);
        EXPECT_EQ(n.guides, c.guides);
        EXPECT_EQ(n.messages, c.messages);
    }
}

// The models page is opened twice per case: first with both windows visible or hidden as the case
// says, then with both shown. At most one alert may appear across the two calls, even when the
// first found no window. The Control Center window is preferred over the classic one, and an error
// without text gets a fixed fallback message.
TEST(StatusMenuActions, TheKeyringAlertComesOnceAndOnlyOnAVisibleControlCenterOrClassicSettingsWindow) {
    QWidget controlCenterWindow, classicWindow;
    // A denial error whose text becomes the alert's informative text.
    const platform::Error denied(QStringLiteral("d"), 1, QStringLiteral("拒绝访问"));
    const QString deniedAlert = QStringLiteral("API Key 暂未迁移到密钥环|拒绝访问|知道了");
    const struct {
        const char *name;
        std::optional<platform::Error> error;
        QWidget *controlCenter;
        QWidget *classic;
        bool visible;
        QStringList alerts;
    } cases[] = {
        {"no error", std::nullopt, &controlCenterWindow, nullptr, true, {}},
        {"no visible window", denied, &controlCenterWindow, nullptr, false, {}},
        {"the error's text", denied, &controlCenterWindow, nullptr, true, {"control center|" + deniedAlert}},
        {"an error without text",
         platform::Error(QStringLiteral("d"), 1, QString()),
         &controlCenterWindow,
         nullptr,
         true,
         {"control center|API Key 暂未迁移到密钥环|旧 API Key 已安全保留。请允许 Brindlecove "
          "访问登录密钥环后重新打开应用。|知道了"}},
        {"the Control Center before the classic window",
         denied,
         &controlCenterWindow,
         &classicWindow,
         true,
         {"control center|" + deniedAlert}},
        {"no Control Center: the classic window",
         denied,
         nullptr,
         &classicWindow,
         true,
         {"classic|" + deniedAlert}},
        {"no Control Center, hidden classic window", denied, nullptr, &classicWindow, false, {}},
        {"no window at all", denied, nullptr, nullptr, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Neighbours n;
        n.keyringError = c.error;
        n.controlCenter.windowShown = c.controlCenter;
        n.classicSettingsWindow = c.classic;
        // Both widgets are toggled together; only those the case hands to the neighbours can
        // receive the alert.
        controlCenterWindow.setVisible(c.visible);
        classicWindow.setVisible(c.visible);
        // A new menu per case, so the once-only alert restarts.
        LXStatusItemMenu menu(n.environment());
        menu.showControlCenterModels();
        // Once per run, also when the first try found no window to show it on.
        controlCenterWindow.show();
        classicWindow.show();
        menu.showControlCenterModels();
        EXPECT_EQ(n.alerts, c.alerts);
        // The models page opens on both calls in every case, whatever happened with the alert.
        EXPECT_EQ(n.controlCenter.calls, QStringList({"page models", "page models"}));
    }
}

// For each field, the menu asks the control center for that exact field rather than a page, and
// the keyring alert still appears on the visible Control Center window.
TEST(StatusMenuActions, ARefusedDictationOpensTheControlItWantsThenTheKeyringAlert) {
    QWidget controlCenterWindow;
    // Shown once before the loop, so every case finds the window visible.
    controlCenterWindow.show();
    for (const LXModelsPageField field : {LXModelsPageField::TranscribeAPIKey, LXModelsPageField::ChatAPIKey,
                                          LXModelsPageField::TranscribeProvider}) {
        SCOPED_TRACE(int(field));
        Neighbours n;
        n.keyringError = platform::Error(QStringLiteral("d"), 1, QStringLiteral("拒绝访问"));
        n.controlCenter.windowShown = &controlCenterWindow;
        LXStatusItemMenu menu(n.environment());
        menu.showControlCenterModelsField(field);
        EXPECT_EQ(n.controlCenter.calls, QStringList{QStringLiteral("models field %1").arg(int(field))});
        EXPECT_EQ(n.alerts, QStringList{"control center|API Key 暂未迁移到密钥环|拒绝访问|知道了"});
    }
}

// The part of an item's text before the shortcut column.
QString titleOf(const QAction *action) {
    // section() with start and end 0 returns the text up to the first tab, or the whole text when
    // there is none.
    return action->text().section(QLatin1Char('\t'), 0, 0);
}

// Depth-first through submenus, returning the first action whose title matches, or null when none
// does.
QAction *actionTitled(QMenu &menu, const QString &title) {
    for (QAction *action : menu.actions()) {
        if (titleOf(action) == title)
            return action;
        if (action->menu())
            if (QAction *inner = actionTitled(*action->menu(), title))
                return inner;
    }
    return nullptr;
}

// The menu on screen as the model reads: "⇥" before what stands in the shortcut column (the
// text after a tab, or the action's shortcut), "◉" and "○" for radio items, "✓" for a
// checked box.
QStringList shown(QMenu &menu) {
    QStringList out;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            out << QStringLiteral("—");
            continue;
        }
        QString text = titleOf(action);
        // The shortcut column is the text after the tab when present, otherwise the action's
        // QKeySequence in native text, so a Ctrl+Q shortcut reads "⇥Ctrl+Q".
        const QString column = action->text().contains(QLatin1Char('\t'))
                                   ? action->text().section(QLatin1Char('\t'), 1)
                                   : action->shortcut().toString(QKeySequence::NativeText);
        if (!column.isEmpty())
            text += QStringLiteral(" ⇥") + column;
        // Only checkable items in an exclusive action group count as radio items; they get a
        // leading mark in place of the trailing check.
        const bool radio =
            action->isCheckable() && action->actionGroup() && action->actionGroup()->isExclusive();
        if (radio)
            text = (action->isChecked() ? QStringLiteral("◉ ") : QStringLiteral("○ ")) + text;
        else if (action->isChecked())
            text += QStringLiteral(" ✓");
        if (!action->isEnabled())
            text += QStringLiteral(" (off)");
        // Submenus nest recursively in brackets, their items joined by commas.
        if (action->menu())
            text += QStringLiteral(" [%1]").arg(shown(*action->menu()).join(QStringLiteral(", ")));
        out << text;
    }
    return out;
}

// Builds the real menu with one stored custom style, compares it with the expected reading, then
// triggers items and checks what the neighbours recorded.
TEST(StatusMenu, TheMenuShowsTheModelAndItsItemsAct) {
    platform::Defaults::standard().set(LXCustomPolishStylesKey, QVariantList{style("a", "Email")});
    Neighbours n;
    LXStatusItemMenu status(n.environment());
    status.setupStatusItem();
    ASSERT_TRUE(status.menu());
    QMenu &menu = *status.menu();
    EXPECT_EQ(menu.title(), QStringLiteral("Brindlecove"));
    // Unlike the model's reading, style items show as radio items with the first preset selected,
    // and the quit entry shows its QKeySequence in the shortcut column.
    EXPECT_EQ(shown(menu),
              QStringList(
                  {"开始/停止录音 ⇥右 Ctrl", "—", "概览", "模型选择",
                   "润色风格 [◉ 风格1 · 自然, ○ 风格2 · 整理, ○ 风格3 · 结构, —, ○ Email, —, 添加自定义风格]",
                   "个人词典", "历史记录", "测速记录", "—", "功能设置", "—", "退出 ⇥Ctrl+Q"}));
    EXPECT_EQ(actionTitled(menu, QStringLiteral("退出"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_FALSE(status.statusItem()->icon().isNull());
    EXPECT_EQ(status.statusItem()->toolTip(), QStringLiteral("Brindlecove"));

    const struct {
        const char *title;
        QStringList calls;
    } pages[] = {
        {"概览", {"page overview"}},      {"模型选择", {"page models"}},    {"个人词典", {"page dictionary"}},
        {"历史记录", {"page history"}},   {"测速记录", {"page speedtest"}}, {"功能设置", {"page features"}},
        {"添加自定义风格", {"addStyle"}},
    };
    for (const auto &page : pages) {
        n.controlCenter.calls.clear();
        // Triggered items may act later, so runUntil turns the event loop until a call is
        // recorded; ASSERT stops the test if none ever is.
        actionTitled(menu, QString::fromUtf8(page.title))->trigger();
        ASSERT_TRUE(runUntil([&] { return !n.controlCenter.calls.isEmpty(); })) << page.title;
        EXPECT_EQ(n.controlCenter.calls, page.calls);
    }

    // A style item acts on the next turn, so the menu it came from can be made again.
    n.controlCenter.calls.clear();
    actionTitled(menu, QStringLiteral("Email"))->trigger();
    // Just after the trigger the item is still unchecked; after the loop turns, the message uses
    // the abbreviation "Em", Email is checked and the first preset is not.
    EXPECT_FALSE(actionTitled(menu, QStringLiteral("Email"))->isChecked());
    ASSERT_TRUE(runUntil([&] { return !n.messages.isEmpty(); }));
    EXPECT_EQ(n.messages, QStringList{"已切换自定义·Em"});
    EXPECT_TRUE(actionTitled(menu, QStringLiteral("Email"))->isChecked());
    EXPECT_FALSE(actionTitled(menu, QStringLiteral("风格1 · 自然"))->isChecked());

    // The toggle count is checked only after waiting for the quit.
    actionTitled(menu, QStringLiteral("开始/停止录音"))->trigger();
    actionTitled(menu, QStringLiteral("退出"))->trigger();
    ASSERT_TRUE(runUntil([&] { return n.quits == 1; }));
    EXPECT_EQ(n.toggles, 1);

    // Only when this environment variable names a folder, the menu and its style submenu are sized
    // and saved as PNG files; nothing is asserted on them.
    if (const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR"); !folder.isEmpty()) {
        menu.adjustSize();
        menu.grab().save(QDir(folder).filePath(QStringLiteral("status-menu.png")));
        QMenu *styles = actionTitled(menu, QStringLiteral("润色风格"))->menu();
        styles->adjustSize();
        styles->grab().save(QDir(folder).filePath(QStringLiteral("status-menu-styles.png")));
    }

    // The update check greys the first item out, and a settings change brings it back.
    n.forced = true;
    // The forced flag is read through the environment, so flipping it and calling the refresh is
    // enough to disable the first action, and the title refresh enables it again.
    status.refreshRecordingMenuItemState();
    EXPECT_FALSE(menu.actions().front()->isEnabled());
    n.forced = false;
    status.refreshRecordingMenuItemTitle();
    EXPECT_TRUE(menu.actions().front()->isEnabled());
}

// With the main menu installed, popping up the status menu and its style submenu must leave their
// entries as the status menu made them; the expected list has no custom style block.
TEST(StatusMenu, PoppedUpWithTheMainMenuInstalledItHoldsItsOwnEntriesOnly) {
    // Held in a local for the whole test, so the main menu stays installed while the menus pop up.
    const auto mainMenu = LXInstallMainMenu();
    Neighbours n;
    LXStatusItemMenu status(n.environment());
    status.setupStatusItem();
    QMenu &menu = *status.menu();
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(menu.isVisible());
    QMenu *styles = actionTitled(menu, QStringLiteral("润色风格"))->menu();
    styles->popup(QPoint(200, 20));
    ASSERT_TRUE(styles->isVisible());
    EXPECT_EQ(shown(menu),
              QStringList({"开始/停止录音 ⇥右 Ctrl", "—", "概览", "模型选择",
                           "润色风格 [◉ 风格1 · 自然, ○ 风格2 · 整理, ○ 风格3 · 结构, —, 添加自定义风格]",
                           "个人词典", "历史记录", "测速记录", "—", "功能设置", "—", "退出 ⇥Ctrl+Q"}));
    // Both popups are closed, submenu first, so no visible menu outlives the test.
    styles->close();
    menu.close();
}

// Checks the start, end and rightmost x of each of the three subpaths against design values,
// within 0.01.
TEST(StatusItemIcon, ThreeBowsEndWhereTheDesignPutsThem) {
    const QPainterPath path = LXStatusItemIconDesignPath();
    // Each bow starts at its upper end and ends at its lower end; between, it reaches right.
    const struct {
        QPointF upper, lower;
        double right;
    } bows[] = {{{34, 30}, {34, 70}, 43.39}, {{50, 34}, {50, 66}, 59.75}, {{64, 39}, {64, 61}, 75}};
    // toSubpathPolygons gives one polygon per subpath with curves flattened, so front() and back()
    // are each bow's start and end points.
    QList<QPolygonF> polygons = path.toSubpathPolygons();
    ASSERT_EQ(polygons.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QPolygonF &bow = polygons[i];
        EXPECT_NEAR(bow.front().x(), bows[i].upper.x(), 0.01);
        EXPECT_NEAR(bow.front().y(), bows[i].upper.y(), 0.01);
        EXPECT_NEAR(bow.back().x(), bows[i].lower.x(), 0.01);
        EXPECT_NEAR(bow.back().y(), bows[i].lower.y(), 0.01);
        EXPECT_NEAR(bow.boundingRect().right(), bows[i].right, 0.01);
    }
}

// For both schemes at three sizes, a corner and the bottom-centre pixel must be fully transparent,
// and a pixel on the smallest bow's tip mostly opaque with a red channel within 2 of
// LXStatusItemIconColor.
TEST(StatusItemIcon, DrawnInTheTintOfTheDesktopsSchemeWithATransparentGround) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        const QIcon icon = LXFixedStatusItemIcon(dark);
        for (int pixels : {16, 22, 44}) {
            const QImage image = icon.pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(pixels, pixels));
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(pixels / 2, pixels - 1)), 0);
            // The smallest bow's tip, on the centre line right of the centre: the pixel under the
            // middle of its stroke, clear of the halo.
            const QRgb tip = image.pixel(int(pixels * (0.5 + (75 - 54.5) * 7 / 24.0 / 18.0)), pixels / 2);
            EXPECT_GT(qAlpha(tip), 128);
            const QColor expected = LXStatusItemIconColor(dark);
            EXPECT_NEAR(QColor::fromRgba(tip).red(), expected.red(), 2);
        }
    }
}

// The contrast ratio of two opaque colours, from their relative luminance.
double contrastRatio(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto linear = [](int channel) {
            const double v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    // The larger luminance goes on top, so argument order does not matter.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The icon as a tray shows it on a panel of that colour.
QImage onPanel(const QIcon &icon, int pixels, const QColor &panel) {
    // An opaque image filled with the panel colour, so transparent icon pixels become panel pixels
    // with a ratio of 1.
    QImage shown(pixels, pixels, QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawPixmap(0, 0, icon.pixmap(pixels));
    return shown;
}

// Trays do not tell the panel's colour, and a light desktop may have a dark panel: the icon of
// either scheme must read on panels of any tone. It reads when at least a tenth of its square
// (about half of what the glyph's strokes cover) stands off the panel by a contrast ratio of
// 3:1 or more, the least that large text needs.
TEST(StatusItemIcon, ReadsOnLightAndDarkPanelsWhateverTheDesktopsScheme) {
    // Seven panels, from white through greys to black.
    const struct {
        const char *name;
        QColor panel;
    } panels[] = {
        {"white", QColor(0xff, 0xff, 0xff)},
        {"light grey", QColor(0xf2, 0xf2, 0xf2)},
        {"silver", QColor(0xd0, 0xd0, 0xd0)},
        {"mid grey", QColor(0x80, 0x80, 0x80)},
        {"dark grey", QColor(0x3c, 0x3c, 0x3c)},
        {"charcoal", QColor(0x2b, 0x2b, 0x2f)},
        {"black", QColor(0, 0, 0)},
    };
    for (const bool darkScheme : {false, true}) {
        const QIcon icon = LXFixedStatusItemIcon(darkScheme);
        for (const auto &panel : panels) {
            for (const int pixels : {16, 22, 32, 44}) {
                SCOPED_TRACE(testing::Message() << (darkScheme ? "dark" : "light") << " scheme, "
                                                << panel.name << " panel, " << pixels << " px");
                const QImage shown = onPanel(icon, pixels, panel.panel);
                // Counts pixels whose ratio against the panel is at least 3.
                int legible = 0;
                for (int y = 0; y < pixels; ++y)
                    for (int x = 0; x < pixels; ++x)
                        legible += contrastRatio(shown.pixel(x, y), panel.panel.rgb()) >= 3.0;
                // legible * 10 >= pixels² means at least a tenth: at 16 px, 26 of 256 pixels pass
                // (260 >= 256) while 25 would not (250).
                EXPECT_GE(legible * 10, pixels * pixels) << legible << " legible pixels";
            }
        }
    }
    // The contact sheet below is saved only when this environment variable names a folder.
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (folder.isEmpty())
        return;
    // Each scheme's icon at 1x and 2x on a light and a dark panel, as a tray would show it.
    QImage sheet(8 * 64, 64, QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < 8; ++i) {
        // Cells 0, 1, 4 and 5 get the light panel, even cells 22 px and odd cells 44 px, and cells
        // 4 to 7 the dark scheme's icon.
        const QColor panel = i % 4 < 2 ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x2b, 0x2b, 0x2f);
        const int pixels = i % 2 == 0 ? 22 : 44;
        painter.fillRect(i * 64, 0, 64, 64, panel);
        // Centred in its 64-pixel cell: offset 21 for 22 px, 10 for 44 px.
        painter.drawImage(i * 64 + (64 - pixels) / 2, (64 - pixels) / 2,
                          onPanel(LXFixedStatusItemIcon(i >= 4), pixels, panel));
    }
    // The painter is ended before saving, so the sheet holds every cell.
    painter.end();
    sheet.save(QDir(folder).filePath(QStringLiteral("status-item-icon.png")));
}

} // namespace
