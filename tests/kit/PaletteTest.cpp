/*
 * Checks the toolkit's named colours: each one's name and its light and dark values, the contrast
 * of every text colour over every fill it is drawn on, how LXCCRGB reads its arguments, and that
 * the System appearance follows the desktop theme. Appearances are switched with AppearanceScope,
 * so each check puts back the mode that was in force. Fills are Backdrop functions of the dark
 * flag, chained with over() from the window's base colour, so a stack of translucent layers is
 * composited in painting order into one opaque colour before its contrast is measured.
 */
#include "KitTestSupport.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCInputStyle.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCWindow.h"
#include "kit/LXMAColors.h"
#include "platform/DesktopColorScheme.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A wanted colour: channels as integers from 0 to 255, alpha as a fraction from 0 to 1.
struct Rgba {
    int red, green, blue;
    double alpha;
};

void expectColor(const QColor &color, const Rgba &want) {
    EXPECT_EQ(color.red(), want.red);
    EXPECT_EQ(color.green(), want.green);
    EXPECT_EQ(color.blue(), want.blue);
    // Channels must match exactly, but alpha is read back as a fraction from QColor's integer
    // storage, so a value such as 0.10 can come back slightly off.
    EXPECT_NEAR(color.alphaF(), want.alpha, 1e-4);
}

// Every named colour with both of its values, as drawn through the appearance in force.
TEST(Palette, EveryColourHasItsNameAndBothValues) {
    // Each row holds the function returning the colour, the name it must report and its wanted
    // values in light and dark. A few rows expect a name other than the function's own, so the
    // name check covers shared names as well as the values.
    const struct {
        LXCCColor (*function)();
        const char *name;
        Rgba light, dark;
    } table[] = {
        {LXCCPrimaryText, "LXCCPrimaryText", {28, 28, 30, 1}, {226, 226, 230, 1}},
        {LXCCSecondaryText, "LXCCSecondaryText", {104, 104, 109, 1}, {168, 168, 173, 1}},
        {LXCCTertiaryText, "LXCCTertiaryText", {155, 155, 159, 1}, {110, 110, 115, 1}},
        {LXCCCardTitleText, "LXCCCardTitleText", {28, 28, 30, 1}, {236, 236, 239, 1}},
        {LXCCCardDescriptionText, "LXCCCardDescriptionText", {107, 107, 112, 1}, {168, 168, 173, 1}},
        {LXCCHistoryMetadataText, "LXCCHistoryMetadataText", {109, 109, 114, 1}, {168, 168, 173, 1}},
        {LXCCAccent, "LXCCAccent", {20, 160, 145, 1}, {48, 190, 172, 1}},
        {LXCCAccentText, "LXCCAccentText", {10, 106, 96, 1}, {64, 200, 182, 1}},
        {LXCCAccentTitleText, "LXCCAccentTitleText", {5, 38, 35, 1}, {5, 38, 35, 1}},
        {LXCCAccentTint, "LXCCAccentTint", {20, 160, 145, 0.10}, {48, 190, 172, 0.16}},
        {LXCCGreen, "LXCCGreen", {52, 199, 89, 1}, {52, 199, 89, 1}},
        {LXCCRed, "LXCCRed", {220, 66, 60, 1}, {255, 105, 97, 1}},
        {LXCCRedText, "LXCCRedText", {190, 40, 35, 1}, {255, 120, 112, 1}},
        {LXCCRedTitleText, "LXCCRedTitleText", {20, 4, 3, 1}, {20, 4, 3, 1}},
        {LXCCOrange, "LXCCOrange", {255, 159, 10, 1}, {255, 159, 10, 1}},
        {LXCCOrangeText, "LXCCOrangeText", {160, 88, 0, 1}, {255, 159, 10, 1}},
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
        {LXCCSidebarModeQualifierColor, "LXCCSidebarModeQualifier", {96, 96, 100, 1}, {225, 225, 229, 1}},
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
        {LXCCOverviewMetricBandColor, "LXCCOverviewMetricBand", {255, 255, 255, 0.58}, {255, 255, 255, 0.03}},
    };
    for (const auto &row : table) {
        // Labels every failure in this iteration with the row's name.
        SCOPED_TRACE(row.name);
        // The colour is fetched once, outside both scopes, and resolved under each, so these
        // checks require its value to follow the appearance at resolve time, not at creation.
        const LXCCColor color = row.function();
        EXPECT_EQ(color.name(), QLatin1String(row.name));
        {
            // Each scope closes before the next opens, so the dark check starts from the mode
            // restored after the light one, and the row leaves the appearance as it found it.
            kittest::AppearanceScope light(platform::AppearanceMode::Light);
            expectColor(color.resolved(), row.light);
        }
        {
            kittest::AppearanceScope dark(platform::AppearanceMode::Dark);
            expectColor(color.resolved(), row.dark);
        }
    }
}

// What lies under a text: a fill, often translucent, over what lies under the fill.
using Backdrop = std::function<QColor(bool dark)>;

// Source-over blending of top onto under with top's alpha a; under's alpha is not used and the
// result is opaque. White at alpha 0.5 over black gives 0.5 in each channel.
QColor composite(const QColor &top, const QColor &under) {
    const double a = top.alphaF();
    const auto mix = [a](double t, double u) { return t * a + u * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), under.redF())), float(mix(top.greenF(), under.greenF())),
                            float(mix(top.blueF(), under.blueF())));
}

Backdrop over(const LXCCColor &fill, const Backdrop &under) {
    // The fill and the lower Backdrop are captured by value, so a chain built from locals stays
    // valid after they go, and each call re-resolves every layer for the appearance asked for.
    return [fill, under](bool dark) { return composite(fill.resolved(dark), under(dark)); };
}

// Every text colour of the toolkit's tables on every fill it is drawn on, in both appearances:
// at least 4.5 : 1. The tertiary text is left out: it marks disabled titles, idle icons and the
// dash of an empty value, which are not there to be read. Placeholders are: they say what goes
// in a field or why it stays empty.
TEST(Palette, EveryTextKeepsItsContrastOnTheFillsItIsDrawnOn) {
    // The bottom of every chain: window, card and sidebar are laid on it, and inset on the card,
    // in the order they are painted.
    const Backdrop base = [](bool dark) { return LXCCWindow::baseColor(dark); };
    const Backdrop window = over(LXCCWindowColor(), base);
    const Backdrop card = over(LXCCCardColor(), base);
    const Backdrop inset = over(LXCCInsetColor(), card);
    const Backdrop sidebar = over(LXCCSidebarColor(), base);
    // Fills made here with withAlpha or blended are measured at exactly these strengths, not at
    // any alpha the widgets may use.
    const Backdrop hoveredSettingRow = over(LXCCAccent().withAlpha(0.045), card);
    const Backdrop chosenHistoryRow = over(LXCCHistoryAccentTint(), card);
    const Backdrop accent = over(LXCCAccent(), base);
    const Backdrop red = over(LXCCRed(), base);
    const Backdrop signInCard = over(LXMACardBackgroundColor(), base);
    // Each pair names the text and the fill for the failure message, with the text colour and the
    // backdrop it is measured on; one text appears once per fill it meets.
    const struct {
        const char *text;
        LXCCColor colour;
        const char *fill;
        Backdrop backdrop;
    } pairs[] = {
        {"primary", LXCCPrimaryText(), "window", window},
        {"primary", LXCCPrimaryText(), "card", card},
        {"primary", LXCCPrimaryText(), "inset", inset},
        {"primary", LXCCPrimaryText(), "sidebar", sidebar},
        {"primary", LXCCPrimaryText(), "chosen sidebar item", over(LXCCNavigationSelectionColor(), sidebar)},
        {"primary", LXCCPrimaryText(), "hovered sidebar item", over(LXCCHoverFill(), sidebar)},
        {"primary", LXCCPrimaryText(), "hovered inset button", over(LXCCHoverFill(), window)},
        {"primary", LXCCPrimaryText(), "chosen history row", chosenHistoryRow},
        {"primary", LXCCPrimaryText(), "appearance track",
         over(LXCCAppearanceSegmentBackgroundColor(), card)},
        {"primary", LXCCPrimaryText(), "history filter track",
         over(LXCCHistoryFilterBackgroundColor(), base)},
        {"primary", LXCCPrimaryText(), "mode switch bezel", over(LXCCSegmentBezelColor(), sidebar)},
        {"primary", LXCCPrimaryText(), "mode switch knob", over(LXCCSegmentSelectionColor(), sidebar)},
        {"secondary", LXCCSecondaryText(), "window", window},
        {"secondary", LXCCSecondaryText(), "card", card},
        {"secondary", LXCCSecondaryText(), "inset", inset},
        {"secondary", LXCCSecondaryText(), "sidebar", sidebar},
        {"secondary", LXCCSecondaryText(), "chosen history row", chosenHistoryRow},
        {"card title", LXCCCardTitleText(), "card", card},
        {"card title", LXCCCardTitleText(), "hovered setting row", hoveredSettingRow},
        {"card description", LXCCCardDescriptionText(), "card", card},
        {"card description", LXCCCardDescriptionText(), "hovered setting row", hoveredSettingRow},
        {"history metadata", LXCCHistoryMetadataText(), "card", card},
        {"history metadata", LXCCHistoryMetadataText(), "chosen history row", chosenHistoryRow},
        {"mode qualifier", LXCCSidebarModeQualifierColor(), "mode switch bezel",
         over(LXCCSegmentBezelColor(), sidebar)},
        {"mode qualifier", LXCCSidebarModeQualifierColor(), "mode switch knob",
         over(LXCCSegmentSelectionColor(), sidebar)},
        {"accent text", LXCCAccentText(), "window", window},
        {"accent text", LXCCAccentText(), "card", card},
        {"accent text", LXCCAccentText(), "accent tint", over(LXCCAccentTint(), window)},
        {"accent text", LXCCAccentText(), "chosen history row", chosenHistoryRow},
        {"accent text", LXCCAccentText(), "hovered text button", over(LXCCAccent().withAlpha(0.06), card)},
        {"accent text", LXCCAccentText(), "sidebar notice", over(LXCCAccent().withAlpha(0.16), sidebar)},
        {"accent title", LXCCAccentTitleText(), "accent", accent},
        {"accent title", LXCCAccentTitleText(), "hovered accent",
         over(LXCCAccent().blended(0.08, Qt::white), base)},
        {"red text", LXCCRedText(), "window", window},
        {"red text", LXCCRedText(), "card", card},
        {"red text", LXCCRedText(), "error box", over(LXCCRed().withAlpha(0.045), card)},
        {"red text", LXCCRedText(), "hovered text button", over(LXCCRed().withAlpha(0.09), window)},
        {"red title", LXCCRedTitleText(), "red", red},
        {"orange text", LXCCOrangeText(), "warning pill", over(LXCCOrange().withAlpha(0.10), base)},
        {"tooltip text", LXCCColor::fixed(Qt::white), "chart tooltip",
         over(LXCCOverviewNodeTooltipColor(), card)},
        {"placeholder", LXCCInputPlaceholderTextColor(), "field on a card", inset},
        {"placeholder", LXCCInputPlaceholderTextColor(), "field on a sheet", over(LXCCInsetColor(), window)},
        {"placeholder", LXCCInputPlaceholderTextColor(), "sign-in field",
         over(LXMAInputBackgroundColor(), signInCard)},
        {"sign-in primary", LXMAPrimaryTextColor(), "card", signInCard},
        {"sign-in primary", LXMAPrimaryTextColor(), "field", over(LXMAInputBackgroundColor(), signInCard)},
        {"sign-in secondary", LXMASecondaryTextColor(), "card", signInCard},
        {"sign-in secondary", LXMASecondaryTextColor(), "mode track",
         over(LXMAInsetBackgroundColor(), signInCard)},
        {"sign-in link", LXMAAccentTextColor(), "card", signInCard},
        {"sign-in error", LXMAErrorTextColor(), "card", signInCard},
        {"sign-in title", LXMAAccentTitleTextColor(), "accent", over(LXMAAccentColor(), base)},
        {"sign-in title", LXMAAccentTitleTextColor(), "hovered accent",
         over(LXCCColor::fixed(LXMAPrimaryHoverFillColor()), base)},
    };
    for (const auto &pair : pairs) {
        for (const bool dark : {false, true}) {
            const QColor fill = pair.backdrop(dark);
            // The text colour may itself be translucent; compositing it over the fill gives the
            // colour actually seen, which contrastRatio needs because it ignores alpha. Black at
            // alpha 0.5 on white would otherwise score 21 instead of about 4.
            const QColor text = composite(pair.colour.resolved(dark), fill);
            // 4.5 : 1 is the usual floor for normal-size text; the message names the text, the
            // fill and the appearance.
            EXPECT_GE(kittest::contrastRatio(text, fill), 4.5)
                << pair.text << " on " << pair.fill << (dark ? " (dark)" : " (light)");
        }
    }
}

TEST(Palette, ComponentsAreOf255AndAlphaIsAFraction) {
    // LXCCRGB takes channels on the 0 to 255 scale and alpha as a fraction, so these come back
    // unchanged.
    expectColor(LXCCRGB(255, 255, 255, 0.5), {255, 255, 255, 0.5});
    expectColor(LXCCRGB(20, 160, 145, 1), {20, 160, 145, 1});
}

// "System" follows the desktop: here the GTK theme, since the test has no portal.
TEST(Palette, SystemAppearanceFollowsTheDesktop) {
    // A null QByteArray means the variable was unset, which the restore below tells apart from one
    // set but empty.
    const QByteArray savedTheme = qgetenv("GTK_THEME");
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // With no session bus address the colour scheme cannot come from the bus, so GTK_THEME decides
    // it.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // System stays in force for the whole test; the scope puts back the previous mode when the
    // test ends, after the environment has been restored.
    kittest::AppearanceScope system(platform::AppearanceMode::System);
    for (const auto &[theme, dark] : {std::pair{"Adwaita:dark", true}, std::pair{"Adwaita", false}}) {
        qputenv("GTK_THEME", theme);
        // Called after each change of GTK_THEME so the next query reads the theme just set, not
        // the one remembered from the previous iteration.
        platform::forgetDesktopColorScheme();
        EXPECT_EQ(LXCCAppearanceIsDark(), dark) << theme;
        // The accent's two values from the first table, reached here through System instead of an
        // explicit mode.
        expectColor(LXCCAccent().resolved(), dark ? Rgba{48, 190, 172, 1} : Rgba{20, 160, 145, 1});
    }
    if (savedTheme.isNull())
        qunsetenv("GTK_THEME");
    else
        qputenv("GTK_THEME", savedTheme);
    // The bus address was removed above, so it only needs putting back when it had been set.
    if (!savedBus.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    // Forgets the scheme read from the test's themes so later queries read the desktop again.
    platform::forgetDesktopColorScheme();
}

} // namespace
