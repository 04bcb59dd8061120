/*
 * Decides whether a top-level widget is an ordinary window or dialog that the window manager
 * handles and that can take focus.
 */
#include "app/LXUserWindows.h"

#include <QWidget>

bool LXIsUserWindow(const QWidget &widget) {
    const Qt::WindowType type = widget.windowType();
    const Qt::WindowFlags flags = widget.windowFlags();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !flags.testFlag(Qt::BypassWindowManagerHint) && !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
}
