#pragma once

#include "kit/LXCCColor.h"

#include <QFont>

class QLineEdit;
class QWidget;

// The typed text and placeholder of every input and text area.
QFont LXCCInputTextFont();
// The placeholder grey of every field, the sign-in window's too: placeholders say what goes
// in a field or why it stays empty, so they keep 4.5 : 1 on the field's fill like any text,
// yet stay lighter (darker in dark) than typed text.
LXCCColor LXCCInputPlaceholderTextColor();

// Resolves a text widget's colours for the appearance in force: the text colour, a
// transparent base (the box is drawn by the owner), the placeholder grey and a selection of
// the accent at 28 % under primary text.
void LXCCApplyTextColors(QWidget *widget, const LXCCColor &textColor);
