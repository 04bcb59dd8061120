/*
 * Fills the account page's view from the account state. It reads the state into a model, then
 * builds either the sign-in card or three cards (account, status, devices) inside a scroll view
 * placed under the title. Cards and buttons come from the environment's factories. Every button
 * handler disables the pressed button and calls an account action. That action's completion stores
 * the result as the account message and then calls refreshChrome, which rebuilds the page. The
 * page keeps pointers only to the scroll view and document of the latest build.
 */
#include "controlcenter/account/LXCCAccountPage.h"

#include "kit/LXCCActionView.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"

#include <utility>

namespace {

constexpr double kPageWidth = 756;

void addLabel(QWidget *parent, const QString &text, const QRectF &frame, double size, QFont::Weight weight,
              const LXCCColor &colour) {
    // The label belongs to its parent widget from now on and is deleted along with it.
    LXCCLabel(text, frame, size, weight, colour)->setParent(parent);
}

} // namespace

LXCCAccountPage::LXCCAccountPage(Environment environment, QObject *parent)
    : QObject(parent), environment_(std::move(environment)) {}

void LXCCAccountPage::buildInto(LXCCFlippedView *page, const QVariantMap &state) {
    const LXCCAccountPageModel model = LXCCReadAccountPageModel(state);
    auto *scroll = new LXCCScrollView(page);
    // The scroll view starts at 83 and is 531 high: 83 + 531 = 614, the bottom of the page.
    LXCCSetFrame(scroll, QRectF(0, 83, kPageWidth, 531));
    LXCCApplyStandardScrollBehavior(scroll, true);
    auto *document = new LXCCFlippedView;
    // A starting height only; the signed-in build replaces it with documentHeight() at its end.
    LXCCSetFrame(document, QRectF(0, 0, kPageWidth, model.loggedIn ? 570 : 395));
    LXCCLayer(document, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    if (model.loggedIn)
        buildSignedIn(document, model);
    else
        buildSignedOut(document);
    scroll->setDocumentView(document);
    // These refer to the latest build only; QPointer becomes null once that view is deleted.
    scrollView_ = scroll;
    document_ = document;
}

void LXCCAccountPage::buildSignedOut(LXCCFlippedView *document) {
    // A 696-wide card at x 30 leaves a 30-point margin on each side of the 756-wide page.
    LXCCRoundedView *card = environment_.card(QRectF(30, 0, 696, 190));
    card->setParent(document);
    addLabel(card, QStringLiteral("登录会员账号"), QRectF(20, 20, 220, 20), 15, QFont::DemiBold,
             LXCCPrimaryText());
    const QString lines[] = {
        QStringLiteral("使用 Brindlecove 前需要先注册或登录账号。"),
        QStringLiteral("登录与注册会在独立窗口中完成；账号用于所有模式的身份与设备管理。"),
        QStringLiteral("邮箱注册不等于开通付费会员；会员状态仍以服务端为准。")};
    // The three lines sit at y 51, 78 and 105, above the button at 136.
    for (int i = 0; i < 3; ++i)
        addLabel(card, lines[i], QRectF(20, 51 + 27 * i, 590, 18), 12, QFont::Normal, LXCCSecondaryText());
    addButton(card, QStringLiteral("打开登录 / 注册窗口"), QRectF(20, 136, 180, 38), true,
              [this](LXCCActionView *) {
                  if (environment_.openSignIn)
                      environment_.openSignIn();
              });
}

void LXCCAccountPage::buildSignedIn(LXCCFlippedView *document, const LXCCAccountPageModel &model) {
    // The cards stack at y 0, 142 and 300, with 16-point gaps: 0 + 126 + 16 = 142, and 142 + 142 +
    // 16 = 300.
    LXCCRoundedView *account = environment_.card(QRectF(30, 0, 696, 126));
    account->setParent(document);
    addLabel(account, QStringLiteral("当前账号"), QRectF(20, 18, 140, 18), 14, QFont::DemiBold,
             LXCCPrimaryText());
    addLabel(account, model.email, QRectF(20, 46, 390, 20), 14, QFont::Medium, LXCCPrimaryText());
    addLabel(account, model.modeText, QRectF(20, 76, 180, 18), 12, QFont::Normal, LXCCSecondaryText());
    // The sign-out button ends at 594 + 82 = 676, which is 20 points inside the 696-wide card, the
    // same as the left inset.
    addButton(account, QStringLiteral("刷新"), QRectF(514, 18, 72, 32), false,
              [this](LXCCActionView *sender) { refresh(sender); });
    addButton(account, QStringLiteral("退出登录"), QRectF(594, 18, 82, 32), false,
              [this](LXCCActionView *sender) { logout(sender); });
    const LXCCAccountMessage message = environment_.message ? environment_.message() : LXCCAccountMessage();
    // The last action's result sits at x 250, on the same row as the mode text. It is red only
    // when that action failed.
    if (!message.text.isEmpty())
        addLabel(account, message.text, QRectF(250, 78, 426, 18), 12, QFont::Normal,
                 message.isError ? LXCCRedText() : LXCCSecondaryText());

    LXCCRoundedView *status = environment_.card(QRectF(30, 142, 696, 142));
    status->setParent(document);
    addLabel(status, QStringLiteral("会员状态"), QRectF(20, 18, 150, 18), 14, QFont::DemiBold,
             LXCCPrimaryText());
    addLabel(status, model.statusText, QRectF(20, 48, 240, 22), 17, QFont::DemiBold,
             model.statusIsActive ? LXCCAccentText() : LXCCPrimaryText());
    addLabel(status, model.validityText, QRectF(20, 77, 430, 18), 12, QFont::Normal, LXCCSecondaryText());
    // Present only when the usage map gives a numeric remaining quota.
    if (model.quotaText)
        addLabel(status, *model.quotaText, QRectF(20, 101, 430, 18), 12, QFont::Normal, LXCCSecondaryText());

    LXCCRoundedView *devices = environment_.card(QRectF(30, 300, 696, model.devicesCardHeight()));
    devices->setParent(document);
    addLabel(devices, QStringLiteral("登录设备"), QRectF(20, 18, 150, 18), 14, QFont::DemiBold,
             LXCCPrimaryText());
    addLabel(devices, QStringLiteral("会员设备最多同时登录 2 台；第 3 台登录会退出最久未活跃设备。"),
             QRectF(128, 19, 548, 18), 11.5, QFont::Normal, LXCCSecondaryText());
    if (model.devices.isEmpty())
        addLabel(devices, QStringLiteral("尚未获取设备列表，点击上方“刷新”。"), QRectF(20, 58, 430, 18), 12,
                 QFont::Normal, LXCCSecondaryText());
    for (int i = 0; i < model.devices.size(); ++i) {
        const LXCCAccountDeviceRow &row = model.devices[i];
        // Rows are 42 points apart starting at 54, so the third row's top is 138. The name at top
        // + 7 is vertically centred against the 32-high button.
        const double top = 54 + 42 * i;
        addLabel(devices, row.name, QRectF(20, top + 7, 440, 18), 12.5,
                 row.current ? QFont::Medium : QFont::Normal, LXCCPrimaryText());
        // The current device gets no sign-out button.
        if (row.current)
            continue;
        LXCCActionView *button = addButton(devices, QStringLiteral("退出设备"), QRectF(576, top, 100, 32),
                                           false, [this](LXCCActionView *sender) { revokeDevice(sender); });
        // revokeDevice reads this identifier back from the sender.
        button->setRepresentedObject(row.deviceIdentifier);
    }
    // Example: with 3 devices the card is max(188, 128) = 188 high and the document is max(512,
    // 500) = 512. With none, the document stays at 500.
    const QRect frame = document->geometry();
    LXCCSetFrame(document, QRectF(frame.x(), frame.y(), frame.width(), model.documentHeight()));
}

LXCCActionView *LXCCAccountPage::addButton(QWidget *parent, const QString &title, const QRectF &frame,
                                           bool primary, std::function<void(LXCCActionView *)> action) {
    // The card and button factories are called without a check, so every environment must supply
    // both.
    LXCCActionView *button = environment_.button(title, frame, primary);
    button->setParent(parent);
    // The connection uses this page as its context, so it ends when the page object is deleted.
    // The captured button is passed to the handler as its sender.
    connect(button, &LXCCActionView::triggered, this,
            [button, action = std::move(action)] { action(button); });
    return button;
}

QList<LXCCActionView *> LXCCAccountPage::deviceButtons() const {
    QList<LXCCActionView *> buttons;
    if (!document_)
        return buttons;
    // The device buttons are found by their title text among all action views under the document.
    // The list is empty before the first build or once the document is gone.
    for (LXCCActionView *button : document_->findChildren<LXCCActionView *>())
        if (button->title() == QStringLiteral("退出设备"))
            buttons << button;
    return buttons;
}

LXControlCenterAccountActions::Completion LXCCAccountPage::resultCompletion(const QString &successText) {
    // A page that is gone (its window closed and released) takes no late reply.
    return [self = QPointer<LXCCAccountPage>(this),
            successText](const std::optional<QJsonObject> &, const std::optional<platform::Error> &error) {
        if (!self)
            return;
        if (self->environment_.setMessage)
            self->environment_.setMessage(error ? LXCCAccountMessage{error->message, true}
                                                : LXCCAccountMessage{successText, false});
        // The message is stored before refreshChrome, because the rebuild that refreshChrome may
        // start reads it back.
        if (self->environment_.refreshChrome)
            self->environment_.refreshChrome();
    };
}

void LXCCAccountPage::refresh(LXCCActionView *sender) {
    // Disabled until the rebuild after the reply, so a second click cannot send again.
    if (sender)
        sender->setEnabled(false);
    LXControlCenterAccountActions *actions = environment_.actions ? environment_.actions() : nullptr;
    if (actions)
        actions->refreshMembershipAccount(resultCompletion(QStringLiteral("账号状态已更新")));
}

void LXCCAccountPage::logout(LXCCActionView *sender) {
    // The sign-out ends the session whatever the service answers; a second one would only
    // come back as a failure that replaces the first result.
    if (sender)
        sender->setEnabled(false);
    LXControlCenterAccountActions *actions = environment_.actions ? environment_.actions() : nullptr;
    if (actions)
        actions->logoutMembership(resultCompletion(QStringLiteral("已退出登录")));
}

void LXCCAccountPage::revokeDevice(LXCCActionView *sender) {
    const QVariant object = sender ? sender->representedObject() : QVariant();
    // Only a string identifier counts. Without one the handler returns early and the button stays
    // enabled.
    const QString identifier = object.typeId() == QMetaType::QString ? object.toString() : QString();
    if (identifier.isEmpty())
        return;
    sender->setEnabled(false);
    LXControlCenterAccountActions *actions = environment_.actions ? environment_.actions() : nullptr;
    if (actions)
        actions->revokeMembershipDevice(identifier, resultCompletion(QStringLiteral("设备已退出")));
}
