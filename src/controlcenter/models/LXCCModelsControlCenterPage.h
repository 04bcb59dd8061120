#pragma once

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/models/LXCCModelsPage.h"

#include <memory>

class LXControlCenterWindowController;

// The frame's page object around the models page. The page is built once; closing the window
// masks the keys again, so a key revealed on screen is hidden when the window comes back.
class LXCCModelsControlCenterPage : public LXControlCenterPage {
public:
    explicit LXCCModelsControlCenterPage(LXControlCenterWindowController &controller);

    QWidget *buildPage() override;
    void windowWillClose() override;
    // That control scrolled into view and focused (the page must be built).
    void showField(LXModelsPageField field) { page_.showField(field); }

private:
    LXCCModelsPage page_;
};

// The models page in the Control Center: made once by the page registry and never rebuilt.
std::unique_ptr<LXControlCenterPage> LXMakeModelsPage(LXControlCenterWindowController &controller);
