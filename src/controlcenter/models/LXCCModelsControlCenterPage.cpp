#include "controlcenter/models/LXCCModelsControlCenterPage.h"

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/models/LXCCModelsPage.h"

namespace {

// The frame's page object around the models page. The page is built once; closing the window
// masks the keys again, so a key revealed on screen is hidden when the window comes back.
class ModelsControlCenterPage : public LXControlCenterPage {
public:
    explicit ModelsControlCenterPage(LXControlCenterWindowController &controller)
        : LXControlCenterPage(controller), page_(controller, {}) {}

    QWidget *buildPage() override { return page_.modelsPage(); }
    void windowWillClose() override { page_.maskKeyInputs(); }

private:
    LXCCModelsPage page_;
};

} // namespace

std::unique_ptr<LXControlCenterPage> LXMakeModelsPage(LXControlCenterWindowController &controller) {
    return std::make_unique<ModelsControlCenterPage>(controller);
}
