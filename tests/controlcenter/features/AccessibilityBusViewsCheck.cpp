#include "controlcenter/ControlCenterTestSupport.h"

#include "app/LXAccessibilityGuide.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/features/LXCCFeaturesPage.h"
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCSwitchView.h"
#include "platform/Accessibility.h"
#include "platform/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

// Runs on a private session bus (dbus-run-session) that can start the real AT-SPI bus
// launcher: the Control Center's views read the bus itself, and the settings page's switch
// turns it on through the application's guide.

namespace {

// The guide's alerts never come up here: the switch acts directly.
struct NoAlerts : LXAccessibilityGuidePresenter {
    void presentGuideAlert(const QString &, const QString &, const QString &, const QString &,
                           std::function<void(Choice)>) override {}
    void showProblem(const QString &line) override { ADD_FAILURE() << line.toStdString(); }
};

class GuideTarget : public LXControlCenterActionTarget, public LXControlCenterAccessibilityActions {
public:
    void openAccessibilitySettingsDirectly() override { guide.openSettingsDirectly(); }
    void presentAccessibilityGuide() override { guide.present(true); }

    QStringList capsule;
    LXAccessibilityGuide guide{platform::AccessibilityBus::shared(), std::make_unique<NoAlerts>(),
                               [this](const QString &line) { capsule << line; }};
};

QWidget *readinessPill(cctest::Harness &harness) {
    return LXCCSubviewWithIdentifier(harness.controller->page(LXCCPageOverview),
                                     QStringLiteral("overview-readiness"));
}

TEST(AccessibilityBusViews, ShowTheBusOffAndTheSwitchTurnsItOn) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    ASSERT_FALSE(platform::AccessibilityBus::shared().isEnabled());
    // A desktop session has a display, with which synthesized paste needs no permission: that
    // answer stays yes for the paste whatever the bus, and is not what the views show.
    qputenv("DISPLAY", ":0");
    EXPECT_TRUE(platform::Accessibility::shared().isProcessTrusted());
    GuideTarget target;
    cctest::Harness harness(&target);

    harness.controller->showPage(LXCCPageOverview);
    EXPECT_NE(readinessPill(harness), nullptr);

    harness.controller->showPage(LXCCPageFeatures);
    auto *page = dynamic_cast<LXCCFeaturesPage *>(harness.controller->pageObject(LXCCPageFeatures));
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->accessibilitySwitch()->on());
    ASSERT_TRUE(page->accessibilitySwitch()->interactive());
    kittest::click(page->accessibilitySwitch(), QPointF(10, 10));

    EXPECT_TRUE(platform::AccessibilityBus::shared().isEnabled());
    EXPECT_TRUE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")));
    EXPECT_EQ(target.capsule, QStringList{QStringLiteral("辅助功能权限已开启")});
    EXPECT_TRUE(page->accessibilitySwitch()->on());
    EXPECT_FALSE(page->accessibilitySwitch()->interactive());

    harness.controller->showPage(LXCCPageOverview);
    EXPECT_EQ(readinessPill(harness), nullptr);
    EXPECT_TRUE(platform::Accessibility::shared().isProcessTrusted());
}

} // namespace
