#pragma once

#include "kit/LXCCColor.h"

// The sign-in window's own palette, apart from the Control Center's: each function answers a
// named colour with a light and a dark variant, resolved when something is drawn with it.

// Whether the sign-in window draws dark now; every light/dark rule of its kit asks this.
bool LXMAUsesDarkAppearance();

LXCCColor LXMADesktopBackgroundColor();
LXCCColor LXMAInsetBackgroundColor();
LXCCColor LXMAInputBackgroundColor();
LXCCColor LXMAPrimaryTextColor();
LXCCColor LXMASecondaryTextColor();
LXCCColor LXMATertiaryTextColor();
LXCCColor LXMAInputBorderColor();
LXCCColor LXMACardBackgroundColor();
LXCCColor LXMACardSeparatorColor();
LXCCColor LXMAAccentColor();
// Text in the accent's hue (links) and titles on the accent fill: the accent is too light to
// carry text on the white card, and white too light on the accent.
LXCCColor LXMAAccentTextColor();
LXCCColor LXMAAccentTitleTextColor();
// Error messages: the platform's red is too light for text on the white card.
LXCCColor LXMAErrorTextColor();
LXCCColor LXMAStrongSeparatorColor();

// Colours outside the palette that stay the same in both appearances: the pressed-free
// hover fill of the primary button and the two glows of the backdrop.
QColor LXMAPrimaryHoverFillColor();
QColor LXMATealGlowColor();
QColor LXMABlueGlowColor();

// The platform's red, orange, green and separator colours, as the strength bars use them.
LXCCColor LXMASystemRedColor();
LXCCColor LXMASystemOrangeColor();
LXCCColor LXMASystemGreenColor();
LXCCColor LXMASystemSeparatorColor();
