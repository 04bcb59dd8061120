#include "platform/WindowStates.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

Display *x11Display() {
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Adds or removes states in the property of a window the manager has not taken on yet.
void changeStateProperty(Display *display, ::Window id, const std::vector<const char *> &names, bool add) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    // Keep the states already there: Qt adds its own (above, for a window that stays on top)
    // to whatever it finds when it maps the window.
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, id, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        atoms.assign(values, values + count);
    }
    if (data)
        XFree(data);
    for (const char *name : names) {
        const Atom atom = XInternAtom(display, name, False);
        const auto found = std::find(atoms.begin(), atoms.end(), atom);
        if (add && found == atoms.end())
            atoms.push_back(atom);
        else if (!add && found != atoms.end())
            atoms.erase(found);
    }
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(atoms.data()), static_cast<int>(atoms.size()));
}

// A mapped window's states belong to the manager: it is asked through the root window.
void requestStateChange(Display *display, ::Window id, const char *name, bool add) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0; // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, name, False));
    event.xclient.data.l[3] = 1; // a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

bool isMapped(Display *display, ::Window id) {
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(display, id, &attributes) && attributes.map_state != IsUnmapped;
}

} // namespace

void setWindowSkipsTaskbarAndPager(QWindow &window) {
    Display *display = x11Display();
    if (!display)
        return;
    changeStateProperty(display, static_cast<::Window>(window.winId()),
                        {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, true);
    XFlush(display);
}

void setWindowShownInTaskbar(QWindow &window, bool shown) {
    Display *display = x11Display();
    if (!display)
        return;
    const auto id = static_cast<::Window>(window.winId());
    if (isMapped(display, id))
        requestStateChange(display, id, "_NET_WM_STATE_SKIP_TASKBAR", !shown);
    else
        changeStateProperty(display, id, {"_NET_WM_STATE_SKIP_TASKBAR"}, !shown);
    XFlush(display);
}

} // namespace platform
