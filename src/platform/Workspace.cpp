/*
 * Answers the Workspace interface on X11. Process liveness comes from /proc; the front
 * application, its windows, titles, panels and activation come from EWMH and ICCCM properties read
 * over XCB. XcbDesktop wraps one connection with its root window and atoms interned once at
 * construction. X11Workspace holds one XcbDesktop for queries and, from the first activation
 * observer on, a second one whose socket a QSocketNotifier watches for root property changes. A
 * _NET_ACTIVE_WINDOW change resolves the front application through the query connection and hands
 * it to every registered handler. Without a window manager, focus, client lists and activation
 * fall back to plain X calls.
 */
#include "platform/Workspace.h"

#include "platform/Runtime.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Zero and negative identifiers are rejected before /proc is touched. A process that is gone has
// no stat file, so the open fails and it counts as dead.
bool processIsAlive(qint32 processIdentifier) {
    if (processIdentifier <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processIdentifier));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the last ')' (the command name may itself hold one).
    const qsizetype close = line.lastIndexOf(')');
    // The stat line reads "pid (comm) S ...", so the state letter sits two characters after the
    // last ')'. For "42 (a) b) Z 1" the last ')' precedes " Z", giving 'Z', a zombie; 'X' marks a
    // dead task. A line too short to hold the letter counts as dead.
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

namespace {

// The process's command name from /proc, with its trailing newline trimmed. It is empty when no
// such process exists.
QString processName(qint32 processIdentifier) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(processIdentifier));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

// XCB replies and errors are malloc'ed and released with free().
template <typename T> std::unique_ptr<T, decltype(&std::free)> own(T *reply) {
    // Pairs the reply with free, so each early return releases it. A null reply gives an empty
    // pointer, which callers test before use.
    return {reply, &std::free};
}

// EWMH and ICCCM reads over one XCB connection. XCB reports errors per request, so a
// window that vanished between two reads costs a failed read and nothing more.
class XcbDesktop {
public:
    // Connects to the display that DISPLAY names; xcb_connect fills in the screen number, and the
    // setup's roots are walked to that screen's root window. On a failed connection connection_
    // stays null, which isConnected reports, and root_ and the atoms stay unset.
    XcbDesktop() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        // Interns each name listed in atoms_ once, so later lookups read the map with no server
        // round trip. atom() throws std::out_of_range for a name missing from that list.
        for (auto &[name, atom] : atoms_)
            atom = intern(name.c_str());
    }
    ~XcbDesktop() {
        if (connection_)
            xcb_disconnect(connection_);
    }
    XcbDesktop(const XcbDesktop &) = delete;
    XcbDesktop &operator=(const XcbDesktop &) = delete;

    bool isConnected() const { return connection_ != nullptr; }
    xcb_connection_t *connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const std::string &name) const { return atoms_.at(name); }

    // Reads up to 4096 32-bit items in one round trip. A missing property, or one of another type
    // or format, gives an empty vector. The value length is in bytes, so 12 bytes give 3 values.
    std::vector<quint32> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        std::vector<quint32> values;
        auto reply = own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr));
        if (reply && reply->format == 32 && reply->type == type) {
            const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
            values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
        }
        return values;
    }

    // Only the first item, for single-valued properties such as a window id or a pid. It is
    // nullopt when the property is absent or of another type.
    std::optional<quint32> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        const auto values = cardinals(window, property, type);
        if (values.empty())
            return std::nullopt;
        return values.front();
    }

    // A compliant manager sets _NET_SUPPORTING_WM_CHECK on the root to a nonzero window. An absent
    // or zero value means none runs, and the callers below switch to their fallbacks.
    bool hasWindowManager() const {
        return cardinal(root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).value_or(0) != 0;
    }

    // The top-level client that has the focus: the window manager's _NET_ACTIVE_WINDOW,
    // or without a window manager the X input focus walked up to its top-level window.
    xcb_window_t activeWindow() const {
        if (hasWindowManager())
            return cardinal(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW).value_or(0);
        // Without a manager the server's input focus is asked for. No focus, or PointerRoot, names
        // no single window, so both give 0.
        auto focus = own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
            return 0;
        return topLevelOf(focus->focus);
    }

    // Climbs parents from the given window until one carries _NET_WM_PID or is a direct child of
    // the root. After 64 levels it gives up with 0, so the walk is always bounded.
    xcb_window_t topLevelOf(xcb_window_t window) const {
        for (int depth = 0; depth < 64 && window != XCB_NONE; ++depth) {
            if (processOf(window))
                return window;
            auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
            // A failed tree query (the window has vanished) returns the window reached so far
            // instead of 0.
            if (!tree || tree->parent == root_ || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
        return 0;
    }

    // With a manager this is the EWMH client list. Otherwise it is every child of the root, mapped
    // or not, and callers filter it with their own tests.
    std::vector<xcb_window_t> clientWindows() const {
        if (hasWindowManager()) {
            const auto list = cardinals(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
            return {list.begin(), list.end()};
        }
        std::vector<xcb_window_t> windows;
        auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
        return windows;
    }

    // Gives 0 when _NET_WM_PID is absent; callers treat 0 as no process.
    qint32 processOf(xcb_window_t window) const {
        return static_cast<qint32>(cardinal(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL).value_or(0));
    }

    // True when any of the window's type atoms equals any given name. Each name must be among the
    // atoms interned in atoms_.
    bool hasWindowType(xcb_window_t window, std::initializer_list<const char *> names) const {
        for (quint32 type : cardinals(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM)) {
            if (std::any_of(names.begin(), names.end(), [&](const char *name) { return type == atom(name); }))
                return true;
        }
        return false;
    }

    // Docks (panels) and the desktop window take the focus now and then but never text.
    bool isPanelOrDesktop(xcb_window_t window) const {
        return hasWindowType(window, {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"});
    }

    // Each listed dock is checked for being viewable, and its size and its origin in root
    // coordinates are read. Only the size comes from the geometry reply, because that reply's
    // position is relative to the parent. A dock whose request failed, for example because it
    // vanished, is skipped.
    QList<QRect> shownPanelFrames() const {
        QList<QRect> frames;
        for (xcb_window_t window : clientWindows()) {
            if (!hasWindowType(window, {"_NET_WM_WINDOW_TYPE_DOCK"}))
                continue;
            auto attributes = own(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr));
            auto geometry =
                own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
            auto origin = own(xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry && origin)
                frames << QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        }
        return frames;
    }

    // Panels, the desktop and windows without a pid give no application.
    std::optional<RunningApplication> applicationOf(xcb_window_t window) const {
        if (window == XCB_NONE || isPanelOrDesktop(window))
            return std::nullopt;
        const qint32 pid = processOf(window);
        if (pid <= 0)
            return std::nullopt;
        RunningApplication app;
        app.processIdentifier = pid;
        app.window = window;
        auto reply = own(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024), nullptr));
        if (reply && reply->format == 8) {
            // WM_CLASS is two NUL-terminated strings: the instance, then the class.
            const QByteArray bytes(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
            // Splitting "editor\0Editor\0" gives "editor", "Editor" and an empty tail. value()
            // yields an empty array for a missing part, so a property without a class leaves
            // bundleIdentifier empty.
            const QList<QByteArray> parts = bytes.split('\0');
            app.instanceName = QString::fromLocal8Bit(parts.value(0));
            app.bundleIdentifier = QString::fromLocal8Bit(parts.value(1));
        }
        // Falls back to the /proc command name. The display name always copies the identifier.
        if (app.bundleIdentifier.isEmpty())
            app.bundleIdentifier = processName(pid);
        app.localizedName = app.bundleIdentifier;
        return app;
    }

    QString windowTitle(xcb_window_t window) const {
        // Prefers the UTF-8 _NET_WM_NAME and falls back to the ICCCM WM_NAME of type STRING. A
        // title that is empty after trimming moves on to the next source, and when both are empty
        // the result is empty.
        for (const auto &[property, type] :
             {std::pair{atom("_NET_WM_NAME"), atom("UTF8_STRING")},
              std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
            auto reply = own(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr));
            if (!reply || reply->format != 8)
                continue;
            const QString title =
                QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                  xcb_get_property_value_length(reply.get()))
                    .trimmed();
            if (!title.isEmpty())
                return title;
        }
        return {};
    }

    // Front to back: the window manager's stacking order reversed, else the plain list.
    std::vector<xcb_window_t> windowsFrontToBack() const {
        // EWMH lists stacking bottom to top, so reversing puts the top window first. An empty list
        // (no manager, or no support) falls back to the unordered client list.
        const auto stacking = cardinals(root_, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        if (!stacking.empty())
            return {stacking.rbegin(), stacking.rend()};
        return clientWindows();
    }

    bool activate(xcb_window_t window) const {
        // With no manager nothing else raises or focuses windows, so both are done directly. Only
        // the checked focus request's error decides the result; XCB_INPUT_FOCUS_PARENT makes the
        // focus revert to the parent if the window is unmapped.
        if (!hasWindowManager()) {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            auto error = own(xcb_request_check(
                connection_,
                xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)));
            return !error;
        }
        // With a manager, a _NET_ACTIVE_WINDOW client message goes to the root with the
        // substructure masks, which the manager intercepts. The result tells only whether the send
        // failed, not whether the manager complied.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // the request comes from a tool acting for the user
        event.data.data32[1] = XCB_CURRENT_TIME;
        auto error = own(xcb_request_check(
            connection_,
            xcb_send_event_checked(connection_, 0, root_,
                                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                   reinterpret_cast<const char *>(&event))));
        return !error;
    }

private:
    // only_if_exists is 0, so a missing atom is created. A failed reply gives XCB_ATOM_NONE.
    xcb_atom_t intern(const char *name) const {
        auto reply = own(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    // Every name ever passed to atom() must be listed here. The constructor replaces the zeros.
    std::map<std::string, xcb_atom_t> atoms_{{"_NET_ACTIVE_WINDOW", 0},
                                             {"_NET_WM_PID", 0},
                                             {"_NET_CLIENT_LIST", 0},
                                             {"_NET_WM_WINDOW_TYPE", 0},
                                             {"_NET_WM_WINDOW_TYPE_DOCK", 0},
                                             {"_NET_WM_WINDOW_TYPE_DESKTOP", 0},
                                             {"_NET_SUPPORTING_WM_CHECK", 0},
                                             {"_NET_CLIENT_LIST_STACKING", 0},
                                             {"_NET_WM_NAME", 0},
                                             {"UTF8_STRING", 0}};
};

class X11Workspace final : public Workspace {
public:
    // Resolves the focused top-level window. A panel, the desktop, no focus or a window without a
    // pid yields nullopt.
    std::optional<RunningApplication> frontmostApplication() override {
        if (!desktop_.isConnected())
            return std::nullopt;
        return desktop_.applicationOf(desktop_.activeWindow());
    }

    // Liveness is checked first, so a zombie or vanished pid gives nothing even if its window
    // lingers. Next comes a client window of that pid, which supplies the window and WM_CLASS.
    // Without such a window or a display, the result is a window-less application named after the
    // process.
    std::optional<RunningApplication> runningApplication(qint32 processIdentifier) override {
        if (!processIsAlive(processIdentifier))
            return std::nullopt;
        if (desktop_.isConnected()) {
            for (xcb_window_t window : desktop_.clientWindows()) {
                if (desktop_.processOf(window) == processIdentifier) {
                    if (auto app = desktop_.applicationOf(window))
                        return app;
                }
            }
        }
        RunningApplication app;
        app.processIdentifier = processIdentifier;
        app.bundleIdentifier = processName(processIdentifier);
        app.localizedName = app.bundleIdentifier;
        return app;
    }

    bool isTerminated(qint32 processIdentifier) override { return !processIsAlive(processIdentifier); }

    bool activate(const RunningApplication &application) override {
        if (!desktop_.isConnected())
            return false;
        // An application without a window (0) is looked up again by pid, in case it has mapped one
        // since.
        xcb_window_t window = static_cast<xcb_window_t>(application.window);
        if (window == XCB_NONE) {
            if (auto found = runningApplication(application.processIdentifier))
                window = static_cast<xcb_window_t>(found->window);
        }
        return window != XCB_NONE && desktop_.activate(window);
    }

    QList<QRect> panelFrames() override {
        return desktop_.isConnected() ? desktop_.shownPanelFrames() : QList<QRect>();
    }

    QString visibleWindowTitle(const RunningApplication &application) override {
        if (!desktop_.isConnected() || application.processIdentifier <= 0)
            return {};
        // Windows are walked front to back, so the first titled window of the process is the one
        // highest in the stack.
        for (xcb_window_t window : desktop_.windowsFrontToBack()) {
            if (desktop_.processOf(window) != application.processIdentifier ||
                desktop_.isPanelOrDesktop(window))
                continue;
            const QString title = desktop_.windowTitle(window);
            if (!title.isEmpty())
                return title;
        }
        return {};
    }

    // The mutex guards the observer map and the token counter, which readEvents copies from.
    ObserverToken addActivationObserver(ActivationHandler handler) override {
        std::lock_guard lock(mutex_);
        watchActivations();
        // Tokens start at 1 and only increase, so a removed token is never reused.
        const ObserverToken token = nextToken_++;
        observers_.emplace(token, std::move(handler));
        return token;
    }

    void removeActivationObserver(ObserverToken token) override {
        std::lock_guard lock(mutex_);
        // Erasing an unknown token does nothing. The listening connection stays open after the
        // last observer leaves.
        observers_.erase(token);
    }

private:
    // A second connection that only listens for _NET_ACTIVE_WINDOW changes on the root
    // window, read on the main thread.
    void watchActivations() {
        // The listening connection is kept even when it fails or no manager runs, so later
        // registrations do not retry. With no application instance nothing is created, and a later
        // call tries again.
        if (events_ || !QCoreApplication::instance())
            return;
        events_ = std::make_unique<XcbDesktop>();
        if (!events_->isConnected() || !events_->hasWindowManager())
            return;
        // Only property changes on the root are selected, so this connection hears root property
        // changes and nothing else.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(events_->connection(), events_->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(events_->connection());
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events_->connection()),
                                                      QSocketNotifier::Read);
        // The notifier is the connection's context object, so the slot stops when the notifier is
        // destroyed.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { readEvents(); });
    }

    void readEvents() {
        bool activated = false;
        // Every queued event is drained on each wake-up, because XCB may already have read several
        // from the socket. Several activations in one batch give one notification.
        while (xcb_generic_event_t *event = xcb_poll_for_event(events_->connection())) {
            // The top bit of response_type marks events sent by another client, so it is masked
            // off before the type is compared.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t *>(event)->atom ==
                    events_->atom("_NET_ACTIVE_WINDOW"))
                activated = true;
            std::free(event);
        }
        if (!activated)
            return;
        // Focus that moves to a panel, the desktop or nothing gives no application, and then no
        // handler runs.
        const auto app = frontmostApplication();
        if (!app)
            return;
        // Handlers are copied under the lock and called after it is released, so a handler may add
        // or remove observers without deadlocking.
        std::vector<ActivationHandler> handlers;
        {
            std::lock_guard lock(mutex_);
            for (const auto &[token, handler] : observers_)
                handlers.push_back(handler);
        }
        for (const auto &handler : handlers)
            handler(*app);
    }

    // The query connection used by the public methods; events_ is a separate connection that only
    // listens.
    XcbDesktop desktop_;
    std::mutex mutex_;
    std::unique_ptr<XcbDesktop> events_;
    std::unique_ptr<QSocketNotifier> notifier_; // after events_: it watches that connection
    std::map<ObserverToken, ActivationHandler> observers_;
    ObserverToken nextToken_ = 1;
};

} // namespace

// The X11Workspace object held by the current Runtime.
Workspace &Workspace::shared() {
    return Runtime::current().object<X11Workspace>();
}

} // namespace platform
