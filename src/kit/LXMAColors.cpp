/*
 * Defines the sign-in window's named colours as light and dark pairs, plus three fixed colours and
 * four colours under the platform's system names. authColor joins a fixed prefix to each palette
 * key to form the colour's name. The dark check is delegated to the Control Center's appearance.
 */
#include "kit/LXMAColors.h"

#include "kit/LXCCAppearance.h"

namespace {

// Components run from 0 to 1, and alpha defaults to opaque. For example, rgb(0.071, 0.71, 0.647)
// is about (18, 181, 165) in 8-bit values.
QColor rgb(double red, double green, double blue, double alpha = 1) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

// The name is the prefix followed by the key; each key in this file is different, so each colour
// gets its own name.
LXCCColor authColor(const char *key, const QColor &light, const QColor &dark) {
    return LXCCColor(QStringLiteral("BrindlecoveAuth") + QLatin1String(key), light, dark);
}

} // namespace

bool LXMAUsesDarkAppearance() {
    return LXCCAppearanceIsDark();
}

LXCCColor LXMADesktopBackgroundColor() {
    return authColor("DesktopBackground", rgb(0.914, 0.918, 0.933), rgb(0.082, 0.086, 0.098));
}

LXCCColor LXMAInsetBackgroundColor() {
    return authColor("InsetBackground", rgb(0.945, 0.945, 0.957), rgb(0.098, 0.102, 0.118));
}

LXCCColor LXMAInputBackgroundColor() {
    return authColor("InputBackground", Qt::white, rgb(0.137, 0.141, 0.157));
}

LXCCColor LXMAPrimaryTextColor() {
    return authColor("PrimaryText", rgb(0.114, 0.114, 0.133), rgb(0.957, 0.957, 0.961));
}

LXCCColor LXMASecondaryTextColor() {
    return authColor("SecondaryText", rgb(0.373, 0.376, 0.404), rgb(0.718, 0.722, 0.749));
}

LXCCColor LXMATertiaryTextColor() {
    return authColor("TertiaryText", rgb(0.557, 0.557, 0.588), rgb(0.561, 0.565, 0.596));
}

LXCCColor LXMAInputBorderColor() {
    return authColor("InputBorder", rgb(0.835, 0.835, 0.859), rgb(0.267, 0.271, 0.298));
}

LXCCColor LXMACardBackgroundColor() {
    return authColor("CardBackground", Qt::white, rgb(0.137, 0.141, 0.157));
}

LXCCColor LXMACardSeparatorColor() {
    return authColor("CardSeparator", rgb(0.89, 0.89, 0.91), rgb(0.204, 0.208, 0.227));
}

LXCCColor LXMAAccentColor() {
    return authColor("Accent", rgb(0.071, 0.71, 0.647), rgb(0.188, 0.745, 0.675));
}

LXCCColor LXMAAccentTextColor() {
    return authColor("AccentText", rgb(0.039, 0.439, 0.4), rgb(0.188, 0.745, 0.675));
}

// Both variants are the same dark shade, since these titles sit on the accent fill in either
// appearance.
LXCCColor LXMAAccentTitleTextColor() {
    return authColor("AccentTitleText", rgb(0.02, 0.149, 0.137), rgb(0.02, 0.149, 0.137));
}

LXCCColor LXMAErrorTextColor() {
    return authColor("ErrorText", rgb(0.769, 0.141, 0.11), rgb(1, 0.271, 0.227));
}

// Holds the same values as the input border, under its own name.
LXCCColor LXMAStrongSeparatorColor() {
    return authColor("StrongSeparator", rgb(0.835, 0.835, 0.859), rgb(0.267, 0.271, 0.298));
}

// A plain QColor rather than an LXCCColor: it has no name and no variants.
QColor LXMAPrimaryHoverFillColor() {
    return rgb(0.047, 0.627, 0.565);
}

QColor LXMATealGlowColor() {
    return rgb(0.071, 0.71, 0.647);
}

QColor LXMABlueGlowColor() {
    return rgb(0.247, 0.478, 0.878);
}

// The platform's system colours in their light and dark variants.
LXCCColor LXMASystemRedColor() {
    return LXCCColor(QStringLiteral("systemRed"), QColor(255, 59, 48), QColor(255, 69, 58));
}

LXCCColor LXMASystemOrangeColor() {
    return LXCCColor(QStringLiteral("systemOrange"), QColor(255, 149, 0), QColor(255, 159, 10));
}

LXCCColor LXMASystemGreenColor() {
    return LXCCColor(QStringLiteral("systemGreen"), QColor(52, 199, 89), QColor(48, 209, 88));
}

LXCCColor LXMASystemSeparatorColor() {
    // Black in light mode and white in dark mode, each at alpha 26 of 255, which is about 10%
    // opacity.
    return LXCCColor(QStringLiteral("separator"), QColor(0, 0, 0, 26), QColor(255, 255, 255, 26));
}
