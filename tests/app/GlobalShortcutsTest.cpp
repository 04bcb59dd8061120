/*
 * Tests LXGlobalShortcuts against a recording fake of the hot-key center, with the shortcut choice
 * stored in the standard defaults through the storedshortcuts helpers. A modifier-key choice, such
 * as right Control or fn, is watched through the modifier handler and toggles only when tapped
 * alone. A custom combination is registered as a hot key instead. When that combination is taken,
 * the run falls back to right Control without rewriting the stored choice and tells the user once.
 * The fixture counts toggles, cancels, messages and menu refreshes through the action callbacks,
 * and its forceUpdate flag stands for a required update that switches every shortcut off.
 */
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
namespace keyflags = platform::keyflags;

// The desktop's hot-key center as a record of what was asked, answering registrations with
// a chosen result.
class RecordingHotKeys : public GlobalHotKeys {
public:
    // The base is built with null and false; what the tests check is recorded by the overrides
    // below.
    RecordingHotKeys() : GlobalHotKeys(nullptr, false) {}

    void setHotKeyHandler(HotKeyHandler handler) override { hotKeyHandler = std::move(handler); }
    // Every attempt is logged, but only a Registered answer adds the identifier to the held set,
    // so a refused registration leaves nothing to release.
    Registration registerHotKey(quint32 identifier, quint16 keyCode, quint64 modifierFlags) override {
        registrations.push_back({identifier, keyCode, modifierFlags});
        if (answer == Registration::Registered)
            registered.append(identifier);
        return answer;
    }
    // Removes every copy of the identifier; one not held is simply absent.
    void unregisterHotKey(quint32 identifier) override { registered.removeAll(identifier); }
    // A probe is logged with identifier 0 and never joins the held set, which is how the capture
    // test sees that probes hold nothing.
    Registration probe(quint16 keyCode, quint64 modifierFlags) override {
        probes.push_back({0, keyCode, modifierFlags});
        return answer;
    }
    bool startModifierWatch(ModifierHandler handler) override {
        modifierHandler = std::move(handler);
        return true;
    }
    void stopModifierWatch() override { modifierHandler = nullptr; }

    // One registration or probe exactly as asked.
    struct Call {
        quint32 identifier;
        quint16 keyCode;
        quint64 flags;
    };
    // The answer every registration and probe gets until a test changes it.
    Registration answer = Registration::Registered;
    HotKeyHandler hotKeyHandler;
    ModifierHandler modifierHandler;
    std::vector<Call> registrations;
    std::vector<Call> probes;
    // Identifiers currently held, in the order they were registered.
    QList<quint32> registered;
};

// A fresh fixture per case; the shortcuts member is declared last, so the fake and the counters
// its callbacks use already exist when it is built.
struct Fixture {
    RecordingHotKeys hotKeys;
    int toggles = 0;
    int cancels = 0;
    bool forceUpdate = false;
    QStringList messages;
    int menuRefreshes = 0;
    // The actions in order: toggle, cancel, whether a forced update is required, show a message,
    // refresh the menu.
    LXGlobalShortcuts shortcuts{hotKeys,
                                {[this] { ++toggles; }, [this] { ++cancels; }, [this] { return forceUpdate; },
                                 [this](const QString &message) { messages.append(message); },
                                 [this] { ++menuRefreshes; }}};
};

// Reads back the stored choice so tests can see whether setup rewrote it.
QString storedShortcut() {
    return platform::Defaults::standard().string(LXShortcutPreferenceKey);
}

using Input = GlobalHotKeys::InputEvent;

// held counts the keys and buttons down after this event: pressing a lone key gives 1, and
// releasing it gives 0.
Input keyDown(std::optional<quint16> keyCode, int held) {
    return {Input::Kind::KeyDown, keyCode, held};
}
Input keyUp(std::optional<quint16> keyCode, int held) {
    return {Input::Kind::KeyUp, keyCode, held};
}
// A mouse button carries no key code.
Input button(bool down, int held) {
    return {down ? Input::Kind::ButtonDown : Input::Kind::ButtonUp, std::nullopt, held};
}

TEST(GlobalShortcuts, AModifierKeyTogglesWhenReleasedAfterBeingPressedAlone) {
    constexpr quint16 leftShift = 56, leftOption = 58, rightOption = 61, leftControl = 59, rightControl = 62;
    constexpr quint16 c = 8, tab = 48;
    const struct {
        const char *name;
        QString shortcut;
        std::vector<Input> events;
        int toggles;
    } cases[] = {
        {"pressed and released alone",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), keyUp(rightControl, 0)},
         1},
        {"the press alone does nothing yet", QStringLiteral("right-control"), {keyDown(rightControl, 1)}, 0},
        {"held with repeats, then released",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), keyDown(rightControl, 1), keyDown(rightControl, 1),
          keyUp(rightControl, 0)},
         1},
        {"two taps",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), keyUp(rightControl, 0), keyDown(rightControl, 1), keyUp(rightControl, 0)},
         2},
        {"Ctrl+C",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), keyDown(c, 2), keyUp(c, 1), keyUp(rightControl, 0)},
         0},
        {"Ctrl+C with C let go last",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), keyDown(c, 2), keyUp(rightControl, 1), keyUp(c, 0)},
         0},
        {"Ctrl+click",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), button(true, 2), button(false, 1), keyUp(rightControl, 0)},
         0},
        {"Ctrl with a key that has no code here",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), keyDown(std::nullopt, 2), keyUp(std::nullopt, 1), keyUp(rightControl, 0)},
         0},
        {"Shift held before the press",
         QStringLiteral("right-control"),
         {keyDown(leftShift, 1), keyDown(rightControl, 2), keyUp(rightControl, 1), keyUp(leftShift, 0)},
         0},
        {"a mouse button held before the press (a drag)",
         QStringLiteral("right-control"),
         {button(true, 1), keyDown(rightControl, 2), keyUp(rightControl, 1), button(false, 0)},
         0},
        {"a combination does not spoil the next tap",
         QStringLiteral("right-control"),
         {keyDown(rightControl, 1), keyDown(c, 2), keyUp(c, 1), keyUp(rightControl, 0),
          keyDown(rightControl, 1), keyUp(rightControl, 0)},
         1},
        {"a release whose press came before the watch",
         QStringLiteral("right-control"),
         {keyUp(rightControl, 0)},
         0},
        {"Alt+Tab",
         QStringLiteral("left-option"),
         {keyDown(leftOption, 1), keyDown(tab, 2), keyUp(tab, 1), keyUp(leftOption, 0)},
         0},
        {"the other side's key is ignored",
         QStringLiteral("right-option"),
         {keyDown(leftOption, 1), keyUp(leftOption, 0)},
         0},
        {"the other side's key does not swallow the next tap",
         QStringLiteral("right-option"),
         {keyDown(leftOption, 1), keyUp(leftOption, 0), keyDown(rightOption, 1), keyUp(rightOption, 0)},
         1},
        {"left control", QStringLiteral("left-control"), {keyDown(leftControl, 1), keyUp(leftControl, 0)}, 1},
        {"fn is watched as right control",
         QStringLiteral("fn"),
         {keyDown(rightControl, 1), keyUp(rightControl, 0)},
         1},
        {"a custom combination leaves right control as the modifier",
         kCustomIdentifier,
         {keyDown(rightControl, 1), keyUp(rightControl, 0)},
         1},
    };
    // Each case gets a new fixture and stores its own shortcut, so no press state carries from one
    // case to the next.
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Fixture f;
        storeShortcut(testCase.shortcut);
        for (const Input &event : testCase.events)
            f.shortcuts.handleModifierShortcutEvent(event);
        EXPECT_EQ(f.toggles, testCase.toggles);
    }
}

// Each modifier choice is watched with no hot key registered. A preset combination, f19 and a
// custom identifier with no record are rewritten to right-control, while fn and left-option are
// kept.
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
    // The hot key uses the stored custom combination's key code and modifiers.
    EXPECT_EQ(f.hotKeys.registrations[0].keyCode, 40);
    EXPECT_EQ(f.hotKeys.registrations[0].flags, keyflags::Control | keyflags::Option);
    // While the combination is held as a hot key, no modifier watch runs.
    EXPECT_FALSE(f.hotKeys.modifierHandler);

    // The handler acts by identifier: the recording one toggles and the Escape one cancels.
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
    // The stored choice stays the custom combination although this run cannot use it.
    EXPECT_EQ(storedShortcut(), kCustomIdentifier);
    EXPECT_TRUE(f.hotKeys.modifierHandler) << "this run uses the registered modifier key";
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], QStringLiteral("快捷键 Ctrl+Alt+K 已被其他程序占用，本次使用 右 Ctrl"));

    // A settings change tries again, silently while the combination is still taken...
    f.shortcuts.setupShortcut();
    EXPECT_EQ(f.messages.size(), 1);
    // Each setup tries the registration again, two attempts so far, but the message is not
    // repeated.
    EXPECT_EQ(f.hotKeys.registrations.size(), 2u);

    // ...and uses it once the other program let it go.
    f.hotKeys.answer = GlobalHotKeys::Registration::Registered;
    f.shortcuts.setupShortcut();
    // Once registration succeeds, only the recording hot key is held and the modifier watch is
    // stopped.
    EXPECT_EQ(f.hotKeys.registered, QList<quint32>{LXGlobalShortcuts::kRecordingHotKeyIdentifier});
    EXPECT_FALSE(f.hotKeys.modifierHandler);
    EXPECT_EQ(storedShortcut(), kCustomIdentifier);
}

TEST(GlobalShortcuts, AnUnavailableDisplayFallsBackWithoutBlamingAnotherProgram) {
    Fixture f;
    storeCustomCombination();
    // Unavailable differs from Taken: the stored choice is still kept, but no message is shown.
    f.hotKeys.answer = GlobalHotKeys::Registration::Unavailable;
    f.shortcuts.setupShortcut();
    EXPECT_EQ(storedShortcut(), kCustomIdentifier);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(GlobalShortcuts, NothingIsActiveWhileAForcedUpdateIsRequired) {
    Fixture f;
    storeCustomCombination();
    f.shortcuts.setupShortcut();
    // An ordinary setup does not refresh the menu.
    EXPECT_EQ(f.menuRefreshes, 0);
    f.forceUpdate = true;
    // Setting up again with the flag on drops both the hot key and the modifier watch.
    f.shortcuts.setupShortcut();
    EXPECT_TRUE(f.hotKeys.registered.isEmpty());
    EXPECT_FALSE(f.hotKeys.modifierHandler);
    EXPECT_EQ(f.menuRefreshes, 1) << "the menu greys out its recording item";
}

TEST(GlobalShortcuts, EscapeIsRegisteredOnceAndReleased) {
    Fixture f;
    f.shortcuts.registerEscapeHotKey();
    // The second call does not register again while Escape is already held.
    f.shortcuts.registerEscapeHotKey();
    ASSERT_EQ(f.hotKeys.registrations.size(), 1u);
    EXPECT_EQ(f.hotKeys.registrations[0].identifier, LXGlobalShortcuts::kEscapeHotKeyIdentifier);
    EXPECT_EQ(f.hotKeys.registrations[0].keyCode, LXGlobalShortcuts::kEscapeKeyCode);
    // Escape is registered with no modifier flags.
    EXPECT_EQ(f.hotKeys.registrations[0].flags, 0u);
    f.shortcuts.unregisterEscapeHotKey();
    EXPECT_TRUE(f.hotKeys.registered.isEmpty());
    // A refused Escape is not held, so the next dictation asks again.
    f.hotKeys.answer = GlobalHotKeys::Registration::Taken;
    f.shortcuts.registerEscapeHotKey();
    f.hotKeys.answer = GlobalHotKeys::Registration::Registered;
    f.shortcuts.registerEscapeHotKey();
    // The refused attempt left nothing held, so the next call registers again and exactly one
    // Escape is held.
    EXPECT_EQ(f.hotKeys.registered, QList<quint32>{LXGlobalShortcuts::kEscapeHotKeyIdentifier});
}

TEST(GlobalShortcuts, CaptureSuspendsTheShortcutAndProbesLeaveNothingRegistered) {
    Fixture f;
    storeShortcut(QStringLiteral("right-control"));
    f.shortcuts.setupShortcut();
    // Right Control is pressed before capture starts, so the watch has a press pending.
    f.shortcuts.handleModifierShortcutEvent(keyDown(62, 1));
    // Capture stops the modifier watch.
    f.shortcuts.beginShortcutCapture();
    EXPECT_FALSE(f.hotKeys.modifierHandler);

    // The app's shortcut modifier flags are converted to the platform's keyflags for the probe,
    // and a free combination answers true without being kept.
    EXPECT_TRUE(f.shortcuts.canRegisterShortcut(40, LXShortcutModifierCommand | LXShortcutModifierShift));
    ASSERT_EQ(f.hotKeys.probes.size(), 1u);
    EXPECT_EQ(f.hotKeys.probes[0].flags, keyflags::Command | keyflags::Shift);
    EXPECT_TRUE(f.hotKeys.registered.isEmpty());
    f.hotKeys.answer = GlobalHotKeys::Registration::Taken;
    // A Taken answer makes the probe report false.
    EXPECT_FALSE(f.shortcuts.canRegisterShortcut(40, LXShortcutModifierCommand));

    // The key was held when capture began: re-arming forgets that, so its release does
    // nothing and the next tap counts.
    f.shortcuts.endShortcutCapture();
    ASSERT_TRUE(f.hotKeys.modifierHandler);
    f.hotKeys.modifierHandler(keyUp(62, 0));
    EXPECT_EQ(f.toggles, 0);
    f.hotKeys.modifierHandler(keyDown(62, 1));
    f.hotKeys.modifierHandler(keyUp(62, 0));
    // Only a press and release seen after the watch was re-armed toggles.
    EXPECT_EQ(f.toggles, 1);
}

} // namespace
