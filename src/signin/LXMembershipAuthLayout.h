#pragma once

#include <QRectF>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

// The sign-in window's flows, display states and the rules that need no window: which
// state the flow and flags give, where each control sits in it, the e-mail rule, the
// password strength and when a code from the service may be shown.

enum LXMAAuthFlow {
    LXMAAuthFlowCodeLogin = 0,
    LXMAAuthFlowPasswordLogin = 1,
    LXMAAuthFlowRegistration = 2,
    LXMAAuthFlowRecovery = 3
};

enum class LXMAAuthDisplayState {
    CodeLogin,
    PasswordLogin,
    RegistrationCode,
    RegistrationDetails,
    RecoveryEmailCode,
    RecoveryApproved,
    RecoveryWaiting,
    RecoveryStart,
};

struct LXMAAuthFlags {
    int flow = LXMAAuthFlowPasswordLogin;
    bool registrationAwaitingCode = false;
    bool resetAwaitingCode = false;
    bool recoveryDeviceApproved = false;
    bool recoveryStarted = false;
};

// The first rule that holds wins: the flow, then within registration a sent code, within
// recovery a sent code, an approval, an accepted request.
LXMAAuthDisplayState LXMAAuthDisplayStateFor(const LXMAAuthFlags &flags);
QString LXMAAuthDisplayStateName(LXMAAuthDisplayState state);

// The controls a display state places (a twin field goes where its secure field goes).
enum class LXMAAuthControl {
    FlowTitle,
    HelperText,
    EmailLabel,
    EmailField,
    CodeLabel,
    CodeField,
    SendCodeButton,
    ForgotLink,
    PasswordLabel,
    PasswordField,
    PasswordEye,
    StrengthBars,
    ConfirmLabel,
    ConfirmField,
    ConfirmEye,
    MessageLine,
    PrimaryButton,
    RecoveryEmailButton,
    BackButton,
};

struct LXMAAuthStateLayout {
    double windowHeight = 0;
    double cardHeight = 0;
    QString primaryTitle;
    // Frames in the card, y growing downward from its top.
    std::vector<std::pair<LXMAAuthControl, QRectF>> frames;
};

const LXMAAuthStateLayout &LXMAAuthLayoutFor(LXMAAuthDisplayState state);

// At least 5 characters, an "@" that is not first, a "." at least two characters after
// that "@" as the last one, and something after it. Nothing else is checked.
bool LXMAIsValidEmail(const QString &text);

// 0 to 4: one point each for 8 or more characters, upper and lower case letters, a decimal
// digit, and a character that is neither a letter, a mark nor a number.
int LXMAPasswordStrength(const QString &password);

// A code the service returns in its reply is shown only by a debug build that talks to a
// service on this machine; a release build never shows it, whatever the service sends.
bool LXMAShowsServiceDebugCode(bool debugBuild, const QUrl &serviceBaseURL);
// Whether this program was built for debugging.
bool LXMAIsDebugBuild();
