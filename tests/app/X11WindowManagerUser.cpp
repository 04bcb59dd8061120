// What a user does to the program's windows through the window manager, for the X11 tests:
//   close TITLE   activates the managed window of that title and presses Alt+F4 (the window
//                 manager's close, typed through XTest), then waits until the window is gone;
//   shown TITLE   waits until a window of that title is mapped, not hidden, on the current
//                 desktop and on top of the others.
// Exits 0 when that happened within the time allowed, 1 (saying what it saw) otherwise.
#include "support/OtherXClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Generous for a loaded machine: each wait ends as soon as its condition holds.
constexpr auto kTimeLimit = std::chrono::seconds(20);

Display *display = nullptr;

Atom atom(const char *name) {
    return XInternAtom(display, name, False);
}

// The items of a property of 32-bit values (windows, atoms, cardinals).
std::vector<unsigned long> longs(Window window, const char *property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, atom(property), 0, 1024, False, type, &actualType, &format,
                           &count, &remaining, &data) == Success &&
        data && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

std::string title(Window window) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"),
                           &actualType, &format, &count, &remaining, &data) == Success &&
        data)
        text.assign(reinterpret_cast<const char *>(data), count);
    if (data)
        XFree(data);
    return text;
}

bool mapped(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The managed, mapped window of that title, in stacking order (bottom first); 0 when none.
Window managedWindow(const std::string &wanted) {
    for (const unsigned long window :
         longs(DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
        if (title(window) == wanted && mapped(window))
            return window;
    return 0;
}

bool waitFor(const std::function<bool()> &condition) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

unsigned long activeWindow() {
    const auto active = longs(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : active.front();
}

void requestActivation(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: the user's own choice
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

int close(const std::string &wanted) {
    const Window window = managedWindow(wanted);
    if (!window) {
        std::fprintf(stderr, "no window \"%s\" to close\n", wanted.c_str());
        return 1;
    }
    requestActivation(window);
    if (!waitFor([window] { return activeWindow() == window; })) {
        std::fprintf(stderr, "\"%s\" never became the active window\n", wanted.c_str());
        return 1;
    }
    OtherXClient keyboard;
    keyboard.tap({XK_Alt_L, XK_F4});
    XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const bool gone = waitFor([window] { return !mapped(window); });
    XSetErrorHandler(previous);
    if (!gone) {
        std::fprintf(stderr, "\"%s\" is still open after Alt+F4\n", wanted.c_str());
        return 1;
    }
    return 0;
}

// Mapped, not hidden (minimised or shaded), on the current desktop (or all) and on top.
bool usable(Window window) {
    if (!window || !mapped(window))
        return false;
    for (const unsigned long state : longs(window, "_NET_WM_STATE", XA_ATOM))
        if (state == atom("_NET_WM_STATE_HIDDEN"))
            return false;
    const auto desktop = longs(window, "_NET_WM_DESKTOP", XA_CARDINAL);
    const auto current = longs(DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    if (desktop.empty() || current.empty() ||
        (desktop.front() != current.front() && desktop.front() != 0xFFFFFFFF))
        return false;
    const auto stacking = longs(DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    return !stacking.empty() && stacking.back() == window;
}

int shown(const std::string &wanted) {
    if (waitFor([&wanted] { return usable(managedWindow(wanted)); }))
        return 0;
    const Window window = managedWindow(wanted);
    std::fprintf(stderr, "no usable window \"%s\" (%s)\n", wanted.c_str(),
                 window ? "mapped, but hidden, elsewhere or below another" : "none mapped");
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "shown") != 0)) {
        std::fprintf(stderr, "usage: %s close|shown TITLE\n", argv[0]);
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int status = std::strcmp(argv[1], "close") == 0 ? close(argv[2]) : shown(argv[2]);
    XCloseDisplay(display);
    return status;
}
