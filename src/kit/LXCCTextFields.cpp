/*
 * Provides line edits that sit inside boxes the toolkit draws. Both kinds keep their text in a
 * band one line high, set through text margins computed from the rectangle helpers. They place it
 * again on resize, and the centred field also does so on a font change. Appearance events resolve
 * their colours again. The centred field leaves its border to the parent, while the alert entry
 * paints its own box before QLineEdit draws the text.
 */
#include "kit/LXCCTextFields.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCInputStyle.h"
#include "kit/LXCCPalette.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>

#include <cmath>

namespace {

// A line edit keeps 2 pixels between its text area and the first character.
constexpr int lineEditTextPadding = 2;

double contentHeight(const QLineEdit &field) {
    return std::ceil(QFontMetricsF(field.font()).height());
}

// Moves the line edit's text into `band` with its margins; the line edit then centres the
// line in a band exactly one line high, so the text stays put whether it is edited or not.
void placeTextIn(QLineEdit &field, const QRectF &band, double leftInset, double rightInset) {
    // A 30-pixel field with a band from 8 to 23 gets margins of 8 above and 7 below, leaving
    // exactly the band. The bottom margin never goes negative.
    const int top = int(std::floor(band.top()));
    const int bottom = qMax(0, field.height() - int(std::ceil(band.bottom())));
    field.setTextMargins(int(leftInset), top, int(rightInset), bottom);
}

} // namespace

QRectF LXCCCenteredTextRect(const QRectF &bounds, double contentHeight) {
    // Content taller than the frame is cut to the frame's height. A 30-high frame with 15-high
    // text puts the top at floor(7.5) = 7.
    const double h = qMin(contentHeight, bounds.height());
    return QRectF(bounds.x(), bounds.y() + std::floor((bounds.height() - h) / 2), bounds.width(), h);
}

QRectF LXCCEntryTextRect(const QRectF &bounds, double contentHeight) {
    // Bounds of 200 by 30 with 15-high text give (5, 8, 190, 15): 5 in from each side, floor(7.5)
    // = 7, then one lower.
    const QRectF inset = bounds.adjusted(5, 0, -5, 0);
    const double h = qMin(contentHeight, inset.height());
    return QRectF(inset.x(), inset.y() + std::floor((inset.height() - h) / 2) + 1, inset.width(), h);
}

LXCCCenteredTextField::LXCCCenteredTextField(QWidget *parent)
    : QLineEdit(parent), m_textColor(LXCCPrimaryText()) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LXCCApplyTextColors(this, m_textColor);
    // The margins depend on the font and the size, so the text is placed once now and again on
    // every resize.
    placeText();
}

void LXCCCenteredTextField::setTextColor(const LXCCColor &color) {
    m_textColor = color;
    LXCCApplyTextColors(this, m_textColor);
}

QRectF LXCCCenteredTextField::textRect() const {
    return LXCCCenteredTextRect(rect(), contentHeight(*this));
}

void LXCCCenteredTextField::placeText() {
    placeTextIn(*this, textRect(), 0, 0);
}

bool LXCCCenteredTextField::event(QEvent *event) {
    // The appearance event is consumed here once the colours are resolved again; every other event
    // goes to QLineEdit.
    if (event->type() == LXCCAppearanceChangeEventType()) {
        LXCCApplyTextColors(this, m_textColor);
        return true;
    }
    return QLineEdit::event(event);
}

void LXCCCenteredTextField::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // The parent draws the focus border, so it must repaint whenever the focus changes.
    if (parentWidget())
        parentWidget()->update();
}

void LXCCCenteredTextField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

void LXCCCenteredTextField::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    placeText();
}

void LXCCCenteredTextField::changeEvent(QEvent *event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeText();
}

namespace {

// Masks with the small bullet: the UI font draws the default black circle at the height of
// a CJK character.
class BulletMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *bulletMaskStyle() {
    // A single style serves every secure field. The QPointer lets it be created again if it is
    // destroyed, and the application parent keeps it alive until then.
    static QPointer<QStyle> style;
    if (!style) {
        style = new BulletMaskStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

LXCCCenteredSecureTextField::LXCCCenteredSecureTextField(QWidget *parent) : LXCCCenteredTextField(parent) {
    setStyle(bulletMaskStyle());
    setEchoMode(QLineEdit::Password);
}

LXCCAlertEntryTextField::LXCCAlertEntryTextField(QWidget *parent)
    : QLineEdit(parent), m_borderColor(LXCCBorderStrong()) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LXCCApplyTextColors(this, LXCCPrimaryText());
    placeText();
}

QRectF LXCCAlertEntryTextField::textRect() const {
    return LXCCEntryTextRect(rect(), contentHeight(*this));
}

void LXCCAlertEntryTextField::placeText() {
    const QRectF band = textRect();
    // Takes the line edit's 2-pixel padding off both insets so the first character starts at the
    // band's left edge. A 200-wide field gets 3 on each side.
    placeTextIn(*this, band, band.left() - lineEditTextPadding, width() - band.right() - lineEditTextPadding);
}

void LXCCAlertEntryTextField::updateBrandFocusAppearance() {
    const bool focused = hasFocus();
    m_borderWidth = focused ? 1.5 : 0.5;
    m_borderColor = focused ? LXCCAccent() : LXCCBorderStrong();
    // Text colours are resolved again here too, so an appearance change reaches them.
    LXCCApplyTextColors(this, LXCCPrimaryText());
    update();
}

bool LXCCAlertEntryTextField::event(QEvent *event) {
    if (event->type() == LXCCAppearanceChangeEventType()) {
        updateBrandFocusAppearance();
        return true;
    }
    return QLineEdit::event(event);
}

// Qt installs the editor before these run, so the border follows at once.
void LXCCAlertEntryTextField::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    updateBrandFocusAppearance();
}

void LXCCAlertEntryTextField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    updateBrandFocusAppearance();
}

void LXCCAlertEntryTextField::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    placeText();
}

void LXCCAlertEntryTextField::paintEvent(QPaintEvent *event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insets by half the border width so the stroke stays inside the widget; a 1.5-point
        // border moves the box in by 0.75.
        const double inset = m_borderWidth / 2;
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 4, 4);
        painter.fillPath(box, LXCCInsetColor().resolved());
        painter.strokePath(box, QPen(m_borderColor.resolved(), m_borderWidth));
    }
    // The painter is closed first because a widget takes one active painter at a time. QLineEdit
    // then draws the text over the box.
    QLineEdit::paintEvent(event);
}
