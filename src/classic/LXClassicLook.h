#pragma once

#include <QColor>

// The classic windows have one fixed light look: their colours are written as sRGB
// components, as they were designed.
inline QColor LXClassicColor(double red, double green, double blue, double alpha = 1) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

inline QColor LXClassicAccentColor() {
    return LXClassicColor(0, 0.478, 1);
}
inline QColor LXClassicSecondaryLabelColor() {
    return LXClassicColor(0, 0, 0, 0.5);
}
inline QColor LXClassicTertiaryLabelColor() {
    return LXClassicColor(0, 0, 0, 0.26);
}
inline QColor LXClassicInputTextColor() {
    return LXClassicColor(0.188, 0.188, 0.204);
}
inline QColor LXClassicControlBorderColor() {
    return LXClassicColor(0.784, 0.784, 0.8);
}
inline QColor LXClassicSecondaryButtonTint() {
    return LXClassicColor(0.302, 0.306, 0.325);
}
