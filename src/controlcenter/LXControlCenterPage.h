#pragma once

#include "controlcenter/layout/LXCCLayoutMetrics.h"

#include <QString>

#include <memory>

class LXControlCenterWindowController;
class QWidget;

// One page of the Control Center. The window controller makes one object per page through
// the page's factory (LXControlCenterPageFactories.cpp) and keeps it for its own life; the
// object builds its page's view whenever the controller asks (once at construction, and at
// every show for the overview, polish styles, settings and account pages) and keeps what the
// page remembers between builds. It reaches the widget factories, the action bridge and the
// layout through the controller.
class LXControlCenterPage {
public:
    explicit LXControlCenterPage(LXControlCenterWindowController &controller) : controller_(controller) {}
    virtual ~LXControlCenterPage() = default;
    LXControlCenterPage(const LXControlCenterPage &) = delete;
    LXControlCenterPage &operator=(const LXControlCenterPage &) = delete;

    // A new view of the page, 756 x 614 at the base geometry (start from
    // controller().basePageTitle). The controller owns it from then on, names it after the
    // page, registers its layout baselines and lays it out.
    virtual QWidget *buildPage() = 0;

    // The page became the current one and is about to be revealed (a reload of its content).
    virtual void pageWillShow() {}
    // The page was revealed coming from another page, or as the first page shown.
    virtual void pageDidEnterFromAnotherPage() {}
    // While true, a return to the application does not rebuild the page (it would interrupt
    // what the user is doing on it).
    virtual bool interruptsActivationRefresh() const { return false; }
    // The user closes the window: end anything that must not outlive it being on screen.
    virtual void windowWillClose() {}
    // The stores changed ("LXHistoryStoreDidChangeNotification",
    // "LXRecoveryTaskStoreDidChangeNotification"); called on the main thread.
    virtual void historyStoreDidChange() {}
    virtual void recoveryTaskStoreDidChange() {}
    // Runs in every window layout pass after the adaptive pass, for what the generic rules
    // cannot express.
    virtual void layoutForMetrics(const LXCCLayoutMetrics &metrics) { (void)metrics; }

protected:
    LXControlCenterWindowController &controller() const { return controller_; }

private:
    LXControlCenterWindowController &controller_;
};

// The page of an identifier whose own page is not built yet: the base page with its title.
class LXCCPlaceholderPage : public LXControlCenterPage {
public:
    LXCCPlaceholderPage(LXControlCenterWindowController &controller, QString title);
    QWidget *buildPage() override;

private:
    QString title_;
};

// The page object for an identifier: its factory's, or a placeholder titled after it.
std::unique_ptr<LXControlCenterPage> LXMakeControlCenterPage(const QString &identifier,
                                                             LXControlCenterWindowController &controller);
