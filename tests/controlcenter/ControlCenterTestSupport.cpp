/*
 * Builds the harness's controller, routing its clock, beeps, link opening and on-device locale
 * answer through the harness's own fields, so a test can set or read them at any time.
 */
#include "ControlCenterTestSupport.h"

namespace cctest {

Harness::Harness(LXControlCenterActionTarget *target, const QStringList &arguments) {
    LXControlCenterWindowController::Options options;
    options.now = [this] { return clock; };
    options.beep = [this] { ++beeps; };
    options.openUrl = [this](const QString &url) { openedUrls << url; };
    options.onScreen = false;
    options.arguments = arguments;
    options.onDeviceRecognizerUnservedLocale = [this] { return onDeviceUnservedLocale; };
    controller = std::make_unique<LXControlCenterWindowController>(target, std::move(options));
}

} // namespace cctest
