/*
 * Connects the account page to the window controller. The page object builds one LXCCAccountPage
 * at construction and gives it an environment of closures that call back into the controller. Each
 * build makes the titled blank page and has the account page fill it from the controller's
 * membership state. The closures hold the controller by reference, so the page object must not
 * outlive it.
 */
#include "controlcenter/account/LXCCAccountControlCenterPage.h"

#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/account/LXCCAccountPage.h"

namespace {

// The window controller keeps the account message and rebuilds the page; the page object only
// hands the controller's pieces to the page.
class AccountControlCenterPage final : public LXControlCenterPage {
public:
    explicit AccountControlCenterPage(LXControlCenterWindowController &controller)
        : LXControlCenterPage(controller), page_(environment(controller)) {}

    QWidget *buildPage() override {
        // No footer line; the subtitle is left empty because the blank page never shows one.
        LXCCFlippedView *view = controller().basePageTitle(QStringLiteral("账号与会员"), QString(), false);
        // The state is read again on each build, so a rebuild after an account action shows the
        // new state.
        page_.buildInto(view, controller().membershipState());
        return view;
    }

private:
    static LXCCAccountPage::Environment environment(LXControlCenterWindowController &controller) {
        LXCCAccountPage::Environment environment;
        // The capability is looked up from the action target on every call, not once when the page
        // is made.
        environment.actions = [&controller] {
            return LXControlCenterCapability<LXControlCenterAccountActions>(controller.appActionTarget());
        };
        environment.card = [&controller](const QRectF &frame) { return controller.card(frame); };
        environment.button = [&controller](const QString &title, const QRectF &frame, bool primary) {
            return controller.buttonWithTitle(title, frame, primary);
        };
        // The message is kept on the controller because the account page stores none, so it
        // survives each rebuild.
        environment.message = [&controller] {
            return LXCCAccountMessage{controller.membershipAccountMessage(),
                                      controller.membershipAccountMessageIsError()};
        };
        environment.setMessage = [&controller](const LXCCAccountMessage &message) {
            controller.setMembershipAccountMessage(message.text, message.isError);
        };
        environment.refreshChrome = [&controller] { controller.refreshMembershipChrome(); };
        // Without the account capability this does nothing; unlike performAppAction, it does not
        // beep.
        environment.openSignIn = [&controller] {
            if (auto *account =
                    LXControlCenterCapability<LXControlCenterAccountActions>(controller.appActionTarget()))
                account->showMembershipAuthentication();
        };
        return environment;
    }

    LXCCAccountPage page_;
};

} // namespace

std::unique_ptr<LXControlCenterPage> LXMakeAccountPage(LXControlCenterWindowController &controller) {
    return std::make_unique<AccountControlCenterPage>(controller);
}
