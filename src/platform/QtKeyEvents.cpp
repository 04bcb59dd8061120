#include "platform/QtKeyEvents.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace platform {

namespace {

// The keysym on the first level of the first group for an X keycode; 0 without the X
// keyboard map. Defined after Xlib's headers, whose macros (KeyPress, None) clash with Qt's.
quint32 unshiftedKeysymForKeycode(quint32 keycode);

} // namespace

std::optional<KeyEvent> keyEventFromQt(const QKeyEvent &event) {
    const bool pressed = event.type() == QEvent::KeyPress;
    if (!pressed && event.type() != QEvent::KeyRelease)
        return std::nullopt;
    quint32 keysym = unshiftedKeysymForKeycode(event.nativeScanCode());
    if (keysym == 0)
        keysym = event.nativeVirtualKey();
    if (keysym == 0)
        return std::nullopt;
    return keyEventFromX11(pressed, keysym, event.nativeModifiers());
}

} // namespace platform

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

quint32 unshiftedKeysymForKeycode(quint32 keycode) {
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || keycode == 0 || keycode > 255)
        return 0;
    return quint32(XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0));
}

} // namespace

} // namespace platform
