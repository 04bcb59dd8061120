#include "app/LXAccessibilityGuide.h"
#include "kit/LXCCWindowPlacement.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

class MessageBoxPresenter final : public LXAccessibilityGuidePresenter {
public:
    Choice runGuideAlert(const QString &message, const QString &informativeText, const QString &openTitle,
                         const QString &laterTitle) override {
        QMessageBox alert;
        alert.setIcon(QMessageBox::Information);
        alert.setWindowTitle(QStringLiteral("Brindlecove"));
        alert.setText(message);
        alert.setInformativeText(informativeText);
        QPushButton *open = alert.addButton(openTitle, QMessageBox::AcceptRole);
        alert.addButton(laterTitle, QMessageBox::RejectRole);
        alert.setDefaultButton(open);
        // Placed before it is shown, so the window manager frames it where it is put; the
        // size from its layout is close to the one it takes when shown.
        alert.adjustSize();
        LXCCPlaceOpeningWindow(&alert);
        alert.show();
        alert.raise();
        alert.activateWindow();
        alert.exec();
        return alert.clickedButton() == open ? Choice::OpenSettings : Choice::Later;
    }

    void showProblem(const QString &line) override {
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Brindlecove"), line, QMessageBox::Ok);
        alert.exec();
    }
};

} // namespace

std::unique_ptr<LXAccessibilityGuidePresenter> LXAccessibilityGuidePresenter::makeAlertPresenter() {
    return std::make_unique<MessageBoxPresenter>();
}
