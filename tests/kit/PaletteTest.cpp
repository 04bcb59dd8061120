#include "KitTestSupport.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCPalette.h"
#include "platform/DesktopColorScheme.h"

#include <gtest/gtest.h>

namespace {

struct Rgba {
    int red, green, blue;
    double alpha;
};

void expectColor(const QColor &color, const Rgba &want) {
    EXPECT_EQ(color.red(), want.red);
    EXPECT_EQ(color.green(), want.green);
    EXPECT_EQ(color.blue(), want.blue);
    EXPECT_NEAR(color.alphaF(), want.alpha, 1e-4);
}

// Every named colour with both of its values, as drawn through the appearance in force.
TEST(Palette, EveryColourHasItsNameAndBothValues) {
    const struct {
        LXCCColor (*function)();
        const char *name;
        Rgba light, dark;
    } table[] = {
        {LXCCPrimaryText, "LXCCPrimaryText", {28, 28, 30, 1}, {226, 226, 230, 1}},
        {LXCCSecondaryText, "LXCCSecondaryText", {107, 107, 112, 1}, {160, 160, 166, 1}},
        {LXCCTertiaryText, "LXCCTertiaryText", {155, 155, 159, 1}, {110, 110, 115, 1}},
        {LXCCCardTitleText, "LXCCCardTitleText", {28, 28, 30, 1}, {236, 236, 239, 1}},
        {LXCCCardDescriptionText, "LXCCCardDescriptionText", {107, 107, 112, 1}, {142, 142, 147, 1}},
        {LXCCHistoryMetadataText, "LXCCHistoryMetadataText", {112, 112, 117, 1}, {160, 160, 166, 1}},
        {LXCCAccent, "LXCCAccent", {20, 160, 145, 1}, {48, 190, 172, 1}},
        {LXCCAccentTint, "LXCCAccentTint", {20, 160, 145, 0.10}, {48, 190, 172, 0.16}},
        {LXCCGreen, "LXCCGreen", {52, 199, 89, 1}, {52, 199, 89, 1}},
        {LXCCRed, "LXCCRed", {220, 66, 60, 1}, {255, 105, 97, 1}},
        {LXCCOrange, "LXCCOrange", {255, 159, 10, 1}, {255, 159, 10, 1}},
        {LXCCBorder, "LXCCBorder", {0, 0, 0, 0.05}, {255, 255, 255, 0.08}},
        {LXCCBorderStrong, "LXCCBorderStrong", {0, 0, 0, 0.10}, {255, 255, 255, 0.15}},
        {LXCCSeparator, "LXCCSeparator", {0, 0, 0, 0.06}, {255, 255, 255, 0.08}},
        {LXCCHistoryListSeparator, "LXCCHistoryListSeparator", {0, 0, 0, 0.07}, {255, 255, 255, 0.10}},
        {LXCCInsetColor, "LXCCInset", {244, 243, 241, 0.90}, {48, 48, 51, 0.90}},
        {LXCCWindowColor, "LXCCWindow", {246, 245, 243, 0.72}, {30, 30, 32, 0.68}},
        {LXCCCardColor, "LXCCCard", {255, 255, 255, 0.86}, {58, 58, 62, 0.72}},
        {LXCCSidebarColor, "LXCCSidebar", {233, 232, 228, 0.85}, {40, 40, 43, 0.85}},
        {LXCCNavigationSelectionColor,
         "LXCCNavigationSelection",
         {255, 255, 255, 0.50},
         {48, 190, 172, 0.16}},
        {LXCCHoverFill, "LXCCHoverFill", {127, 127, 127, 0.10}, {127, 127, 127, 0.10}},
        {LXCCSwitchOffTrack, "LXCCSwitchOffTrack", {216, 216, 220, 1}, {82, 82, 86, 1}},
        {LXCCHistoryAccent, "LXCCAccent", {20, 160, 145, 1}, {48, 190, 172, 1}},
        {LXCCHistoryBorder, "LXCCBorder", {0, 0, 0, 0.05}, {255, 255, 255, 0.08}},
        {LXCCHistoryAccentTint, "", {20, 160, 145, 0.10}, {48, 190, 172, 0.10}},
        {LXCCSidebarModeQualifierColor, "LXCCSidebarModeQualifier", {155, 155, 159, 1}, {160, 160, 166, 1}},
        {LXCCAppearanceSegmentBackgroundColor,
         "LXCCAppearanceSegmentBackground",
         {255, 255, 255, 0.78},
         {48, 48, 51, 0.90}},
        {LXCCAppearanceSegmentDividerColor,
         "LXCCAppearanceSegmentDivider",
         {0, 0, 0, 0.14},
         {255, 255, 255, 0.16}},
        {LXCCHistoryFilterBackgroundColor,
         "LXCCHistoryFilterBackground",
         {255, 255, 255, 0.78},
         {48, 48, 51, 0.90}},
        {LXCCHistoryFilterDividerColor, "LXCCHistoryFilterDivider", {0, 0, 0, 0.14}, {255, 255, 255, 0.16}},
        {LXCCOverviewNodeTooltipColor, "LXCCOverviewNodeTooltip", {28, 28, 30, 0.92}, {76, 76, 80, 0.96}},
        {LXCCOverviewMetricBandColor,
         "LXCCOverviewMetricBand",
         {255, 255, 255, 0.58},
         {255, 255, 255, 0.055}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        const LXCCColor color = row.function();
        EXPECT_EQ(color.name(), QLatin1String(row.name));
        {
            kittest::AppearanceScope light(platform::AppearanceMode::Light);
            expectColor(color.resolved(), row.light);
        }
        {
            kittest::AppearanceScope dark(platform::AppearanceMode::Dark);
            expectColor(color.resolved(), row.dark);
        }
    }
}

TEST(Palette, ComponentsAreOf255AndAlphaIsAFraction) {
    expectColor(LXCCRGB(255, 255, 255, 0.5), {255, 255, 255, 0.5});
    expectColor(LXCCRGB(20, 160, 145, 1), {20, 160, 145, 1});
}

// "System" follows the desktop: here the GTK theme, since the test has no portal.
TEST(Palette, SystemAppearanceFollowsTheDesktop) {
    const QByteArray savedTheme = qgetenv("GTK_THEME");
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    kittest::AppearanceScope system(platform::AppearanceMode::System);
    for (const auto &[theme, dark] : {std::pair{"Adwaita:dark", true}, std::pair{"Adwaita", false}}) {
        qputenv("GTK_THEME", theme);
        platform::forgetDesktopColorScheme();
        EXPECT_EQ(LXCCAppearanceIsDark(), dark) << theme;
        expectColor(LXCCAccent().resolved(), dark ? Rgba{48, 190, 172, 1} : Rgba{20, 160, 145, 1});
    }
    if (savedTheme.isNull())
        qunsetenv("GTK_THEME");
    else
        qputenv("GTK_THEME", savedTheme);
    if (!savedBus.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    platform::forgetDesktopColorScheme();
}

} // namespace
