#pragma once

#include "platform/MainLoopScheduler.h"
#include "signin/LXMembershipAuthLayout.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class LXMembershipManager;
class LXCCTextLabel;
class LXMAAppIconView;
class LXMACardShadowView;
class LXMACardView;
class LXMAFlippedView;
class LXMALinkButton;
class LXMAPasswordStrengthView;
class LXMAPrimaryButton;
class LXMASecondaryButton;
class LXMASecureTextField;
class LXMASegmentedControl;
class LXMATextField;
class LXMAVisibilityButton;
class QJsonObject;
class QWidget;
namespace platform {
struct Error;
}

// Every control of the sign-in window; the window owns them.
struct LXMAAuthControls {
    LXMAFlippedView *rootView = nullptr;
    LXMAAppIconView *appIcon = nullptr;
    LXCCTextLabel *headingLabel = nullptr;
    LXMACardShadowView *cardShadowView = nullptr;
    LXMACardView *card = nullptr;
    LXMASegmentedControl *modeControl = nullptr;
    LXCCTextLabel *flowTitleLabel = nullptr;
    LXMASecondaryButton *backButton = nullptr;
    LXCCTextLabel *emailLabel = nullptr;
    LXMATextField *emailField = nullptr;
    LXCCTextLabel *codeLabel = nullptr;
    LXMATextField *codeField = nullptr;
    LXMASecondaryButton *sendCodeButton = nullptr;
    LXCCTextLabel *passwordLabel = nullptr;
    LXMASecureTextField *passwordField = nullptr;
    LXMATextField *passwordVisibleField = nullptr;
    LXMAVisibilityButton *passwordVisibilityButton = nullptr;
    LXMAPasswordStrengthView *passwordStrengthView = nullptr;
    LXCCTextLabel *confirmPasswordLabel = nullptr;
    LXMASecureTextField *confirmPasswordField = nullptr;
    LXMATextField *confirmPasswordVisibleField = nullptr;
    LXMAVisibilityButton *confirmPasswordVisibilityButton = nullptr;
    LXMALinkButton *forgotPasswordButton = nullptr;
    LXMALinkButton *loginMethodButton = nullptr;
    LXMAPrimaryButton *primaryButton = nullptr;
    LXMASecondaryButton *recoveryEmailButton = nullptr;
    LXCCTextLabel *helperLabel = nullptr;
    LXCCTextLabel *messageLabel = nullptr;
};

// The window in which the user signs in with a password, creates an account with a code
// sent by e-mail, or recovers a forgotten password through another signed-in device or a
// code. Made once with the account client and kept; every show reuses it. Its two timers
// (the 60 s resend countdown and the 3 s recovery poll) run on the given main-loop
// scheduler. Passwords and codes stay in the fields and go only to the account client;
// they are emptied after a sign-in and whenever the window closes. Main thread only.
class LXMembershipAuthWindowController : public QObject {
    Q_OBJECT
public:
    explicit LXMembershipAuthWindowController(
        std::shared_ptr<LXMembershipManager> membershipManager,
        platform::MainLoopScheduler &scheduler = platform::MainLoopScheduler::system());
    ~LXMembershipAuthWindowController() override;

    QWidget *window() const;
    const LXMAAuthControls &controls() const { return controls_; }
    void setAppIcon(const QImage &image);
    // Called once per successful sign-in.
    void setAuthenticationSuccessHandler(std::function<void()> handler) {
        successHandler_ = std::move(handler);
    }

    void showPasswordLogin();
    void showCodeLogin();
    void showRegistration();
    void presentWindow();

    int flow() const { return flow_; }
    // Stores the flow and brings the whole window into the state it and the flags give.
    void setFlow(int flow);
    LXMAAuthDisplayState displayState() const;

    // The controls' actions.
    void modeChanged();
    void toggleLoginMethod();
    void togglePasswordVisibility();
    void toggleConfirmPasswordVisibility();
    void performPrimaryAction();
    void sendCode();
    void useRecoveryEmail();
    void forgotPassword();
    void backToPasswordLogin();

    QString normalizedEmail() const;

    bool requestInFlight() const { return requestInFlight_; }
    bool recoveryPollInFlight() const { return recoveryPollInFlight_; }
    int resendSecondsRemaining() const { return resendSecondsRemaining_; }
    bool resendTimerRunning() const { return resendTimerRunning_; }
    bool recoveryPollTimerRunning() const { return pollTimerRunning_; }
    bool passwordVisible() const { return passwordVisible_; }
    bool confirmPasswordVisible() const { return confirmPasswordVisible_; }
    QString registrationCodeEmail() const { return registrationCodeEmail_; }
    QString recoveryToken() const { return recoveryToken_; }
    bool messageIsError() const { return messageIsError_; }

private:
    using Reply = std::optional<QJsonObject>;
    using Failure = std::optional<platform::Error>;

    void buildInterface();
    void placeControls(LXMAAuthDisplayState state);
    void revealToggle(bool confirmation);
    void beginPasswordRecoveryUsingEmail(bool useEmail);
    void requestRecoveryEmailCode();
    void startRecoveryPolling();
    void recoveryPollTimerFired();
    void stopRecoveryPolling();
    void clearPasswordRecoveryState();
    void showMessage(const QString &text, bool error);
    void clearMessage();
    void updateControlEnabledState();
    void startResendCooldown();
    // Calls `fire` every `seconds` while `*running` holds and `*generation` still equals the
    // one given; a stop bumps the generation, so a tick already queued does nothing.
    void scheduleRepeating(double seconds, bool LXMembershipAuthWindowController::*running,
                           std::uint64_t LXMembershipAuthWindowController::*generation,
                           void (LXMembershipAuthWindowController::*fire)(), std::uint64_t current);
    void stopResendCooldown();
    void resendTimerFired();
    void updateResendButtonTitle();
    void emailChanged();
    void passwordChanged(const QString &password);
    void windowWillClose();
    void clearSecrets();
    bool primaryActionAvailable() const;

    void signInFinished(const Failure &error);
    void codeRequestFinished(const Reply &reply, const Failure &error);
    void recoveryStartFinished(bool useEmail, const Reply &reply, const Failure &error);
    void recoveryCodeFinished(const Reply &reply, const Failure &error);
    void recoveryStatusFinished(const Reply &reply, const Failure &error);
    // "开发环境验证码：…" when the reply's code may be shown, else the given sentence.
    QString codeSentMessage(const Reply &reply, const QString &sentence) const;

    QString password() const;
    QString confirmation() const;
    QWidget *shownPasswordField() const;
    QWidget *shownConfirmationField() const;
    void focus(QWidget *field);
    // False, with the reason shown and the address field focused, when `email` cannot be one.
    bool acceptEmail(const QString &email);
    // Marks a request as running with its progress text; false, saying so, without the
    // account service.
    bool beginRequest(const QString &progressText);

    std::shared_ptr<LXMembershipManager> membershipManager_;
    platform::MainLoopScheduler &scheduler_;
    std::function<void()> successHandler_;
    std::unique_ptr<QWidget> window_;
    LXMAAuthControls controls_;

    int flow_ = LXMAAuthFlowPasswordLogin;
    bool passwordVisible_ = false;
    bool confirmPasswordVisible_ = false;
    bool registrationAwaitingCode_ = false;
    QString registrationCodeEmail_;
    bool recoveryStarted_ = false;
    QString recoveryToken_;
    bool resetAwaitingCode_ = false;
    bool recoveryDeviceApproved_ = false;
    bool requestInFlight_ = false;
    bool recoveryPollInFlight_ = false;
    int resendSecondsRemaining_ = 0;
    bool messageIsError_ = false;

    // A timer is invalidated by moving its generation on: a pending tick of an older
    // generation does nothing.
    bool resendTimerRunning_ = false;
    std::uint64_t resendGeneration_ = 0;
    bool pollTimerRunning_ = false;
    std::uint64_t pollGeneration_ = 0;
};
