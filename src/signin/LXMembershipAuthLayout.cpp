/*
 * Maps the sign-in flow's flags to one of eight display states and gives each state a name. For
 * every state it supplies a fixed layout: two numbers, a string and a list of control rectangles.
 * Pure helpers back the form: an email shape check, a 0 to 4 password score (the range the
 * strength view clamps to), and the decision to show the service's debug code. The layout table is
 * built once on first use and is only read afterwards.
 */
#include "signin/LXMembershipAuthLayout.h"

#include <QHostAddress>

#include <map>

using Control = LXMAAuthControl;

// Registration depends on a single flag. Recovery is checked in a fixed order: awaiting a code
// wins over device approval, which wins over started, so a later flag is ignored while an earlier
// one is set.
LXMAAuthDisplayState LXMAAuthDisplayStateFor(const LXMAAuthFlags &flags) {
    switch (flags.flow) {
    case LXMAAuthFlowCodeLogin:
        return LXMAAuthDisplayState::CodeLogin;
    case LXMAAuthFlowPasswordLogin:
        return LXMAAuthDisplayState::PasswordLogin;
    case LXMAAuthFlowRegistration:
        return flags.registrationAwaitingCode ? LXMAAuthDisplayState::RegistrationCode
                                              : LXMAAuthDisplayState::RegistrationDetails;
    case LXMAAuthFlowRecovery:
        if (flags.resetAwaitingCode)
            return LXMAAuthDisplayState::RecoveryEmailCode;
        if (flags.recoveryDeviceApproved)
            return LXMAAuthDisplayState::RecoveryApproved;
        if (flags.recoveryStarted)
            return LXMAAuthDisplayState::RecoveryWaiting;
        return LXMAAuthDisplayState::RecoveryStart;
    default:
        // Any flow value outside the four handled ones falls back to the recovery start state.
        return LXMAAuthDisplayState::RecoveryStart;
    }
}

QString LXMAAuthDisplayStateName(LXMAAuthDisplayState state) {
    switch (state) {
    case LXMAAuthDisplayState::CodeLogin:
        return QStringLiteral("code-login");
    case LXMAAuthDisplayState::PasswordLogin:
        return QStringLiteral("password-login");
    case LXMAAuthDisplayState::RegistrationCode:
        return QStringLiteral("registration-code");
    case LXMAAuthDisplayState::RegistrationDetails:
        return QStringLiteral("registration-details");
    case LXMAAuthDisplayState::RecoveryEmailCode:
        return QStringLiteral("recovery-email-code");
    case LXMAAuthDisplayState::RecoveryApproved:
        return QStringLiteral("recovery-approved");
    case LXMAAuthDisplayState::RecoveryWaiting:
        return QStringLiteral("recovery-waiting");
    case LXMAAuthDisplayState::RecoveryStart:
        return QStringLiteral("recovery-start");
    }
    // A value outside the enumerators yields an empty string.
    return {};
}

namespace {

// Shared by the four login and registration layouts. The recovery layouts place the email lower or
// leave it out.
const QRectF kEmailLabel(29, 84, 362, 17);
const QRectF kEmailField(29, 106, 362, 36);

std::map<LXMAAuthDisplayState, LXMAAuthStateLayout> makeLayouts() {
    using S = LXMAAuthDisplayState;
    std::map<S, LXMAAuthStateLayout> layouts;
    // The code field and the send-code button share the row from y 183 to 219, with a 12-point
    // gap. The button's right edge at 391 lines up with the email field's.
    layouts[S::CodeLogin] = {494,
                             323.5,
                             QStringLiteral("登录 / 注册"),
                             {{Control::EmailLabel, kEmailLabel},
                              {Control::EmailField, kEmailField},
                              {Control::CodeLabel, {29, 156, 362, 17}},
                              {Control::CodeField, {29, 183, 228, 36}},
                              {Control::SendCodeButton, {269, 183, 122, 36}},
                              {Control::MessageLine, {29, 233, 362, 18}},
                              {Control::PrimaryButton, {29, 265, 362, 38}}}};
    // The forgot link spans y 151 to 177, around the password label's row at 156 to 173, at its
    // right end. The eye sits 3 points inside the password field vertically and starts 38 points
    // before its right edge, within the 42 points the secure field keeps free.
    layouts[S::PasswordLogin] = {494,
                                 323.5,
                                 QStringLiteral("登录"),
                                 {{Control::EmailLabel, kEmailLabel},
                                  {Control::EmailField, kEmailField},
                                  {Control::ForgotLink, {281, 151, 110, 26}},
                                  {Control::PasswordLabel, {29, 156, 362, 17}},
                                  {Control::PasswordField, {29, 183, 362, 36}},
                                  {Control::PasswordEye, {353, 186, 30, 30}},
                                  {Control::MessageLine, {29, 233, 362, 18}},
                                  {Control::PrimaryButton, {29, 265, 362, 38}}}};
    // The strength bars are 3 high, the height LXMAPasswordStrengthView paints, and sit 8 points
    // below the password field (215 to 223).
    layouts[S::RegistrationDetails] = {574,
                                       403,
                                       QStringLiteral("创建账号并登录"),
                                       {{Control::EmailLabel, kEmailLabel},
                                        {Control::EmailField, kEmailField},
                                        {Control::PasswordLabel, {29, 156, 362, 17}},
                                        {Control::PasswordField, {29, 179, 362, 36}},
                                        {Control::PasswordEye, {353, 182, 30, 30}},
                                        {Control::StrengthBars, {29, 223, 362, 3}},
                                        {Control::ConfirmLabel, {29, 240, 362, 17}},
                                        {Control::ConfirmField, {29, 262, 362, 36}},
                                        {Control::ConfirmEye, {353, 265, 30, 30}},
                                        {Control::MessageLine, {29, 312, 362, 18}},
                                        {Control::PrimaryButton, {29, 344, 362, 38}}}};
    // Below the email field, the rows here use x 28 and width 364, one point wider on each side
    // than the email field at 29 and 362.
    layouts[S::RegistrationCode] = {651,
                                    480,
                                    QStringLiteral("验证并创建账号"),
                                    {{Control::EmailLabel, kEmailLabel},
                                     {Control::EmailField, kEmailField},
                                     {Control::CodeLabel, {28, 151, 364, 16}},
                                     {Control::CodeField, {28, 171, 230, 36}},
                                     {Control::SendCodeButton, {270, 171, 122, 36}},
                                     {Control::PasswordLabel, {28, 226, 364, 16}},
                                     {Control::PasswordField, {28, 246, 364, 36}},
                                     {Control::PasswordEye, {354, 249, 30, 30}},
                                     {Control::StrengthBars, {28, 288, 364, 3}},
                                     {Control::ConfirmLabel, {28, 301, 364, 16}},
                                     {Control::ConfirmField, {28, 321, 364, 36}},
                                     {Control::ConfirmEye, {354, 324, 30, 30}},
                                     {Control::MessageLine, {28, 376, 364, 24}},
                                     {Control::PrimaryButton, {28, 418, 364, 38}}}};
    // Without the shared constants, the email label and field drop to y 110 and 132, below the
    // flow title and helper text.
    layouts[S::RecoveryStart] = {540,
                                 369,
                                 QStringLiteral("向已登录设备发送请求"),
                                 {{Control::FlowTitle, {29, 25, 362, 23}},
                                  {Control::HelperText, {29, 52, 362, 44}},
                                  {Control::EmailLabel, {29, 110, 362, 17}},
                                  {Control::EmailField, {29, 132, 362, 36}},
                                  {Control::MessageLine, {29, 182, 362, 18}},
                                  {Control::PrimaryButton, {29, 214, 362, 38}},
                                  {Control::RecoveryEmailButton, {29, 266, 362, 34}},
                                  {Control::BackButton, {29, 314, 362, 34}}}};
    // This state has no input at all: only text, the message line and three buttons.
    layouts[S::RecoveryWaiting] = {484,
                                   313,
                                   QStringLiteral("正在等待设备批准…"),
                                   {{Control::FlowTitle, {29, 25, 362, 23}},
                                    {Control::HelperText, {29, 55, 362, 56}},
                                    {Control::MessageLine, {29, 126, 362, 18}},
                                    {Control::PrimaryButton, {29, 158, 362, 38}},
                                    {Control::RecoveryEmailButton, {29, 210, 362, 34}},
                                    {Control::BackButton, {29, 258, 362, 34}}}};
    // Here the flow title is narrowed to 220 points, and the code, password and confirm rows
    // follow the helper text directly.
    layouts[S::RecoveryEmailCode] = {653,
                                     482,
                                     QStringLiteral("重置密码并登录"),
                                     {{Control::FlowTitle, {28, 24, 220, 24}},
                                      {Control::HelperText, {28, 55, 364, 38}},
                                      {Control::CodeLabel, {28, 109, 364, 16}},
                                      {Control::CodeField, {28, 129, 230, 36}},
                                      {Control::SendCodeButton, {270, 129, 122, 36}},
                                      {Control::PasswordLabel, {28, 184, 364, 16}},
                                      {Control::PasswordField, {28, 204, 364, 36}},
                                      {Control::PasswordEye, {354, 207, 30, 30}},
                                      {Control::ConfirmLabel, {28, 259, 364, 16}},
                                      {Control::ConfirmField, {28, 279, 364, 36}},
                                      {Control::ConfirmEye, {354, 282, 30, 30}},
                                      {Control::MessageLine, {28, 334, 364, 24}},
                                      {Control::PrimaryButton, {28, 376, 364, 38}},
                                      {Control::BackButton, {28, 428, 364, 34}}}};
    layouts[S::RecoveryApproved] = {568,
                                    397,
                                    QStringLiteral("设置新密码并登录"),
                                    {{Control::FlowTitle, {28, 24, 220, 24}},
                                     {Control::HelperText, {28, 55, 364, 38}},
                                     {Control::PasswordLabel, {28, 109, 364, 16}},
                                     {Control::PasswordField, {28, 129, 364, 36}},
                                     {Control::PasswordEye, {354, 132, 30, 30}},
                                     {Control::ConfirmLabel, {28, 184, 364, 16}},
                                     {Control::ConfirmField, {28, 204, 364, 36}},
                                     {Control::ConfirmEye, {354, 207, 30, 30}},
                                     {Control::MessageLine, {28, 259, 364, 24}},
                                     {Control::PrimaryButton, {28, 291, 364, 38}},
                                     {Control::BackButton, {28, 343, 364, 34}}}};
    return layouts;
}

} // namespace

const LXMAAuthStateLayout &LXMAAuthLayoutFor(LXMAAuthDisplayState state) {
    // A function-local static is initialised once, on first call, even across threads. The
    // returned reference stays valid for the rest of the program.
    static const std::map<LXMAAuthDisplayState, LXMAAuthStateLayout> layouts = makeLayouts();
    // at() throws std::out_of_range for a state with no entry. The table holds all eight
    // enumerators that LXMAAuthDisplayStateName lists.
    return layouts.at(state);
}

bool LXMAIsValidEmail(const QString &text) {
    if (text.size() < 5)
        return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // A negative result means there is no '@', and 0 means it is the first character; both are
    // rejected. Only the first '@' is located.
    if (at <= 0)
        return false;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // The last '.' must come at least two places after the '@' and not be the final character, so
    // "a@.bc" and "a@bc." both fail.
    return dot >= at + 2 && dot < text.size() - 1;
}

int LXMAPasswordStrength(const QString &password) {
    bool upper = false;
    bool lower = false;
    bool digit = false;
    bool other = false;
    // Iterates UTF-16 units. A character outside the basic plane yields two surrogates, which
    // count as "other", and the length counts it twice.
    for (const QChar character : password) {
        upper = upper || character.isUpper();
        lower = lower || character.isLower();
        digit = digit || character.category() == QChar::Number_DecimalDigit;
        // Spaces, punctuation and symbols all count as "other"; combining marks do not.
        other = other || !(character.isLetterOrNumber() || character.isMark());
    }
    // One point for each of four tests, 0 to 4. For example, "Abcdefg1" scores 1 for length, 1 for
    // mixed case, 1 for a digit and 0 for other, giving 3.
    return int(password.size() >= 8) + int(upper && lower) + int(digit) + int(other);
}

bool LXMAShowsServiceDebugCode(bool debugBuild, const QUrl &serviceBaseURL) {
    if (!debugBuild)
        return false;
    // Only the host part matters; the scheme and port are not checked.
    const QString host = serviceBaseURL.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Decided at compile time by whether BRINDLECOVE_DEBUG_BUILD is defined.
bool LXMAIsDebugBuild() {
#ifdef BRINDLECOVE_DEBUG_BUILD
    return true;
#else
    return false;
#endif
}
