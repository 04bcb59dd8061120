#pragma once

#include "kit/LXCCColor.h"

#include <QFont>

class QLineEdit;
class QWidget;

// The typed text and placeholder of every input and text area.
QFont LXCCInputTextFont();
// The desktop's placeholder grey: black or white at a quarter.
LXCCColor LXCCInputPlaceholderTextColor();

// Resolves a text widget's colours for the appearance in force: the text colour, a
// transparent base (the box is drawn by the owner), the placeholder grey and a selection of
// the accent at 28 % under primary text.
void LXCCApplyTextColors(QWidget *widget, const LXCCColor &textColor);
