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
    storeShortcut(QStringLiteral("right-control"));
    shortcuts->setupShortcut();
    shortcuts->registerEscapeHotKey();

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
