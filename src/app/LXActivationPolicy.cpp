/*
 * Keeps one process-wide taskbar policy in an atomic value and applies it to ordinary top-level
 * windows, either to all created ones at once or to one window before it is shown.
 */
#include "app/LXActivationPolicy.h"

#include "platform/WindowStates.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <atomic>

namespace {
// Starts as Regular, so windows appear in the taskbar until a policy is set.
std::atomic<LXActivationPolicy> current{LXActivationPolicy::Regular};

bool isOrdinaryWindow(const QWidget &widget) {
    return widget.isWindow() && widget.windowType() == Qt::Window;
}
} // namespace

void LXSetActivationPolicy(LXActivationPolicy policy) {
    current.store(policy);
}

LXActivationPolicy LXCurrentActivationPolicy() {
    return current.load();
}

void LXApplyActivationPolicy(LXActivationPolicy policy) {
    LXSetActivationPolicy(policy);
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // A window never shown gets the state when it is.
        if (window->testAttribute(Qt::WA_WState_Created))
            LXApplyActivationPolicyToWindow(*window);
    }
}

void LXApplyActivationPolicyToWindow(QWidget &window) {
    // Tool windows and popups have other window types, so they return here unchanged.
    if (!isOrdinaryWindow(window))
        return;
    if (QWindow *handle = window.windowHandle())
        platform::setWindowShownInTaskbar(*handle,
                                          LXCurrentActivationPolicy() == LXActivationPolicy::Regular);
}
