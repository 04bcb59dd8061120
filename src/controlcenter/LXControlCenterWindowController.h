#pragma once

#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/layout/LXCCLayoutMetrics.h"
#include "controlcenter/layout/LXCCPageLayouts.h"
#include "kit/LXCCColor.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"
#include "kit/LXCCWindow.h"
#include "platform/Error.h"
#include "platform/MainLoopScheduler.h"
#include "settings/LXModelsPageField.h"

#include <QAbstractButton>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class LXCCActionView;
class LXCCInputView;
class LXCCModelSelectView;
class LXCCNavItemView;
class LXCCSelectView;

// The Control Center: one resizable window with the sidebar on the left and one page at a
// time in the content pane on its right. The application delegate makes one when a page is
// first asked for and keeps it; the snapshot modes make their own without an action target.
// Closing the window only hides it: pages, their state and the observers stay. Main thread
// only.
class LXControlCenterWindowController : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Seconds on the clock the activation guard is measured with.
        std::function<double()> now;
        // The system beep of an action nobody answers.
        std::function<void()> beep;
        // Opens a web address (the developer link when no target opens it).
        std::function<void(const QString &url)> openUrl;
        // False for renders: the window is laid out and drawn but never mapped.
        bool onScreen = true;
        // In a snapshot mode the history page lists the stored records as the running program
        // does, instead of staying empty; the snapshot modes open the stores read-only.
        bool snapshotListsStoredHistory = false;
        // Times the sidebar's mode notice; null: the main loop.
        platform::MainLoopScheduler *scheduler = nullptr;
        // The process's arguments, where the member preview's "overview-member" is looked
        // for; empty: the application's own.
        QStringList arguments;
        // The language the on-device recognizer is set to but cannot recognise, empty when it
        // can; the models page says so while that recognizer is chosen. Null: never said.
        std::function<QString()> onDeviceRecognizerUnservedLocale;
    };

    // The action target is not owned and must outlive the controller; null in the snapshot
    // modes. Builds the window with every page, shows the overview and centres the window.
    explicit LXControlCenterWindowController(LXControlCenterActionTarget *actionTarget = nullptr);
    LXControlCenterWindowController(LXControlCenterActionTarget *actionTarget, Options options);
    ~LXControlCenterWindowController() override;

    LXCCWindow *window() const { return window_.get(); }
    LXControlCenterActionTarget *actionTarget() const { return actionTarget_; }
    bool snapshotListsStoredHistory() const { return options_.snapshotListsStoredHistory; }
    // See Options; empty without the option.
    QString onDeviceRecognizerUnservedLocale() const {
        return options_.onDeviceRecognizerUnservedLocale ? options_.onDeviceRecognizerUnservedLocale()
                                                         : QString();
    }

    // Window chrome.
    LXCCFlippedView *rootView() const { return rootView_; }
    LXCCBackdropView *sidebarMaterialView() const { return sidebarMaterialView_; }
    LXCCBackdropView *contentMaterialView() const { return contentMaterialView_; }
    LXCCFlippedView *sidebarView() const { return sidebarView_; }
    LXCCFlippedView *sidebarNavigationView() const { return sidebarNavigationView_; }
    QWidget *sidebarSeparator() const { return sidebarSeparator_; }
    LXCCFlippedView *contentView() const { return contentView_; }
    QAbstractButton *sidebarAccountButton() const { return sidebarAccountButton_; }
    LXCCSidebarModeSegmentedControl *sidebarModeControl() const { return sidebarModeControl_; }
    LXCCRoundedView *sidebarModeNoticeView() const { return sidebarModeNoticeView_; }
    LXCCTextLabel *sidebarModeNoticeLabel() const { return sidebarModeNoticeLabel_; }

    // Pages and navigation.
    QStringList registeredPageIdentifiers() const;
    // The view of a page, built now when it was not yet; null for an identifier that is not
    // a page. Pages are built when first shown or asked for, not with the window.
    QWidget *page(const QString &identifier);
    LXControlCenterPage *pageObject(const QString &identifier) const;
    // Null until the first showPage.
    QString currentPageIdentifier() const { return currentPageIdentifier_; }
    // Shows a page (redirects applied), marks its sidebar item, lays the window out, shows and
    // raises the window.
    void showPage(const QString &identifier);
    // Rebuilds a page that is rebuilt whenever it is shown, in place and hidden; other
    // identifiers are ignored. The settings page keeps its scroll position.
    void refreshDynamicPage(const QString &identifier);
    // Replaces any page by a fresh build that keeps the old view's hidden state (the speed-test
    // page after new metrics).
    void rebuildPageKeepingVisibility(const QString &identifier);
    // Shows only that page.
    void reveal(const QString &identifier);
    // Brings the overview or the polish styles page up to date with the stored style.
    void syncPolishLevelFromPreferences();
    // Shows the polish styles page, then opens its editor for a new style.
    void showAddCustomPolishStyleEditor();
    // Shows the models page scrolled so that the control is in view, and gives it the focus.
    void showModelsField(LXModelsPageField field);
    // Activation refreshes are skipped until this moment (seconds of Options::now).
    double suppressActivationRefreshUntil() const { return suppressActivationRefreshUntil_; }
    void setSuppressActivationRefreshUntil(double moment) { suppressActivationRefreshUntil_ = moment; }
    double now() const;
    // The application came to the front: the page on screen is refreshed when the guard allows.
    void applicationDidBecomeActive();

    // Sidebar.
    void buildSidebar();
    QMap<QString, LXCCNavItemView *> navItems() const { return navItems_; }
    void openDeveloperLinkFromSidebar();
    // The account state: the member sample under "overview-member", else the target's, else
    // nobody signed in. Member mode is "activeMode" == "member".
    QVariantMap membershipState() const;
    bool memberMode() const;
    void openMembershipAccount();
    // The sidebar's Free/member switch: signed out it asks for a sign-in; switching to member
    // mode refreshes the account first; a failure selects Free again and says why.
    void membershipModeChanged();
    // The result of the last account action, for the account page.
    QString membershipAccountMessage() const { return membershipAccountMessage_; }
    bool membershipAccountMessageIsError() const { return membershipAccountMessageIsError_; }
    void setMembershipAccountMessage(const QString &message, bool isError) {
        membershipAccountMessage_ = message;
        membershipAccountMessageIsError_ = isError;
    }
    void showMembershipModeNotice(const QString &message);
    void refreshMembershipChrome();

    // Page scaffolding and widget factories. Each returns a new view that the caller adds.
    LXCCRoundedView *roundedViewWithFrame(const QRectF &frame, const LXCCColor &fill, double radius,
                                          const LXCCColor &border) const;
    QWidget *lineWithFrame(const QRectF &frame) const;
    // The button's action is connected to `action` (may be empty).
    LXCCActionView *buttonWithTitle(const QString &title, const QRectF &frame, bool primary,
                                    std::function<void()> action = {}) const;
    LXCCActionView *connectionButtonWithFrame(const QRectF &frame, std::function<void()> action = {}) const;
    // The blank page: 756 x 614 with its title; the subtitle is not shown; with a footer line.
    LXCCFlippedView *basePageTitle(const QString &title, const QString &subtitle, bool footer) const;
    LXCCRoundedView *card(const QRectF &frame) const;
    LXCCInputView *input(const QString &text, const QString &placeholder, bool secure,
                         const QRectF &frame) const;
    LXCCSelectView *select(const QString &text, const QRectF &frame) const;
    LXCCModelSelectView *modelSelect(const QString &text, const QRectF &frame) const;
    // Adds a 12-point caption at (x, y) and then the control with the frame it has.
    LXCCTextLabel *addFieldTo(QWidget *container, const QString &label, QWidget *control, double x,
                              double y) const;

    // The application's actions. The target in use is the action target (null without one).
    LXControlCenterActionTarget *appActionTarget() const { return actionTarget_; }
    // Runs the action when the target offers the capability, else beeps; says which.
    template <typename Capability> bool performAppAction(const std::function<void(Capability &)> &action) {
        if (Capability *capability = LXControlCenterCapability<Capability>(appActionTarget())) {
            action(*capability);
            return true;
        }
        beep();
        return false;
    }
    // Through the application: turns the accessibility bus on (the settings page's switch and
    // button), or shows the guide's alert, which explains the bus first (the overview's notice).
    void openFunctionalAccessibility();
    void showAccessibilityGuide();
    // The preset (1 to 3) or custom style chosen on a page, through the target or else the
    // settings directly.
    void selectPresetPolishStyle(int level);
    void selectCustomPolishStyle(const QString &styleIdentifier);
    // The settings page's two text-output choices; each writes both switches.
    void featurePasteModeChanged();
    void featureRawModeChanged();
    void refreshFeaturesOutputModeUI();
    // The history page's jump: the settings page, scrolled so that its history card stands 26
    // points below the top.
    void showHistorySettings();
    void beep() const;

    // Layout.
    LXCCAdaptiveLayout &adaptiveLayout() { return adaptiveLayout_; }
    void captureAdaptiveBaseline(QWidget *view, bool recursively) {
        adaptiveLayout_.captureBaseline(view, recursively);
    }
    void layoutAdaptiveDescendants(QWidget *view) { adaptiveLayout_.layoutDescendants(view); }
    void layoutControlCenterForCurrentSize();
    // The views of the pages with layouts of their own, set by those pages' builders.
    LXCCHistoryLayoutViews &historyLayoutViews() { return historyLayoutViews_; }
    LXCCModelsLayoutViews &modelsLayoutViews() { return modelsLayoutViews_; }
    // The window manager draws the window buttons; nothing to place.
    void layoutTrafficLights() {}

    // The page's scroll view whose position survives a rebuild of the settings page.
    void setFeaturesScrollView(QScrollArea *scrollView) { featuresScrollView_ = scrollView; }
    QScrollArea *featuresScrollView() const { return featuresScrollView_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUI();
    void buildPages();
    void buildPageIfNeeded(const QString &identifier);
    void registerPageView(const QString &identifier, QWidget *view, bool hidden);
    void observeNotifications();
    void openMembershipAuthentication();
    void handleMembershipModeFailure(const std::optional<platform::Error> &error);
    void addGroupTitle(const QString &title, double y);
    void addNav(const QString &title, int iconKind, const QString &identifier, double y);
    void colourNavItems();
    void windowShouldClose();
    void localRuntimeStateDidChange();
    void accessibilityBusDidEnable();
    void polishStyleDidChange();
    void historyStoreDidChange();
    void writeOutputMode(bool paste);

    LXControlCenterActionTarget *actionTarget_ = nullptr;
    Options options_;
    std::unique_ptr<LXCCWindow> window_;
    LXCCAdaptiveLayout adaptiveLayout_;

    QPointer<LXCCFlippedView> rootView_;
    QPointer<LXCCBackdropView> sidebarMaterialView_;
    QPointer<LXCCBackdropView> contentMaterialView_;
    QPointer<LXCCFlippedView> sidebarView_;
    QPointer<LXCCFlippedView> sidebarNavigationView_;
    QPointer<QWidget> sidebarSeparator_;
    QPointer<LXCCFlippedView> contentView_;
    QPointer<QAbstractButton> sidebarAccountButton_;
    QPointer<LXCCSidebarModeSegmentedControl> sidebarModeControl_;
    QPointer<LXCCRoundedView> sidebarModeNoticeView_;
    QPointer<LXCCTextLabel> sidebarModeNoticeLabel_;
    unsigned sidebarModeNoticeGeneration_ = 0;
    QString membershipAccountMessage_;
    bool membershipAccountMessageIsError_ = false;

    std::map<QString, std::unique_ptr<LXControlCenterPage>> pageObjects_;
    QMap<QString, QPointer<QWidget>> pages_;
    QMap<QString, LXCCNavItemView *> navItems_;
    QString currentPageIdentifier_;
    double suppressActivationRefreshUntil_ = 0;
    QPointer<QScrollArea> featuresScrollView_;
    LXCCHistoryLayoutViews historyLayoutViews_;
    LXCCModelsLayoutViews modelsLayoutViews_;
};
