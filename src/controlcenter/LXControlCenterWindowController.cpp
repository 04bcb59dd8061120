/*
 * Owns the Control Center window and drives navigation between its pages. The constructor fills
 * any missing Options with system defaults, subscribes to notifications and builds the view tree,
 * and the end of that build shows the overview, which also shows the window. Page objects are made
 * once per identifier. Their views are built lazily on first show, or rebuilt on every show for
 * dynamic pages, and are kept in pages_ with only the current one visible. Notification handlers
 * and application activation rebuild the current page only when the window is visible and that
 * page is affected. Store, metrics and membership notifications are queued onto this object's
 * thread before they touch widgets.
 */
#include "controlcenter/LXControlCenterWindowController.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCNavItemView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCSeparatorView.h"
#include "kit/LXCCWindow.h"
#include "kit/LXCCWindowPlacement.h"
#include "ondevice/LXManagedLocalProcesses.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/AccessibilityBus.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UiFont.h"
#include "settings/LXCustomPolishStyles.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// The notification name observed for membership changes; it triggers refreshMembershipChrome.
const QString kMembershipStateDidChange = QStringLiteral("LXMembershipStateDidChangeNotification");
constexpr double kBlurRadius = 50;

// Fills only the Options left unset; values supplied by the caller are kept. The default clock
// returns seconds since the epoch, so 1500 ms becomes 1.5.
LXControlCenterWindowController::Options completed(LXControlCenterWindowController::Options options) {
    if (!options.now)
        options.now = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    if (!options.beep)
        options.beep = [] { QApplication::beep(); };
    if (!options.openUrl)
        options.openUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    if (!options.scheduler)
        options.scheduler = &platform::MainLoopScheduler::system();
    // An empty list cannot be passed on purpose, since it is always replaced by the process
    // arguments.
    if (options.arguments.isEmpty())
        options.arguments = QCoreApplication::arguments();
    return options;
}

// A flipped view filling its parent, under everything else in it.
LXCCFlippedView *fillingView(QWidget *parent, const QString &name) {
    auto *view = new LXCCFlippedView(parent);
    view->setObjectName(name);
    LXCCSetFrame(view, QRectF(QPointF(0, 0), QSizeF(parent->size())));
    LXCCLayer(view, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    return view;
}

} // namespace

LXControlCenterWindowController::LXControlCenterWindowController(LXControlCenterActionTarget *actionTarget)
    : LXControlCenterWindowController(actionTarget, Options{}) {}

LXControlCenterWindowController::LXControlCenterWindowController(LXControlCenterActionTarget *actionTarget,
                                                                 Options options)
    : actionTarget_(actionTarget), options_(completed(std::move(options))),
      window_(std::make_unique<LXCCWindow>()) {
    // With onScreen false the widgets still exist and lay out, but the window is never drawn on
    // screen.
    if (!options_.onScreen)
        window_->setAttribute(Qt::WA_DontShowOnScreen);
    window_->resize(int(LXCCMinimumWindowWidth), int(LXCCMinimumWindowHeight));
    window_->setWindowTitle(QStringLiteral("Brindlecove 控制中心"));
    window_->setMinimumSize(int(LXCCMinimumWindowWidth), int(LXCCMinimumWindowHeight));
    // Lets eventFilter react to the window's close, resize and state-change events.
    window_->installEventFilter(this);
    // A failed blur is only logged; the window is still built without it.
    if (!LXCCApplyWindowBackgroundBlur(window_.get(), kBlurRadius))
        platform::log(QStringLiteral("[Brindlecove] Unable to apply the control-center %1pt background blur.")
                          .arg(kBlurRadius));
    // Layout needs the views that buildUI creates, so it must run after buildUI; buildUI in turn
    // ends by showing the overview.
    observeNotifications();
    buildUI();
    layoutControlCenterForCurrentSize();
    layoutTrafficLights();
}

// The filter is removed first so that no window event reaches the controller while it is being
// torn down.
LXControlCenterWindowController::~LXControlCenterWindowController() {
    window_->removeEventFilter(this);
    // Pages end what they run (a shortcut recording, a comparison recording) before their views
    // go with the window.
    pageObjects_.clear();
}

// Application activation, runtime, style and accessibility changes are handled directly; metrics,
// membership, history and recovery changes go through onMainThread.
void LXControlCenterWindowController::observeNotifications() {
    auto &center = platform::NotificationCenter::defaultCenter();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    // The frame's own observers run where they are posted, which is the main thread for all
    // their posters; the stores' and the account's may post elsewhere and are queued.
    center.addObserver(LXLocalRuntimeStateDidChangeNotification, {}, this,
                       [this](const platform::Notification &) { localRuntimeStateDidChange(); });
    center.addObserver(LXPolishStyleDidChangeNotification, {}, this,
                       [this](const platform::Notification &) { polishStyleDidChange(); });
    center.addObserver(platform::AccessibilityBusDidEnableNotification, {}, this,
                       [this](const platform::Notification &) { accessibilityBusDidEnable(); });
    // Wraps work in an observer that queues it onto this object's thread, so the call runs later
    // from the event loop rather than inside the poster.
    const auto onMainThread = [this](std::function<void()> work) {
        return [this, work = std::move(work)](const platform::Notification &) {
            QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
        };
    };
    // The speedtest page is rebuilt only while it is on screen, and its current visibility is
    // kept.
    center.addObserver(LXMetricsDidChangeNotificationName, {}, this, onMainThread([this] {
                           if (window_->isVisible() && currentPageIdentifier_ == LXCCPageSpeedtest)
                               rebuildPageKeepingVisibility(LXCCPageSpeedtest);
                       }));
    center.addObserver(kMembershipStateDidChange, {}, this,
                       onMainThread([this] { refreshMembershipChrome(); }));
    center.addObserver(LXHistoryStoreDidChangeNotification, {}, this,
                       onMainThread([this] { historyStoreDidChange(); }));
    // The history page is told about recovery changes whether or not the window is visible.
    center.addObserver(LXRecoveryTaskStoreDidChangeNotification, {}, this, onMainThread([this] {
                           if (LXControlCenterPage *history = pageObject(LXCCPageHistory))
                               history->recoveryTaskStoreDidChange();
                       }));
}

// Builds the view tree in stacking order: the content backdrop, then the sidebar material above
// it, then the separator on the root, and finally the content view inside the content material.
// The sidebar must exist before the pages so showPage can colour its rows.
void LXControlCenterWindowController::buildUI() {
    rootView_ = new LXCCFlippedView(window_.get());
    LXCCSetFrame(rootView_, QRectF(0, 0, LXCCMinimumWindowWidth, LXCCMinimumWindowHeight));

    contentMaterialView_ = new LXCCBackdropView(rootView_);
    LXCCSetFrame(contentMaterialView_,
                 QRectF(LXCCSidebarWidth, 0, LXCCBasePageWidth, LXCCMinimumWindowHeight));
    auto *contentBackdrop = new LXCCContentBackdropView(contentMaterialView_);
    contentBackdrop->setObjectName(QStringLiteral("html-window-backdrop"));
    LXCCSetFrame(contentBackdrop, QRectF(QPointF(0, 0), QSizeF(contentMaterialView_->size())));

    sidebarMaterialView_ = new LXCCBackdropView(rootView_);
    LXCCSetFrame(sidebarMaterialView_, QRectF(0, 0, LXCCSidebarWidth, LXCCMinimumWindowHeight));

    sidebarView_ = new LXCCFlippedView(sidebarMaterialView_);
    LXCCSetFrame(sidebarView_, QRectF(0, 0, LXCCSidebarWidth, LXCCMinimumWindowHeight));
    LXCCLayer(sidebarView_, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    LXCCFlippedView *sidebarBackdrop = fillingView(sidebarView_, QStringLiteral("html-sidebar-backdrop"));
    LXCCLayer(sidebarBackdrop, LXCCSidebarColor(), 0, LXCCColor(), 0);
    // Created after the backdrop so the navigation rows stack above it; buildSidebar empties and
    // refills this view.
    sidebarNavigationView_ = fillingView(sidebarView_, QString());

    sidebarSeparator_ = lineWithFrame(QRectF(LXCCSidebarWidth - 0.5, 0, 0.5, LXCCMinimumWindowHeight));
    sidebarSeparator_->setParent(rootView_);

    contentView_ = new LXCCFlippedView(contentMaterialView_);
    LXCCSetFrame(contentView_, QRectF(0, 0, LXCCBasePageWidth, LXCCMinimumWindowHeight));
    LXCCLayer(contentView_, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);

    buildSidebar();
    buildPages();
    showPage(LXCCPageOverview);
}

// Never consumes an event: it only reacts, and the base class handling still runs.
bool LXControlCenterWindowController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_.get()) {
        switch (event->type()) {
        case QEvent::Close:
            windowShouldClose();
            break;
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            layoutControlCenterForCurrentSize();
            layoutTrafficLights();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The close is never refused; each page is told the window is closing and keyboard focus is
// cleared.
void LXControlCenterWindowController::windowShouldClose() {
    for (auto &[identifier, page] : pageObjects_)
        page->windowWillClose();
    LXCCClearWindowFocus(window_.get());
}

double LXControlCenterWindowController::now() const {
    return options_.now();
}

void LXControlCenterWindowController::beep() const {
    options_.beep();
}

// Pages and navigation.

QStringList LXControlCenterWindowController::registeredPageIdentifiers() const {
    // Lists the identifiers in the container's own iteration order, which is not necessarily the
    // build order.
    QStringList identifiers;
    for (const auto &[identifier, object] : pageObjects_)
        identifiers.append(identifier);
    return identifiers;
}

// Builds the view on first request; an unknown identifier returns null.
QWidget *LXControlCenterWindowController::page(const QString &identifier) {
    buildPageIfNeeded(identifier);
    return pages_.value(identifier);
}

LXControlCenterPage *LXControlCenterWindowController::pageObject(const QString &identifier) const {
    const auto found = pageObjects_.find(identifier);
    return found == pageObjects_.end() ? nullptr : found->second.get();
}

// The page objects are light; their views are built when a page is first shown.
void LXControlCenterWindowController::buildPages() {
    for (const QString &identifier : LXCCPageIdentifiers())
        pageObjects_[identifier] = LXMakeControlCenterPage(identifier, *this);
}

// Does nothing for an unknown identifier or an already built view; a newly built view starts
// hidden and the layout is redone so that it fits the current size.
void LXControlCenterWindowController::buildPageIfNeeded(const QString &identifier) {
    LXControlCenterPage *object = pageObject(identifier);
    if (!object || pages_.value(identifier))
        return;
    registerPageView(identifier, object->buildPage(), true);
    layoutControlCenterForCurrentSize();
}

// A null view is ignored. A repeated identifier overwrites the old map entry, and the new view's
// frames are captured as the adaptive layout's baseline.
void LXControlCenterWindowController::registerPageView(const QString &identifier, QWidget *view,
                                                       bool hidden) {
    if (!view)
        return;
    view->setObjectName(identifier);
    view->setParent(contentView_);
    view->setVisible(!hidden);
    pages_[identifier] = view;
    adaptiveLayout_.captureBaseline(view, true);
}

// Shows the one matching page and hides every other; an unknown identifier leaves all pages
// hidden.
void LXControlCenterWindowController::reveal(const QString &identifier) {
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        if (it.value())
            it.value()->setVisible(it.key() == identifier);
}

// Marks the current page's row active and tints its icon with the accent; every row's label gets
// the same font and colour whether or not it is active.
void LXControlCenterWindowController::colourNavItems() {
    for (auto it = navItems_.begin(); it != navItems_.end(); ++it) {
        LXCCNavItemView *item = it.value();
        const bool active = it.key() == currentPageIdentifier_;
        item->setActive(active);
        for (QObject *child : item->children()) {
            if (auto *icon = qobject_cast<LXCCIconView *>(child)) {
                icon->setIconColor(active ? LXCCAccent() : LXCCSecondaryText());
                icon->update();
            } else if (auto *title = qobject_cast<LXCCTextLabel *>(child)) {
                title->setFont(platform::uiFont(13, QFont::Normal));
                title->setTextColor(LXCCPrimaryText());
            }
        }
    }
}

// Resolves the request first, so a models request in member mode lands on the overview. Dynamic
// pages skip buildPageIfNeeded because refreshDynamicPage builds them fresh. The page is told it
// will show before it is revealed, and pageDidEnterFromAnotherPage fires only when the target
// differs from the page shown before.
void LXControlCenterWindowController::showPage(const QString &identifier) {
    const QString previous = currentPageIdentifier_;
    const QString target = LXCCNavigationTarget(identifier, memberMode(), registeredPageIdentifiers());
    currentPageIdentifier_ = target;
    if (!LXCCIsDynamicPage(target))
        buildPageIfNeeded(target);
    refreshDynamicPage(target);
    if (LXControlCenterPage *object = pageObject(target))
        object->pageWillShow();
    reveal(target);
    colourNavItems();
    layoutControlCenterForCurrentSize();
    LXCCPlaceWindowOnFirstOpening(window_.get());
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (target != previous)
        if (LXControlCenterPage *object = pageObject(target))
            object->pageDidEnterFromAnotherPage();
}

// Returns without any change for a page that is not dynamic or not known, or whose build returns
// null, so the old view stays in place. The features page's scroll offset is saved and clamped to
// the new range: a saved 900 with a new maximum of 600 becomes 600.
void LXControlCenterWindowController::refreshDynamicPage(const QString &identifier) {
    if (!LXCCIsDynamicPage(identifier))
        return;
    LXControlCenterPage *object = pageObject(identifier);
    if (!object)
        return;
    std::optional<int> savedOffset;
    if (identifier == LXCCPageFeatures && featuresScrollView_)
        savedOffset = featuresScrollView_->verticalScrollBar()->value();
    QWidget *view = object->buildPage();
    if (!view)
        return;
    // Deleted later rather than at once, because the running code may belong to a control inside
    // this old page.
    if (QWidget *old = pages_.value(identifier)) {
        // The old page may be the one whose control is running this rebuild.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    registerPageView(identifier, view, true);
    layoutControlCenterForCurrentSize();
    if (savedOffset && featuresScrollView_) {
        QScrollBar *bar = featuresScrollView_->verticalScrollBar();
        bar->setValue(std::clamp(*savedOffset, 0, std::max(0, bar->maximum())));
    }
}

// Rebuilds only a page that already has a view and keeps whether it was hidden, so a page off
// screen stays off screen.
void LXControlCenterWindowController::rebuildPageKeepingVisibility(const QString &identifier) {
    LXControlCenterPage *object = pageObject(identifier);
    QWidget *old = pages_.value(identifier);
    if (!object || !old)
        return;
    QWidget *view = object->buildPage();
    if (!view)
        return;
    const bool hidden = old->isHidden();
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
    registerPageView(identifier, view, hidden);
    layoutControlCenterForCurrentSize();
}

// An empty current page counts as the overview; only the overview and polish styles pages are
// refreshed.
void LXControlCenterWindowController::syncPolishLevelFromPreferences() {
    const QString current = currentPageIdentifier_.isEmpty() ? LXCCPageOverview : currentPageIdentifier_;
    if (current != LXCCPageOverview && current != LXCCPagePolishStyles)
        return;
    refreshDynamicPage(current);
    reveal(current);
}

void LXControlCenterWindowController::polishStyleDidChange() {
    if (window_->isVisible())
        syncPolishLevelFromPreferences();
}

void LXControlCenterWindowController::localRuntimeStateDidChange() {
    if (!window_->isVisible() || currentPageIdentifier_ != LXCCPageOverview)
        return;
    refreshDynamicPage(LXCCPageOverview);
    reveal(LXCCPageOverview);
}

// The overview's notice and the settings page's switch show the bus's state of their build.
void LXControlCenterWindowController::accessibilityBusDidEnable() {
    if (!window_->isVisible() ||
        (currentPageIdentifier_ != LXCCPageOverview && currentPageIdentifier_ != LXCCPageFeatures))
        return;
    refreshDynamicPage(currentPageIdentifier_);
    reveal(currentPageIdentifier_);
}

// Whether the settings page is busy comes from the features page object; an empty current page
// counts as the overview when the refresh goes ahead.
void LXControlCenterWindowController::applicationDidBecomeActive() {
    const LXControlCenterPage *features = pageObject(LXCCPageFeatures);
    const bool settingsBusy = features && features->interruptsActivationRefresh();
    if (!LXCCActivationRefreshes(window_->isVisible(), now(), suppressActivationRefreshUntil_,
                                 currentPageIdentifier_, settingsBusy))
        return;
    const QString current = currentPageIdentifier_.isEmpty() ? LXCCPageOverview : currentPageIdentifier_;
    refreshDynamicPage(current);
    reveal(current);
}

// The overview is rebuilt only while it is visible and current, but the history page is always
// notified.
void LXControlCenterWindowController::historyStoreDidChange() {
    if (window_->isVisible() && currentPageIdentifier_ == LXCCPageOverview) {
        refreshDynamicPage(LXCCPageOverview);
        reveal(LXCCPageOverview);
    }
    if (LXControlCenterPage *history = pageObject(LXCCPageHistory))
        history->historyStoreDidChange();
}
