// Runs under a throwaway X server (x11_shortcuts_test.sh): the shortcuts grab and watch keys
// on a connection of their own, while this test types through XTest on another connection
// and holds combinations as a second X client would. Escape, grabbed on the shortcuts'
// connection, closes each sequence: its cancel arrives after every earlier key event was
// handled, so counts are exact without waiting for silence.
#include "StoredShortcuts.h"
#include "app/LXGlobalShortcuts.h"
#include "platform/Defaults.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"
#include "support/OtherXClient.h"

#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

namespace {

using namespace storedshortcuts;

using platform::GlobalHotKeys;

class GlobalShortcutsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(other.connected()) << "no X display";
        shortcuts = std::make_unique<LXGlobalShortcuts>(
            hotKeys, LXGlobalShortcuts::Actions{[this] { ++toggles; },
                                                [this] { ++cancels; },
                                                [] { return false; },
                                                [this](const QString &message) { messages.append(message); },
                                                {}});
        shortcuts->installHotKeyHandler();
    }

    // Escape closes the sequence typed before it; true once its cancel arrived.
    bool endSequence() {
        const int expected = cancels + 1;
        other.tap({XK_Escape});
        return runUntil([&] { return cancels == expected; });
    }

    // Right Control alone is the shortcut, and Escape is ours as during a dictation.
    void watchRightControl() {
        storeShortcut(QStringLiteral("right-control"));
        shortcuts->setupShortcut();
        shortcuts->registerEscapeHotKey();
    }

    // Taps Right Control alone: one toggle, unless "a" is held, which makes it a combination.
    // Releases "a" after, so that the next case starts with no key down.
    void expectRightControlTapToggles(bool aHeld) {
        other.tap({XK_Control_R});
        ASSERT_TRUE(endSequence());
        EXPECT_EQ(toggles, aHeld ? 0 : 1);
        if (aHeld) {
            other.key(XK_a, false);
            ASSERT_TRUE(endSequence());
        }
    }

    OtherXClient other;
    GlobalHotKeys hotKeys;
    std::unique_ptr<LXGlobalShortcuts> shortcuts;
    int toggles = 0;
    int cancels = 0;
    QStringList messages;
};

TEST_F(GlobalShortcutsX11, ACustomCombinationTogglesWhateverLockIsOn) {
    storeCustomCombination();
    shortcuts->setupShortcut();
    shortcuts->registerEscapeHotKey();

    other.tap({XK_Control_L, XK_Alt_L, XK_k});
    other.tap({XK_Control_L, XK_k}); // not the combination
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 1);

    other.setNumLock(true);
    other.tap({XK_Control_L, XK_Alt_L, XK_k});
    other.setNumLock(false);
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 2);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GlobalShortcutsX11, EscapeActsOnlyWhileRegistered) {
    storeCustomCombination();
    shortcuts->setupShortcut();
    shortcuts->registerEscapeHotKey();
    ASSERT_TRUE(endSequence());
    shortcuts->unregisterEscapeHotKey();
    other.tap({XK_Escape});
    // The combination after it closes this sequence instead.
    other.tap({XK_Control_L, XK_Alt_L, XK_k});
    ASSERT_TRUE(runUntil([&] { return toggles == 1; }));
    EXPECT_EQ(cancels, 1);
}

TEST_F(GlobalShortcutsX11, RightControlTogglesOnlyWhenTappedAlone) {
    watchRightControl();

    // Pressed and released alone: one toggle, on the release. (Escape only closes a
    // sequence with no modifier held, so the press alone is covered by the event table.)
    other.tap({XK_Control_R});
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 1);

    // Part of a combination: Ctrl+C, Ctrl+V, Ctrl+click, Shift held first.
    other.tap({XK_Control_R, XK_c});
    other.tap({XK_Control_R, XK_v});
    other.key(XK_Control_R, true);
    other.button(1, true);
    other.button(1, false);
    other.key(XK_Control_R, false);
    other.tap({XK_Shift_L, XK_Control_R});
    // Other modifier keys, the other side's Control included, never toggle.
    other.tap({XK_Control_L});
    other.tap({XK_Shift_R});
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 1);

    other.tap({XK_Control_R});
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 2);
}

// The watch stops around the shortcut recorder (and restarts at every settings change):
// a key that changed just before it stopped, or while it was off, counts as the keyboard
// has it when the watch restarts. Right Control tapped with the key held is a combination.
TEST_F(GlobalShortcutsX11, KeysChangedAroundARestartOfTheWatchCountAsTheyAreNow) {
    const struct {
        const char *name;
        // Down, and seen down by the watch, before the change.
        bool seenDown;
        // Down when the watch stops, with that change's raw event not yet read.
        bool downAtStop;
        bool downWhileOff;
    } cases[] = {
        {"pressed just before the stop, released while off", false, true, false},
        {"released just before the stop, pressed again while off", true, false, true},
        {"pressed while off, still held", false, false, true},
    };
    watchRightControl();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        toggles = 0;
        if (c.seenDown) {
            other.key(XK_a, true);
            ASSERT_TRUE(endSequence());
        }
        if (c.downAtStop != c.seenDown)
            other.key(XK_a, c.downAtStop);
        shortcuts->beginShortcutCapture();
        if (c.downWhileOff != c.downAtStop)
            other.key(XK_a, c.downWhileOff);
        shortcuts->endShortcutCapture();

        expectRightControlTapToggles(c.downWhileOff);
    }
}

// While Escape is down during a dictation our grab holds the keyboard and the server sends
// no raw events: a key that changed meanwhile counts as the keyboard has it once the grab
// ends.
TEST_F(GlobalShortcutsX11, KeysChangedWhileOurEscapeGrabHeldTheKeyboardCountAsTheyAreNow) {
    const struct {
        const char *name;
        bool downBefore;
        bool downAfter;
    } cases[] = {
        {"released while Escape was down", true, false},
        {"pressed while Escape was down, still held", false, true},
    };
    watchRightControl();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        toggles = 0;
        const int expectedCancels = cancels + 1;
        if (c.downBefore)
            other.key(XK_a, true);
        other.key(XK_Escape, true);
        other.key(XK_a, c.downAfter);
        other.key(XK_Escape, false);
        ASSERT_TRUE(runUntil([&] { return cancels == expectedCancels; }));

        expectRightControlTapToggles(c.downAfter);
    }
}

TEST_F(GlobalShortcutsX11, ACombinationAnotherClientHoldsIsTakenAndTheStoredChoiceKept) {
    other.grab(XK_k, ControlMask | Mod1Mask, true);
    storeCustomCombination();
    shortcuts->setupShortcut();
    shortcuts->registerEscapeHotKey();
    EXPECT_EQ(platform::Defaults::standard().string(LXShortcutPreferenceKey), kCustomIdentifier);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(shortcuts->canRegisterShortcut(40, LXShortcutModifierControl | LXShortcutModifierOption));

    // This run uses Right Control.
    other.tap({XK_Control_R});
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 1);

    // Once the other client lets go, the next settings change takes the combination back.
    other.grab(XK_k, ControlMask | Mod1Mask, false);
    EXPECT_TRUE(shortcuts->canRegisterShortcut(40, LXShortcutModifierControl | LXShortcutModifierOption));
    shortcuts->setupShortcut();
    other.tap({XK_Control_L, XK_Alt_L, XK_k});
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(GlobalShortcutsX11, AProbeLeavesTheCombinationFreeForOthers) {
    ASSERT_EQ(hotKeys.probe(40, platform::keyflags::Command | platform::keyflags::Shift),
              GlobalHotKeys::Registration::Registered);
    GlobalHotKeys someoneElse;
    EXPECT_EQ(someoneElse.registerHotKey(1, 40, platform::keyflags::Command | platform::keyflags::Shift),
              GlobalHotKeys::Registration::Registered);
    EXPECT_EQ(hotKeys.probe(40, platform::keyflags::Command | platform::keyflags::Shift),
              GlobalHotKeys::Registration::Taken);
}

} // namespace
