#pragma once

#include "platform/KeyCodes.h"

#include <QObject>

#include <functional>
#include <memory>

namespace platform {

// Key combinations taken from the whole desktop, and modifier keys watched while another
// program has the focus. On X11 a combination is a passive grab on the root window (with
// the NumLock and CapsLock variants, so the lock keys never break it); a combination
// another program already grabbed is refused by the X server, which is "taken" here.
// Modifier keys are watched without a grab, through raw key events, so every program still
// receives them. Events are read on the main thread from a connection of our own.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    enum class Registration { Registered, Taken, Unavailable };
    // Receives the identifier under which a pressed combination was registered.
    using HotKeyHandler = std::function<void(quint32 identifier)>;
    // Receives every press and release of a modifier key; the flags are those of the
    // modifier keys held after the event.
    using ModifierHandler = std::function<void(const KeyEvent &event)>;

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
