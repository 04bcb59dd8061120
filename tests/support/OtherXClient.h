#pragma once

#include <initializer_list>

// Xlib's own name for a connection; its headers stay out of here because their macros
// (None, Bool, Status) clash with GoogleTest's and Qt's names.
struct _XDisplay;

// A second X client on a connection of its own, as another program on the desktop: types
// keys and clicks through XTest and holds key grabs. Keys are X keysyms (XK_Control_R, ...).
class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient &) = delete;
    OtherXClient &operator=(const OtherXClient &) = delete;

    bool connected() const { return display_ != nullptr; }

    // Presses the keys in order and releases them in reverse.
    void tap(std::initializer_list<unsigned long> chord);
    void key(unsigned long keysym, bool down);
    // A pointer button (1 the primary) pressed or let go where the pointer is.
    void button(unsigned int number, bool down);
    void setNumLock(bool on);
    void grab(unsigned long keysym, unsigned int modifiers, bool on);

private:
    _XDisplay *display_;
};
