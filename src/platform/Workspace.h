#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// A desktop application as the window system shows it: the process and, when it has one,
// its top-level window. On X11 the identifier is the WM_CLASS class and the name the
// same class, or the process name when the window has no class.
struct RunningApplication {
    qint32 processIdentifier = 0;
    QString bundleIdentifier;
    QString localizedName;
    // WM_CLASS instance name (empty when unknown), used to recognise terminal emulators.
    QString instanceName;
    quint64 window = 0;
};

// The front application, activation and process state. Panels and the desktop are never
// reported as the front application.
class Workspace {
public:
    using ActivationHandler = std::function<void(const RunningApplication &)>;
    using ObserverToken = quint64;

    virtual ~Workspace() = default;

    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The application of a live process; none when it is gone or a zombie.
    virtual std::optional<RunningApplication> runningApplication(qint32 processIdentifier) = 0;
    virtual bool isTerminated(qint32 processIdentifier) = 0;
    // Asks the window manager to bring the application's window to the front.
    virtual bool activate(const RunningApplication &application) = 0;
    // The title of the application's front-most normal window (panels and the desktop
    // skipped), trimmed; empty when it shows none.
    virtual QString visibleWindowTitle(const RunningApplication & /*application*/) { return {}; }
    // The frames of the desktop's shown panels (dock windows), in the X screen's pixels. A
    // panel that reserves no strip of the work area still hides what opens under it.
    virtual QList<QRect> panelFrames() { return {}; }
    // Handlers run on the main thread whenever another application comes to the front.
    // Register and remove on the main thread.
    virtual ObserverToken addActivationObserver(ActivationHandler handler) = 0;
    virtual void removeActivationObserver(ObserverToken token) = 0;

    // The X11 desktop (a workspace without applications when no display answers), owned by
    // the current Runtime.
    static Workspace &shared();
};

// True when the process exists and is not a zombie (read from /proc).
bool processIsAlive(qint32 processIdentifier);

} // namespace platform
