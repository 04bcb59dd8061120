#include "signin/LXMATextFields.h"
#include "signin/LXMembershipAuthLayout.h"

#include <gtest/gtest.h>

namespace {

using S = LXMAAuthDisplayState;

TEST(SignInRules, DisplayStateFollowsTheFirstRuleThatHolds) {
    struct Case {
        LXMAAuthFlags flags;
        S state;
    };
    const Case cases[] = {
        {{0, true, true, true, true}, S::CodeLogin},
        {{1, true, true, true, true}, S::PasswordLogin},
        {{2, true, false, false, false}, S::RegistrationCode},
        {{2, false, true, true, true}, S::RegistrationDetails},
        // Within recovery a sent code wins over an approval, and an approval over a request.
        {{3, false, true, true, true}, S::RecoveryEmailCode},
        {{3, false, false, true, true}, S::RecoveryApproved},
        {{3, false, false, false, true}, S::RecoveryWaiting},
        {{3, true, false, false, false}, S::RecoveryStart},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXMAAuthDisplayStateFor(c.flags), c.state)
            << LXMAAuthDisplayStateName(c.state).toStdString();
}

TEST(SignInRules, EachStateHasItsWindowCardAndPrimaryTitle) {
    struct Case {
        S state;
        double window;
        double card;
        const char *title;
    };
    const Case cases[] = {
        {S::CodeLogin, 494, 323.5, "登录 / 注册"},
        {S::PasswordLogin, 494, 323.5, "登录"},
        {S::RegistrationCode, 651, 480, "验证并创建账号"},
        {S::RegistrationDetails, 574, 403, "创建账号并登录"},
        {S::RecoveryEmailCode, 653, 482, "重置密码并登录"},
        {S::RecoveryApproved, 568, 397, "设置新密码并登录"},
        {S::RecoveryWaiting, 484, 313, "正在等待设备批准…"},
        {S::RecoveryStart, 540, 369, "向已登录设备发送请求"},
    };
    for (const Case &c : cases) {
        const LXMAAuthStateLayout &layout = LXMAAuthLayoutFor(c.state);
        EXPECT_EQ(layout.windowHeight, c.window);
        EXPECT_EQ(layout.cardHeight, c.card);
        EXPECT_EQ(layout.primaryTitle, QString::fromUtf8(c.title));
        // The card ends about 25 points above the window's bottom, and everything placed
        // lies inside the card.
        EXPECT_NEAR(layout.windowHeight - 146 - layout.cardHeight, 25, 0.5);
        for (const auto &[control, frame] : layout.frames)
            EXPECT_LE(frame.bottom(), layout.cardHeight) << LXMAAuthDisplayStateName(c.state).toStdString();
    }
}

TEST(SignInRules, EmailRule) {
    struct Case {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.c", true},                  // the shortest valid address
        {"name@example.com", true},       //
        {"first last@example.com", true}, // inner spaces are not checked
        {"a@b.", false},                  // four characters
        {"@ab.cd", false},                // begins with "@"
        {"ab@.cd", false},                // the last "." right after the "@"
        {"a.b@cde", false},               // the only "." before the "@"
        {"ab@cd.", false},                // ends with "."
        {"abcde", false},                 // no "@"
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXMAIsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(SignInRules, PasswordStrength) {
    struct Case {
        const char *password;
        int score;
    };
    const Case cases[] = {
        {"", 0},
        {"abcdefgh", 1},         // length only
        {"ABCDEFG1", 2},         // length and a digit; no lower case, so no point for the mix
        {"Abcdefg", 1},          // the mix only
        {"Abcdef1!x", 4},        // length, mix, digit, symbol
        {"abc defgh", 2},        // a space is a character outside letters and numbers
        {"密码密码密码密码", 1}, // letters of no case: length only
        {"１２３", 1},           // full-width digits are decimal digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXMAPasswordStrength(QString::fromUtf8(c.password)), c.score) << c.password;
}

TEST(SignInRules, ServiceCodesShowOnlyInADebugBuildOnThisMachine) {
    struct Case {
        bool debug;
        const char *url;
        bool shown;
    };
    const Case cases[] = {
        {true, "http://127.0.0.1:8080/api", true},
        {true, "http://localhost:8080/api", true},
        {true, "http://[::1]:8080/api", true},
        {true, "https://account.quolmar.com/api", false},
        {true, "https://127.0.0.1.example.com/api", false},
        {false, "http://127.0.0.1:8080/api", false},
        {false, "https://account.quolmar.com/api", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXMAShowsServiceDebugCode(c.debug, QUrl(QString::fromUtf8(c.url))), c.shown) << c.url;
}

TEST(SignInRules, TextRectangleOfTheFields) {
    struct Case {
        QRectF bounds;
        double trailing;
        double natural;
        QRectF expected;
    };
    const Case cases[] = {
        {{0, 0, 364, 36}, 12, 17.4, {12, 9, 340, 18}},
        {{0, 0, 364, 36}, 42, 17.4, {12, 9, 310, 18}}, // the secure field's room for the eye
        {{0, 0, 40, 36}, 42, 17, {12, 9, 0, 17}},      // narrower than its insets: width 0
        {{0, 0, 200, 12}, 12, 17.4, {12, 0, 176, 12}}, // lower than its text: full height
        {{5, 10, 100, 35}, 12, 16, {17, 19, 76, 16}},  // the top is floored
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXMATextRect(c.bounds, c.trailing, c.natural), c.expected);
}

} // namespace
