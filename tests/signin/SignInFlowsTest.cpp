/*
 * Drives the membership sign-in window controller against a fake account service and a manually
 * advanced scheduler. It covers password login, code login, registration with its sixty-second
 * resend countdown, and password recovery by device approval or e-mail code while the status is
 * polled. Tests act on the controls from c() as a user would and move time only through
 * scheduler.advance, so timers fire only when a test asks. Assertions cover the requests and their
 * bodies, the display state, the message line, focus, enabled controls and window size, and that
 * typed secrets are emptied when a flow ends.
 */
#include "SignInWindowFixture.h"

#include "fakes/FakeAccountService.h"

#include <QJsonDocument>

namespace {

using fakes::FakeResponse;
using S = LXMAAuthDisplayState;

// Builds a fake reply whose body is the object as compact JSON. The optional delay lets a test
// keep a request in flight across timer ticks.
FakeResponse jsonReply(const QJsonObject &object, int delayMilliseconds = 0) {
    FakeResponse response;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    response.delayMilliseconds = delayMilliseconds;
    return response;
}

// This is the path polled while recovery waits for another device. Tests queue one answer per poll
// with answerStatus.
const QString kRecoveryStatus = QStringLiteral("auth/recovery/status");

TEST_F(SignInWindowTest, ANewWindowIsAHiddenPasswordLogin) {
    EXPECT_FALSE(window()->isVisible());
    // The window starts at 500 by 494, and later states change only its height: 574 for
    // registration details, 540 for recovery start, 651 for the registration code and 653 for the
    // recovery e-mail code.
    EXPECT_EQ(window()->size(), QSize(500, 494));
    EXPECT_EQ(controller->displayState(), S::PasswordLogin);
    EXPECT_EQ(c().primaryButton->title(), QStringLiteral("登录"));
    EXPECT_EQ(c().passwordField->placeholderText(), QStringLiteral("输入密码"));
    EXPECT_TRUE(c().loginMethodButton->isHidden());
    EXPECT_EQ(c().card->geometry(), QRect(40, 146, 420, 324));
}

TEST_F(SignInWindowTest, StateChangesKeepTheTopEdge) {
    controller->showPasswordLogin();
    window()->move(100, 80);
    const int top = window()->geometry().top();
    c().modeControl->setSelectedSegment(1);
    controller->modeChanged();
    EXPECT_EQ(window()->size(), QSize(500, 574));
    // A resize keeps the top edge where it was, so a taller state grows downward.
    EXPECT_EQ(window()->geometry().top(), top);
    controller->forgotPassword();
    EXPECT_EQ(window()->size(), QSize(500, 540));
    EXPECT_EQ(window()->geometry().top(), top);
    EXPECT_EQ(c().headingLabel->text(), QStringLiteral("找回密码"));
    EXPECT_TRUE(c().modeControl->isHidden());
    EXPECT_FALSE(c().backButton->isHidden());
}

// Validation runs before any request. An empty e-mail is refused first, and focus moves to the
// field at fault.
TEST_F(SignInWindowTest, PasswordLoginRefusesBadEntriesWithoutARequest) {
    controller->showPasswordLogin();
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("请输入有效的邮箱地址"));
    EXPECT_TRUE(controller->messageIsError());
    EXPECT_EQ(window()->focusWidget(), c().emailField);

    // The address is padded with spaces yet accepted, so it is trimmed for validation. The
    // 7-character password then fails the 8-character minimum.
    signInWith(QStringLiteral("  member@example.com "), QStringLiteral("1234567"));
    key(c().passwordField, Qt::Key_Return);
    EXPECT_EQ(message(), QStringLiteral("密码至少需要 8 个字符"));
    EXPECT_EQ(window()->focusWidget(), c().passwordField);

    // With the password revealed the focus goes to the field that is shown.
    controller->togglePasswordVisibility();
    // Focus is moved away first, so the check shows the controller itself placing focus on
    // passwordVisibleField, the field shown while the password is revealed.
    window()->setFocus();
    click(c().primaryButton);
    EXPECT_EQ(window()->focusWidget(), c().passwordVisibleField);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(SignInWindowTest, PasswordSignInSendsOneRequestThenClosesAndForgetsThePassword) {
    controller->showPasswordLogin();
    signInWith(QStringLiteral(" member@example.com\n"), kPassword);
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("正在登录…"));
    EXPECT_FALSE(c().primaryButton->isEnabled());
    EXPECT_FALSE(c().emailField->isEnabled());
    // Neither a second click nor Return sends it again while it runs.
    click(c().primaryButton);
    key(c().passwordField, Qt::Key_Return);
    controller->performPrimaryAction();
    settle();

    ASSERT_EQ(service.requests().size(), 1);
    // A single request despite the three extra triggers, and its body carries the e-mail trimmed
    // of the leading space and the trailing newline.
    EXPECT_EQ(service.requests().at(0).body,
              "{" + loginFields() + ",\"email\":\"member@example.com\",\"password\":\"correct horse\"}");
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_EQ(message(), QStringLiteral("登录成功"));
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(c().passwordField->text().isEmpty());
    EXPECT_FALSE(c().primaryButton->isEnabled());
    EXPECT_TRUE(window()->isVisible());

    // The window stays open 0.34 seconds after success and is closed by 0.35, so the success
    // message shows briefly before the window hides.
    scheduler.advance(0.34);
    EXPECT_TRUE(window()->isVisible());
    scheduler.advance(0.01);
    EXPECT_FALSE(window()->isVisible());

    controller->showPasswordLogin();
    EXPECT_EQ(controller->displayState(), S::PasswordLogin);
    EXPECT_TRUE(c().primaryButton->isEnabled());
    // Reopening keeps the e-mail exactly as typed, untrimmed, but clears the message and enables
    // the button again. successes stays 1, so reopening reports nothing.
    EXPECT_EQ(c().emailField->text(), QStringLiteral(" member@example.com\n"));
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(successes, 1);
}

TEST_F(SignInWindowTest, AFailedSignInShowsTheServiceTextAndFreesTheControls) {
    controller->showPasswordLogin();
    signInWith(kEmail, QStringLiteral("wrong password"));
    click(c().primaryButton);
    settle();
    EXPECT_EQ(message(), QStringLiteral("邮箱或密码错误"));
    EXPECT_TRUE(controller->messageIsError());
    EXPECT_TRUE(c().primaryButton->isEnabled());
    EXPECT_EQ(controller->displayState(), S::PasswordLogin);
    // A failed sign-in keeps the typed password so it can be corrected. Only a success clears it.
    EXPECT_EQ(c().passwordField->text(), QStringLiteral("wrong password"));
    EXPECT_EQ(successes, 0);
    // A second later the window is still open, because only a success schedules the close.
    scheduler.advance(1);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(SignInWindowTest, CodeLoginSendsTheCodeThenSignsInWithIt) {
    controller->showCodeLogin();
    EXPECT_EQ(c().primaryButton->title(), QStringLiteral("登录 / 注册"));
    type(c().emailField, kEmail);
    click(c().sendCodeButton);
    settle();
    ASSERT_EQ(service.paths(), QStringList{QStringLiteral("auth/email/send-code")});
    EXPECT_EQ(service.requests().at(0).body, "{\"email\":\"member@example.com\"}");
    EXPECT_EQ(controller->displayState(), S::CodeLogin);
    EXPECT_EQ(message(), QStringLiteral("验证码已发送，请检查邮箱"));
    // A sent code starts the 60-second resend countdown in code login as well.
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("60 秒后重发"));

    // The code is typed with spaces around it and is sent trimmed as 246810.
    type(c().codeField, QStringLiteral(" 246810 "));
    key(c().codeField, Qt::Key_Return);
    settle();
    const auto logins = bodiesTo(QStringLiteral("auth/email/login-code"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins.at(0).value("code").toString(), QStringLiteral("246810"));
    EXPECT_EQ(successes, 1);
    // The link switches to password login with the focus in the password field.
    controller->showCodeLogin();
    // From code login, toggleLoginMethod goes to password login and focuses the password field,
    // since the e-mail is already filled.
    controller->toggleLoginMethod();
    EXPECT_EQ(controller->displayState(), S::PasswordLogin);
    EXPECT_EQ(window()->focusWidget(), c().passwordField);
}

TEST_F(SignInWindowTest, WithoutAClientNothingIsSent) {
    // With a null client, both the login and the recovery primary actions show the
    // service-unavailable message and never leave a request in flight.
    LXMembershipAuthWindowController alone(nullptr, scheduler);
    const LXMAAuthControls &controls = alone.controls();
    type(controls.emailField, kEmail);
    type(controls.passwordField, kPassword);
    alone.performPrimaryAction();
    EXPECT_EQ(controls.messageLabel->text(), QStringLiteral("会员服务暂不可用"));
    alone.forgotPassword();
    alone.performPrimaryAction();
    EXPECT_EQ(controls.messageLabel->text(), QStringLiteral("会员服务暂不可用"));
    EXPECT_FALSE(alone.requestInFlight());
}

// Registration: details, then the code with its countdown, then the account.
class Registration : public SignInWindowTest {
public:
    // Segment 1 of modeControl is registration, and modeChanged makes the controller act on the
    // new selection.
    void SetUp() override {
        SignInWindowTest::SetUp();
        controller->showPasswordLogin();
        c().modeControl->setSelectedSegment(1);
        controller->modeChanged();
    }
    void fillDetails(const QString &email, const QString &password, const QString &confirmation) {
        type(c().emailField, email);
        type(c().passwordField, password);
        type(c().confirmPasswordField, confirmation);
    }
};

TEST_F(Registration, TheTermsLineReturnsAfterEveryRefresh) {
    const QString terms = QStringLiteral("注册即表示同意服务条款；邮箱将用于登录与找回密码。");
    EXPECT_EQ(controller->displayState(), S::RegistrationDetails);
    EXPECT_EQ(message(), terms);
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("请输入有效的邮箱地址"));
    // The terms line is the default message of registration details. A validation error replaces
    // it, and setFlow with the registration flow restores it as a non-error message.
    controller->setFlow(LXMAAuthFlowRegistration);
    EXPECT_EQ(message(), terms);
    EXPECT_FALSE(controller->messageIsError());
}

TEST_F(Registration, ADifferentConfirmationRequestsNoCode) {
    // The two passwords differ only in their last character. The mismatch is caught locally, with
    // focus placed on the confirmation field.
    fillDetails(QStringLiteral("new@example.com"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgX"));
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("两次输入的密码不一致"));
    EXPECT_EQ(window()->focusWidget(), c().confirmPasswordField);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(Registration, TheCodeIsRequestedOnceAndTheCountdownHoldsForSixtySeconds) {
    fillDetails(QStringLiteral("new@example.com"), QStringLiteral("Abcdefg1!"), QStringLiteral("Abcdefg1!"));
    // The strength view scores this password 4.
    EXPECT_EQ(c().passwordStrengthView->score(), 4);
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("正在发送验证码…"));
    // This second click arrives while the send-code request runs and is ignored, as the single
    // recorded path shows.
    click(c().primaryButton);
    settle();
    ASSERT_EQ(service.paths(), QStringList{QStringLiteral("auth/email/register/send-code")});
    EXPECT_EQ(service.requests().at(0).body, "{\"email\":\"new@example.com\"}");
    EXPECT_EQ(controller->displayState(), S::RegistrationCode);
    // The code state is 651 high, taller than the 574 of the details.
    EXPECT_EQ(window()->size(), QSize(500, 651));
    EXPECT_EQ(controller->registrationCodeEmail(), QStringLiteral("new@example.com"));
    EXPECT_EQ(window()->focusWidget(), c().codeField);
    EXPECT_EQ(message(), QStringLiteral("验证码已发送，请检查邮箱"));

    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("60 秒后重发"));
    EXPECT_FALSE(c().sendCodeButton->isEnabled());
    // Clicks during the countdown send nothing.
    click(c().sendCodeButton);
    // Each second of scheduler time takes one off the title: 1 second leaves 59, and 58 more leave
    // 1.
    scheduler.advance(1);
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("59 秒后重发"));
    scheduler.advance(58);
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("1 秒后重发"));
    click(c().sendCodeButton);
    EXPECT_EQ(service.requests().size(), 1);
    scheduler.advance(1);
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(c().sendCodeButton->isEnabled());
    // The final second restores the button, stops the timer and leaves no task pending in the
    // scheduler.
    EXPECT_FALSE(controller->resendTimerRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // Once it is over the button sends again, and the countdown starts anew.
    click(c().sendCodeButton);
    settle();
    EXPECT_EQ(service.requestsTo(QStringLiteral("auth/email/register/send-code")).size(), 2);
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("60 秒后重发"));
}

TEST_F(Registration, TheDetailsButtonRequestsACodeEvenDuringTheCountdown) {
    fillDetails(QStringLiteral("new@example.com"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(c().primaryButton);
    settle();
    // Twenty seconds into the countdown, the title reads 40.
    scheduler.advance(20);
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("40 秒后重发"));
    // Another address: back to the details, with the sent code forgotten.
    type(c().emailField, QStringLiteral("other@example.com"));
    EXPECT_EQ(controller->displayState(), S::RegistrationDetails);
    EXPECT_EQ(message(), QStringLiteral("邮箱已更改，请重新获取验证码"));
    // Typing through the field's edit notice drops back to details and forgets the address the
    // code was sent to.
    EXPECT_TRUE(controller->registrationCodeEmail().isEmpty());
    // The primary button sends a new code even though the old countdown has 40 seconds left, and
    // the countdown restarts at 60.
    click(c().primaryButton);
    settle();
    EXPECT_EQ(bodiesTo(QStringLiteral("auth/email/register/send-code")).size(), 2);
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("60 秒后重发"));
    // The old countdown's ticks are gone: one second takes one second off.
    scheduler.advance(1);
    // If the first countdown's timer were still running, one second would take two off. Reading 59
    // shows that timer was replaced.
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("59 秒后重发"));
}

TEST_F(Registration, TheCodeIsTrimmedAndMustHaveSixCharacters) {
    fillDetails(QStringLiteral("new@example.com"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(c().primaryButton);
    settle();
    // After trimming, 24681 has five characters, so no request is sent and focus returns to the
    // code field.
    type(c().codeField, QStringLiteral(" 24681 "));
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("请输入邮件中的 6 位验证码"));
    EXPECT_EQ(window()->focusWidget(), c().codeField);
    EXPECT_EQ(service.requests().size(), 1);

    // Leading spaces and a trailing tab are trimmed, leaving the six-character code.
    type(c().codeField, QStringLiteral("  246810\t"));
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("正在创建账号…"));
    settle();
    const auto registrations = service.requestsTo(QStringLiteral("auth/email/register-password"));
    ASSERT_EQ(registrations.size(), 1);
    // The registration body carries the app version, code, device identifier, device name, e-mail
    // and password, with keys in alphabetical order.
    EXPECT_EQ(registrations.at(0).body, "{\"app_version\":\"" + LXMembershipManager::appVersion().toUtf8() +
                                            "\",\"code\":\"246810\",\"device_id\":\"" +
                                            client->deviceIdentifier().toUtf8() + "\",\"device_name\":\"" +
                                            LXMembershipManager::deviceName().toUtf8() +
                                            "\",\"email\":\"new@example.com\",\"password\":\"abcdefgh\"}");
    EXPECT_EQ(message(), QStringLiteral("登录成功"));
    EXPECT_EQ(successes, 1);
    // After success, the code and confirmation fields are emptied.
    EXPECT_TRUE(c().codeField->text().isEmpty());
    EXPECT_TRUE(c().confirmPasswordField->text().isEmpty());
}

TEST_F(Registration, APrimaryPressWithAnotherAddressStartsOver) {
    fillDetails(QStringLiteral("new@example.com"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(c().primaryButton);
    settle();
    type(c().codeField, fakes::FakeAccountService::kCode);
    c().emailField->setText(QStringLiteral("else@example.com")); // changed without an edit notice
    click(c().primaryButton);
    // The change is caught at the primary press, when the field's address differs from the one the
    // code was sent to. The flow then returns to details, empties the code field and focuses the
    // e-mail.
    EXPECT_EQ(controller->displayState(), S::RegistrationDetails);
    EXPECT_EQ(message(), QStringLiteral("邮箱已更改，请重新获取验证码"));
    EXPECT_TRUE(c().codeField->text().isEmpty());
    EXPECT_EQ(window()->focusWidget(), c().emailField);
    // The only request is the first send-code, so starting over sent nothing.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(Registration, TheSecondSegmentForgetsASentCode) {
    fillDetails(QStringLiteral("new@example.com"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(c().primaryButton);
    settle();
    c().modeControl->setSelectedSegment(0);
    controller->modeChanged();
    // Switching to login and back returns to registration details with the code field hidden, so
    // the earlier code is not offered again.
    c().modeControl->setSelectedSegment(1);
    controller->modeChanged();
    EXPECT_EQ(controller->displayState(), S::RegistrationDetails);
    EXPECT_TRUE(c().codeField->isHidden());
}

// The reveal state carries across flows. In registration the visible field keeps the typed text,
// and toggling back copies that text into the password field.
TEST_F(SignInWindowTest, ARevealedPasswordStaysRevealedAcrossFlows) {
    controller->showPasswordLogin();
    type(c().passwordField, QStringLiteral("secret words"));
    controller->togglePasswordVisibility();
    EXPECT_EQ(c().passwordVisibilityButton->symbolName(), QStringLiteral("eye.slash"));
    EXPECT_EQ(c().passwordVisibilityButton->toolTip(), QStringLiteral("隐藏密码"));
    EXPECT_EQ(window()->focusWidget(), c().passwordVisibleField);
    c().modeControl->setSelectedSegment(1);
    controller->modeChanged();
    EXPECT_FALSE(c().passwordVisibleField->isHidden());
    EXPECT_TRUE(c().passwordField->isHidden());
    EXPECT_EQ(c().passwordVisibleField->text(), QStringLiteral("secret words"));
    EXPECT_EQ(c().passwordVisibleField->geometry(), QRect(29, 179, 362, 36));
    controller->togglePasswordVisibility();
    EXPECT_EQ(c().passwordField->text(), QStringLiteral("secret words"));
    EXPECT_EQ(c().passwordVisibilityButton->toolTip(), QStringLiteral("显示密码"));
    // The confirmation field has its own reveal toggle, with its own tooltip.
    controller->toggleConfirmPasswordVisibility();
    EXPECT_EQ(c().confirmPasswordVisibilityButton->toolTip(), QStringLiteral("隐藏确认密码"));
}

// Password recovery through another device or an e-mail code, with its status polled.
class Recovery : public SignInWindowTest {
public:
    // The address is typed with spaces around it before forgotPassword, so recovery starts from
    // the login e-mail. The request bodies show it trimmed.
    void SetUp() override {
        SignInWindowTest::SetUp();
        controller->showPasswordLogin();
        type(c().emailField, QStringLiteral(" member@example.com "));
        controller->forgotPassword();
    }
    // Sends the device-approval request and waits for its reply. The ASSERT inside this void
    // helper returns only from the helper, not from the calling test.
    void startWaiting() {
        click(c().primaryButton);
        EXPECT_EQ(message(), QStringLiteral("正在发送设备批准请求…"));
        settle();
        ASSERT_EQ(controller->displayState(), S::RecoveryWaiting);
    }
    // Queues one status reply for the next poll, optionally delayed.
    void answerStatus(const QString &status, int delayMilliseconds = 0) {
        service.replyOnceTo(kRecoveryStatus, jsonReply({{"status", status}}, delayMilliseconds));
    }
};

TEST_F(Recovery, WaitingPollsEveryThreeSecondsUntilApproved) {
    startWaiting();
    EXPECT_EQ(message(), QStringLiteral("等待另一台已登录设备批准"));
    EXPECT_EQ(c().primaryButton->title(), QStringLiteral("正在等待设备批准…"));
    EXPECT_FALSE(c().primaryButton->isEnabled());
    EXPECT_TRUE(c().recoveryEmailButton->isEnabled());
    EXPECT_EQ(c().recoveryEmailButton->title(), QStringLiteral("改用邮箱验证码"));
    // The helper text ends with the trimmed address on its own line.
    EXPECT_TRUE(c().helperLabel->text().endsWith(QStringLiteral("\nmember@example.com")));
    ASSERT_EQ(service.paths(), QStringList{QStringLiteral("auth/recovery/start")});
    EXPECT_EQ(service.requests().at(0).body, "{" + loginFields() + ",\"email\":\"member@example.com\"}");
    // Return does nothing while the button is disabled.
    key(window(), Qt::Key_Return);
    EXPECT_EQ(service.requests().size(), 1);

    // Polls run every 3 seconds after the start reply: none is sent at 2.9 seconds, and the first
    // goes out at 3.0.
    scheduler.advance(2.9);
    EXPECT_EQ(service.requestsTo(kRecoveryStatus).size(), 0);
    answerStatus(QStringLiteral("pending"));
    scheduler.advance(0.1);
    settle();
    ASSERT_EQ(service.requestsTo(kRecoveryStatus).size(), 1);
    EXPECT_EQ(controller->displayState(), S::RecoveryWaiting);
    // Each poll carries the recovery token from the start reply, which the fake service gives as
    // recovery-1.
    EXPECT_EQ(bodiesTo(kRecoveryStatus).at(0).value("recovery_token").toString(),
              QStringLiteral("recovery-1"));

    answerStatus(QStringLiteral("device_approved"));
    // The second poll answers device_approved. The state moves to RecoveryApproved, focus goes to
    // the new password and the poll timer stops, so 30 more seconds add no status request.
    scheduler.advance(3);
    settle();
    EXPECT_EQ(controller->displayState(), S::RecoveryApproved);
    EXPECT_EQ(message(), QStringLiteral("设备批准成功，请设置新密码"));
    EXPECT_EQ(window()->focusWidget(), c().passwordField);
    EXPECT_FALSE(controller->recoveryPollTimerRunning());
    scheduler.advance(30);
    EXPECT_EQ(service.requestsTo(kRecoveryStatus).size(), 2);

    // Approved: the new password goes without a code.
    type(c().passwordField, QStringLiteral("new password"));
    type(c().confirmPasswordField, QStringLiteral("new password"));
    click(c().primaryButton);
    EXPECT_EQ(message(), QStringLiteral("正在重置密码…"));
    settle();
    const auto completions = service.requestsTo(QStringLiteral("auth/recovery/complete"));
    ASSERT_EQ(completions.size(), 1);
    // Completion after device approval sends the new password and the token with no code.
    EXPECT_EQ(completions.at(0).body,
              "{" + loginFields() + ",\"password\":\"new password\",\"recovery_token\":\"recovery-1\"}");
    EXPECT_EQ(message(), QStringLiteral("登录成功"));
    EXPECT_EQ(successes, 1);
}

TEST_F(Recovery, ARunningStatusRequestIsNotDoubledAndAFailureShowsNothing) {
    startWaiting();
    // The pending reply is delayed 1.5 seconds, so the first poll is still in flight at 3 seconds,
    // and the tick at 6 seconds sends no second status request.
    answerStatus(QStringLiteral("pending"), 1500);
    scheduler.advance(3);
    ASSERT_TRUE(controller->recoveryPollInFlight());
    scheduler.advance(3);
    settle();
    EXPECT_EQ(service.requestsTo(kRecoveryStatus).size(), 1);

    // A 503 answer to a poll changes neither the message nor the state. Polling goes on, so the
    // next tick sends the third status request.
    service.replyOnceTo(kRecoveryStatus,
                        fakes::FakeAccountService::errorReply(503, "UNAVAILABLE", "服务暂不可用"));
    scheduler.advance(3);
    settle();
    EXPECT_EQ(message(), QStringLiteral("等待另一台已登录设备批准"));
    EXPECT_EQ(controller->displayState(), S::RecoveryWaiting);
    answerStatus(QStringLiteral("pending"));
    scheduler.advance(3);
    settle();
    EXPECT_EQ(service.requestsTo(kRecoveryStatus).size(), 3);
}

TEST_F(Recovery, ARejectionReturnsToTheStart) {
    startWaiting();
    // A cancelled status returns to RecoveryStart with an error message and drops the token.
    // Polling stops, so 9 more seconds send nothing.
    answerStatus(QStringLiteral("cancelled"));
    scheduler.advance(3);
    settle();
    EXPECT_EQ(controller->displayState(), S::RecoveryStart);
    EXPECT_EQ(message(), QStringLiteral("该请求已被拒绝，请确认后重新发起"));
    EXPECT_TRUE(controller->messageIsError());
    EXPECT_TRUE(controller->recoveryToken().isEmpty());
    scheduler.advance(9);
    EXPECT_EQ(service.requestsTo(kRecoveryStatus).size(), 1);
}

TEST_F(Recovery, AReplyWithoutATokenStartsNothing) {
    // A start reply without a recovery token stays at RecoveryStart, shows an error, starts no
    // polling and enables the button again.
    service.replyOnceTo(QStringLiteral("auth/recovery/start"), jsonReply({{"status", "pending"}}));
    click(c().primaryButton);
    settle();
    EXPECT_EQ(controller->displayState(), S::RecoveryStart);
    EXPECT_EQ(message(), QStringLiteral("无法发起找回请求，请稍后重试"));
    EXPECT_FALSE(controller->recoveryPollTimerRunning());
    EXPECT_TRUE(c().primaryButton->isEnabled());
}

TEST_F(Recovery, ByEmailCodeFromTheStart) {
    // From RecoveryStart, the e-mail button first calls recovery start to get a token and then
    // requests the e-mail code.
    click(c().recoveryEmailButton);
    EXPECT_EQ(message(), QStringLiteral("正在准备邮箱验证…"));
    settle();
    EXPECT_EQ(service.paths(), (QStringList{QStringLiteral("auth/recovery/start"),
                                            QStringLiteral("auth/recovery/email/send-code")}));
    EXPECT_EQ(controller->displayState(), S::RecoveryEmailCode);
    EXPECT_EQ(message(), QStringLiteral("如果该邮箱已注册，验证码已发送，请检查邮箱"));
    EXPECT_EQ(c().helperLabel->text(),
              QStringLiteral("验证码已发送至 member@example.com，请在有效期内完成重置。"));
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("60 秒后重发"));
    // The code and new-password fields make this state 653 high.
    EXPECT_EQ(window()->size(), QSize(500, 653));

    // The resend keeps the state; the countdown ends on the recovery wording.
    scheduler.advance(60);
    // Once the countdown ends, the button shows the recovery resend wording instead of the one
    // used for registration.
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("重新发送"));
    click(c().sendCodeButton);
    settle();
    EXPECT_EQ(service.requestsTo(QStringLiteral("auth/recovery/email/send-code")).size(), 2);
    EXPECT_EQ(controller->displayState(), S::RecoveryEmailCode);

    type(c().codeField, QStringLiteral(" 246810 "));
    type(c().passwordField, QStringLiteral("new password"));
    type(c().confirmPasswordField, QStringLiteral("new password"));
    click(c().primaryButton);
    settle();
    // The e-mail route completes with the trimmed code in the body.
    const auto completions = bodiesTo(QStringLiteral("auth/recovery/complete"));
    ASSERT_EQ(completions.size(), 1);
    EXPECT_EQ(completions.at(0).value("code").toString(), QStringLiteral("246810"));
    EXPECT_EQ(successes, 1);
}

// Polling continues in the e-mail code state. A device approval then takes over, switching to
// RecoveryApproved and hiding the code field.
TEST_F(Recovery, AnApprovalTakesOverWhileWaitingForTheEmail) {
    startWaiting();
    click(c().recoveryEmailButton);
    settle();
    EXPECT_EQ(controller->displayState(), S::RecoveryEmailCode);
    answerStatus(QStringLiteral("device_approved"));
    scheduler.advance(3);
    settle();
    EXPECT_EQ(controller->displayState(), S::RecoveryApproved);
    EXPECT_TRUE(c().codeField->isHidden());
}

// Back clears the token and stops the poll timer, so 10 seconds send no status request.
TEST_F(Recovery, BackForgetsTheRecoveryAndItsPolling) {
    startWaiting();
    click(c().backButton);
    EXPECT_EQ(controller->displayState(), S::PasswordLogin);
    EXPECT_TRUE(controller->recoveryToken().isEmpty());
    scheduler.advance(10);
    EXPECT_EQ(service.requestsTo(kRecoveryStatus).size(), 0);
}

// Back is pressed while a poll whose answer is device_approved is still in flight.
TEST_F(Recovery, AnApprovalArrivingAfterBackChangesNothing) {
    startWaiting();
    answerStatus(QStringLiteral("device_approved"));
    scheduler.advance(3);
    ASSERT_TRUE(controller->recoveryPollInFlight());
    click(c().backButton);
    // The reply reaches the window once the client hands it to the main loop; a second
    // status request sent after it comes back after it.
    ASSERT_TRUE(runUntil([&] { return service.requestsTo(kRecoveryStatus).size() == 1; }));
    Outcome later;
    client->passwordRecoveryStatus(QStringLiteral("recovery-1"), into(later));
    wait(later);
    // Once the later reply is in, the earlier approval has reached the window and been ignored:
    // the state is still PasswordLogin and the message is empty.
    EXPECT_EQ(controller->displayState(), S::PasswordLogin);
    EXPECT_EQ(message(), QString());
}

TEST_F(Recovery, ClosingStopsTheCountdownAndThePollingAndEmptiesTheSecrets) {
    click(c().recoveryEmailButton);
    settle();
    type(c().codeField, QStringLiteral("246810"));
    type(c().passwordField, QStringLiteral("half typed"));
    // Closing in the e-mail code state stops both timers and resets the resend button to its
    // enabled recovery wording. It empties the code and password fields but keeps the e-mail as
    // typed.
    window()->close();
    EXPECT_FALSE(controller->resendTimerRunning());
    EXPECT_FALSE(controller->recoveryPollTimerRunning());
    EXPECT_EQ(c().sendCodeButton->title(), QStringLiteral("重新发送"));
    EXPECT_TRUE(c().sendCodeButton->isEnabled());
    EXPECT_TRUE(c().codeField->text().isEmpty());
    EXPECT_TRUE(c().passwordField->text().isEmpty());
    scheduler.advance(60);
    EXPECT_EQ(service.requestsTo(kRecoveryStatus).size(), 0);
    controller->showPasswordLogin();
    EXPECT_EQ(controller->displayState(), S::PasswordLogin);
    EXPECT_EQ(c().emailField->text(), QStringLiteral(" member@example.com "));
}

TEST_F(SignInWindowTest, AServiceCodeIsShownOnlyByADebugBuild) {
    // The fake service runs on this machine, so only the build decides.
    service.replyOnceTo(QStringLiteral("auth/email/register/send-code"),
                        jsonReply({{"ok", true}, {"debug_code", "135790"}}));
    // Two send-code replies are queued in order: the first carries a string debug_code and the
    // second a numeric one.
    service.replyOnceTo(QStringLiteral("auth/email/register/send-code"), jsonReply({{"debug_code", 135790}}));
    controller->showPasswordLogin();
    c().modeControl->setSelectedSegment(1);
    controller->modeChanged();
    type(c().emailField, kEmail);
    type(c().passwordField, QStringLiteral("abcdefgh"));
    type(c().confirmPasswordField, QStringLiteral("abcdefgh"));
    click(c().primaryButton);
    settle();
    // The build alone decides: a debug build shows the string code, and other builds show the
    // usual sent message.
    EXPECT_EQ(message(), LXMAIsDebugBuild() ? QStringLiteral("开发环境验证码：135790")
                                            : QStringLiteral("验证码已发送，请检查邮箱"));
    // A code that is not a string is never shown.
    scheduler.advance(60);
    // After the countdown, the resend receives the second reply, whose numeric code is not shown
    // in any build.
    click(c().sendCodeButton);
    settle();
    EXPECT_EQ(message(), QStringLiteral("验证码已发送，请检查邮箱"));
}

TEST_F(SignInWindowTest, ACodeRequestThatFailsKeepsTheStateAndStartsNoCountdown) {
    // A 429 reply shows the service's own message and stays in registration details.
    // resendSecondsRemaining stays 0, so no countdown blocks the button.
    service.replyOnceTo(QStringLiteral("auth/email/register/send-code"),
                        fakes::FakeAccountService::errorReply(429, "RATE_LIMITED", "请求过于频繁"));
    controller->showPasswordLogin();
    c().modeControl->setSelectedSegment(1);
    controller->modeChanged();
    type(c().emailField, kEmail);
    type(c().passwordField, QStringLiteral("abcdefgh"));
    type(c().confirmPasswordField, QStringLiteral("abcdefgh"));
    click(c().primaryButton);
    settle();
    EXPECT_EQ(message(), QStringLiteral("请求过于频繁"));
    EXPECT_EQ(controller->displayState(), S::RegistrationDetails);
    EXPECT_EQ(controller->resendSecondsRemaining(), 0);
    EXPECT_TRUE(c().primaryButton->isEnabled());
}

} // namespace
