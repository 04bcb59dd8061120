/*
 * Each function builds a fresh named dynamic colour from two four-component values, the plain ones
 * first and the d-prefixed ones second; nothing is cached, so every call returns a new object.
 * Several colours use the same value in both sets, such as the accent title text, green and hover
 * fill, so they never change with the appearance. The history colours reuse other entries instead
 * of having names of their own.
 */
#include "kit/LXCCPalette.h"

namespace {

// Wraps the name and the two LXCCRGB values into LXCCDynamicColor; the name string is passed as
// Latin-1.
LXCCColor named(const char *name, double r, double g, double b, double a, double dr, double dg, double db,
                double da) {
    return LXCCDynamicColor(QLatin1String(name), LXCCRGB(r, g, b, a), LXCCRGB(dr, dg, db, da));
}

} // namespace

LXCCColor LXCCPrimaryText() {
    return named("LXCCPrimaryText", 28, 28, 30, 1, 226, 226, 230, 1);
}

LXCCColor LXCCSecondaryText() {
    return named("LXCCSecondaryText", 104, 104, 109, 1, 168, 168, 173, 1);
}

LXCCColor LXCCTertiaryText() {
    return named("LXCCTertiaryText", 155, 155, 159, 1, 110, 110, 115, 1);
}

LXCCColor LXCCCardTitleText() {
    return named("LXCCCardTitleText", 28, 28, 30, 1, 236, 236, 239, 1);
}

LXCCColor LXCCCardDescriptionText() {
    return named("LXCCCardDescriptionText", 107, 107, 112, 1, 168, 168, 173, 1);
}

LXCCColor LXCCHistoryMetadataText() {
    return named("LXCCHistoryMetadataText", 109, 109, 114, 1, 168, 168, 173, 1);
}

LXCCColor LXCCAccent() {
    return named("LXCCAccent", 20, 160, 145, 1, 48, 190, 172, 1);
}

LXCCColor LXCCAccentText() {
    return named("LXCCAccentText", 10, 106, 96, 1, 64, 200, 182, 1);
}

LXCCColor LXCCAccentTitleText() {
    return named("LXCCAccentTitleText", 5, 38, 35, 1, 5, 38, 35, 1);
}

LXCCColor LXCCAccentTint() {
    // Uses the accent's colour components with a low alpha, and a higher alpha in the second set
    // (0.16) than in the first (0.1).
    return named("LXCCAccentTint", 20, 160, 145, 0.1, 48, 190, 172, 0.16);
}

LXCCColor LXCCGreen() {
    return named("LXCCGreen", 52, 199, 89, 1, 52, 199, 89, 1);
}

LXCCColor LXCCRed() {
    return named("LXCCRed", 220, 66, 60, 1, 255, 105, 97, 1);
}

LXCCColor LXCCRedText() {
    return named("LXCCRedText", 190, 40, 35, 1, 255, 120, 112, 1);
}

LXCCColor LXCCRedTitleText() {
    return named("LXCCRedTitleText", 20, 4, 3, 1, 20, 4, 3, 1);
}

LXCCColor LXCCOrange() {
    return named("LXCCOrange", 255, 159, 10, 1, 255, 159, 10, 1);
}

LXCCColor LXCCOrangeText() {
    return named("LXCCOrangeText", 160, 88, 0, 1, 255, 159, 10, 1);
}

LXCCColor LXCCBorder() {
    return named("LXCCBorder", 0, 0, 0, 0.05, 255, 255, 255, 0.08);
}

LXCCColor LXCCBorderStrong() {
    return named("LXCCBorderStrong", 0, 0, 0, 0.1, 255, 255, 255, 0.15);
}

LXCCColor LXCCSeparator() {
    return named("LXCCSeparator", 0, 0, 0, 0.06, 255, 255, 255, 0.08);
}

LXCCColor LXCCHistoryListSeparator() {
    return named("LXCCHistoryListSeparator", 0, 0, 0, 0.07, 255, 255, 255, 0.1);
}

LXCCColor LXCCInsetColor() {
    // The registered name drops the "Color" suffix of the function name, as do the window, card,
    // sidebar and navigation selection colours.
    return named("LXCCInset", 244, 243, 241, 0.9, 48, 48, 51, 0.9);
}

LXCCColor LXCCWindowColor() {
    return named("LXCCWindow", 246, 245, 243, 0.72, 30, 30, 32, 0.68);
}

LXCCColor LXCCCardColor() {
    return named("LXCCCard", 255, 255, 255, 0.86, 58, 58, 62, 0.72);
}

LXCCColor LXCCSidebarColor() {
    return named("LXCCSidebar", 233, 232, 228, 0.85, 40, 40, 43, 0.85);
}

LXCCColor LXCCNavigationSelectionColor() {
    // The first set is a translucent white; the second reuses the accent-tint components at 0.16.
    return named("LXCCNavigationSelection", 255, 255, 255, 0.5, 48, 190, 172, 0.16);
}

LXCCColor LXCCHoverFill() {
    return named("LXCCHoverFill", 127, 127, 127, 0.1, 127, 127, 127, 0.1);
}

LXCCColor LXCCSwitchOffTrack() {
    return named("LXCCSwitchOffTrack", 216, 216, 220, 1, 82, 82, 86, 1);
}

LXCCColor LXCCSidebarModeQualifierColor() {
    return named("LXCCSidebarModeQualifier", 96, 96, 100, 1, 225, 225, 229, 1);
}

LXCCColor LXCCAppearanceSegmentBackgroundColor() {
    return named("LXCCAppearanceSegmentBackground", 255, 255, 255, 0.78, 48, 48, 51, 0.9);
}

LXCCColor LXCCAppearanceSegmentDividerColor() {
    return named("LXCCAppearanceSegmentDivider", 0, 0, 0, 0.14, 255, 255, 255, 0.16);
}

LXCCColor LXCCHistoryFilterBackgroundColor() {
    return named("LXCCHistoryFilterBackground", 255, 255, 255, 0.78, 48, 48, 51, 0.9);
}

LXCCColor LXCCHistoryFilterDividerColor() {
    return named("LXCCHistoryFilterDivider", 0, 0, 0, 0.14, 255, 255, 255, 0.16);
}

LXCCColor LXCCOverviewNodeTooltipColor() {
    return named("LXCCOverviewNodeTooltip", 28, 28, 30, 0.92, 76, 76, 80, 0.96);
}

LXCCColor LXCCOverviewMetricBandColor() {
    return named("LXCCOverviewMetricBand", 255, 255, 255, 0.58, 255, 255, 255, 0.03);
}

LXCCColor LXCCHistoryAccent() {
    // An alias for the accent, so it carries the accent's name and values.
    return LXCCAccent();
}

LXCCColor LXCCHistoryBorder() {
    return LXCCBorder();
}

LXCCColor LXCCHistoryAccentTint() {
    // Takes the accent and replaces its alpha with 0.1 for both appearances, unlike
    // LXCCAccentTint, whose second alpha is 0.16.
    return LXCCHistoryAccent().withAlpha(0.1);
}

LXCCColor LXCCSegmentBezelColor() {
    return named("LXCCSegmentBezel", 0, 0, 0, 0.06, 255, 255, 255, 0.08);
}

LXCCColor LXCCSegmentSelectionColor() {
    return named("LXCCSegmentSelection", 255, 255, 255, 1, 99, 99, 102, 1);
}
