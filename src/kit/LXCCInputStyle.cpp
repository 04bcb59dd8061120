/*
 * Shared text styling for input widgets: the body font, the dynamic placeholder colour, and a
 * palette setter. The setter makes the widget's own base and window transparent, so whatever is
 * painted behind it shows through.
 */
#include "kit/LXCCInputStyle.h"

#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QPalette>
#include <QWidget>

QFont LXCCInputTextFont() {
    return platform::uiFont(13, QFont::Normal);
}

LXCCColor LXCCInputPlaceholderTextColor() {
    return LXCCDynamicColor(QStringLiteral("placeholderTextColor"), LXCCRGB(106, 106, 111, 1),
                            LXCCRGB(158, 158, 163, 1));
}

void LXCCApplyTextColors(QWidget *widget, const LXCCColor &textColor) {
    QPalette palette = widget->palette();
    // The same colours go into all three groups, so the text keeps its shade when the window loses
    // focus or the widget is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, textColor.resolved());
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::PlaceholderText, LXCCInputPlaceholderTextColor().resolved());
        // Colours are resolved at call time, so after an appearance change the caller must apply
        // them again.
        palette.setColor(group, QPalette::Highlight, LXCCAccent().withAlpha(0.28).resolved());
        palette.setColor(group, QPalette::HighlightedText, LXCCPrimaryText().resolved());
    }
    widget->setPalette(palette);
}
