#include "controlcenter/speedtest/LXCCSpeedtestControlCenterPage.h"

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/speedtest/LXCCSpeedtestPage.h"

namespace {

// The frame's page object around the speed-record page, which is never changed in place: a
// filter change or a clearing builds it again from the metrics file, and so does every show
// of the page and the window when the metrics change while the page is on screen.
class SpeedtestControlCenterPage : public LXControlCenterPage {
public:
    explicit SpeedtestControlCenterPage(LXControlCenterWindowController &controller)
        : LXControlCenterPage(controller), page_(environment(controller)) {}

    QWidget *buildPage() override { return page_.buildPage(); }
    // Dictations made while the page was out of sight changed the file it shows.
    void pageWillShow() override { controller().rebuildPageKeepingVisibility(LXCCPageSpeedtest); }
    void layoutForMetrics(const LXCCLayoutMetrics &metrics) override {
        page_.layoutForPageSize(metrics.pageWidth, metrics.contentHeight);
    }
    LXCCSpeedtestPage &page() { return page_; }

private:
    static LXCCSpeedtestPage::Environment environment(LXControlCenterWindowController &controller) {
        LXCCSpeedtestPage::Environment environment;
        environment.rebuildPage = [&controller] {
            controller.rebuildPageKeepingVisibility(LXCCPageSpeedtest);
        };
        environment.window = [&controller] { return static_cast<QWidget *>(controller.window()); };
        return environment;
    }

    LXCCSpeedtestPage page_;
};

} // namespace

std::unique_ptr<LXControlCenterPage> LXMakeSpeedtestPage(LXControlCenterWindowController &controller) {
    return std::make_unique<SpeedtestControlCenterPage>(controller);
}

LXCCSpeedtestPage *LXControlCenterSpeedtestPage(const LXControlCenterWindowController &controller) {
    auto *object = dynamic_cast<SpeedtestControlCenterPage *>(controller.pageObject(LXCCPageSpeedtest));
    return object ? &object->page() : nullptr;
}
