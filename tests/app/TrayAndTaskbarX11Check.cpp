// Runs under a throwaway X server with openbox and a tray host (x11_tray_test.sh): the tray
// icon is embedded in the host's window and drawn in the panel's tint, and the taskbar
// switch changes the window manager's skip-taskbar state of shown and newly shown windows.
#include "app/LXStatusItemMenu.h"
#include "app/LXTaskbarPresence.h"
#include "platform/DesktopColorScheme.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace {

Display *display() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// The windows from this one up to the root, this one first.
std::vector<::Window> ancestors(::Window window) {
    std::vector<::Window> chain;
    while (window) {
        chain.push_back(window);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display(), window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        window = parent;
    }
    return chain;
}

// The class part of WM_CLASS ("trayer" for the tray host's panel).
QString windowClass(::Window window) {
    XClassHint hint = {};
    if (!XGetClassHint(display(), window, &hint))
        return {};
    const QString name = QString::fromLocal8Bit(hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

// Qt's own XEmbed icon window.
QWidget *trayIconWindow() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->objectName() == QLatin1String("QSystemTrayIconSys"))
            return window;
    return nullptr;
}

TEST(TrayX11, TheIconIsEmbeddedInTheTrayHostAndDrawnInThePanelTint) {
    const bool darkPanel = qgetenv("BRINDLECOVE_TRAY_PANEL") == "dark";
    qputenv("GTK_THEME", darkPanel ? "Adwaita:dark" : "Adwaita");
    platform::forgetDesktopColorScheme();
    ASSERT_TRUE(runUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
        << "no tray host answers";

    LXStatusItemMenu status({});
    status.setupStatusItem();
    ASSERT_TRUE(
        runUntil([&] { return status.statusItem()->geometry().isValid() && trayIconWindow(); }, 10000));
    const QRect reported = status.statusItem()->geometry();
    EXPECT_GE(reported.width(), 16);
    EXPECT_GE(reported.height(), 16);

    // The host took our window in: one of its ancestors is the tray host's own window.
    QWidget *icon = trayIconWindow();
    QStringList classes;
    ASSERT_TRUE(runUntil([&] {
        classes.clear();
        for (::Window window : ancestors(static_cast<::Window>(icon->winId())))
            classes << windowClass(window);
        return classes.contains(QStringLiteral("trayer"));
    })) << classes.join(QLatin1Char('/')).toStdString();

    // What the screen shows where the icon is: the glyph in the panel's tint over the
    // panel's colour. The host may still be moving its panel, so the place is asked of the
    // X server each time (Qt does not follow its window into the host's).
    const auto iconWindow = static_cast<::Window>(icon->winId());
    QRect geometry;
    int glyph = 0;
    const bool drawn = runUntil([&] {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(display(), iconWindow, DefaultRootWindow(display()), 0, 0, &rootX, &rootY,
                                   &child))
            return false;
        geometry = QRect(QPoint(rootX, rootY), reported.size());
        if (!QGuiApplication::primaryScreen()->geometry().contains(geometry))
            return false;
        const QImage shot =
            QGuiApplication::primaryScreen()
                ->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const int panel = qGray(shot.pixel(0, 0));
        glyph = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int luma = qGray(shot.pixel(x, y));
                glyph += darkPanel ? luma > panel + 120 : luma < panel - 120;
            }
        return glyph >= geometry.width() * geometry.height() / 12;
    });
    if (const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR"); !folder.isEmpty()) {
        // The tray's end of the panel, four times enlarged.
        const QRect around = geometry.adjusted(-60, -8, 8, 8);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
            .scaled(around.size() * 4)
            .save(QDir(folder).filePath(QStringLiteral("tray-%1.png").arg(darkPanel ? "dark" : "light")));
    }
    EXPECT_TRUE(drawn) << "glyph pixels " << glyph << " in " << geometry.width() << "x" << geometry.height()
                       << " at " << geometry.x() << "," << geometry.y();
}

QList<QString> windowStates(QWidget &window) {
    Display *d = display();
    QList<QString> names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, static_cast<::Window>(window.winId()), XInternAtom(d, "_NET_WM_STATE", False),
                           0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(d, atoms[i]);
            names << QString::fromLatin1(name);
            XFree(name);
        }
        XFree(data);
    }
    return names;
}

bool skipsTaskbar(QWidget &window) {
    return windowStates(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST(TaskbarX11, TheSwitchReachesShownWindowsAndWindowsShownLater) {
    LXSetActivationPolicy(LXActivationPolicy::Regular);
    LXTaskbarPresence presence({});
    QWidget shown;
    shown.setWindowTitle(QStringLiteral("shown"));
    shown.show();
    ASSERT_TRUE(runUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }));
    EXPECT_FALSE(skipsTaskbar(shown));

    presence.setShowsApplicationInDock(false);
    EXPECT_TRUE(runUntil([&] { return skipsTaskbar(shown); }));

    // Shown after the switch: out of the taskbar from its first map on.
    QWidget later;
    later.setWindowTitle(QStringLiteral("later"));
    later.show();
    ASSERT_TRUE(runUntil([&] { return later.windowHandle() && later.windowHandle()->isExposed(); }));
    EXPECT_TRUE(skipsTaskbar(later));

    presence.setShowsApplicationInDock(true);
    EXPECT_TRUE(runUntil([&] { return !skipsTaskbar(shown) && !skipsTaskbar(later); }));

    // The capsule's kind of window keeps its own state.
    QWidget tool(nullptr, Qt::Tool);
    tool.show();
    ASSERT_TRUE(runUntil([&] { return tool.windowHandle() && tool.windowHandle()->isExposed(); }));
    presence.setShowsApplicationInDock(false);
    ASSERT_TRUE(runUntil([&] { return skipsTaskbar(shown); }));
    EXPECT_FALSE(skipsTaskbar(tool));
}

} // namespace
