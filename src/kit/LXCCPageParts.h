#pragma once

#include <QRectF>
#include <QString>

class LXCCActionView;
class LXCCInputView;
class LXCCRoundedView;
class QWidget;

// Corner radius of buttons and form controls, and of cards.
inline constexpr double LXCCControlCornerRadius = 9;
inline constexpr double LXCCCardCornerRadius = 14;

// The parts the Control Center's pages are made of, each added to `parent` (null: none yet)
// at its frame. The window controller's factories (card, buttonWithTitle, input) make theirs
// here too.

// An elevated card: the card fill, the border colour as a 0.5-point stroke, radius 14.
LXCCRoundedView *LXCCMakeCard(QWidget *parent, const QRectF &frame);
// A button with radius 9 and a 13-point title: primary in the accent with a white title,
// else on the card fill with the strong border.
LXCCActionView *LXCCMakeButton(QWidget *parent, const QString &title, const QRectF &frame, bool primary);
// The borderless red button of destructive actions: a secondary button with a clear fill and
// border, its title in red at 82 % and its interaction colour red.
LXCCActionView *LXCCMakeLightweightDestructiveButton(QWidget *parent, const QString &title,
                                                     const QRectF &frame);
// An input with its text and placeholder (null ones show empty), masked when `secure`.
LXCCInputView *LXCCMakeInput(QWidget *parent, const QString &text, const QString &placeholder,
                             const QRectF &frame, bool secure = false);
