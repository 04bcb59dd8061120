/*
 * Builds the features page for the Control Center window. It fills the page's Environment with
 * lambdas that reach the accessibility bus, the history page and the dictionary and speedtest
 * pages through the controller. It then adds the sections in the order
 * LXCCMakeFeaturesPageSections returns them.
 */
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/dictionary/LXCCDictionaryControlCenterPage.h"
#include "controlcenter/dictionary/LXCCDictionaryPage.h"
#include "controlcenter/features/LXCCFeaturesPage.h"
#include "controlcenter/history/LXCCHistoryControlCenterPage.h"
#include "controlcenter/speedtest/LXCCSpeedtestControlCenterPage.h"
#include "controlcenter/speedtest/LXCCSpeedtestPage.h"
#include "platform/AccessibilityBus.h"

std::unique_ptr<LXControlCenterPage> LXMakeFeaturesPage(LXControlCenterWindowController &controller) {
    LXCCFeaturesPage::Environment environment;
    environment.accessibilityBusEnabled = [] { return platform::AccessibilityBus::shared().isEnabled(); };
    // These lambdas hold the controller by reference, so the controller must outlive the page.
    environment.historyPage = [&controller] { return LXControlCenterHistoryPage(controller); };
    environment.clearDictionaryEntries = [&controller](QObject *sender) {
        // Pages are looked up again on each call, and a missing page makes the clear do nothing.
        if (LXCCDictionaryPage *dictionary = LXControlCenterDictionaryPage(controller))
            dictionary->clearEntries(sender);
    };
    environment.clearMetricsRecords = [&controller](QObject *sender) {
        if (LXCCSpeedtestPage *speedtest = LXControlCenterSpeedtestPage(controller))
            speedtest->clearMetricsRecords(sender);
    };
    auto page = std::make_unique<LXCCFeaturesPage>(controller, std::move(environment));
    for (std::unique_ptr<LXCCFeaturesPageSection> &section : LXCCMakeFeaturesPageSections(controller))
        page->addSection(std::move(section));
    return page;
}
