/*
 * Drives the sign-in window: its controls are built once on a card, and after any change of flow
 * or recovery flag setFlow asks LXMAAuthDisplayStateFor for the display state, shows or hides
 * controls, takes frames and window height from LXMAAuthLayoutFor and refreshes which controls are
 * enabled. The primary button or Return, the send-code button, the forgot link and the recovery
 * buttons validate input, set requestInFlight_ through beginRequest and call the membership
 * manager; the replies reach the controller through a QPointer and clear the flag again. The
 * resend countdown and the recovery polling are self-rescheduling scheduler callbacks, each
 * guarded by a running flag and a generation counter, so stopping one means bumping its counter.
 * Closing the window stops both, drops the recovery state and clears the secret fields.
 */
#include "signin/LXMembershipAuthWindowController.h"

#include "account/LXMembershipManager.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCWindowPlacement.h"
#include "kit/LXMAColors.h"
#include "platform/Error.h"
#include "platform/UiFont.h"
#include "signin/LXMAControls.h"
#include "signin/LXMASurfaces.h"
#include "signin/LXMATextFields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QJsonObject>
#include <QKeyEvent>

namespace {

// Width of the window and root view; the card sits 40 in from each side (40 + 420 + 40 = 500) and
// the 60-wide icon at x 220 is centred (220 + 30 = 250).
constexpr int kWindowWidth = 500;
// With ticks of kResendTickSeconds, the send button counts down 60 ticks before it can be pressed
// again.
constexpr int kResendSeconds = 60;
constexpr double kResendTickSeconds = 1.0;
// Interval between recovery status requests while the recovery flow waits for another device to
// approve.
constexpr double kRecoveryPollSeconds = 3.0;
// Delay between a successful sign-in and closing the window, so the success message gets a moment
// on screen.
constexpr double kCloseAfterSuccessSeconds = 0.35;
// A revealed password is still a secret: input methods neither predict nor keep it.
constexpr Qt::InputMethodHints kSecretInputHints = Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;

// The window: its close and Return go to the controller.
class LXMAAuthWindow final : public QWidget {
public:
    // Run from closeEvent before the base handling; the controller's destructor sets it to null.
    std::function<void()> willClose;
    // When set, it takes Return and Enter and the base handler never sees them; when empty the key
    // goes on to QWidget.
    std::function<void()> returnPressed;

protected:
    void closeEvent(QCloseEvent *event) override {
        if (willClose)
            willClose();
        QWidget::closeEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && returnPressed) {
            returnPressed();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Every direct child widget is stretched to the whole window; the root view from
    // buildInterface is such a child, so it follows each setFixedSize that placeControls makes.
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        for (QObject *child : children())
            if (child->isWidgetType())
                static_cast<QWidget *>(child)->setGeometry(rect());
    }
};

// Strips leading and trailing whitespace; applied to the e-mail and the code before they are
// checked or sent.
QString trimmed(const QString &text) {
    return text.trimmed();
}

// Builds the label through LXCCLabel, hands it to the parent and turns word wrap on, so long
// messages wrap inside the frame width.
LXCCTextLabel *makeLabel(QWidget *parent, const QString &text, const QRectF &frame, double size,
                         QFont::Weight weight, const LXCCColor &color) {
    LXCCTextLabel *label = LXCCLabel(text, frame, size, weight, color);
    label->setParent(parent);
    label->setWordWrap(true);
    return label;
}

// The small medium-weight label in the secondary colour that sits above each input.
LXCCTextLabel *fieldLabel(QWidget *card, const QString &text, const QRectF &frame) {
    return makeLabel(card, text, frame, 12, QFont::Medium, LXMASecondaryTextColor());
}

// Field must be constructible from a parent widget and offer the QLineEdit setters used here; the
// frame given is a starting position, as placeControls moves most inputs per display state.
template <typename Field>
Field *makeInput(QWidget *card, const QString &placeholder, const QRectF &frame,
                 const QString &accessibleName) {
    auto *field = new Field(card);
    field->setPlaceholderText(placeholder);
    field->setFont(platform::uiFont(13));
    field->setAccessibleName(accessibleName);
    LXCCSetFrame(field, frame);
    return field;
}

// Gives the string under key, or a null QString when there is no reply, no such key or a value
// that is not a JSON string; callers treat an empty result as absent.
QString replyString(const std::optional<QJsonObject> &reply, const QString &key) {
    if (!reply)
        return {};
    const QJsonValue value = reply->value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

// The window is owned through window_ and its lambdas capture this, which is why the destructor
// clears willClose. Return runs the primary action only when primaryActionAvailable says so,
// matching the button's own visibility and enabled state. buildInterface must come before setFlow,
// because setFlow touches the controls it creates; the window opens on password login.
LXMembershipAuthWindowController::LXMembershipAuthWindowController(
    std::shared_ptr<LXMembershipManager> membershipManager, platform::MainLoopScheduler &scheduler)
    : membershipManager_(std::move(membershipManager)), scheduler_(scheduler) {
    auto *window = new LXMAAuthWindow;
    window_.reset(window);
    window->setWindowTitle(QStringLiteral("Brindlecove 账号"));
    // Provisional size; setFlow, through placeControls, replaces it at once with the fixed size
    // from the layout table.
    window->resize(kWindowWidth, 700);
    window->willClose = [this] { windowWillClose(); };
    window->returnPressed = [this] {
        if (primaryActionAvailable())
            performPrimaryAction();
    };
    buildInterface();
    setFlow(LXMAAuthFlowPasswordLogin);
}

LXMembershipAuthWindowController::~LXMembershipAuthWindowController() {
    // The window's close must not reach a controller that is going away.
    static_cast<LXMAAuthWindow *>(window_.get())->willClose = nullptr;
}

QWidget *LXMembershipAuthWindowController::window() const {
    return window_.get();
}

// Needs buildInterface to have run, which the constructor guarantees, since appIcon is created
// there.
void LXMembershipAuthWindowController::setAppIcon(const QImage &image) {
    controls_.appIcon->setImage(image);
}

// Each control is created once here; visibility is left to setFlow and most frames are starting
// points, since placeControls re-places them for each display state. The card shadow is created
// before the card with the same frame, so it stacks beneath it.
void LXMembershipAuthWindowController::buildInterface() {
    LXMAAuthControls &c = controls_;
    c.rootView = new LXMAFlippedView(window_.get());
    // Provisional height; placeControls sets the root to the layout's window height.
    c.rootView->setGeometry(0, 0, kWindowWidth, 676);

    c.appIcon = new LXMAAppIconView(c.rootView);
    c.appIcon->setGeometry(220, 21, 60, 60);
    c.appIcon->setAccessibleName(QStringLiteral("Brindlecove"));

    c.headingLabel = makeLabel(c.rootView, QStringLiteral("登录 Brindlecove"), {30, 93, 440, 31}, 22,
                               QFont::Bold, LXMAPrimaryTextColor());
    c.headingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    c.cardShadowView = new LXMACardShadowView(c.rootView);
    LXCCSetFrame(c.cardShadowView, {40, 146, 420, 486});
    c.card = new LXMACardView(c.rootView);
    LXCCSetFrame(c.card, {40, 146, 420, 486});
    QWidget *card = c.card;

    c.modeControl = new LXMASegmentedControl(card);
    c.modeControl->setLabels({QStringLiteral("登录"), QStringLiteral("注册账号")});
    LXCCSetFrame(c.modeControl, {29, 25, 362, 38.5});
    connect(c.modeControl, &LXCCControl::triggered, this, [this] { modeChanged(); });

    // The recovery title and back button share the card's top row with the mode control; setFlow
    // shows them in recovery, where it hides the mode control.
    c.flowTitleLabel = makeLabel(card, QStringLiteral("找回密码"), {28, 28, 220, 24}, 16, QFont::DemiBold,
                                 LXMAPrimaryTextColor());
    c.flowTitleLabel->hide();
    c.backButton = new LXMASecondaryButton(QStringLiteral("返回登录"), card);
    LXCCSetFrame(c.backButton, {274, 24, 118, 30});
    connect(c.backButton, &LXCCControl::triggered, this, [this] { backToPasswordLogin(); });
    c.backButton->hide();

    c.emailLabel = fieldLabel(card, QStringLiteral("邮箱"), {28, 76, 364, 16});
    c.emailField = makeInput<LXMATextField>(card, QStringLiteral("name@example.com"), {28, 96, 364, 36},
                                            QStringLiteral("邮箱"));
    // textEdited comes from user edits and not from setText or clear, so clearing fields in code
    // does not call emailChanged again.
    connect(c.emailField, &QLineEdit::textEdited, this, [this] { emailChanged(); });

    c.codeLabel = fieldLabel(card, QStringLiteral("验证码"), {28, 151, 364, 16});
    c.codeField = makeInput<LXMATextField>(card, QStringLiteral("6 位验证码"), {28, 171, 230, 36},
                                           QStringLiteral("验证码"));
    c.sendCodeButton = new LXMASecondaryButton(QStringLiteral("获取验证码"), card);
    LXCCSetFrame(c.sendCodeButton, {270, 171, 122, 36});
    connect(c.sendCodeButton, &LXCCControl::triggered, this, [this] { sendCode(); });

    // Placed at the code label's height; no state in setFlow shows the code without the password,
    // and the layout table separates them when both are shown.
    c.passwordLabel = fieldLabel(card, QStringLiteral("密码"), {28, 151, 364, 16});
    // A masked field, its plain twin in the same place and the eye that switches between them.
    const auto addRevealablePassword = [&](const QString &placeholder, const QRectF &frame,
                                           const QString &name, const QString &eyeName, bool confirmation,
                                           LXMASecureTextField *&secure, LXMATextField *&twin,
                                           LXMAVisibilityButton *&eye) {
        // The masked field and its plain twin share one frame; the twin's 42-pixel trailing inset
        // keeps text clear of the eye at x 354, 38 pixels from the field's right edge at 392.
        secure = makeInput<LXMASecureTextField>(card, placeholder, frame, name);
        twin = makeInput<LXMATextField>(card, placeholder, frame, name);
        twin->setTrailingInset(42);
        twin->setInputMethodHints(kSecretInputHints);
        twin->hide();
        eye = new LXMAVisibilityButton(card);
        eye->setSymbol(QStringLiteral("eye"), eyeName);
        // y + 3 centres the 30-high eye in the 36-high field: (36 - 30) / 2 = 3.
        LXCCSetFrame(eye, {354, frame.y() + 3, 30, 30});
        // The captured flag tells revealToggle which pair this eye belongs to.
        connect(eye, &LXCCControl::triggered, this, [this, confirmation] { revealToggle(confirmation); });
    };
    addRevealablePassword(QStringLiteral("至少 8 个字符"), {28, 171, 364, 36}, QStringLiteral("密码"),
                          QStringLiteral("显示密码"), false, c.passwordField, c.passwordVisibleField,
                          c.passwordVisibilityButton);
    // The masked field and its twin both feed passwordChanged, so the strength bars follow
    // whichever one is being typed in; the confirmation pair is not connected.
    for (QLineEdit *field :
         {static_cast<QLineEdit *>(c.passwordField), static_cast<QLineEdit *>(c.passwordVisibleField)})
        connect(field, &QLineEdit::textEdited, this, [this](const QString &text) { passwordChanged(text); });

    // Three pixels high, just under the password field (171 + 36 = 207); setFlow shows it in
    // registration.
    c.passwordStrengthView = new LXMAPasswordStrengthView(card);
    LXCCSetFrame(c.passwordStrengthView, {28, 213, 364, 3});
    c.passwordStrengthView->setAccessibleName(QStringLiteral("密码强度"));
    c.passwordStrengthView->hide();

    c.confirmPasswordLabel = fieldLabel(card, QStringLiteral("确认密码"), {28, 301, 364, 16});
    addRevealablePassword(QStringLiteral("再次输入密码"), {28, 321, 364, 36}, QStringLiteral("确认密码"),
                          QStringLiteral("显示确认密码"), true, c.confirmPasswordField,
                          c.confirmPasswordVisibleField, c.confirmPasswordVisibilityButton);

    c.forgotPasswordButton = new LXMALinkButton(QStringLiteral("忘记密码？"), card);
    LXCCSetFrame(c.forgotPasswordButton, {282, 143, 110, 26});
    connect(c.forgotPasswordButton, &LXCCControl::triggered, this, [this] { forgotPassword(); });
    // Hidden here and again by every setFlow call; its press switches between code and password
    // login.
    c.loginMethodButton = new LXMALinkButton(QStringLiteral("使用邮箱验证码登录"), card);
    LXCCSetFrame(c.loginMethodButton, {28, 215, 160, 26});
    connect(c.loginMethodButton, &LXCCControl::triggered, this, [this] { toggleLoginMethod(); });
    c.loginMethodButton->hide();

    // Its frame and title come from the layout table in placeControls.
    c.primaryButton = new LXMAPrimaryButton(QStringLiteral("登录"), card);
    connect(c.primaryButton, &LXCCControl::triggered, this, [this] { performPrimaryAction(); });
    c.recoveryEmailButton = new LXMASecondaryButton(QStringLiteral("使用邮箱验证码"), card);
    c.recoveryEmailButton->setAccessibleName(QStringLiteral("使用邮箱验证码找回密码"));
    connect(c.recoveryEmailButton, &LXCCControl::triggered, this, [this] { useRecoveryEmail(); });
    c.recoveryEmailButton->hide();

    // Helper and message labels start with no text; setFlow fills the helper text in recovery and
    // showMessage writes the message line.
    c.helperLabel =
        makeLabel(card, QString(), {28, 306, 364, 36}, 11.5, QFont::Normal, LXMASecondaryTextColor());
    c.helperLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    c.messageLabel =
        makeLabel(card, QString(), {28, 350, 364, 42}, 12, QFont::Normal, LXMASecondaryTextColor());
    c.messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The eye buttons lie on their fields, so they come after them in the stacking order.
    c.passwordVisibilityButton->raise();
    c.confirmPasswordVisibilityButton->raise();
    // Tab goes down the card as the eye reads it.
    QWidget::setTabOrder(c.modeControl, c.emailField);
    QWidget::setTabOrder(c.emailField, c.codeField);
    QWidget::setTabOrder(c.codeField, c.sendCodeButton);
    QWidget::setTabOrder(c.sendCodeButton, c.forgotPasswordButton);
    QWidget::setTabOrder(c.forgotPasswordButton, c.passwordField);
    // Each masked field is followed by its twin; Tab passes over hidden widgets, so only the shown
    // field of a pair is reached.
    QWidget::setTabOrder(c.passwordField, c.passwordVisibleField);
    QWidget::setTabOrder(c.passwordVisibleField, c.passwordVisibilityButton);
    QWidget::setTabOrder(c.passwordVisibilityButton, c.confirmPasswordField);
    QWidget::setTabOrder(c.confirmPasswordField, c.confirmPasswordVisibleField);
    QWidget::setTabOrder(c.confirmPasswordVisibleField, c.confirmPasswordVisibilityButton);
    QWidget::setTabOrder(c.confirmPasswordVisibilityButton, c.primaryButton);
    QWidget::setTabOrder(c.primaryButton, c.recoveryEmailButton);
    QWidget::setTabOrder(c.recoveryEmailButton, c.backButton);
}

// Changes only the flow; registration and recovery flags stay as they were.
void LXMembershipAuthWindowController::showPasswordLogin() {
    setFlow(LXMAAuthFlowPasswordLogin);
    presentWindow();
}

void LXMembershipAuthWindowController::showCodeLogin() {
    setFlow(LXMAAuthFlowCodeLogin);
    presentWindow();
}

// Drops any earlier registration code and the address it went to before setFlow, so registration
// opens before the code step.
void LXMembershipAuthWindowController::showRegistration() {
    registrationAwaitingCode_ = false;
    registrationCodeEmail_.clear();
    setFlow(LXMAAuthFlowRegistration);
    presentWindow();
}

// Only a window not yet on screen is placed, so a shown window keeps where the user moved it; it
// is then raised, activated and focus is cleared so no field holds a caret when it opens.
void LXMembershipAuthWindowController::presentWindow() {
    QWidget *window = window_.get();
    if (!window->isVisible())
        LXCCPlaceOpeningWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
    LXCCClearWindowFocus(controls_.rootView);
}

// Packs the five members into LXMAAuthFlags positionally, in the struct's field order; a new flag
// has to be added in the same position here.
LXMAAuthDisplayState LXMembershipAuthWindowController::displayState() const {
    return LXMAAuthDisplayStateFor(
        {flow_, registrationAwaitingCode_, resetAwaitingCode_, recoveryDeviceApproved_, recoveryStarted_});
}

// flow_ is stored before the state is derived, and callers that change a flag call setFlow again
// to redraw. Example: RecoveryApproved gives showCode false, showConfirm true, showPassword true
// and showEmail false. Which field of a pair is shown follows passwordVisible_ and
// confirmPasswordVisible_, which carry over between flows. The message line is cleared near the
// end, so callers put their own message after this call.
void LXMembershipAuthWindowController::setFlow(int flow) {
    using S = LXMAAuthDisplayState;
    flow_ = flow;
    const S state = displayState();
    LXMAAuthControls &c = controls_;
    const bool recovery = flow == LXMAAuthFlowRecovery;

    const bool showCode =
        state == S::CodeLogin || state == S::RegistrationCode || state == S::RecoveryEmailCode;
    const bool showConfirm = state == S::RegistrationCode || state == S::RegistrationDetails ||
                             state == S::RecoveryEmailCode || state == S::RecoveryApproved;
    const bool showPassword = state == S::PasswordLogin || showConfirm;
    // After recovery has started the e-mail field is hidden but keeps its text;
    // performPrimaryAction and the helper text still read it.
    const bool showEmail = !recovery || state == S::RecoveryStart;

    c.modeControl->setVisible(!recovery);
    c.flowTitleLabel->setVisible(recovery);
    c.backButton->setVisible(recovery);
    // Code login also selects the first segment, as both logins sit under the same tab.
    if (!recovery)
        c.modeControl->setSelectedSegment(flow == LXMAAuthFlowRegistration ? 1 : 0);
    c.emailLabel->setVisible(showEmail);
    c.emailField->setVisible(showEmail);
    c.codeLabel->setVisible(showCode);
    c.codeField->setVisible(showCode);
    c.sendCodeButton->setVisible(showCode);
    c.passwordLabel->setVisible(showPassword);
    c.passwordVisibilityButton->setVisible(showPassword);
    c.passwordField->setVisible(showPassword && !passwordVisible_);
    c.passwordVisibleField->setVisible(showPassword && passwordVisible_);
    c.confirmPasswordLabel->setVisible(showConfirm);
    c.confirmPasswordVisibilityButton->setVisible(showConfirm);
    c.confirmPasswordField->setVisible(showConfirm && !confirmPasswordVisible_);
    c.confirmPasswordVisibleField->setVisible(showConfirm && confirmPasswordVisible_);
    // The strength bars follow the flow, so the recovery states that take a new password do not
    // show them.
    c.passwordStrengthView->setVisible(flow == LXMAAuthFlowRegistration);
    c.forgotPasswordButton->setVisible(flow == LXMAAuthFlowPasswordLogin);
    c.loginMethodButton->hide();
    c.helperLabel->setVisible(recovery);
    c.recoveryEmailButton->setVisible(state == S::RecoveryStart || state == S::RecoveryWaiting);

    c.headingLabel->setText(flow == LXMAAuthFlowRegistration ? QStringLiteral("创建 Brindlecove 账号")
                            : recovery                       ? QStringLiteral("找回密码")
                                                             : QStringLiteral("登录 Brindlecove"));
    // In RecoveryWaiting the same button reads as switching to the e-mail code rather than
    // choosing it.
    c.recoveryEmailButton->setTitle(state == S::RecoveryWaiting ? QStringLiteral("改用邮箱验证码")
                                                                : QStringLiteral("使用邮箱验证码"));
    const QString placeholder =
        flow == LXMAAuthFlowPasswordLogin ? QStringLiteral("输入密码") : QStringLiteral("至少 8 个字符");
    c.passwordField->setPlaceholderText(placeholder);
    c.passwordVisibleField->setPlaceholderText(placeholder);
    // The helper texts quote the e-mail as it is when setFlow runs; the field is hidden in these
    // states, so the quote does not go stale.
    if (state == S::RecoveryStart)
        c.helperLabel->setText(
            QStringLiteral("优先由另一台已登录设备批准，不会发送邮件；设备不便使用时可选择邮箱验证码。"));
    else if (state == S::RecoveryWaiting)
        c.helperLabel->setText(
            QStringLiteral(
                "已向当前账号的登录设备发送批准请求。设备不在身边或没有联网时，可改用邮箱验证码。\n%1")
                .arg(normalizedEmail()));
    else if (state == S::RecoveryEmailCode)
        c.helperLabel->setText(
            QStringLiteral("验证码已发送至 %1，请在有效期内完成重置。").arg(normalizedEmail()));
    else if (state == S::RecoveryApproved)
        c.helperLabel->setText(
            QStringLiteral("已在另一台登录设备上批准。请设置新密码，完成后其他设备会退出登录。"));

    // Placement comes first, then the message is cleared, then the registration notice is written,
    // then enablement is refreshed; a caller's later showMessage replaces the notice.
    placeControls(state);
    clearMessage();
    if (state == S::RegistrationDetails)
        showMessage(QStringLiteral("注册即表示同意服务条款；邮箱将用于登录与找回密码。"), false);
    updateControlEnabledState();
}

// The e-mail label and field are reset to their default frames first, as a layout need not list
// them; any other control a layout leaves out keeps its last frame. PasswordField and ConfirmField
// move both the masked field and its twin, so a switch with the eye never makes the text jump.
void LXMembershipAuthWindowController::placeControls(LXMAAuthDisplayState state) {
    LXMAAuthControls &c = controls_;
    LXCCSetFrame(c.emailLabel, {29, 84, 362, 17});
    LXCCSetFrame(c.emailField, {29, 106, 362, 36});
    const LXMAAuthStateLayout &layout = LXMAAuthLayoutFor(state);
    for (const auto &[control, frame] : layout.frames) {
        switch (control) {
        case LXMAAuthControl::FlowTitle:
            LXCCSetFrame(c.flowTitleLabel, frame);
            break;
        case LXMAAuthControl::HelperText:
            LXCCSetFrame(c.helperLabel, frame);
            break;
        case LXMAAuthControl::EmailLabel:
            LXCCSetFrame(c.emailLabel, frame);
            break;
        case LXMAAuthControl::EmailField:
            LXCCSetFrame(c.emailField, frame);
            break;
        case LXMAAuthControl::CodeLabel:
            LXCCSetFrame(c.codeLabel, frame);
            break;
        case LXMAAuthControl::CodeField:
            LXCCSetFrame(c.codeField, frame);
            break;
        case LXMAAuthControl::SendCodeButton:
            LXCCSetFrame(c.sendCodeButton, frame);
            break;
        case LXMAAuthControl::ForgotLink:
            LXCCSetFrame(c.forgotPasswordButton, frame);
            break;
        case LXMAAuthControl::PasswordLabel:
            LXCCSetFrame(c.passwordLabel, frame);
            break;
        case LXMAAuthControl::PasswordField:
            LXCCSetFrame(c.passwordField, frame);
            LXCCSetFrame(c.passwordVisibleField, frame);
            break;
        case LXMAAuthControl::PasswordEye:
            LXCCSetFrame(c.passwordVisibilityButton, frame);
            break;
        case LXMAAuthControl::StrengthBars:
            LXCCSetFrame(c.passwordStrengthView, frame);
            break;
        case LXMAAuthControl::ConfirmLabel:
            LXCCSetFrame(c.confirmPasswordLabel, frame);
            break;
        case LXMAAuthControl::ConfirmField:
            LXCCSetFrame(c.confirmPasswordField, frame);
            LXCCSetFrame(c.confirmPasswordVisibleField, frame);
            break;
        case LXMAAuthControl::ConfirmEye:
            LXCCSetFrame(c.confirmPasswordVisibilityButton, frame);
            break;
        case LXMAAuthControl::MessageLine:
            LXCCSetFrame(c.messageLabel, frame);
            break;
        case LXMAAuthControl::PrimaryButton:
            LXCCSetFrame(c.primaryButton, frame);
            break;
        case LXMAAuthControl::RecoveryEmailButton:
            LXCCSetFrame(c.recoveryEmailButton, frame);
            break;
        case LXMAAuthControl::BackButton:
            LXCCSetFrame(c.backButton, frame);
            break;
        }
    }
    c.primaryButton->setTitle(layout.primaryTitle);
    // The top edge stays where it is; the window grows or shrinks at the bottom.
    window_->setFixedSize(kWindowWidth, int(layout.windowHeight));
    c.rootView->setGeometry(0, 0, kWindowWidth, int(layout.windowHeight));
    // The card keeps its origin and width and takes the layout's height; the shadow gets the same
    // frame so the two stay aligned.
    const QRectF cardFrame(40, 146, 420, layout.cardHeight);
    LXCCSetFrame(c.card, cardFrame);
    LXCCSetFrame(c.cardShadowView, cardFrame);
    c.rootView->update();
}

// Choosing the register tab discards any sent registration code and its address, so registration
// restarts before the code step; the login tab always means password login.
void LXMembershipAuthWindowController::modeChanged() {
    const int segment = controls_.modeControl->selectedSegment();
    if (segment == 1) {
        registrationAwaitingCode_ = false;
        registrationCodeEmail_.clear();
    }
    setFlow(segment == 0 ? LXMAAuthFlowPasswordLogin : LXMAAuthFlowRegistration);
}

// Flips between code and password login and puts focus in the field the new flow needs.
void LXMembershipAuthWindowController::toggleLoginMethod() {
    const int next = flow_ == LXMAAuthFlowCodeLogin ? LXMAAuthFlowPasswordLogin : LXMAAuthFlowCodeLogin;
    setFlow(next);
    if (next == LXMAAuthFlowPasswordLogin)
        focus(controls_.passwordField);
    else
        focus(controls_.codeField);
}

void LXMembershipAuthWindowController::togglePasswordVisibility() {
    revealToggle(false);
}

void LXMembershipAuthWindowController::toggleConfirmPasswordVisibility() {
    revealToggle(true);
}

// The text is copied from the field now in use to the other before the flag flips, so both hold
// the same text at each switch. Example: with the password masked, visible is false, so the secure
// field is the source and the twin the destination; visible becomes true and focus moves to the
// twin.
void LXMembershipAuthWindowController::revealToggle(bool confirmation) {
    bool &visible = confirmation ? confirmPasswordVisible_ : passwordVisible_;
    LXMATextField *secure = confirmation ? controls_.confirmPasswordField : controls_.passwordField;
    LXMATextField *twin =
        confirmation ? controls_.confirmPasswordVisibleField : controls_.passwordVisibleField;
    LXMAVisibilityButton *eye =
        confirmation ? controls_.confirmPasswordVisibilityButton : controls_.passwordVisibilityButton;
    LXMATextField *source = visible ? twin : secure;
    LXMATextField *destination = visible ? secure : twin;
    destination->setText(source->text());
    visible = !visible;
    // Only a shown pair changes what is on screen; a hidden one keeps its fields hidden.
    if (eye->isVisibleTo(controls_.card)) {
        secure->setVisible(!visible);
        twin->setVisible(visible);
    }
    // Symbol and accessible name describe what the next press will do.
    if (visible)
        eye->setSymbol(QStringLiteral("eye.slash"),
                       confirmation ? QStringLiteral("隐藏确认密码") : QStringLiteral("隐藏密码"));
    else
        eye->setSymbol(QStringLiteral("eye"),
                       confirmation ? QStringLiteral("显示确认密码") : QStringLiteral("显示密码"));
    focus(destination);
}

// Trimmed only; letter case is left as typed.
QString LXMembershipAuthWindowController::normalizedEmail() const {
    return trimmed(controls_.emailField->text());
}

// Reads whichever field of the pair is in use and does not trim, so spaces count toward the
// eight-character minimum.
QString LXMembershipAuthWindowController::password() const {
    return passwordVisible_ ? controls_.passwordVisibleField->text() : controls_.passwordField->text();
}

QString LXMembershipAuthWindowController::confirmation() const {
    return confirmPasswordVisible_ ? controls_.confirmPasswordVisibleField->text()
                                   : controls_.confirmPasswordField->text();
}

// Used to put focus back in the password the user sees after a failed check.
QWidget *LXMembershipAuthWindowController::shownPasswordField() const {
    return passwordVisible_ ? static_cast<QWidget *>(controls_.passwordVisibleField)
                            : controls_.passwordField;
}

QWidget *LXMembershipAuthWindowController::shownConfirmationField() const {
    return confirmPasswordVisible_ ? static_cast<QWidget *>(controls_.confirmPasswordVisibleField)
                                   : controls_.confirmPasswordField;
}

void LXMembershipAuthWindowController::focus(QWidget *field) {
    field->setFocus(Qt::OtherFocusReason);
}

// isVisible also depends on the button's parents being visible, so a hidden card or window blocks
// Return as well.
bool LXMembershipAuthWindowController::primaryActionAvailable() const {
    return controls_.primaryButton->isVisible() && controls_.primaryButton->isEnabled();
}

// On failure the error is shown and focus goes to the e-mail field; the false result tells the
// caller to stop.
bool LXMembershipAuthWindowController::acceptEmail(const QString &email) {
    if (LXMAIsValidEmail(email))
        return true;
    showMessage(QStringLiteral("请输入有效的邮箱地址"), true);
    focus(controls_.emailField);
    return false;
}

// Without a manager it shows an error and leaves requestInFlight_ false; otherwise it sets the
// flag, shows the progress text and disables the controls. The reply handler has to clear the flag
// again.
bool LXMembershipAuthWindowController::beginRequest(const QString &progressText) {
    if (!membershipManager_) {
        showMessage(QStringLiteral("会员服务暂不可用"), true);
        return false;
    }
    requestInFlight_ = true;
    showMessage(progressText, false);
    updateControlEnabledState();
    return true;
}

void LXMembershipAuthWindowController::performPrimaryAction() {
    // The controls are disabled while a request runs; a second press that still gets
    // here (Return pressed twice before the first repaint) must not send it again.
    if (requestInFlight_)
        return;
    // The checks run in a fixed order and the first failure ends the call: e-mail, recovery not
    // yet started (which starts it instead), recovery without a code or approval (silent),
    // password length, confirmation match, registration address changed since the code,
    // registration without a code (which sends one), code length, then the request.
    const QString email = normalizedEmail();
    const QString code = trimmed(controls_.codeField->text());
    const bool recovery = flow_ == LXMAAuthFlowRecovery;
    // A recovery takes a new password once an e-mail code has been sent or another device has
    // approved.
    const bool recoveryHasSecret = recovery && (resetAwaitingCode_ || recoveryDeviceApproved_);

    if (!acceptEmail(email))
        return;
    // In the first recovery step the primary button starts the device-approval path; useEmail is
    // false.
    if (recovery && !recoveryStarted_) {
        beginPasswordRecoveryUsingEmail(false);
        return;
    }
    // While waiting for approval nothing happens; updateControlEnabledState also disables the
    // primary button in RecoveryWaiting.
    if (recovery && !recoveryHasSecret)
        return;
    const bool needsPassword =
        flow_ == LXMAAuthFlowPasswordLogin || flow_ == LXMAAuthFlowRegistration || recoveryHasSecret;
    // size counts UTF-16 code units, so "abc 1234" counts as 8 and passes.
    if (needsPassword && password().size() < 8) {
        showMessage(QStringLiteral("密码至少需要 8 个字符"), true);
        focus(shownPasswordField());
        return;
    }
    const bool needsConfirmation = flow_ == LXMAAuthFlowRegistration || recoveryHasSecret;
    if (needsConfirmation && confirmation() != password()) {
        showMessage(QStringLiteral("两次输入的密码不一致"), true);
        focus(shownConfirmationField());
        return;
    }
    // The sent code belongs to registrationCodeEmail_; if the trimmed address differs, the code is
    // thrown away and the flow drops back before the code step.
    if (flow_ == LXMAAuthFlowRegistration && registrationAwaitingCode_ && email != registrationCodeEmail_) {
        registrationAwaitingCode_ = false;
        registrationCodeEmail_.clear();
        controls_.codeField->clear();
        setFlow(LXMAAuthFlowRegistration);
        showMessage(QStringLiteral("邮箱已更改，请重新获取验证码"), true);
        focus(controls_.emailField);
        return;
    }
    // The first press in registration sends a code instead of registering; the account is created
    // on a later press once a code has been sent.
    if (flow_ == LXMAAuthFlowRegistration && !registrationAwaitingCode_) {
        sendCode();
        return;
    }
    const bool needsCode = flow_ == LXMAAuthFlowCodeLogin ||
                           (flow_ == LXMAAuthFlowRegistration && registrationAwaitingCode_) ||
                           (recovery && resetAwaitingCode_);
    // Only the length is checked: any trimmed text of six or more characters passes and its
    // content is left to the service.
    if (needsCode && code.size() < 6) {
        showMessage(QStringLiteral("请输入邮件中的 6 位验证码"), true);
        focus(controls_.codeField);
        return;
    }
    if (!beginRequest(flow_ == LXMAAuthFlowRegistration ? QStringLiteral("正在创建账号…")
                      : recovery                        ? QStringLiteral("正在重置密码…")
                                                        : QStringLiteral("正在登录…")))
        return;
    // If the controller is gone when the reply arrives, the callback does nothing.
    QPointer<LXMembershipAuthWindowController> self(this);
    const auto finished = [self](const Reply &, const Failure &error) {
        if (self)
            self->signInFinished(error);
    };
    switch (flow_) {
    case LXMAAuthFlowCodeLogin:
        membershipManager_->loginWithEmailCode(email, code, finished);
        break;
    case LXMAAuthFlowPasswordLogin:
        membershipManager_->loginWithEmailPassword(email, password(), finished);
        break;
    case LXMAAuthFlowRegistration:
        membershipManager_->registerWithEmail(email, password(), code, finished);
        break;
    // Recovery: a null token is sent as an empty string, and the code is sent on the e-mail-code
    // path; after device approval it is a null QString.
    default:
        membershipManager_->completePasswordRecovery(
            recoveryToken_.isNull() ? QStringLiteral("") : recoveryToken_, password(),
            resetAwaitingCode_ ? code : QString(), finished);
        break;
    }
}

// On failure the fields keep their text so the user can retry. On success the secrets are cleared,
// the success handler runs and the window closes after the delay, which runs windowWillClose
// through the window's close handling.
void LXMembershipAuthWindowController::signInFinished(const Failure &error) {
    requestInFlight_ = false;
    if (error) {
        showMessage(error->message.isEmpty() ? QStringLiteral("操作失败，请稍后重试") : error->message, true);
        updateControlEnabledState();
        return;
    }
    showMessage(QStringLiteral("登录成功"), false);
    clearSecrets();
    if (successHandler_)
        successHandler_();
    QPointer<LXMembershipAuthWindowController> self(this);
    scheduler_.after(kCloseAfterSuccessSeconds, [self] {
        if (self)
            self->window_->close();
    });
}

// In recovery a code needs the recovery token; without one the effects of beginRequest are undone
// by hand. Registration records the address only when a first code is sent successfully.
void LXMembershipAuthWindowController::sendCode() {
    if (requestInFlight_)
        return;
    const QString email = normalizedEmail();
    if (!acceptEmail(email))
        return;
    if (!beginRequest(QStringLiteral("正在发送验证码…")))
        return;
    QPointer<LXMembershipAuthWindowController> self(this);
    if (flow_ == LXMAAuthFlowRecovery) {
        if (recoveryToken_.isEmpty()) {
            requestInFlight_ = false;
            showMessage(QStringLiteral("请重新发起找回请求"), true);
            updateControlEnabledState();
            return;
        }
        membershipManager_->requestPasswordRecoveryEmailCode(
            recoveryToken_, [self](const Reply &reply, const Failure &error) {
                if (self)
                    self->codeRequestFinished(reply, error);
            });
        return;
    }
    // The address is captured by value, so what is stored is the address the code went to, not the
    // field's text when the reply comes.
    const auto finished = [self, email](const Reply &reply, const Failure &error) {
        if (!self)
            return;
        if (!error && self->flow_ == LXMAAuthFlowRegistration && !self->registrationAwaitingCode_)
            self->registrationCodeEmail_ = email;
        self->codeRequestFinished(reply, error);
    };
    if (flow_ == LXMAAuthFlowRegistration)
        membershipManager_->sendRegistrationCodeToEmail(email, finished);
    else
        membershipManager_->sendCodeToEmail(email, finished);
}

// The first success in a flow sets the awaiting flag and redraws through setFlow, which clears the
// message, so the sent message is written after; resends keep the state. The cooldown starts and
// focus moves to the code field. A failure leaves the state and the cooldown as they were.
void LXMembershipAuthWindowController::codeRequestFinished(const Reply &reply, const Failure &error) {
    requestInFlight_ = false;
    if (error) {
        showMessage(error->message.isEmpty() ? QStringLiteral("验证码发送失败") : error->message, true);
    } else {
        if (flow_ == LXMAAuthFlowRegistration && !registrationAwaitingCode_) {
            registrationAwaitingCode_ = true;
            setFlow(LXMAAuthFlowRegistration);
        } else if (flow_ == LXMAAuthFlowRecovery && !resetAwaitingCode_) {
            resetAwaitingCode_ = true;
            setFlow(LXMAAuthFlowRecovery);
        }
        // The recovery wording does not say whether an account exists for the address.
        showMessage(codeSentMessage(reply, flow_ == LXMAAuthFlowRecovery
                                               ? QStringLiteral("如果该邮箱已注册，验证码已发送，请检查邮箱")
                                               : QStringLiteral("验证码已发送，请检查邮箱")),
                    false);
        startResendCooldown();
        focus(controls_.codeField);
    }
    updateControlEnabledState();
}

// A code from the reply is shown only when debug_code is non-empty, a manager exists and
// LXMAShowsServiceDebugCode allows it; otherwise the given sentence is used.
QString LXMembershipAuthWindowController::codeSentMessage(const Reply &reply, const QString &sentence) const {
    const QString debugCode = replyString(reply, QStringLiteral("debug_code"));
    if (!debugCode.isEmpty() && membershipManager_ &&
        LXMAShowsServiceDebugCode(LXMAIsDebugBuild(), membershipManager_->apiBaseURL()))
        return QStringLiteral("开发环境验证码：%1").arg(debugCode);
    return sentence;
}

// Before recovery has started it starts it and then asks for a code; afterwards it asks for a code
// with the token already held.
void LXMembershipAuthWindowController::useRecoveryEmail() {
    if (recoveryStarted_)
        requestRecoveryEmailCode();
    else
        beginPasswordRecoveryUsingEmail(true);
}

// Recovery is always entered clean: no token, no polling and no flags left from an earlier
// attempt.
void LXMembershipAuthWindowController::forgotPassword() {
    clearPasswordRecoveryState();
    setFlow(LXMAAuthFlowRecovery);
    LXCCClearWindowFocus(controls_.rootView);
}

// Recovery state is dropped on the way back; the e-mail text is kept.
void LXMembershipAuthWindowController::backToPasswordLogin() {
    clearPasswordRecoveryState();
    setFlow(LXMAAuthFlowPasswordLogin);
    LXCCClearWindowFocus(controls_.rootView);
}

// useEmail is carried to recoveryStartFinished, which decides whether a code is asked for at once.
void LXMembershipAuthWindowController::beginPasswordRecoveryUsingEmail(bool useEmail) {
    if (requestInFlight_)
        return;
    const QString email = normalizedEmail();
    if (!acceptEmail(email))
        return;
    if (!beginRequest(useEmail ? QStringLiteral("正在准备邮箱验证…")
                               : QStringLiteral("正在发送设备批准请求…")))
        return;
    QPointer<LXMembershipAuthWindowController> self(this);
    membershipManager_->startPasswordRecoveryForEmail(
        email, [self, useEmail](const Reply &reply, const Failure &error) {
            if (self)
                self->recoveryStartFinished(useEmail, reply, error);
        });
}

// A reply without recovery_token counts as a failure even when no error came. On success the token
// is stored, recovery is marked started, the window redraws and polling begins, on the e-mail path
// too, so a device approval can still arrive.
void LXMembershipAuthWindowController::recoveryStartFinished(bool useEmail, const Reply &reply,
                                                             const Failure &error) {
    requestInFlight_ = false;
    const QString token = replyString(reply, QStringLiteral("recovery_token"));
    if (error || token.isEmpty()) {
        showMessage(error && !error->message.isEmpty() ? error->message
                                                       : QStringLiteral("无法发起找回请求，请稍后重试"),
                    true);
        updateControlEnabledState();
        return;
    }
    recoveryToken_ = token;
    recoveryStarted_ = true;
    setFlow(LXMAAuthFlowRecovery);
    startRecoveryPolling();
    // requestInFlight_ was cleared above, so the guard in requestRecoveryEmailCode lets this
    // chained request through.
    if (useEmail) {
        requestRecoveryEmailCode();
        return;
    }
    showMessage(QStringLiteral("等待另一台已登录设备批准"), false);
    updateControlEnabledState();
}

// Without a token or manager, or with a request out, it returns without a message; beginRequest's
// result is not checked because the manager was checked here.
void LXMembershipAuthWindowController::requestRecoveryEmailCode() {
    if (recoveryToken_.isEmpty() || !membershipManager_ || requestInFlight_)
        return;
    beginRequest(QStringLiteral("正在发送验证码…"));
    QPointer<LXMembershipAuthWindowController> self(this);
    membershipManager_->requestPasswordRecoveryEmailCode(recoveryToken_,
                                                         [self](const Reply &reply, const Failure &error) {
                                                             if (self)
                                                                 self->recoveryCodeFinished(reply, error);
                                                         });
}

// On success the flow moves to the e-mail-code state; a resend sets the flag again without
// changing the state. Setting the message after setFlow keeps it from being cleared.
void LXMembershipAuthWindowController::recoveryCodeFinished(const Reply &reply, const Failure &error) {
    requestInFlight_ = false;
    if (error) {
        showMessage(error->message.isEmpty() ? QStringLiteral("验证码发送失败") : error->message, true);
        updateControlEnabledState();
        return;
    }
    resetAwaitingCode_ = true;
    setFlow(LXMAAuthFlowRecovery);
    showMessage(codeSentMessage(reply, QStringLiteral("如果该邮箱已注册，验证码已发送，请检查邮箱")), false);
    startResendCooldown();
    focus(controls_.codeField);
    updateControlEnabledState();
}

// Stopping first keeps one chain alive; the new chain captures the generation after stop's
// increment.
void LXMembershipAuthWindowController::startRecoveryPolling() {
    stopRecoveryPolling();
    pollTimerRunning_ = true;
    scheduleRepeating(kRecoveryPollSeconds, &LXMembershipAuthWindowController::pollTimerRunning_,
                      &LXMembershipAuthWindowController::pollGeneration_,
                      &LXMembershipAuthWindowController::recoveryPollTimerFired, pollGeneration_);
}

// Bumping the generation ends every pending callback of an earlier chain, even after a later start
// sets the running flag again.
void LXMembershipAuthWindowController::stopRecoveryPolling() {
    pollTimerRunning_ = false;
    ++pollGeneration_;
}

// A tick is skipped while a status request is out, without a token, outside recovery, after
// approval or without a manager; skipping does not stop the chain.
void LXMembershipAuthWindowController::recoveryPollTimerFired() {
    if (recoveryPollInFlight_ || recoveryToken_.isEmpty() || flow_ != LXMAAuthFlowRecovery ||
        recoveryDeviceApproved_ || !membershipManager_)
        return;
    recoveryPollInFlight_ = true;
    QPointer<LXMembershipAuthWindowController> self(this);
    // A reply to a recovery that was given up meanwhile (back, rejection, closing, a new
    // request) must not act on the one that replaced it.
    const QString token = recoveryToken_;
    membershipManager_->passwordRecoveryStatus(token,
                                               [self, token](const Reply &reply, const Failure &error) {
                                                   if (!self)
                                                       return;
                                                   // The in-flight flag is cleared before the token
                                                   // check, so a reply for a dropped token still frees
                                                   // the next tick.
                                                   self->recoveryPollInFlight_ = false;
                                                   if (self->recoveryToken_ == token)
                                                       self->recoveryStatusFinished(reply, error);
                                               });
}

// A failed request is ignored and the next tick tries again; any status other than the two below
// changes nothing.
void LXMembershipAuthWindowController::recoveryStatusFinished(const Reply &reply, const Failure &error) {
    if (error)
        return;
    const QString status = replyString(reply, QStringLiteral("status"));
    if (status == QLatin1String("device_approved")) {
        // Approval replaces the e-mail-code path: clearing resetAwaitingCode_ changes the display
        // state and makes completion send no code, and polling stops.
        recoveryDeviceApproved_ = true;
        resetAwaitingCode_ = false;
        stopRecoveryPolling();
        setFlow(LXMAAuthFlowRecovery);
        showMessage(QStringLiteral("设备批准成功，请设置新密码"), false);
        focus(controls_.passwordField);
    } else if (status == QLatin1String("cancelled")) {
        // A rejection drops all recovery state, returning to the first recovery step; the message
        // follows setFlow so it is not cleared.
        clearPasswordRecoveryState();
        setFlow(LXMAAuthFlowRecovery);
        showMessage(QStringLiteral("该请求已被拒绝，请确认后重新发起"), true);
    }
}

// Clearing the token also makes any status reply still on its way stale; the code field and the
// resend countdown are left alone.
void LXMembershipAuthWindowController::clearPasswordRecoveryState() {
    stopRecoveryPolling();
    recoveryPollInFlight_ = false;
    recoveryStarted_ = false;
    recoveryDeviceApproved_ = false;
    resetAwaitingCode_ = false;
    recoveryToken_.clear();
}

// messageIsError_ records the kind of message; a null text is replaced by an empty literal before
// it reaches the label.
void LXMembershipAuthWindowController::showMessage(const QString &text, bool error) {
    messageIsError_ = error;
    controls_.messageLabel->setText(text.isNull() ? QStringLiteral("") : text);
    controls_.messageLabel->setTextColor(error ? LXMAErrorTextColor() : LXMASecondaryTextColor());
}

void LXMembershipAuthWindowController::clearMessage() {
    showMessage(QStringLiteral(""), false);
}

// Every listed control is disabled while a request runs; the primary button also waits out
// RecoveryWaiting, and the send button the cooldown. Example: 12 seconds left and no request
// leaves the send button disabled and the rest enabled.
void LXMembershipAuthWindowController::updateControlEnabledState() {
    const bool free = !requestInFlight_;
    const bool waiting = displayState() == LXMAAuthDisplayState::RecoveryWaiting;
    LXMAAuthControls &c = controls_;
    for (QWidget *control : std::initializer_list<QWidget *>{
             c.modeControl, c.emailField, c.codeField, c.passwordField, c.passwordVisibleField,
             c.confirmPasswordField, c.confirmPasswordVisibleField, c.passwordVisibilityButton,
             c.confirmPasswordVisibilityButton, c.recoveryEmailButton, c.backButton, c.forgotPasswordButton,
             c.loginMethodButton})
        control->setEnabled(free);
    c.primaryButton->setEnabled(free && !waiting);
    c.sendCodeButton->setEnabled(free && resendSecondsRemaining_ <= 0);
}

// Stopping the earlier chain means a resend restarts the count at 60 rather than running two
// countdowns.
void LXMembershipAuthWindowController::startResendCooldown() {
    stopResendCooldown();
    resendSecondsRemaining_ = kResendSeconds;
    updateResendButtonTitle();
    resendTimerRunning_ = true;
    scheduleRepeating(kResendTickSeconds, &LXMembershipAuthWindowController::resendTimerRunning_,
                      &LXMembershipAuthWindowController::resendGeneration_,
                      &LXMembershipAuthWindowController::resendTimerFired, resendGeneration_);
    updateControlEnabledState();
}

// Repeats through one-shot scheduler calls that schedule the next one. Before firing it checks
// that the controller still exists, the running flag is set and the generation matches the
// captured one; the same check after firing matters because fire may stop the timer, as
// resendTimerFired does at zero.
void LXMembershipAuthWindowController::scheduleRepeating(
    double seconds, bool LXMembershipAuthWindowController::*running,
    std::uint64_t LXMembershipAuthWindowController::*generation,
    void (LXMembershipAuthWindowController::*fire)(), std::uint64_t current) {
    QPointer<LXMembershipAuthWindowController> self(this);
    scheduler_.after(seconds, [self, seconds, running, generation, fire, current] {
        if (!self || !((*self).*running) || (*self).*generation != current)
            return;
        ((*self).*fire)();
        if (self && (*self).*running && (*self).*generation == current)
            self->scheduleRepeating(seconds, running, generation, fire, current);
    });
}

void LXMembershipAuthWindowController::stopResendCooldown() {
    resendTimerRunning_ = false;
    ++resendGeneration_;
}

// Example: at 1 the tick gives 0, which stops the chain, restores the title and enables the send
// button when no request is running.
void LXMembershipAuthWindowController::resendTimerFired() {
    --resendSecondsRemaining_;
    if (resendSecondsRemaining_ < 1) {
        resendSecondsRemaining_ = 0;
        stopResendCooldown();
    }
    updateResendButtonTitle();
    updateControlEnabledState();
}

// Not called from setFlow, so the title changes at a cooldown's start, on ticks and on close.
void LXMembershipAuthWindowController::updateResendButtonTitle() {
    if (resendSecondsRemaining_ > 0)
        controls_.sendCodeButton->setTitle(QStringLiteral("%1 秒后重发").arg(resendSecondsRemaining_));
    else
        controls_.sendCodeButton->setTitle(flow_ == LXMAAuthFlowRecovery ? QStringLiteral("重新发送")
                                                                         : QStringLiteral("获取验证码"));
}

// Acts only in RegistrationCode; a trimmed address equal to the one the code went to, such as
// after adding a trailing space, changes nothing. Otherwise the code and address are dropped and
// the flow returns before the code step.
void LXMembershipAuthWindowController::emailChanged() {
    if (displayState() != LXMAAuthDisplayState::RegistrationCode ||
        normalizedEmail() == registrationCodeEmail_)
        return;
    registrationAwaitingCode_ = false;
    registrationCodeEmail_.clear();
    controls_.codeField->clear();
    setFlow(LXMAAuthFlowRegistration);
    showMessage(QStringLiteral("邮箱已更改，请重新获取验证码"), true);
}

// The score from LXMAPasswordStrength lies from 0 to 4.
void LXMembershipAuthWindowController::passwordChanged(const QString &password) {
    controls_.passwordStrengthView->setScore(LXMAPasswordStrength(password));
}

// The code and both password pairs are emptied and the bars reset to 0; the e-mail stays.
void LXMembershipAuthWindowController::clearSecrets() {
    for (QLineEdit *field : std::initializer_list<QLineEdit *>{
             controls_.codeField, controls_.passwordField, controls_.passwordVisibleField,
             controls_.confirmPasswordField, controls_.confirmPasswordVisibleField})
        field->clear();
    controls_.passwordStrengthView->setScore(0);
}

// The cooldown is stopped and zeroed, recovery dropped (which stops polling) and secrets cleared
// before the title and enablement are refreshed, so the window reopens without a countdown.
void LXMembershipAuthWindowController::windowWillClose() {
    stopResendCooldown();
    resendSecondsRemaining_ = 0;
    clearPasswordRecoveryState();
    clearSecrets();
    updateResendButtonTitle();
    updateControlEnabledState();
}
