/*
 * Keeps the program's taskbar presence in line with a stored setting. A request, from any thread,
 * is carried to the main thread, writes the setting, takes a new generation and switches the
 * activation policy at once or, with the Control Center visible, after a short delay. Every later
 * callback checks the generation and drops itself once a newer request has come. Independently, an
 * application-wide event filter applies the policy to each window as it is shown.
 */
#include "app/LXTaskbarPresence.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "settings/LXSettingsKeys.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

// The numbers the settle line has always logged: 0 regular, 1 accessory.
long policyNumber(LXActivationPolicy policy) {
    return policy == LXActivationPolicy::Regular ? 0 : 1;
}

bool isKeyWindow(const QWidget *window) {
    return window && QApplication::activeWindow() == window;
}

} // namespace

LXTaskbarPresence::LXTaskbarPresence(Environment environment) : environment_(std::move(environment)) {
    if (!environment_.scheduler)
        environment_.scheduler = &platform::MainLoopScheduler::system();
    if (!environment_.applyPolicy)
        environment_.applyPolicy = LXApplyActivationPolicy;
    // Without an application object no filter is installed, and windows shown later get no policy
    // here.
    if (qApp)
        qApp->installEventFilter(this);
}

LXTaskbarPresence::~LXTaskbarPresence() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool LXTaskbarPresence::eventFilter(QObject *watched, QEvent *event) {
    // Before the window is mapped, so the manager takes it on with the right state.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            LXApplyActivationPolicyToWindow(*widget);
    }
    return QObject::eventFilter(watched, event);
}

void LXTaskbarPresence::setShowsApplicationInDock(bool show) {
    // On the object's own thread the request runs directly; a blocking queued call from that
    // thread would deadlock.
    if (QThread::currentThread() == thread()) {
        requestOnMainThread(show);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, show] { requestOnMainThread(show); }, Qt::BlockingQueuedConnection);
}

void LXTaskbarPresence::requestOnMainThread(bool show) {
    // The launch applies the value it read; only a change is written.
    platform::Defaults &defaults = platform::Defaults::standard();
    if (defaults.boolean(LXShowApplicationInDockDefaultsKey) != show)
        defaults.set(LXShowApplicationInDockDefaultsKey, show);
    // For example, hide at generation 1 then show at generation 2 within 0.15 s: the delayed call
    // for 1 finds generation_ at 2 and does nothing.
    const quint64 generation = ++generation_;
    QWidget *window = environment_.controlCenterWindow ? environment_.controlCenterWindow() : nullptr;
    const bool visible = window && window->isVisible();
    const LXActivationPolicy target = show ? LXActivationPolicy::Regular : LXActivationPolicy::Accessory;
    if (!visible) {
        switchPolicy(generation, window, false, target);
        return;
    }
    // The window or this object may be destroyed during the delay; the guards turn that into a
    // null window or a skipped call.
    QPointer<QWidget> guard(window);
    QPointer<LXTaskbarPresence> self(this);
    environment_.scheduler->after(kVisibleWindowDelaySeconds, [self, generation, guard, target] {
        if (self)
            self->switchPolicy(generation, guard.data(), true, target);
    });
}

void LXTaskbarPresence::switchPolicy(quint64 generation, QWidget *window, bool wasVisible,
                                     LXActivationPolicy target) {
    // When the policy is already the target, nothing is applied and no settle line is logged.
    if (generation != generation_ || LXCurrentActivationPolicy() == target)
        return;
    // Focus is handed back only if the window was on screen, the program was active and that
    // window was the active one before the switch.
    const bool restoreKey =
        wasVisible && QGuiApplication::applicationState() == Qt::ApplicationActive && isKeyWindow(window);
    environment_.applyPolicy(target);
    QPointer<QWidget> guard(window);
    QPointer<LXTaskbarPresence> self(this);
    if (restoreKey) {
        // On a later turn, and only while no newer request has come and the window still exists
        // and is visible.
        environment_.scheduler->after(0, [self, generation, guard] {
            if (!self || generation != self->generation_ || !guard || !guard->isVisible())
                return;
            guard->raise();
            guard->activateWindow();
        });
    }
    // Logs the state once the switch has had time to take effect, unless a newer request
    // superseded it.
    environment_.scheduler->after(kSettleSeconds, [self, generation, guard] {
        if (!self || generation != self->generation_)
            return;
        platform::log(
            QStringLiteral("Brindlecove Dock transition settled: policy=%1 active=%2 visible=%3 key=%4")
                .arg(policyNumber(LXCurrentActivationPolicy()))
                .arg(QGuiApplication::applicationState() == Qt::ApplicationActive ? 1 : 0)
                .arg(guard && guard->isVisible() ? 1 : 0)
                .arg(isKeyWindow(guard) ? 1 : 0));
    });
}
