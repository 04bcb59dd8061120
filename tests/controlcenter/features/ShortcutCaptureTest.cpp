/*
 * Tests the settings page's shortcut recorder against SettingsTarget, which logs begin, end and
 * every probe and refuses the combinations listed in taken. Pressing the record button calls begin
 * to suspend the stored shortcut. Each key press is then either rejected with a red prompt, or
 * probed through canRegisterShortcut and, once free, stored as a custom record, chosen as the
 * preference and announced by one settings-changed notice. Escape, the button, closing the window
 * or destroying the controller cancel the capture with end. Keys come either as platform::KeyEvent
 * through handleKeyPress or as Qt key events carrying X keysyms and state, showing that the
 * capture swallows the application's keys only while it is active.
 */
#include "FeaturesTestSupport.h"

#include "kit/KitTestSupport.h"
#include "kit/LXCCPalette.h"
#include "platform/Defaults.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using namespace featurestest;
namespace keyflags = platform::keyflags;

// The stored identifiers embed this key code, as in custom-40-512 for Shift+K.
constexpr quint16 kKeyK = 40;
constexpr quint16 kEscape = 53;

// Only keyCode and modifierFlags are set; the event type keeps its default, which the key-release
// case overrides.
platform::KeyEvent press(quint16 keyCode, quint64 flags = 0) {
    platform::KeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    return event;
}

// X keysyms and state bits, as the X server gives them with a key press.
constexpr quint32 kXKeysymA = 0x61;
constexpr quint32 kXKeysymEscape = 0xff1b;
constexpr quint32 kXShiftMask = 1;

class ShortcutCapture : public FeaturesFixture {
protected:
    // Each helper goes through page() on every call, so it reads the capture and its widgets as
    // they are after a rebuild.
    LXCCShortcutCapture &capture() const { return page().shortcutCapture(); }
    QString label() const { return page().shortcutCaptureLabel()->text(); }
    LXCCColor labelColour() const { return page().shortcutCaptureLabel()->textColor(); }
    QString button() const { return page().shortcutCaptureButton()->title(); }
    // The same button starts a capture and, while one is active, cancels it.
    void pressRecorder() const { kittest::click(page().shortcutCaptureButton(), QPointF(20, 15)); }
};

TEST_F(ShortcutCapture, StartsBySuspendingTheShortcutAndAskingForACombination) {
    make();
    // Idle with no custom record: the idle text in the secondary colour.
    EXPECT_EQ(label(), QStringLiteral("未使用自定义组合键"));
    EXPECT_EQ(labelColour(), LXCCSecondaryText());
    pressRecorder();
    EXPECT_TRUE(capture().active());
    // An active capture blocks the activation-time rebuild, just as a polish run in flight does.
    EXPECT_TRUE(page().interruptsActivationRefresh());
    EXPECT_EQ(label(), QStringLiteral("请按下组合键"));
    EXPECT_EQ(labelColour(), LXCCAccentText());
    EXPECT_EQ(button(), QStringLiteral("取消"));
    // Only begin: starting a capture suspends the shortcut and probes nothing yet.
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("begin")});

    // A rebuild meanwhile (another switch of the page) keeps showing the capture.
    rebuild();
    // The rebuilt page takes the prompt and the cancel title from the capture's state, not from a
    // fresh start.
    EXPECT_EQ(label(), QStringLiteral("请按下组合键"));
    EXPECT_EQ(button(), QStringLiteral("取消"));
}

TEST_F(ShortcutCapture, KeysWithoutAUsableCombinationAskAgainAndKeepCapturing) {
    make();
    pressRecorder();
    struct Case {
        const char *what;
        platform::KeyEvent event;
    };
    // Each case must be swallowed, keep the capture active and show the red prompt asking for a
    // modifier plus an ordinary key. The cases are a bare key, a modifier key itself, Caps Lock as
    // the only flag, a key that has no title, and a key-up.
    for (const Case &c : {
             Case{"a letter alone", press(kKeyK)},
             Case{"a modifier key alone", press(59, keyflags::Control)},
             Case{"Caps Lock is no modifier", press(kKeyK, keyflags::CapsLock)},
             Case{"a key without a title", press(24, keyflags::Command)},
             Case{"a key release",
                  [] {
                      platform::KeyEvent up = press(kKeyK, keyflags::Command);
                      up.type = platform::KeyEvent::Type::KeyUp;
                      return up;
                  }()},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(capture().handleKeyPress(c.event)) << "swallowed";
        EXPECT_TRUE(capture().active());
        EXPECT_EQ(label(), QStringLiteral("请按修饰键 + 普通按键"));
        EXPECT_EQ(labelColour(), LXCCRedText());
        EXPECT_EQ(button(), QStringLiteral("取消"));
    }
    // None of the rejected keys stored a record, posted a notice or reached canRegisterShortcut.
    EXPECT_TRUE(LXShortcutCustomRecords().isEmpty());
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("begin")}) << "nothing probed";
}

TEST_F(ShortcutCapture, EscapeWithAnyModifiersAndTheButtonCancelAndRearmTheShortcut) {
    // A stored shortcut is in place so the test can show that cancelling leaves it selected.
    useRecordedShortcut();
    make();
    // Three Escapes with different modifiers and a second click of the record button; each must
    // cancel in exactly the same way.
    const std::function<void()> escapes[] = {
        [this] { capture().handleKeyPress(press(kEscape)); },
        [this] { capture().handleKeyPress(press(kEscape, keyflags::Command | keyflags::Shift)); },
        [this] { capture().handleKeyPress(press(kEscape, keyflags::Control | keyflags::Option)); },
        [this] { pressRecorder(); },
    };
    for (const auto &cancel : escapes) {
        // Cleared each round so the log holds only this round's begin and end.
        target.calls.clear();
        pressRecorder();
        cancel();
        EXPECT_FALSE(capture().active());
        EXPECT_EQ(label(), QStringLiteral("已取消")) << "not the previous shortcut's name";
        EXPECT_EQ(labelColour(), LXCCSecondaryText());
        EXPECT_EQ(button(), QStringLiteral("录制"));
        EXPECT_EQ(target.calls, QStringList({QStringLiteral("begin"), QStringLiteral("end")}));
    }
    // Cancelling leaves the preference as it was and posts no notice.
    EXPECT_EQ(platform::Defaults::standard().string(LXShortcutPreferenceKey),
              QStringLiteral("custom-40-6144"));
    EXPECT_EQ(announced, 0);
}

TEST_F(ShortcutCapture, ACombinationAnotherProgramHoldsIsRefusedAndAFreeOneAccepted) {
    // Uses the same "keyCode modifiers" text that the probe formats, so Control+Option+K, probed
    // as 40 6144, is refused.
    target.taken.insert(QStringLiteral("40 6144"));
    make();
    pressRecorder();
    // The key is still swallowed; the capture stays active so the user can try another
    // combination.
    EXPECT_TRUE(capture().handleKeyPress(press(kKeyK, keyflags::Control | keyflags::Option)));
    EXPECT_TRUE(capture().active());
    EXPECT_EQ(label(), QStringLiteral("该组合键已被占用"));
    EXPECT_EQ(labelColour(), LXCCRedText());
    EXPECT_TRUE(LXShortcutCustomRecords().isEmpty());

    // Shift counts as a modifier.
    EXPECT_TRUE(capture().handleKeyPress(press(kKeyK, keyflags::Shift)));
    EXPECT_FALSE(capture().active());
    // The log stops at the second probe: end is called on cancel but not when a combination is
    // accepted.
    EXPECT_EQ(target.calls, QStringList({QStringLiteral("begin"), QStringLiteral("probe 40 6144"),
                                         QStringLiteral("probe 40 512")}))
        << "no re-arm: the settings-changed notice does it";
    // The identifier reads custom-<keyCode>-<modifiers>; Shift+K gives custom-40-512.
    const QList<LXShortcutRecord> records = LXShortcutCustomRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().value(QStringLiteral("identifier")), QStringLiteral("custom-40-512"));
    // Stored with the symbols of earlier versions, shown with the key names.
    EXPECT_EQ(records.first().value(QStringLiteral("title")), QStringLiteral("⇧K"));
    EXPECT_EQ(platform::Defaults::standard().string(LXShortcutPreferenceKey),
              QStringLiteral("custom-40-512"));
    // The select shows the key-name form and has it as its only custom entry.
    EXPECT_EQ(page().shortcutSelect()->text(), QStringLiteral("Shift+K"));
    EXPECT_EQ(page().shortcutSelect()->customModels(), QStringList{QStringLiteral("Shift+K")});
    EXPECT_EQ(label(), QStringLiteral("Shift+K"));
    EXPECT_EQ(labelColour(), LXCCSecondaryText());
    EXPECT_EQ(button(), QStringLiteral("录制"));
    // Exactly one notice, for the accepted combination; the refused one posted none.
    EXPECT_EQ(announced, 1);
}

TEST_F(ShortcutCapture, RecapturingAStoredCombinationSelectsItWithoutASecondRecord) {
    // A record for Control+Option+K with a title of its own, while the preference points at a
    // built-in choice.
    LXShortcutSaveCustomRecords(QVariantList{
        QVariantMap{{QStringLiteral("identifier"), QStringLiteral("custom-40-6144")},
                    {QStringLiteral("title"), QStringLiteral("控制 选项 K")},
                    {QStringLiteral("keyCode"), 40},
                    {QStringLiteral("modifiers"), 6144}},
    });
    platform::Defaults::standard().set(LXShortcutPreferenceKey, QStringLiteral("right-option"));
    make();
    pressRecorder();
    // Option|Control is the same flag set as Control|Option, so it matches the stored
    // custom-40-6144.
    capture().handleKeyPress(press(kKeyK, keyflags::Option | keyflags::Control));
    const QList<LXShortcutRecord> records = LXShortcutCustomRecords();
    ASSERT_EQ(records.size(), 1);
    // The existing record is reused: there is still one record and its title is unchanged.
    EXPECT_EQ(records.first().value(QStringLiteral("title")), QStringLiteral("控制 选项 K"));
    EXPECT_EQ(platform::Defaults::standard().string(LXShortcutPreferenceKey),
              QStringLiteral("custom-40-6144"));
    EXPECT_EQ(page().shortcutSelect()->text(), QStringLiteral("控制 选项 K"));
    // Label and select show the stored title of the reused record.
    EXPECT_EQ(label(), QStringLiteral("控制 选项 K"));
    EXPECT_EQ(announced, 1);
}

TEST_F(ShortcutCapture, EveryKeyPressOfTheApplicationIsSwallowedOnlyWhileCapturing) {
    make();
    // Parented to the controller's window, so it is deleted with that window; it stands for any
    // widget that would take typing.
    auto *field = new QLineEdit(harness->controller->window());
    // Sends a key press straight to the field, with the X keysym and state as its native key and
    // modifiers.
    const auto type = [field](quint32 keysym, quint32 state, int key, const QString &text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, 0, keysym, state, text);
        QCoreApplication::sendEvent(field, &event);
    };
    type(kXKeysymA, 0, Qt::Key_A, QStringLiteral("a"));
    // While idle, the key reaches the field.
    EXPECT_EQ(field->text(), QStringLiteral("a"));

    pressRecorder();
    type(kXKeysymA, 0, Qt::Key_A, QStringLiteral("a"));
    type(kXKeysymA, kXShiftMask, Qt::Key_A, QStringLiteral("A"));
    // While capturing, A alone is refused and Shift+A is accepted; neither of them reaches the
    // field.
    EXPECT_EQ(field->text(), QStringLiteral("a")) << "reached no text field";
    EXPECT_FALSE(capture().active()) << "Shift+A is a usable combination";
    // The A keysym becomes key code 0 and Shift becomes 512 in the stored identifier.
    EXPECT_EQ(platform::Defaults::standard().string(LXShortcutPreferenceKey), QStringLiteral("custom-0-512"));

    pressRecorder();
    // Escape arriving through Qt cancels just as it does through handleKeyPress.
    type(kXKeysymEscape, 0, Qt::Key_Escape, QString());
    EXPECT_FALSE(capture().active());
    EXPECT_EQ(label(), QStringLiteral("已取消"));
    type(kXKeysymA, 0, Qt::Key_A, QStringLiteral("a"));
    // Idle again, so the next key is typed into the field.
    EXPECT_EQ(field->text(), QStringLiteral("aa"));
}

TEST_F(ShortcutCapture, ClosingTheWindowOrLosingTheControllerEndsTheCaptureRearmingTheShortcut) {
    make();
    pressRecorder();
    // Closing the window cancels the active capture and calls end once.
    harness->controller->window()->close();
    EXPECT_FALSE(capture().active());
    EXPECT_EQ(label(), QStringLiteral("已取消"));
    EXPECT_EQ(target.calls, QStringList({QStringLiteral("begin"), QStringLiteral("end")}));

    // Shows the page again before a second capture is started.
    rebuild();
    pressRecorder();
    // Destroying the harness, and the controller with it, during a capture also calls end.
    harness.reset();
    EXPECT_EQ(target.calls, QStringList({QStringLiteral("begin"), QStringLiteral("end"),
                                         QStringLiteral("begin"), QStringLiteral("end")}));
}

TEST_F(ShortcutCapture, WithoutAnApplicationEveryUsableCombinationIsFreeAndStillAnnounced) {
    // No target: nothing can be probed, so every usable combination counts as free.
    make(nullptr);
    pressRecorder();
    EXPECT_EQ(label(), QStringLiteral("请按下组合键"));
    // Command+K is stored as custom-40-256 and still announced.
    capture().handleKeyPress(press(kKeyK, keyflags::Command));
    EXPECT_FALSE(capture().active());
    EXPECT_EQ(platform::Defaults::standard().string(LXShortcutPreferenceKey),
              QStringLiteral("custom-40-256"));
    EXPECT_EQ(announced, 1);
    // An idle capture returns false, so the key goes on to the application.
    EXPECT_FALSE(capture().handleKeyPress(press(kKeyK, keyflags::Command))) << "idle: the key passes";
}

} // namespace
