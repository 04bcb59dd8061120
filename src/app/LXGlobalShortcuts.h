#pragma once

#include "app/LXAppParts.h"
#include "platform/GlobalHotKeys.h"

#include <QString>

#include <functional>

// The recording shortcut and Escape. A recorded combination is a global hot key; a
// modifier key is watched and toggles when it is released after being pressed alone, with
// no other key or button pressed while it was held. Escape is
// taken from the desktop only while there is something to cancel. Main thread only.
class LXGlobalShortcuts : public LXShortcuts {
public:
    struct Actions {
        std::function<void()> toggleRecording;
        std::function<void()> cancelCurrentTask;
        // While a forced update is required no recording shortcut is active.
        std::function<bool()> forceUpdateRequired;
        // Shown once when the stored combination is held by another program.
        std::function<void(const QString &message)> showMessage;
        // Told when a forced update kept the shortcut off, so that the menu's recording
        // item stays greyed out.
        std::function<void()> refreshRecordingMenuItemState;
    };

    static constexpr quint32 kRecordingHotKeyIdentifier = 1;
    static constexpr quint32 kEscapeHotKeyIdentifier = 2;
    static constexpr quint32 kEscapeKeyCode = 53;

    LXGlobalShortcuts(platform::GlobalHotKeys &hotKeys, Actions actions);
    // Releases every grab and detaches from the hot-key center, which outlives it.
    ~LXGlobalShortcuts() override;

    void installHotKeyHandler() override;
    void setupShortcut() override;
    void registerEscapeHotKey() override;
    void unregisterEscapeHotKey() override;

    void unregisterShortcut() override;
    void handleModifierShortcutEvent(const platform::GlobalHotKeys::InputEvent &event);

    // The shortcut recorder: suspend the shortcut while a combination is typed, re-arm it
    // afterwards, and ask whether a candidate combination is free.
    void beginShortcutCapture() override;
    void endShortcutCapture() override;
    bool canRegisterShortcut(quint32 keyCode, quint32 modifiers) override;

    // The message shown when the stored combination is taken.
    static QString takenShortcutMessage(const QString &storedName, const QString &usedName);

private:
    bool registerRecordingHotKey(quint32 keyCode, quint32 modifiers, bool *taken);
    void registerModifierShortcut();

    platform::GlobalHotKeys &hotKeys_;
    Actions actions_;
    bool hotKeyRegistered_ = false;
    bool escapeRegistered_ = false;
    bool modifierWatched_ = false;
    // The watched key is down, and nothing else was pressed since it went down.
    bool fnWasDown_ = false;
    bool modifierAlone_ = false;
    // The stored identifier last reported as taken, so one refusal is told only once.
    QString reportedTakenIdentifier_;
};

// Carbon modifier bits of a recorded combination as key flags.
quint64 LXKeyFlagsForShortcutModifiers(quint32 modifiers);
