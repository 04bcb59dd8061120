#pragma once

#include "platform/KeyCodes.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Key combinations taken from the whole desktop, and modifier keys watched while another
// program has the focus. On X11 a combination is a passive grab on the root window (with
// the NumLock and CapsLock variants, so the lock keys never break it); a combination
// another program already grabbed is refused by the X server, which is "taken" here.
// Modifier keys are watched without a grab, through raw key and button events, so every
// program still receives them. Events are read on the main thread from a connection of our own.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    enum class Registration { Registered, Taken, Unavailable };
    // Receives the identifier under which a pressed combination was registered.
    using HotKeyHandler = std::function<void(quint32 identifier)>;
    // A key or pointer button going down or up anywhere on the desktop.
    struct InputEvent {
        enum class Kind { KeyDown, KeyUp, ButtonDown, ButtonUp };
        Kind kind = Kind::KeyDown;
        // The key's virtual key code; absent for a button and for a key the stored
        // numbering has no code for.
        std::optional<quint16> keyCode;
        // Keys and buttons held after the event, this one included when it went down.
        int held = 0;
    };
    // Receives every key and button event while the watch runs, so that a modifier key
    // pressed alone can be told from one pressed as part of a combination.
    using ModifierHandler = std::function<void(const InputEvent &event)>;

    // Connects to the display named by DISPLAY; without one, nothing can be registered.
    // Test doubles that override every operation pass connectToDisplay false.
    explicit GlobalHotKeys(QObject *parent = nullptr, bool connectToDisplay = true);
    ~GlobalHotKeys() override;
    static GlobalHotKeys &shared();

    virtual void setHotKeyHandler(HotKeyHandler handler);
    // The key is a virtual key code, the modifiers are key flags (Control, Option, Shift,
    // Command). A second registration under the same identifier replaces the first.
    virtual Registration registerHotKey(quint32 identifier, quint16 keyCode, quint64 modifierFlags);
    virtual void unregisterHotKey(quint32 identifier);
    // Whether the combination can be registered now; nothing stays registered.
    virtual Registration probe(quint16 keyCode, quint64 modifierFlags);

    virtual bool startModifierWatch(ModifierHandler handler);
    virtual void stopModifierWatch();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace platform
