#include "platform/WindowStates.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace platform {

void setWindowSkipsTaskbarAndPager(QWindow &window) {
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const ::Window id = static_cast<::Window>(window.winId());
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
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom atom = XInternAtom(display, name, False);
        if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(atoms.data()), static_cast<int>(atoms.size()));
    XFlush(display);
}

} // namespace platform
