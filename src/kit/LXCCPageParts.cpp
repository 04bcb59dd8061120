/*
 * Each factory creates a widget under the parent, places it at the frame, and styles it from the
 * palette colours and corner-radius constants; the caller keeps the returned pointer. The
 * destructive button is built as a secondary button and then restyled.
 */
#include "kit/LXCCPageParts.h"

#include "kit/LXCCActionView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"

LXCCRoundedView *LXCCMakeCard(QWidget *parent, const QRectF &frame) {
    auto *card = new LXCCRoundedView(parent);
    LXCCSetFrame(card, frame);
    card->setFillColor(LXCCCardColor());
    card->setRadius(LXCCCardCornerRadius);
    card->setStrokeColor(LXCCBorder());
    card->setStrokeWidth(0.5);
    card->setElevated(true);
    return card;
}

// Primary buttons use the accent fill and title shade with a transparent border and no interaction
// border; secondary buttons use the card fill, strong border and interaction border.
LXCCActionView *LXCCMakeButton(QWidget *parent, const QString &title, const QRectF &frame, bool primary) {
    auto *button = new LXCCActionView(parent);
    LXCCSetFrame(button, frame);
    button->setTitle(title);
    button->setRadius(LXCCControlCornerRadius);
    button->setFontSize(13);
    button->setPrimaryStyle(primary);
    button->setFillColor(primary ? LXCCAccent() : LXCCCardColor());
    button->setTextColor(primary ? LXCCAccentTitleText() : LXCCPrimaryText());
    button->setBorderColor(primary ? LXCCColor::fixed(Qt::transparent) : LXCCBorderStrong());
    button->setShowsInteractionBorder(!primary);
    return button;
}

// Keeps the secondary button's radius and font, then clears fill and border, colours the title and
// interaction red, and turns off the primary shadow.
LXCCActionView *LXCCMakeLightweightDestructiveButton(QWidget *parent, const QString &title,
                                                     const QRectF &frame) {
    LXCCActionView *button = LXCCMakeButton(parent, title, frame, false);
    button->setFillColor(LXCCColor::fixed(Qt::transparent));
    button->setBorderColor(LXCCColor::fixed(Qt::transparent));
    button->setTextColor(LXCCRedText());
    button->setInteractionColor(LXCCRed());
    button->setAllowsPrimaryShadow(false);
    return button;
}

LXCCInputView *LXCCMakeInput(QWidget *parent, const QString &text, const QString &placeholder,
                             const QRectF &frame, bool secure) {
    auto *input = new LXCCInputView(parent);
    LXCCSetFrame(input, frame);
    // Null text or placeholder becomes empty, so the input never receives a null string.
    input->setText(text.isNull() ? QStringLiteral("") : text);
    input->setPlaceholder(placeholder.isNull() ? QStringLiteral("") : placeholder);
    input->setSecureDisplay(secure);
    return input;
}
