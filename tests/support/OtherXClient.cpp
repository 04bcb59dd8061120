/*
 * A connection to the X server of its own feeds keys, buttons, Num Lock state and key grabs
 * through XTest and XKB. Each call ends with XSync, so the server has handled the request before
 * the call returns.
 */
#include "support/OtherXClient.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <iterator>

OtherXClient::OtherXClient() : display_(XOpenDisplay(nullptr)) {}

OtherXClient::~OtherXClient() {
    if (display_)
        XCloseDisplay(display_);
}

// Keys go down in order and come up in reverse: {Control, v} gives Control down, v down, v up,
// Control up.
void OtherXClient::tap(std::initializer_list<unsigned long> chord) {
    for (const unsigned long keysym : chord)
        key(keysym, true);
    for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
        key(*it, false);
}

void OtherXClient::key(unsigned long keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down, 0);
    XSync(display_, False);
}

void OtherXClient::button(unsigned int number, bool down) {
    XTestFakeButtonEvent(display_, number, down, 0);
    XSync(display_, False);
}

void OtherXClient::setNumLock(bool on) {
    XkbLockModifiers(display_, XkbUseCoreKbd, Mod2Mask, on ? Mod2Mask : 0);
    XSync(display_, False);
}

// The grab on the root window matches only this exact modifier set, so one made with no modifiers
// does not catch the key while Num Lock (Mod2) is on.
void OtherXClient::grab(unsigned long keysym, unsigned int modifiers, bool on) {
    const Window root = DefaultRootWindow(display_);
    const KeyCode keycode = XKeysymToKeycode(display_, keysym);
    if (on)
        XGrabKey(display_, keycode, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    else
        XUngrabKey(display_, keycode, modifiers, root);
    XSync(display_, False);
}
