#pragma once

#include "app/LXAppParts.h"

#include <memory>

class LXControlCenterActionTarget;
class LXControlCenterWindowController;

// The running application's Control Center: the window controller is made on the first
// request, with the delegate as its action target, and kept until the delegate ends.
class LXControlCenterWindowPart : public LXControlCenterWindows {
public:
    explicit LXControlCenterWindowPart(LXControlCenterActionTarget &target);
    ~LXControlCenterWindowPart() override;

    void showPage(const QString &page) override;
    void showModelsField(LXModelsPageField field) override;
    // The polish styles page with the editor for a new style open over it.
    void showAddCustomPolishStyleEditor() override;
    void syncPolishLevelFromPreferences() override;
    QWidget *window() override;
    LXControlCenterWindowController *controller() const { return controller_.get(); }

private:
    // The controller, made on the first request.
    LXControlCenterWindowController &madeController();

    LXControlCenterActionTarget &target_;
    std::unique_ptr<LXControlCenterWindowController> controller_;
};
