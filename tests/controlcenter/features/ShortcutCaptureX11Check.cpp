// Runs under a throwaway X server (x11_shortcuts_test.sh): the shortcut recorder of the
// settings page on the application's real global shortcuts, while a second X client holds a
// combination and then types the one recorded instead. Escape, grabbed on the shortcuts'
// connection, closes each typed sequence, so counts are exact without waiting.
#include "app/LXGlobalShortcuts.h"
#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/features/LXCCShortcutCapture.h"
#include "kit/LXCCLabel.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"
#include "support/EventLoop.h"
#include "support/OtherXClient.h"

#include <QRectF>

#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

namespace {

// The application delegate's part in a capture: the shortcuts suspended, probed and re-armed.
class ShortcutsTarget : public LXControlCenterShortcutActions {
public:
    explicit ShortcutsTarget(LXGlobalShortcuts &shortcuts) : shortcuts_(shortcuts) {}
    void beginShortcutCapture() override { shortcuts_.beginShortcutCapture(); }
    void endShortcutCapture() override { shortcuts_.endShortcutCapture(); }
    bool canRegisterShortcut(quint32 keyCode, quint32 modifiers) override {
        return shortcuts_.canRegisterShortcut(keyCode, modifiers);
    }

private:
    LXGlobalShortcuts &shortcuts_;
};

platform::KeyEvent press(quint16 keyCode, quint64 flags) {
    platform::KeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    return event;
}

TEST(ShortcutCaptureX11, AHeldCombinationIsRefusedAndAFreeOneWorksAsTheShortcutAtOnce) {
    OtherXClient other;
    ASSERT_TRUE(other.connected()) << "no X display";
    platform::GlobalHotKeys hotKeys;
    int toggles = 0;
    int cancels = 0;
    LXGlobalShortcuts shortcuts(hotKeys,
                                {[&] { ++toggles; }, [&] { ++cancels; }, [] { return false; }, {}, {}});
    shortcuts.installHotKeyHandler();
    platform::Defaults::standard().set(LXShortcutPreferenceKey, QStringLiteral("right-control"));
    shortcuts.setupShortcut();
    shortcuts.registerEscapeHotKey();
    // The application's observer of the settings-changed notice re-arms the stored shortcut.
    QObject owner;
    platform::NotificationCenter::defaultCenter().addObserver(
        LXSettingsChangedNotification, {}, &owner,
        [&](const platform::Notification &) { shortcuts.setupShortcut(); });
    const auto endSequence = [&] {
        const int expected = cancels + 1;
        other.tap({XK_Escape});
        return runUntil([&] { return cancels == expected; });
    };

    ShortcutsTarget target(shortcuts);
    LXCCShortcutCapture capture({&target, {}});
    std::unique_ptr<LXCCTextLabel> label(LXCCLabel(QString(), QRectF(0, 0, 256, 18), 12, QFont::Normal, {}));
    capture.attach(label.get(), nullptr, nullptr);

    other.grab(XK_k, ControlMask | Mod1Mask, true);
    capture.recordShortcutAction();
    // Suspended: Right Control alone no longer starts a recording.
    other.tap({XK_Control_R});
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 0);

    capture.handleKeyPress(press(40, platform::keyflags::Control | platform::keyflags::Option));
    EXPECT_TRUE(capture.active());
    EXPECT_EQ(label->text(), QStringLiteral("该组合键已被占用"));

    capture.handleKeyPress(press(40, platform::keyflags::Control | platform::keyflags::Shift));
    EXPECT_FALSE(capture.active());
    EXPECT_EQ(label->text(), QStringLiteral("Ctrl+Shift+K"));
    EXPECT_EQ(platform::Defaults::standard().string(LXShortcutPreferenceKey),
              QStringLiteral("custom-40-4608"));

    other.tap({XK_Control_L, XK_Shift_L, XK_k});
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 1);
    other.tap({XK_Control_L, XK_Alt_L, XK_k}); // still the other client's
    ASSERT_TRUE(endSequence());
    EXPECT_EQ(toggles, 1);
    other.grab(XK_k, ControlMask | Mod1Mask, false);
}

} // namespace
