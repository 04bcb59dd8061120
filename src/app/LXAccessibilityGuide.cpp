/*
 * Decides when to offer turning on the desktop accessibility bus and carries out the user's
 * answer. `showIfNeeded` checks a per-user defaults flag and then the bus, and schedules `present`
 * after a short delay. `present` asks the presenter for the alert. Its "open" choice leads to
 * `openSettings`, which enables the bus and then either reports success in the capsule and posts
 * `AccessibilityBusDidEnableNotification`, or hands the failure text to the presenter.
 */
#include "app/LXAccessibilityGuide.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "settings/LXSettingsKeys.h"

#include <QTimer>

namespace {

// The capsule's line for the switch found on or just turned on.
const QString kSwitchOnResult = QStringLiteral("辅助功能权限已开启");

} // namespace

LXAccessibilityGuide::LXAccessibilityGuide(platform::AccessibilityBus &bus,
                                           std::unique_ptr<LXAccessibilityGuidePresenter> presenter,
                                           std::function<void(const QString &)> showCapsuleResult)
    : bus_(bus), presenter_(std::move(presenter)), showCapsuleResult_(std::move(showCapsuleResult)) {}

void LXAccessibilityGuide::showIfNeeded() {
    platform::Defaults &defaults = platform::Defaults::standard();
    // The flag is read first: once the guide was offered, no launch needs to ask the bus.
    if (defaults.boolean(LXDidShowAccessibilityGuideDefaultsKey).value_or(false))
        return;
    if (bus_.isEnabled())
        return;
    // The flag is set before the alert appears, so quitting during the delay or dismissing the
    // alert still counts as offered. When the bus is already on at launch, the flag stays unset
    // and a later launch checks again.
    defaults.set(LXDidShowAccessibilityGuideDefaultsKey, true);
    // The timer's context is the guide, so it does not fire once the guide is destroyed.
    // `present(false)` checks the bus again at that moment, and a bus turned on during the delay
    // shows nothing.
    QTimer::singleShot(kLaunchDelayMs, this, [this] { present(false); });
}

void LXAccessibilityGuide::present(bool force) {
    // With the bus on, no alert appears. Only a forced request says so in the capsule; the
    // automatic launch check stays silent.
    if (bus_.isEnabled()) {
        if (force && showCapsuleResult_)
            showCapsuleResult_(kSwitchOnResult);
        return;
    }
    platform::log(QStringLiteral("Brindlecove accessibility guide shown"));
    presenter_->presentGuideAlert(
        QStringLiteral("请开启 Brindlecove 的辅助功能权限"),
        QStringLiteral(
            "Brindlecove 需要辅助功能权限，才能在语音处理完成后自动回到原来的输入框并粘贴文字。\n\n"
            "点击“开启辅助功能总线”，Brindlecove 会开启桌面的辅助功能总线（AT-SPI）。"
            "开启后建议退出并重新打开 Brindlecove 和要输入文字的应用。"),
        QStringLiteral("开启辅助功能总线"), QStringLiteral("稍后"),
        // The presenter, and with it its alert, ends with the guide.
        [this](LXAccessibilityGuidePresenter::Choice choice) {
            // "Later" and closing the alert both do nothing, so the bus is changed only by an
            // explicit click.
            if (choice == LXAccessibilityGuidePresenter::Choice::OpenSettings)
                openSettings();
        });
}

void LXAccessibilityGuide::openSettings() {
    QString problem;
    // On failure `enable` fills `problem`, and that text is both logged and shown to the user.
    if (bus_.enable(&problem)) {
        platform::log(QStringLiteral("Brindlecove accessibility bus enabled"));
        if (showCapsuleResult_)
            showCapsuleResult_(kSwitchOnResult);
        // The notification goes out only after a successful enable, following the capsule line.
        platform::NotificationCenter::defaultCenter().post(platform::AccessibilityBusDidEnableNotification);
        return;
    }
    platform::log(QStringLiteral("Brindlecove accessibility bus could not be enabled: %1").arg(problem));
    presenter_->showProblem(problem);
}

void LXAccessibilityGuide::openSettingsDirectly() {
    // Same path as `openSettings`, with no extra bus check first.
    openSettings();
}
