/*
 * Sets an X11 input shape on the window from the region's rectangles through the XShape extension,
 * leaving its drawing untouched. It returns early, changing nothing, when there is no X11 display
 * or the server lacks the extension.
 */
#include "platform/WindowInput.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <vector>

namespace platform {

void setWindowInputRegion(QWindow &window, const QRegion &region) {
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase))
        return;
    std::vector<XRectangle> rectangles;
    for (const QRect &r : region) {
        rectangles.push_back({static_cast<short>(r.x()), static_cast<short>(r.y()),
                              static_cast<unsigned short>(r.width()),
                              static_cast<unsigned short>(r.height())});
    }
    // ShapeSet replaces any earlier input shape instead of combining with it, at offset 0,0. An
    // empty region gives zero rectangles, so the window then takes no pointer input at all.
    XShapeCombineRectangles(display, static_cast<::Window>(window.winId()), ShapeInput, 0, 0,
                            rectangles.data(), static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
    XFlush(display);
}

} // namespace platform
