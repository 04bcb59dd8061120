/*
 * Builds and transforms the light and dark colour pairs: every derived colour (fixed, withAlpha,
 * blended) drops the name and applies the same change to both variants, and resolved() without an
 * argument picks the variant for the appearance in force at the moment of the call.
 */
#include "kit/LXCCColor.h"

#include "kit/LXCCAppearance.h"

LXCCColor::LXCCColor(const QString &name, const QColor &light, const QColor &dark)
    : m_name(name), m_light(light), m_dark(dark) {}

LXCCColor LXCCColor::fixed(const QColor &color) {
    // Both variants are equal, so resolving gives the same colour in either appearance.
    return LXCCColor(QString(), color, color);
}

QColor LXCCColor::resolved() const {
    return resolved(LXCCAppearanceIsDark());
}

LXCCColor LXCCColor::withAlpha(double alpha) const {
    QColor light = m_light;
    QColor dark = m_dark;
    // The alpha is replaced, not multiplied: a colour at 0.5 given withAlpha(0.2) ends at 0.2.
    light.setAlphaF(float(alpha));
    dark.setAlphaF(float(alpha));
    return LXCCColor(QString(), light, dark);
}

namespace {
QColor blend(const QColor &from, const QColor &to, double fraction) {
    // Linear interpolation per channel: a = 0.2, b = 1.0 and fraction 0.5 give 0.6; fraction 0
    // keeps `from` and 1 gives `to`.
    const auto mix = [fraction](float a, float b) { return float(a + (b - a) * fraction); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}
} // namespace

LXCCColor LXCCColor::blended(double fraction, const QColor &other) const {
    return LXCCColor(QString(), blend(m_light, other, fraction), blend(m_dark, other, fraction));
}

QColor LXCCRGB(double red, double green, double blue, double alpha) {
    // Only the colour channels are divided by 255 (51 gives 0.2); alpha is passed on as it is.
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), float(alpha));
}

LXCCColor LXCCDynamicColor(const QString &name, const QColor &lightColor, const QColor &darkColor) {
    return LXCCColor(name, lightColor, darkColor);
}
