/*
 * Tests how LXCCReadAccountPageModel turns a membership state map into the account page's texts,
 * quota line, device list and card heights. Each test builds a state, often with the signedIn and
 * device helpers, reads a model from it and checks the result. The tests also pin the fallback
 * text or value used for a key that is missing or has the wrong type.
 */
#include "controlcenter/account/LXCCAccountPageModel.h"

#include <QVariantList>

#include <gtest/gtest.h>

namespace {

// Starts from a logged-in state with an email and lays the extra keys over it; insert replaces a
// key already there, so extra can override the email, as the mistyped case does with 5.
QVariantMap signedIn(QVariantMap extra) {
    QVariantMap state{{"loggedIn", true}, {"email", "a@example.com"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        state.insert(it.key(), it.value());
    return state;
}

// Uses the identifier as both the device id and its name; current defaults to the boolean false so
// a caller can pass a non-boolean to test how it is read.
QVariantMap device(const QString &identifier, const QVariant &status, const QVariant &current = false) {
    return {{"device_id", identifier}, {"device_name", identifier}, {"status", status}, {"current", current}};
}

// Only the argument list holding "overview-member" counts as the member preview; a plain
// "overview" does not.
TEST(AccountPageModel, MemberPreviewShowsTheSampleAccountWithItsQuota) {
    EXPECT_TRUE(
        LXCCIsMemberOverviewPreview({"brindlecove", "--render-control-center", "x.png", "overview-member"}));
    EXPECT_FALSE(LXCCIsMemberOverviewPreview({"brindlecove", "overview"}));
    const LXCCAccountPageModel model = LXCCReadAccountPageModel(LXCCMemberPreviewState());
    EXPECT_TRUE(model.loggedIn);
    EXPECT_TRUE(model.memberMode);
    EXPECT_EQ(model.modeText, "会员模式");
    EXPECT_EQ(model.statusText, "会员有效");
    EXPECT_TRUE(model.statusIsActive);
    EXPECT_EQ(model.validityText, "有效期至 2026-08-31T23:59:59Z");
    // The sample names its quota with "_seconds"; those keys are read too.
    EXPECT_EQ(model.quotaText, std::optional<QString>("本期剩余额度 24000 s / 90000 s"));
    EXPECT_TRUE(model.devices.isEmpty());
    // With no devices the whole page still measures 500.
    EXPECT_EQ(model.documentHeight(), 500);
}

// An empty map reads as signed out; with no membership data the texts fall back to the Free and
// not-yet-member wording, and no quota line is built.
TEST(AccountPageModel, MissingOrMistypedValuesFallBack) {
    const LXCCAccountPageModel nothing = LXCCReadAccountPageModel({});
    EXPECT_FALSE(nothing.loggedIn);
    EXPECT_EQ(nothing.modeText, "Free 模式");
    EXPECT_EQ(nothing.statusText, "尚未开通会员");
    EXPECT_EQ(nothing.validityText, "会员资格由服务端确认");
    EXPECT_FALSE(nothing.quotaText);
    EXPECT_FALSE(LXCCReadAccountPageModel(LXCCSignedOutMembershipState()).loggedIn);

    // Each key here has a wrong type or an unknown value, to show what each one falls back to.
    const LXCCAccountPageModel odd = LXCCReadAccountPageModel(signedIn({{"email", 5},
                                                                        {"activeMode", "Member"},
                                                                        {"membershipStatus", "expired"},
                                                                        {"membershipExpiresAt", 7},
                                                                        {"usage", "lots"},
                                                                        {"devices", "none"}}));
    // A non-string email reads as empty, not as "5".
    EXPECT_EQ(odd.email, "");
    // The mode string "Member" does not turn on member mode.
    EXPECT_FALSE(odd.memberMode);
    EXPECT_EQ(odd.statusText, "会员已过期");
    EXPECT_FALSE(odd.statusIsActive);
    // A numeric expiry is not shown as a date; the text falls back to the server-confirmed
    // wording.
    EXPECT_EQ(odd.validityText, "会员资格由服务端确认");
    EXPECT_TRUE(odd.devices.isEmpty());
}

TEST(AccountPageModel, QuotaLine) {
    struct Case {
        const char *name;
        QVariantMap usage;
        std::optional<QString> expected;
    };
    // Numbers print as given (120, 30.5), a missing monthly quota shows as "—", a text monthly
    // quota is shown verbatim, a text remaining quota gives no line at all, and a "minutes" key
    // alone is not read.
    const Case cases[] = {
        {"remaining only", {{"remaining_quota", 120}}, "本期剩余额度 120 s / —"},
        {"both", {{"remaining_quota", 30.5}, {"monthly_quota", 600}}, "本期剩余额度 30.5 s / 600 s"},
        {"monthly as text", {{"remaining_quota", 0}, {"monthly_quota", "不限"}}, "本期剩余额度 0 s / 不限"},
        {"remaining as text", {{"remaining_quota", "120"}, {"monthly_quota", 600}}, std::nullopt},
        // The plain key decides when it is there at all, even with the other form beside it.
        {"text beside seconds", {{"remaining_quota", "x"}, {"remaining_quota_seconds", 5}}, std::nullopt},
        {"seconds", {{"remaining_quota_seconds", 10}}, "本期剩余额度 10 s / —"},
        {"minutes only", {{"minutes", 40}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXCCReadAccountPageModel(signedIn({{"usage", c.usage}})).quotaText, c.expected) << c.name;
}

// Only maps whose status is "active" become devices; a revoked one, a null status and a non-map
// entry are all dropped.
TEST(AccountPageModel, ListsActiveDevicesAndSizesTheCard) {
    const LXCCAccountPageModel none = LXCCReadAccountPageModel(
        signedIn({{"devices", QVariantList{device("a", "revoked"), device("b", QVariant()), QVariant(3)}}}));
    EXPECT_TRUE(none.devices.isEmpty());
    // An empty device list still gives the card a height of 128.
    EXPECT_EQ(none.devicesCardHeight(), 128);

    const LXCCAccountPageModel two = LXCCReadAccountPageModel(
        signedIn({{"devices", QVariantList{device("a", "active", true), device("b", "active", "yes")}}}));
    ASSERT_EQ(two.devices.size(), 2);
    EXPECT_EQ(two.devices[0].name, "a · 当前设备");
    EXPECT_TRUE(two.devices[0].current);
    // "yes" is a string, so the second device is not the current one and its name gets no suffix.
    EXPECT_FALSE(two.devices[1].current) << "only a boolean marks the current device";
    // Two devices make the card 146 tall, yet the document stays at 500.
    EXPECT_EQ(two.devicesCardHeight(), 146);
    EXPECT_EQ(two.documentHeight(), 500);

    // No device_name and a numeric device_id.
    QVariantMap nameless{{"status", "active"}, {"device_id", 9}};
    const LXCCAccountPageModel three = LXCCReadAccountPageModel(
        signedIn({{"devices", QVariantList{device("a", "active"), device("b", "active"), nameless}}}));
    ASSERT_EQ(three.devices.size(), 3);
    // A missing name falls back to "Mac".
    EXPECT_EQ(three.devices[2].name, "Mac");
    // A numeric device_id reads as an empty identifier.
    EXPECT_EQ(three.devices[2].deviceIdentifier, "");
    EXPECT_EQ(three.devicesCardHeight(), 188);
    // With three devices the card grows to 188, and only then does the document pass 500, reaching
    // 512.
    EXPECT_EQ(three.documentHeight(), 512);
}

} // namespace
