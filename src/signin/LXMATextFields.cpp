/*
 * Implements the sign-in input as a QLineEdit with its frame off and a transparent palette. The
 * field paints its own rounded box, then lets the line edit draw the text over it. LXMATextRect
 * computes where the text goes, and placeText turns that rectangle into text margins, again after
 * every resize or inset change. While active the field reports a halo through shadowSpec for its
 * parent to paint, and it asks the parent to repaint on focus loss. The palette is rebuilt
 * whenever an appearance-change event arrives.
 */
#include "signin/LXMATextFields.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCInputStyle.h"
#include "kit/LXMAColors.h"
#include "signin/LXMASurfaces.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeadingInset = 12;
constexpr double kSecureTrailingInset = 42;
} // namespace

// For example, bounds of 362 × 36 with a trailing inset of 12 and a natural height of 16.4 give a
// width of 338 and a height of 17. The top is floor(19 / 2) = 9, so the result is (12, 9, 338,
// 17).
QRectF LXMATextRect(const QRectF &bounds, double trailingInset, double naturalHeight) {
    const double width = std::max(bounds.width() - kLeadingInset - trailingInset, 0.0);
    const double height = std::min(std::ceil(naturalHeight), bounds.height());
    const double top = bounds.y() + std::floor((bounds.height() - height) / 2);
    return {bounds.x() + kLeadingInset, top, width, height};
}

LXMATextField::LXMATextField(QWidget *parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyLook();
}

void LXMATextField::setLxmaEditing(bool editing) {
    if (editing_ == editing)
        return;
    editing_ = editing;
    LXCCUpdateShadowArea(this, shadowSpec());
    update();
}

void LXMATextField::setTrailingInset(double inset) {
    trailingInset_ = inset;
    placeText();
}

QRectF LXMATextField::lxmaTextRect() const {
    return LXMATextRect(QRectF(rect()), trailingInset_, QFontMetricsF(font()).height());
}

LXCCShadowSpec LXMATextField::shadowSpec() const {
    LXCCShadowSpec halo;
    // While inactive, a default-constructed spec is returned.
    if (!lxmaActive())
        return halo;
    halo.color = LXMAAccentColor().resolved();
    halo.opacity = 0.1;
    halo.radius = 0;
    // The halo extends 3 points beyond the field. Its radius of 11 is the box's 8 plus 3, so the
    // corners stay concentric; a blur radius of 0 gives the sharp edge.
    halo.path = LXMARoundedBounds(QRectF(rect()).adjusted(-3, -3, 3, 3), 11);
    return halo;
}

bool LXMATextField::event(QEvent *event) {
    // The palette holds colours resolved at apply time, so it must be rebuilt when the appearance
    // changes.
    if (event->type() == LXCCAppearanceChangeEventType())
        applyLook();
    return QLineEdit::event(event);
}

void LXMATextField::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    setLxmaEditing(true);
}

void LXMATextField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    setLxmaEditing(false);
    // The halo is gone only once the card repaints the ring around the field.
    if (parentWidget())
        parentWidget()->update(geometry().adjusted(-4, -4, 4, 4));
}

void LXMATextField::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    placeText();
}

void LXMATextField::applyLook() {
    QPalette colours = palette();
    // A transparent base and window stop the line edit from painting over the box drawn in
    // paintEvent.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    colours.setColor(QPalette::Text, LXMAPrimaryTextColor().resolved());
    colours.setColor(QPalette::PlaceholderText, LXCCInputPlaceholderTextColor().resolved());
    QColor selection = LXMAAccentColor().resolved();
    selection.setAlphaF(0.3f);
    colours.setColor(QPalette::Highlight, selection);
    colours.setColor(QPalette::HighlightedText, LXMAPrimaryTextColor().resolved());
    setPalette(colours);
}

// The line edit centres its text within what the margins leave; the margins are chosen so
// that what they leave is exactly the text rectangle.
void LXMATextField::placeText() {
    const QRectF text = lxmaTextRect();
    // The margins are rounded to whole points. For example, the text rectangle (12, 9, 338, 17) in
    // a 362 × 36 field gives margins of 12, 9, 12 and 10.
    setTextMargins(int(std::lround(text.left())), int(std::lround(text.top())),
                   int(std::lround(width() - text.right())), int(std::lround(height() - text.bottom())));
}

void LXMATextField::paintEvent(QPaintEvent *event) {
    {
        // This painter lives in its own scope so it has ended before QLineEdit::paintEvent opens
        // its own painter on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath box = LXMARoundedBounds(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
        painter.fillPath(box, LXMAInputBackgroundColor().resolved());
        painter.setPen(QPen((lxmaActive() ? LXMAAccentColor() : LXMAInputBorderColor()).resolved(), 1));
        painter.drawPath(box);
    }
    QLineEdit::paintEvent(event);
}

LXMASecureTextField::LXMASecureTextField(QWidget *parent) : LXMATextField(parent) {
    setEchoMode(QLineEdit::Password);
    // Replaces the default 12-point trailing inset, so the text stops short of the eye button.
    setTrailingInset(kSecureTrailingInset);
    // Nothing typed here is offered for completion or kept by an input method.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}
