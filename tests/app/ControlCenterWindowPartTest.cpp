#include "app/LXControlCenterWindowPart.h"
#include "controlcenter/LXControlCenterWindowController.h"

#include <gtest/gtest.h>

namespace {

class Target : public LXControlCenterActionTarget {};

TEST(ControlCenterWindowPart, MakesTheWindowOnTheFirstRequestAndKeepsIt) {
    Target target;
    LXControlCenterWindowPart part(target);
    EXPECT_EQ(part.window(), nullptr);
    part.syncPolishLevelFromPreferences(); // nothing to bring up to date yet
    EXPECT_EQ(part.window(), nullptr);

    part.showPage(QString());
    ASSERT_NE(part.controller(), nullptr);
    EXPECT_EQ(part.controller()->actionTarget(), &target);
    EXPECT_EQ(part.controller()->currentPageIdentifier(), QStringLiteral("overview"));
    QWidget *window = part.window();
    window->close();

    part.showPage(QStringLiteral("history"));
    EXPECT_EQ(part.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(part.controller()->currentPageIdentifier(), QStringLiteral("history"));
    part.showAddCustomPolishStyleEditor();
    EXPECT_EQ(part.controller()->currentPageIdentifier(), QStringLiteral("polish-styles"));
}

} // namespace
