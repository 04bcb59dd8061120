/*
 * Checks the Control Center's navigation rules by calling the free LXCC functions directly, with
 * no window built. It covers how a requested page name turns into a registered page, which eight
 * pages exist and in what order, which of them are dynamic, and when reactivating the window
 * refreshes the current page. Each table row runs under SCOPED_TRACE so that a failure names its
 * row.
 */
#include "controlcenter/LXControlCenterPageIdentifier.h"

#include <gtest/gtest.h>

namespace {

// Matching is case-sensitive, so History falls back, and a null or empty name also falls back to
// overview. Shortcuts is an alias for features. A member asking for models is sent to overview.
// Names outside the list, such as developer or polish-style-editor, fall back too.
TEST(Navigation, TargetAppliesAliasesMemberRedirectAndUnknownPages) {
    const QStringList all = LXCCPageIdentifiers();
    const struct {
        QString requested;
        bool member;
        QString expected;
    } cases[] = {
        {QStringLiteral("history"), false, QStringLiteral("history")},
        {QStringLiteral("shortcuts"), false, QStringLiteral("features")},
        {QStringLiteral("accessibility"), true, QStringLiteral("features")},
        {QStringLiteral("models"), false, QStringLiteral("models")},
        {QStringLiteral("models"), true, QStringLiteral("overview")},
        {QStringLiteral("developer"), false, QStringLiteral("overview")},
        {QStringLiteral("polish-style-editor"), false, QStringLiteral("overview")},
        {QStringLiteral("overview-member"), true, QStringLiteral("overview")},
        {QStringLiteral("History"), false, QStringLiteral("overview")},
        {QString(), false, QStringLiteral("overview")},
        {QStringLiteral(""), false, QStringLiteral("overview")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.requested.toStdString());
        EXPECT_EQ(LXCCNavigationTarget(c.requested, c.member, all), c.expected);
    }
    // An alias still needs its page to be registered.
    EXPECT_EQ(LXCCNavigationTarget(QStringLiteral("shortcuts"), false, {QStringLiteral("overview")}),
              QStringLiteral("overview"));
}

// The dynamic set is collected by walking the page list in order, so the expected list also checks
// that dynamic pages keep the main list's order.
TEST(Navigation, TheEightPagesInTheirOrderAndTheFourRebuiltOnEveryShow) {
    EXPECT_EQ(LXCCPageIdentifiers(), QStringList({"overview", "history", "models", "polish-styles",
                                                  "dictionary", "features", "speedtest", "account"}));
    QStringList dynamic;
    for (const QString &page : LXCCPageIdentifiers())
        if (LXCCIsDynamicPage(page))
            dynamic << page;
    EXPECT_EQ(dynamic, QStringList({"overview", "polish-styles", "features", "account"}));
}

// A refresh needs a visible window, a dynamic current page (none yet counts as overview) and now
// strictly after suppressUntil. On features it also needs idle settings. For example, with
// suppressUntil at 10.75, now 10.75 refuses and 10.76 refreshes.
TEST(Navigation, ActivationRefreshesOnlyVisibleDynamicPagesOutsideTheGuard) {
    const struct {
        bool visible;
        double now;
        double suppressUntil;
        QString current;
        bool settingsBusy;
        bool refreshes;
    } cases[] = {
        {true, 10, 0, QStringLiteral("overview"), false, true},
        {false, 10, 0, QStringLiteral("overview"), false, false},
        {true, 10, 0, QString(), false, true}, // no page yet counts as the overview
        {true, 10, 0, QStringLiteral("account"), false, true},
        {true, 10, 0, QStringLiteral("features"), false, true},
        {true, 10, 0, QStringLiteral("features"), true, false},
        {true, 10, 0, QStringLiteral("overview"), true, true}, // only the settings page waits
        {true, 10, 10.75, QStringLiteral("overview"), false, false},
        {true, 10.75, 10.75, QStringLiteral("overview"), false, false}, // strictly in the past only
        {true, 10.76, 10.75, QStringLiteral("overview"), false, true},
        {true, 10, 0, QStringLiteral("history"), false, false},
        {true, 10, 0, QStringLiteral("models"), false, false},
        {true, 10, 0, QStringLiteral("polish-styles"), false, false},
        {true, 10, 0, QStringLiteral("dictionary"), false, false},
        {true, 10, 0, QStringLiteral("speedtest"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current.toStdString() + " at " + std::to_string(c.now));
        EXPECT_EQ(LXCCActivationRefreshes(c.visible, c.now, c.suppressUntil, c.current, c.settingsBusy),
                  c.refreshes);
    }
}

} // namespace
