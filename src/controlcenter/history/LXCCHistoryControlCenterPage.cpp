#include "controlcenter/history/LXCCHistoryControlCenterPage.h"

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/history/LXCCHistoryPage.h"
#include "controlcenter/overview/LXCCControlCenterPreview.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"

namespace {

// The frame's page object around the history page: the shared stores and the window's hooks.
// The window's layout places the page through the views the page hands over.
class HistoryControlCenterPage : public LXControlCenterPage {
public:
    explicit HistoryControlCenterPage(LXControlCenterWindowController &controller)
        : LXControlCenterPage(controller), page_(environment(controller)) {}

    QWidget *buildPage() override {
        LXCCFlippedView *view = controller().basePageTitle(
            QStringLiteral("历史记录"), QStringLiteral("查看、搜索和管理语音转写、润色结果与录音文件。"),
            false);
        page_.buildInto(view);
        return view;
    }
    void pageWillShow() override { page_.reloadHistoryPage(); }
    void historyStoreDidChange() override { page_.historyStoreDidChange(); }
    void recoveryTaskStoreDidChange() override { page_.recoveryTaskStoreDidChange(); }
    LXCCHistoryPage &page() { return page_; }

private:
    static LXCCHistoryPage::Environment environment(LXControlCenterWindowController &controller) {
        LXCCHistoryPage::Environment environment;
        environment.store = &LXHistoryStore::sharedStore();
        environment.recovery = &LXRecoveryTaskStore::sharedStore();
        environment.defaults = &platform::Defaults::standard();
        // The snapshot modes keep every setting in memory and open the stores read-only; the
        // page stays empty there unless the mode asks for the stored records.
        environment.preview = LXCCIsControlCenterPreview() && !controller.snapshotListsStoredHistory();
        environment.window = [&controller] { return static_cast<QWidget *>(controller.window()); };
        environment.openHistorySettings = [&controller] { controller.showHistorySettings(); };
        environment.layoutViews = &controller.historyLayoutViews();
        environment.layoutWindow = [&controller](QWidget *view) {
            controller.captureAdaptiveBaseline(view, true);
            controller.layoutControlCenterForCurrentSize();
        };
        return environment;
    }

    LXCCHistoryPage page_;
};

} // namespace

std::unique_ptr<LXControlCenterPage> LXMakeHistoryPage(LXControlCenterWindowController &controller) {
    return std::make_unique<HistoryControlCenterPage>(controller);
}

LXCCHistoryPage *LXControlCenterHistoryPage(const LXControlCenterWindowController &controller) {
    auto *object = dynamic_cast<HistoryControlCenterPage *>(controller.pageObject(LXCCPageHistory));
    return object ? &object->page() : nullptr;
}
