#include "app/LXAccessibilityGuide.h"
#include "kit/LXCCConfirmationAlert.h"

#include <QPointer>

namespace {

// The guide's alerts in the toolkit's look, each a window of its own: the user can go on
// using the Control Center, the sign-in window and the tray menu while one is up.
class ToolkitAlertPresenter final : public LXAccessibilityGuidePresenter {
public:
    ~ToolkitAlertPresenter() override {
        // An answer must not reach a guide that is going away.
        delete guideAlert_;
        delete problemAlert_;
    }

    void presentGuideAlert(const QString &message, const QString &informativeText, const QString &openTitle,
                           const QString &laterTitle, std::function<void(Choice)> answer) override {
        if (guideAlert_) {
            guideAlert_->raise();
            guideAlert_->activateWindow();
            return;
        }
        LXCCAlert *alert = makeAlert(message, informativeText);
        alert->setInformational(true);
        alert->addButtonWithTitle(openTitle);
        alert->addButtonWithTitle(laterTitle);
        guideAlert_ = alert;
        alert->beginSheetModalForWindow(nullptr, [this, answer = std::move(answer)](int response) {
            // The answered alert lingers hidden until its deferred deletion: a request from
            // now on must show a new alert, not raise that one.
            guideAlert_ = nullptr;
            answer(response == LXCCAlertFirstButtonReturn ? Choice::OpenSettings : Choice::Later);
        });
    }

    void showProblem(const QString &line) override {
        delete problemAlert_;
        LXCCAlert *alert = makeAlert(QStringLiteral("未能开启辅助功能总线"), line);
        alert->addButtonWithTitle(QStringLiteral("知道了"));
        problemAlert_ = alert;
        alert->beginSheetModalForWindow(nullptr, {});
    }

private:
    static LXCCAlert *makeAlert(const QString &message, const QString &informativeText) {
        auto *alert = new LXCCAlert;
        alert->setWindowTitle(QStringLiteral("Brindlecove"));
        alert->setMessageText(message);
        alert->setInformativeText(informativeText);
        return alert;
    }

    QPointer<LXCCAlert> guideAlert_;
    QPointer<LXCCAlert> problemAlert_;
};

} // namespace

std::unique_ptr<LXAccessibilityGuidePresenter> LXAccessibilityGuidePresenter::makeAlertPresenter() {
    return std::make_unique<ToolkitAlertPresenter>();
}
