// Runs under a throwaway X server with openbox and a tray host (x11_tray_test.sh): the tray
// icon is embedded in an XEmbed host's window and drawn in the panel's tint, a
// StatusNotifierItem host sees the item with its icon and menu, the taskbar switch
// changes the window manager's skip-taskbar state of shown and newly shown windows, and a
// second launch reaches the program with the icon docked in a tray host and without one.
#include "app/AppDelegate.h"
#include "app/LXStatusItemMenu.h"
#include "app/LXTaskbarPresence.h"
#include "platform/AccessibilityBus.h"
#include "platform/DesktopColorScheme.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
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

// Qt's own XEmbed icon window now, 0 while there is none. Qt throws its icon widget away
// and docks a new one whenever a tray host announces itself, which a host starting along
// with us does after we may have docked already: the window is looked up each time, never
// kept.
::Window trayIconWindow() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->objectName() == QLatin1String("QSystemTrayIconSys"))
            return static_cast<::Window>(window->internalWinId());
    return 0;
}

// The classes of the window and its ancestors; the tray host took our icon in when one of
// them is "trayer".
QStringList ancestorClasses(::Window window) {
    QStringList classes;
    for (::Window ancestor : ancestors(window))
        classes << windowClass(ancestor);
    return classes;
}

// Our icon as the screen shows it inside the tray host's panel: where it is and how many of
// its pixels stand clearly off the panel's colour (the glyph, or on a panel of the glyph's own
// tone its halo).
struct ShownIcon {
    QRect geometry;
    int glyph = 0;

    bool drawn() const { return glyph > 0 && glyph >= geometry.width() * geometry.height() / 12; }
};

// The host may still be moving its panel, so the place is asked of the X server each time
// (Qt does not follow its window into the host's), and only of a window the host shows.
ShownIcon shownIcon(bool darkPanel) {
    ShownIcon shown;
    const ::Window iconWindow = trayIconWindow();
    XWindowAttributes attributes = {};
    if (!ancestorClasses(iconWindow).contains(QStringLiteral("trayer")) ||
        !XGetWindowAttributes(display(), iconWindow, &attributes) || attributes.map_state != IsViewable)
        return shown;
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display(), iconWindow, DefaultRootWindow(display()), 0, 0, &rootX, &rootY,
                               &child))
        return shown;
    shown.geometry = QRect(rootX, rootY, attributes.width, attributes.height);
    if (!QGuiApplication::primaryScreen()->geometry().contains(shown.geometry))
        return shown;
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, rootX, rootY, attributes.width, attributes.height)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const int panel = qGray(shot.pixel(0, 0));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const int luma = qGray(shot.pixel(x, y));
            shown.glyph += darkPanel ? luma > panel + 120 : luma < panel - 120;
        }
    return shown;
}

// What a tray host broadcasts when it takes the tray over, as a restarted panel does.
void announceTrayHost() {
    Display *d = display();
    const ::Window root = DefaultRootWindow(d);
    const Atom selection = XInternAtom(
        d, QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(d))).constData(), False);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(d, "MANAGER", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(selection);
    event.xclient.data.l[2] = static_cast<long>(XGetSelectionOwner(d, selection));
    XSendEvent(d, root, False, StructureNotifyMask, &event);
    XFlush(d);
}

TEST(TrayX11, TheIconIsEmbeddedInTheTrayHostAndReadsOnItsPanelWhateverTheTheme) {
    const bool darkPanel = qgetenv("BRINDLECOVE_TRAY_PANEL") == "dark";
    const bool darkTheme = qgetenv("BRINDLECOVE_TRAY_THEME") == "dark";
    qputenv("GTK_THEME", darkTheme ? "Adwaita:dark" : "Adwaita");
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
    QStringList classes;
    ASSERT_TRUE(runUntil([&] {
        classes = ancestorClasses(trayIconWindow());
        return classes.contains(QStringLiteral("trayer"));
    })) << classes.join(QLatin1Char('/')).toStdString();

    ShownIcon shown;
    EXPECT_TRUE(runUntil([&] { return (shown = shownIcon(darkPanel)).drawn(); }))
        << "glyph pixels " << shown.glyph << " in " << shown.geometry.width() << "x"
        << shown.geometry.height() << " at " << shown.geometry.x() << "," << shown.geometry.y();
    if (const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR"); !folder.isEmpty()) {
        // The tray's end of the panel, four times enlarged.
        const QRect around = shown.geometry.adjusted(-60, -8, 8, 8);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
            .scaled(around.size() * 4)
            .save(
                QDir(folder).filePath(QStringLiteral("tray-%1-panel-%2-theme.png")
                                          .arg(darkPanel ? "dark" : "light", darkTheme ? "dark" : "light")));
    }

    // A host that announces itself again, as one starting along with us does after we may
    // have docked: Qt docks a new icon window, and that one is shown and drawn as well.
    const ::Window first = trayIconWindow();
    announceTrayHost();
    ASSERT_TRUE(runUntil([&] { return trayIconWindow() && trayIconWindow() != first; }))
        << "the icon window was not replaced";
    EXPECT_TRUE(runUntil([&] { return (shown = shownIcon(darkPanel)).drawn(); }))
        << "after the host announced itself again: glyph pixels " << shown.glyph << " in "
        << shown.geometry.width() << "x" << shown.geometry.height() << " at " << shown.geometry.x() << ","
        << shown.geometry.y();
}

// The Control Center as the status menu opens it: the pages it was asked to show.
struct ControlCenterPages : LXControlCenterWindows {
    void showPage(const QString &identifier) override { shown << identifier; }
    QStringList shown;
};

struct SwitchOff : platform::AccessibilityBus {
    bool isEnabled() override { return false; }
    bool enable(QString *) override { return false; }
};

// The resident program as a second launch finds it: the tray icon set up by the real status
// menu (docked when a tray host runs: BRINDLECOVE_TRAY_PANEL is set) and every window closed.
TEST(ActivationX11, ASecondLaunchOpensTheOverviewUnlessAWindowIsOpen) {
    ControlCenterPages controlCenter;
    SwitchOff bus;
    LXStatusItemMenu *status = nullptr;
    AppDelegate delegate(
        [&](AppDelegate &) {
            LXAppParts parts;
            parts.session = std::make_unique<LXSessionControl>();
            LXStatusItemMenu::Environment environment;
            environment.controlCenter = [&]() -> LXControlCenterWindows * { return &controlCenter; };
            auto menu = std::make_unique<LXStatusItemMenu>(environment);
            status = menu.get();
            parts.statusMenu = std::move(menu);
            parts.shortcuts = std::make_unique<LXShortcuts>();
            parts.presence = std::make_unique<LXApplicationPresence>();
            parts.account = std::make_unique<LXAccountIntegration>();
            parts.localEngines = std::make_unique<LXLocalEngines>();
            parts.releaseStatus = std::make_unique<LXReleaseStatusCheck>();
            return parts;
        },
        bus, LXAccessibilityGuidePresenter::makeAlertPresenter(), [](int) {});
    status->setupStatusItem();
    if (qEnvironmentVariableIsSet("BRINDLECOVE_TRAY_PANEL")) {
        ASSERT_TRUE(runUntil(
            [] { return ancestorClasses(trayIconWindow()).contains(QStringLiteral("trayer")); }, 10000))
            << "the icon was not docked";
    } else {
        ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host answers";
    }

    delegate.activateForAnotherLaunch();
    EXPECT_EQ(controlCenter.shown.join(u',').toStdString(), "overview");

    // A window of ours, minimised: it comes back and takes the focus, and nothing else opens.
    QWidget window;
    window.setWindowTitle(QStringLiteral("open"));
    window.show();
    ASSERT_TRUE(runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    window.showMinimized();
    ASSERT_TRUE(runUntil([&] { return !window.windowHandle()->isExposed(); }));
    controlCenter.shown.clear();
    delegate.activateForAnotherLaunch();
    EXPECT_TRUE(runUntil([&] { return window.windowHandle()->isExposed() && window.isActiveWindow(); }));
    EXPECT_TRUE(controlCenter.shown.isEmpty()) << controlCenter.shown.join(u',').toStdString();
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

// Any D-Bus reply value as plain variants: lists for arrays and structures, maps for
// dictionaries, byte arrays for "ay".
QVariant plain(const QVariant &value);

QVariant plain(const QDBusArgument &argument) {
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        return argument.asVariant();
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        argument >> inner;
        return plain(inner.variant());
    }
    case QDBusArgument::ArrayType: {
        if (argument.currentSignature() == QLatin1String("ay")) {
            QByteArray bytes;
            argument >> bytes;
            return bytes;
        }
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd())
            list << plain(argument);
        argument.endArray();
        return list;
    }
    case QDBusArgument::StructureType: {
        QVariantList fields;
        argument.beginStructure();
        while (!argument.atEnd())
            fields << plain(argument);
        argument.endStructure();
        return fields;
    }
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QString key = plain(argument).toString();
            map.insert(key, plain(argument));
            argument.endMapEntry();
        }
        argument.endMap();
        return map;
    }
    default:
        return {};
    }
}

QVariant plain(const QVariant &value) {
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return plain(value.value<QDBusArgument>());
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value;
}

// Our item lives in this process and answers on the main thread, so the call must not
// block it: the reply is awaited with the event loop running.
QVariant callBus(const QString &service, const QString &path, const QString &interface, const QString &method,
                 const QVariantList &arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 5000);
    if (!runUntil([&] { return pending.isFinished(); }, 6000))
        return {};
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    QVariantList values;
    for (const QVariant &value : reply.arguments())
        values << plain(value);
    return values.size() == 1 ? values.front() : QVariant(values);
}

// The labels of a menu layout (id, properties, children), depth first, "—" for separators,
// "◉" and "○" before radio items, "✓" after a checked box.
void collectLabels(const QVariant &layout, QStringList &labels) {
    const QVariantList node = layout.toList();
    if (node.size() < 3)
        return;
    const QVariantMap properties = node[1].toMap();
    const bool checked = properties.value(QStringLiteral("toggle-state")).toInt() == 1;
    const QString toggle = properties.value(QStringLiteral("toggle-type")).toString();
    if (properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
        labels << QStringLiteral("—");
    else if (toggle == QLatin1String("radio"))
        labels << (checked ? QStringLiteral("◉ ") : QStringLiteral("○ ")) +
                      properties.value(QStringLiteral("label")).toString();
    else if (properties.contains(QStringLiteral("label")))
        labels << properties.value(QStringLiteral("label")).toString() +
                      (checked ? QStringLiteral(" ✓") : QString());
    for (const QVariant &child : node[2].toList())
        collectLabels(child, labels);
}

// The id of the first item with this label.
int itemWithLabel(const QVariant &layout, const QString &label) {
    const QVariantList node = layout.toList();
    if (node.size() < 3)
        return -1;
    if (node[1].toMap().value(QStringLiteral("label")).toString() == label)
        return node[0].toInt();
    for (const QVariant &child : node[2].toList())
        if (const int id = itemWithLabel(child, label); id >= 0)
            return id;
    return -1;
}

TEST(TrayStatusNotifier, ThePanelHostSeesOurItemWithItsIconAndMenuAndItsClicksAct) {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    int quits = 0;
    LXStatusItemMenu::Environment environment;
    environment.shortcutDisplayName = [] { return QStringLiteral("右 Ctrl"); };
    environment.quit = [&] { ++quits; };
    LXStatusItemMenu status(environment);
    status.setupStatusItem();

    QString item;
    ASSERT_TRUE(runUntil([&] {
        const QStringList items =
            callBus(watcher, QStringLiteral("/StatusNotifierWatcher"), properties, QStringLiteral("Get"),
                    {watcher, QStringLiteral("RegisteredStatusNotifierItems")})
                .toStringList();
        item = items.value(0);
        return !item.isEmpty();
    })) << "no item registered with the watcher";
    const QString service = item.section(QLatin1Char('/'), 0, 0);
    const QString path = item.contains(QLatin1Char('/'))
                             ? QLatin1Char('/') + item.section(QLatin1Char('/'), 1)
                             : QStringLiteral("/StatusNotifierItem");
    const QVariantMap itemProperties = callBus(service, path, properties, QStringLiteral("GetAll"),
                                               {QStringLiteral("org.kde.StatusNotifierItem")})
                                           .toMap();
    ASSERT_FALSE(itemProperties.isEmpty()) << item.toStdString();
    EXPECT_EQ(itemProperties.value(QStringLiteral("ToolTip")).toList().value(2).toString(),
              QStringLiteral("Brindlecove"));

    // Our drawing, at a size the host can use: ARGB in network byte order.
    QImage icon;
    for (const QVariant &pixmap : itemProperties.value(QStringLiteral("IconPixmap")).toList()) {
        const QVariantList fields = pixmap.toList();
        const int width = fields.value(0).toInt(), height = fields.value(1).toInt();
        const QByteArray bytes = fields.value(2).toByteArray();
        if (width < 16 || bytes.size() != width * height * 4 || (!icon.isNull() && icon.width() <= width))
            continue;
        icon = QImage(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + 4 * (y * width + x);
                icon.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
    }
    ASSERT_FALSE(icon.isNull()) << "no icon pixmap";
    if (const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR"); !folder.isEmpty())
        icon.scaled(icon.size() * 4)
            .save(QDir(folder).filePath(QStringLiteral("tray-status-notifier-item.png")));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    int glyph = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            glyph += qAlpha(icon.pixel(x, y)) > 128;
    EXPECT_GE(glyph, icon.width() * icon.height() / 12);

    // The menu the host shows, and a click on it reaching our action.
    const QString menuPath = itemProperties.value(QStringLiteral("Menu")).toString();
    ASSERT_FALSE(menuPath.isEmpty());
    const QString dbusMenu = QStringLiteral("com.canonical.dbusmenu");
    const QVariant layout =
        callBus(service, menuPath, dbusMenu, QStringLiteral("GetLayout"), {0, -1, QStringList()})
            .toList()
            .value(1);
    QStringList labels;
    collectLabels(layout, labels);
    // A host that builds its menu with Qt shows the shortcut's name after the tab in its
    // shortcut column, as ours does.
    EXPECT_EQ(labels,
              QStringList({"开始/停止录音\t右 Ctrl", "—", "概览", "模型选择", "润色风格", "◉ 风格1 · 自然",
                           "○ 风格2 · 整理", "○ 风格3 · 结构", "—", "添加自定义风格", "个人词典", "历史记录",
                           "测速记录", "—", "功能设置", "—", "退出"}));
    const int quit = itemWithLabel(layout, QStringLiteral("退出"));
    ASSERT_GE(quit, 0);
    callBus(service, menuPath, dbusMenu, QStringLiteral("Event"),
            {quit, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(runUntil([&] { return quits == 1; }));
}

} // namespace
