#include "StoredShortcuts.h"
#include "app/LXGlobalShortcuts.h"
#include "platform/Defaults.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"

#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace storedshortcuts;

using platform::GlobalHotKeys;
using platform::KeyEvent;
namespace keyflags = platform::keyflags;

// The desktop's hot-key center as a record of what was asked, answering registrations with
// a chosen result.
class RecordingHotKeys : public GlobalHotKeys {
public:
    RecordingHotKeys() : GlobalHotKeys(nullptr, false) {}

    void setHotKeyHandler(HotKeyHandler handler) override { hotKeyHandler = std::move(handler); }
    Registration registerHotKey(quint32 identifier, quint16 keyCode, quint64 modifierFlags) override {
        registrations.push_back({identifier, keyCode, modifierFlags});
        if (answer == Registration::Registered)
            registered.append(identifier);
        return answer;
    }
    void unregisterHotKey(quint32 identifier) override { registered.removeAll(identifier); }
    Registration probe(quint16 keyCode, quint64 modifierFlags) override {
        probes.push_back({0, keyCode, modifierFlags});
        return answer;
    }
    bool startModifierWatch(ModifierHandler handler) override {
        modifierHandler = std::move(handler);
        return true;
    }
    void stopModifierWatch() override { modifierHandler = nullptr; }

    struct Call {
        quint32 identifier;
        quint16 keyCode;
        quint64 flags;
    };
    Registration answer = Registration::Registered;
    HotKeyHandler hotKeyHandler;
    ModifierHandler modifierHandler;
    std::vector<Call> registrations;
    std::vector<Call> probes;
    QList<quint32> registered;
};

struct Fixture {
    RecordingHotKeys hotKeys;
    int toggles = 0;
    int cancels = 0;
    bool forceUpdate = false;
    QStringList messages;
    int menuRefreshes = 0;
    LXGlobalShortcuts shortcuts{hotKeys,
                                {[this] { ++toggles; }, [this] { ++cancels; }, [this] { return forceUpdate; },
                                 [this](const QString &message) { messages.append(message); },
                                 [this] { ++menuRefreshes; }}};
};

QString storedShortcut() {
    return platform::Defaults::standard().string(LXShortcutPreferenceKey);
}

KeyEvent modifierEvent(quint16 keyCode, quint64 flags) {
    KeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    return event;
}

TEST(GlobalShortcuts, AModifierKeyTogglesOnceOnItsKeyDownEdge) {
    constexpr quint16 leftOption = 58, rightOption = 61, leftControl = 59, rightControl = 62;
    const quint64 control = keyflags::Control, option = keyflags::Option;
    const struct {
        const char *name;
        QString shortcut;
        std::vector<KeyEvent> events;
        int toggles;
    } cases[] = {
        {"press, hold and release: one toggle",
         QStringLiteral("right-control"),
         {modifierEvent(rightControl, control), modifierEvent(rightControl, control),
          modifierEvent(rightControl, 0)},
         1},
        {"two presses: two toggles",
         QStringLiteral("right-control"),
         {modifierEvent(rightControl, control), modifierEvent(rightControl, 0),
          modifierEvent(rightControl, control)},
         2},
        {"the other side's key is ignored",
         QStringLiteral("right-option"),
         {modifierEvent(leftOption, option)},
         0},
        {"the other side's key does not swallow the next press",
         QStringLiteral("right-option"),
         {modifierEvent(leftOption, option), modifierEvent(rightOption, option)},
         1},
        {"left control", QStringLiteral("left-control"), {modifierEvent(leftControl, control)}, 1},
        {"a key-down without its flag is no press",
         QStringLiteral("left-option"),
         {modifierEvent(leftOption, keyflags::Shift)},
         0},
        {"fn is watched as right control", QStringLiteral("fn"), {modifierEvent(rightControl, control)}, 1},
        {"a custom combination leaves right control as the modifier",
         kCustomIdentifier,
         {modifierEvent(rightControl, control)},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        storeShortcut(c.shortcut);
        for (const KeyEvent &event : c.events)
            f.shortcuts.handleModifierShortcutEvent(event);
        EXPECT_EQ(f.toggles, c.toggles);
    }
}

TEST(GlobalShortcuts, BuiltInShortcutsAreWatchedAndStoredFnKeepsItsValue) {
    const struct {
        QString stored;
        QString storedAfter;
    } cases[] = {
        {QStringLiteral("fn"), QStringLiteral("fn")},
        {QStringLiteral("left-option"), QStringLiteral("left-option")},
        {QStringLiteral("ctrl-option-space"), QStringLiteral("right-control")},
        {QStringLiteral("f19"), QStringLiteral("right-control")},
        {QStringLiteral("custom-1-256"), QStringLiteral("right-control")}, // no such record
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Fixture f;
        storeShortcut(c.stored);
        f.shortcuts.setupShortcut();
        EXPECT_TRUE(f.hotKeys.modifierHandler);
        EXPECT_TRUE(f.hotKeys.registered.isEmpty());
        EXPECT_EQ(storedShortcut(), c.storedAfter);
    }
}

TEST(GlobalShortcuts, ACustomCombinationIsAHotKeyThatToggles) {
    Fixture f;
    storeCustomCombination();
    f.shortcuts.installHotKeyHandler();
    f.shortcuts.setupShortcut();
    ASSERT_EQ(f.hotKeys.registrations.size(), 1u);
    EXPECT_EQ(f.hotKeys.registrations[0].keyCode, 40);
    EXPECT_EQ(f.hotKeys.registrations[0].flags, keyflags::Control | keyflags::Option);
    EXPECT_FALSE(f.hotKeys.modifierHandler);

    f.hotKeys.hotKeyHandler(LXGlobalShortcuts::kRecordingHotKeyIdentifier);
    f.hotKeys.hotKeyHandler(LXGlobalShortcuts::kEscapeHotKeyIdentifier);
    f.hotKeys.hotKeyHandler(99); // the capture probe's identity is never acted on
    EXPECT_EQ(f.toggles, 1);
    EXPECT_EQ(f.cancels, 1);
}

TEST(GlobalShortcuts, ATakenCombinationKeepsTheStoredChoiceAndIsToldOnce) {
    Fixture f;
    storeCustomCombination();
    f.hotKeys.answer = GlobalHotKeys::Registration::Taken;
    f.shortcuts.setupShortcut();
    EXPECT_EQ(storedShortcut(), kCustomIdentifier);
    EXPECT_TRUE(f.hotKeys.modifierHandler) << "this run uses the registered modifier key";
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], QStringLiteral("快捷键 Ctrl+Alt+K 已被其他程序占用，本次使用 右 Ctrl"));

    // A settings change tries again, silently while the combination is still taken...
    f.shortcuts.setupShortcut();
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.hotKeys.registrations.size(), 2u);

    // ...and uses it once the other program let it go.
    f.hotKeys.answer = GlobalHotKeys::Registration::Registered;
    f.shortcuts.setupShortcut();
    EXPECT_EQ(f.hotKeys.registered, QList<quint32>{LXGlobalShortcuts::kRecordingHotKeyIdentifier});
    EXPECT_FALSE(f.hotKeys.modifierHandler);
    EXPECT_EQ(storedShortcut(), kCustomIdentifier);
}

TEST(GlobalShortcuts, AnUnavailableDisplayFallsBackWithoutBlamingAnotherProgram) {
    Fixture f;
    storeCustomCombination();
    f.hotKeys.answer = GlobalHotKeys::Registration::Unavailable;
    f.shortcuts.setupShortcut();
    EXPECT_EQ(storedShortcut(), kCustomIdentifier);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(GlobalShortcuts, NothingIsActiveWhileAForcedUpdateIsRequired) {
    Fixture f;
    storeCustomCombination();
    f.shortcuts.setupShortcut();
    EXPECT_EQ(f.menuRefreshes, 0);
    f.forceUpdate = true;
    f.shortcuts.setupShortcut();
    EXPECT_TRUE(f.hotKeys.registered.isEmpty());
    EXPECT_FALSE(f.hotKeys.modifierHandler);
    EXPECT_EQ(f.menuRefreshes, 1) << "the menu greys out its recording item";
}

TEST(GlobalShortcuts, EscapeIsRegisteredOnceAndReleased) {
    Fixture f;
    f.shortcuts.registerEscapeHotKey();
    f.shortcuts.registerEscapeHotKey();
    ASSERT_EQ(f.hotKeys.registrations.size(), 1u);
    EXPECT_EQ(f.hotKeys.registrations[0].identifier, LXGlobalShortcuts::kEscapeHotKeyIdentifier);
    EXPECT_EQ(f.hotKeys.registrations[0].keyCode, LXGlobalShortcuts::kEscapeKeyCode);
    EXPECT_EQ(f.hotKeys.registrations[0].flags, 0u);
    f.shortcuts.unregisterEscapeHotKey();
    EXPECT_TRUE(f.hotKeys.registered.isEmpty());
    // A refused Escape is not held, so the next dictation asks again.
    f.hotKeys.answer = GlobalHotKeys::Registration::Taken;
    f.shortcuts.registerEscapeHotKey();
    f.hotKeys.answer = GlobalHotKeys::Registration::Registered;
    f.shortcuts.registerEscapeHotKey();
    EXPECT_EQ(f.hotKeys.registered, QList<quint32>{LXGlobalShortcuts::kEscapeHotKeyIdentifier});
}

TEST(GlobalShortcuts, CaptureSuspendsTheShortcutAndProbesLeaveNothingRegistered) {
    Fixture f;
    storeShortcut(QStringLiteral("right-control"));
    f.shortcuts.setupShortcut();
    f.shortcuts.handleModifierShortcutEvent(modifierEvent(62, keyflags::Control));
    f.shortcuts.beginShortcutCapture();
    EXPECT_FALSE(f.hotKeys.modifierHandler);

    EXPECT_TRUE(f.shortcuts.canRegisterShortcut(40, LXShortcutModifierCommand | LXShortcutModifierShift));
    ASSERT_EQ(f.hotKeys.probes.size(), 1u);
    EXPECT_EQ(f.hotKeys.probes[0].flags, keyflags::Command | keyflags::Shift);
    EXPECT_TRUE(f.hotKeys.registered.isEmpty());
    f.hotKeys.answer = GlobalHotKeys::Registration::Taken;
    EXPECT_FALSE(f.shortcuts.canRegisterShortcut(40, LXShortcutModifierCommand));

    // The key was held when capture began: re-arming forgets that, so the next press counts.
    f.shortcuts.endShortcutCapture();
    ASSERT_TRUE(f.hotKeys.modifierHandler);
    f.hotKeys.modifierHandler(modifierEvent(62, keyflags::Control));
    EXPECT_EQ(f.toggles, 2);
}

} // namespace
