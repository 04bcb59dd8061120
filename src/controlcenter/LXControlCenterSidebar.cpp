/*
 * Builds the Control Center's sidebar and handles its Free/member mode switch. The navigation rows
 * come from a fixed table and are laid out top-down on each rebuild. The account button, the
 * two-segment mode control and the notice overlay are created once and kept across rebuilds.
 * Membership state is read from the action target's account capability, from a preview state, or
 * from a signed-out state, and it decides which rows appear and which segment is selected. A
 * switch goes through membershipModeChanged: Free is set directly, while member mode first
 * refreshes the account asynchronously. Success runs refreshMembershipChrome to rebuild and relay
 * out, and a failure returns the control to Free and shows an alert or the sign-in flow.
 */
#include "controlcenter/LXCCSidebarAccountButton.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/account/LXCCAccountPageModel.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCNavItemView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"
#include "kit/LXDeveloperLink.h"

#include <QPointer>

namespace {

// One row of the sidebar table: a negative iconKind marks a group title that has no page, and a
// freeModeOnly row is skipped entirely in member mode.
struct SidebarRow {
    const char *title;
    int iconKind; // -1 for a group title
    const char *page;
    bool freeModeOnly;
};

// The rows from the top; a group's first item lies 20 below its title, each further item 36
// below the one before, and the next group's title 50 below the last item of the group.
constexpr SidebarRow kRows[] = {
    {"常用", -1, nullptr, false},
    {"概览", LXCCIconHouse, "overview", false},
    {"模型选择", LXCCIconChip, "models", true},
    {"润色风格", LXCCIconSparkle, "polish-styles", false},
    {"个人词典", LXCCIconBook, "dictionary", false},
    {"历史记录", LXCCIconClock, "history", false},
    {"测速记录", LXCCIconBarChart, "speedtest", false},
    {"系统", -1, nullptr, false},
    {"功能设置", LXCCIconGear, "features", false},
    {"关于", -1, nullptr, true},
    {"开发者 岑远", LXCCIconArrowOutOfBox, "developer", true},
};

// How long the confirmation notice covers the mode control before the control comes back.
constexpr double kNoticeSeconds = 1.8;

} // namespace

// Can run again on every membership change: old rows are removed and navItems_ is refilled, while
// the account button, mode control and notice are built only on the first call and then reused.
void LXControlCenterWindowController::buildSidebar() {
    // The child list is copied first because detaching a child below changes the parent's children
    // while the loop runs.
    const QList<QObject *> old = sidebarNavigationView_->children();
    for (QObject *child : old)
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            widget->hide();
            // Detaching takes the old row off screen and out of the navigation view at once, so
            // the new rows never overlap rows that are only waiting for deleteLater.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
    navItems_.clear();

    const bool member = memberMode();
    // Worked trace in free mode: first title at 60, overview 80, models 116, polish styles 152,
    // dictionary 188, history 224, speedtest 260, second title 310, features 330, third title 380,
    // developer row 400; in member mode models, the third title and the developer row are skipped,
    // so speedtest sits at 224 and features at 294.
    double y = 60;
    bool previousWasItem = false;
    for (const SidebarRow &row : kRows) {
        if (member && row.freeModeOnly)
            continue;
        if (row.iconKind < 0) {
            // The 36 added after the last item already covers part of the 50 gap, so only the
            // remaining 14 is added; a title that comes first or follows another title gets no
            // extra gap.
            if (previousWasItem)
                y += 50 - 36;
            addGroupTitle(QString::fromUtf8(row.title), y);
            y += 20;
            previousWasItem = false;
        } else {
            addNav(QString::fromUtf8(row.title), row.iconKind, QString::fromLatin1(row.page), y);
            y += 36;
            previousWasItem = true;
        }
    }

    if (!sidebarAccountButton_) {
        auto *button = new LXCCSidebarAccountButton(sidebarView_);
        button->setToolTip(QStringLiteral("账号与会员"));
        button->setAccessibleName(QStringLiteral("账号与会员"));
        connect(button, &QAbstractButton::clicked, this, [this] { openMembershipAccount(); });
        // Placed 57 above the sidebar's bottom edge as measured at first build; later rebuilds
        // skip this block, so the frame is not recomputed here.
        LXCCSetFrame(button, QRectF(14, sidebarView_->height() - 57, 32, 32));
        sidebarAccountButton_ = button;
    }
    if (!sidebarModeControl_) {
        auto *control = new LXCCSidebarModeSegmentedControl(sidebarView_);
        LXCCSetFrame(control, QRectF(54, 562, 156, 32));
        control->setSegmentCount(2);
        control->setLabel(QStringLiteral("Free（极客）"), 0);
        control->setLabel(QStringLiteral("会员（省心）"), 1);
        control->setToolTip(QStringLiteral("切换 Free / 会员模式"));
        connect(control, &LXCCControl::triggered, this, [this] { membershipModeChanged(); });
        sidebarModeControl_ = control;
    }
    if (!sidebarModeNoticeView_) {
        auto *notice = new LXCCRoundedView(sidebarView_);
        // The notice takes the control's exact frame so that, when shown with the control hidden,
        // it sits in the control's place.
        LXCCSetFrame(notice, QRectF(sidebarModeControl_->geometry()));
        LXCCLayer(notice, LXCCAccent().withAlpha(0.16), 9, LXCCAccent().withAlpha(0.30), 1);
        sidebarModeNoticeLabel_ = LXCCLabel(QString(), QRectF(QPointF(0, 0), QSizeF(notice->size())), 11.5,
                                            QFont::Medium, LXCCAccentText());
        sidebarModeNoticeLabel_->setParent(notice);
        sidebarModeNoticeLabel_->setAlignment(Qt::AlignCenter);
        notice->hide();
        sidebarModeNoticeView_ = notice;
    }
    // Re-synced on every build so the selection follows the current membership after a rebuild or
    // after a failed switch left the segment out of step.
    sidebarModeControl_->setSelectedSegment(member ? 1 : 0);
}

void LXControlCenterWindowController::addGroupTitle(const QString &title, double y) {
    LXCCTextLabel *label = LXCCLabel(title, QRectF(20, y, 180, 14), 11, QFont::DemiBold, LXCCSecondaryText());
    label->setParent(sidebarNavigationView_);
    label->show();
}

void LXControlCenterWindowController::addNav(const QString &title, int iconKind, const QString &identifier,
                                             double y) {
    auto *item = new LXCCNavItemView(sidebarNavigationView_);
    LXCCSetFrame(item, QRectF(12, y, 200, 34));
    item->setPageIdentifier(identifier);
    item->setTitle(title);
    item->setIconKind(iconKind);
    // The developer row opens a link instead of navigating; every other row asks showPage, which
    // may redirect to another page.
    connect(item, &LXCCControl::triggered, this, [this, item] {
        if (item->pageIdentifier() == LXCCPageDeveloper)
            openDeveloperLinkFromSidebar();
        else
            showPage(item->pageIdentifier());
    });
    // The initial colours are set here only; colourNavItems recolours every row whenever the
    // current page changes.
    const bool active = identifier == currentPageIdentifier_;
    // The platform's symbol images do not exist here: the toolkit draws every icon.
    auto *icon = new LXCCIconView(item);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setKind(iconKind);
    icon->setIconColor(active ? LXCCAccent() : LXCCSecondaryText());
    LXCCSetFrame(icon, QRectF(10, 8, 18, 18));
    item->setActive(active);
    LXCCTextLabel *label = LXCCLabel(title, QRectF(39, 8, 150, 18), 13, QFont::Normal, LXCCPrimaryText());
    label->setObjectName(QStringLiteral("label"));
    label->setParent(item);
    item->show();
    // Keyed by page identifier, so colourNavItems can match rows against currentPageIdentifier_.
    navItems_[identifier] = item;
}

// Prefers the action target's developer-link capability and falls back to opening the address
// through the injected openUrl.
void LXControlCenterWindowController::openDeveloperLinkFromSidebar() {
    if (auto *links = LXControlCenterCapability<LXControlCenterDeveloperLinkActions>(actionTarget_)) {
        links->openDeveloperLink();
        return;
    }
    options_.openUrl(LXDeveloperLinkAddress());
}

// The preview arguments win over the real account, and with no account capability the state is the
// signed-out one.
QVariantMap LXControlCenterWindowController::membershipState() const {
    if (LXCCIsMemberOverviewPreview(options_.arguments))
        return LXCCMemberPreviewState();
    if (auto *account = LXControlCenterCapability<LXControlCenterAccountActions>(actionTarget_))
        return account->membershipState();
    return LXCCSignedOutMembershipState();
}

// Recomputes the whole membership state on each call; nothing is cached.
bool LXControlCenterWindowController::memberMode() const {
    return membershipState().value(QStringLiteral("activeMode")).toString() == QLatin1String("member");
}

void LXControlCenterWindowController::openMembershipAuthentication() {
    if (auto *account = LXControlCenterCapability<LXControlCenterAccountActions>(actionTarget_))
        account->showMembershipAuthentication();
}

// The account button opens the account page for a logged-in user and the authentication flow
// otherwise.
void LXControlCenterWindowController::openMembershipAccount() {
    if (membershipState().value(QStringLiteral("loggedIn")).toBool())
        showPage(LXCCPageAccount);
    else
        openMembershipAuthentication();
}

// Called after the control has already changed its selection, so the selected segment is the
// requested mode; a signed-out user is put back on Free and asked to sign in.
void LXControlCenterWindowController::membershipModeChanged() {
    const bool wantsMember = sidebarModeControl_->selectedSegment() == 1;
    if (!membershipState().value(QStringLiteral("loggedIn")).toBool()) {
        sidebarModeControl_->setSelectedSegment(0);
        openMembershipAuthentication();
        return;
    }
    auto *account = LXControlCenterCapability<LXControlCenterAccountActions>(actionTarget_);
    // Without an account capability the switch fails with no error, which shows the generic
    // message.
    if (!account) {
        handleMembershipModeFailure(std::nullopt);
        return;
    }
    // Switching to Free is synchronous: success rebuilds the chrome, and failure goes through the
    // common failure path.
    if (!wantsMember) {
        platform::Error error;
        if (account->setMembershipModeIdentifier(QStringLiteral("free"), &error))
            refreshMembershipChrome();
        else
            handleMembershipModeFailure(error);
        return;
    }
    // The control stays disabled until the refresh answers, so a second switch cannot start while
    // one is pending.
    sidebarModeControl_->setEnabled(false);
    // The guarded pointer lets the callback return quietly if the controller was destroyed before
    // the refresh completed.
    QPointer<LXControlCenterWindowController> self(this);
    account->refreshMembershipAccount(
        [self, account](const std::optional<QJsonObject> &, const std::optional<platform::Error> &error) {
            if (!self)
                return;
            // Re-enabled first so every outcome below, success or failure, leaves the control
            // usable.
            self->sidebarModeControl_->setEnabled(true);
            if (error) {
                self->handleMembershipModeFailure(error);
                return;
            }
            platform::Error modeError;
            if (!account->setMembershipModeIdentifier(QStringLiteral("member"), &modeError)) {
                self->handleMembershipModeFailure(modeError);
                return;
            }
            // Clears any error message left by an earlier failed switch.
            self->membershipAccountMessage_ = QStringLiteral("");
            self->membershipAccountMessageIsError_ = false;
            self->refreshMembershipChrome();
            self->showMembershipModeNotice(QStringLiteral("已切换到会员模式"));
        });
}

// Every failure returns the control to Free and records the message, falling back to a fixed text
// when the error is absent or has an empty message; an invalid or expired token sends the user to
// authentication instead of showing an alert.
void LXControlCenterWindowController::handleMembershipModeFailure(
    const std::optional<platform::Error> &error) {
    sidebarModeControl_->setSelectedSegment(0);
    const QString description = error ? error->message : QString();
    membershipAccountMessage_ = description.isEmpty() ? QStringLiteral("暂时无法切换会员模式") : description;
    membershipAccountMessageIsError_ = true;
    const QString status = error ? error->userInfo.value(QStringLiteral("status")).toString() : QString();
    if (status == QLatin1String("TOKEN_INVALID") || status == QLatin1String("TOKEN_EXPIRED")) {
        openMembershipAuthentication();
        return;
    }
    // The alert deletes itself when closed, and its completion ignores which button was pressed.
    auto *alert = new LXCCAlert(window_.get());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setMessageText(QStringLiteral("暂时无法切换会员模式"));
    alert->setInformativeText(
        description.isEmpty() ? QStringLiteral("请检查网络后重试。Free 模式仍可正常使用。") : description);
    alert->addButtonWithTitle(QStringLiteral("知道了"));
    alert->beginSheetModalForWindow(window_.get(), [](int) {});
}

// Each notice bumps a generation number, and its timer only restores the control if no newer
// notice has started: two notices 1 second apart give generations 1 and 2, the first timer fires
// at 1.8 and returns, and the second restores the control at 2.8.
void LXControlCenterWindowController::showMembershipModeNotice(const QString &message) {
    const unsigned generation = ++sidebarModeNoticeGeneration_;
    sidebarModeNoticeLabel_->setText(message);
    sidebarModeNoticeView_->show();
    sidebarModeNoticeView_->raise();
    sidebarModeControl_->hide();
    QPointer<LXControlCenterWindowController> self(this);
    options_.scheduler->after(kNoticeSeconds, [self, generation] {
        if (!self || generation != self->sidebarModeNoticeGeneration_)
            return;
        self->sidebarModeNoticeView_->hide();
        self->sidebarModeControl_->show();
    });
}

// Rebuilds the sidebar for the new membership, then fixes the page on screen.
void LXControlCenterWindowController::refreshMembershipChrome() {
    buildSidebar();
    layoutControlCenterForCurrentSize();
    // The models page is free-mode only, so member mode moves away from it; showPage then resolves
    // the target and reveals it.
    if (memberMode() && currentPageIdentifier_ == LXCCPageModels) {
        showPage(LXCCPageOverview);
        return;
    }
    // The overview and account pages show membership details, so they are rebuilt and shown again.
    if (currentPageIdentifier_ == LXCCPageOverview || currentPageIdentifier_ == LXCCPageAccount) {
        refreshDynamicPage(currentPageIdentifier_);
        reveal(currentPageIdentifier_);
    }
}
