/*
 * Provides three input widgets. LXCCInputView keeps a plain field and a masked field in step,
 * shows one of them inside a drawn form box, and lays them out with room for an optional magnifier
 * and an eye button. Its setters change state, call updateFieldVisibility to re-lay and re-show
 * the fields, then repaint. Both fields' editingFinished routes through fieldEditingEnded, which
 * copies the text to the other field before the handler hears it. LXCCInputPlaceholderView paints
 * one string that clicks pass through. LXCCInputTextView re-resolves its colours when the
 * appearance changes and repaints a separate view that draws its focus border.
 */
#include "kit/LXCCInputView.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCFormBox.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCInputStyle.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCTransparentButton.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Both fields get the same font and focus policy, so switching between them does not shift the
// text.
void configureField(LXCCCenteredTextField *field) {
    field->setFont(LXCCInputTextFont());
    field->setFocusPolicy(Qt::StrongFocus);
}

// The eye button's accessible name follows the reveal state: one string while the text is shown,
// the other while it is masked.
QString revealName(bool reveals) {
    return reveals ? QStringLiteral("隐藏内容") : QStringLiteral("显示内容");
}

} // namespace

LXCCInputView::LXCCInputView(QWidget *parent) : LXCCFlippedView(parent) {
    m_plainField = new LXCCCenteredTextField(this);
    m_secureField = new LXCCCenteredSecureTextField(this);
    // The casts give the initializer list one element type, so both fields share the setup and the
    // editingFinished wiring.
    for (LXCCCenteredTextField *field : {static_cast<LXCCCenteredTextField *>(m_plainField),
                                         static_cast<LXCCCenteredTextField *>(m_secureField)}) {
        configureField(field);
        // The lambda captures which field ended editing, so the copy runs from that field into the
        // other one.
        connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldEditingEnded(field); });
    }
    m_eyeButton = new LXCCTransparentButton(this);
    m_eyeButton->setAccessibleName(revealName(false));
    // The eye button is filtered here so its own enter and leave events can drive the eye's hover
    // colour.
    m_eyeButton->installEventFilter(this);
    connect(m_eyeButton, &QAbstractButton::clicked, this, &LXCCInputView::toggleReveal);
    // This lays out the fields and hides either the masked field or the plain field before the
    // view is first shown.
    updateFieldVisibility();
}

QLineEdit *LXCCInputView::activeField() const {
    // The masked field is active only while secure display is on and the text is not revealed. In
    // every other case the plain field is active.
    if (m_secureDisplay && !m_revealsSecureText)
        return m_secureField;
    return m_plainField;
}

QString LXCCInputView::text() const {
    return activeField()->text();
}

void LXCCInputView::setText(const QString &text) {
    // Both fields are written, so the text stays the same when secure display or reveal changes
    // later.
    m_plainField->setText(text);
    m_secureField->setText(text);
    update();
}

void LXCCInputView::setPlaceholder(const QString &placeholder) {
    m_placeholder = placeholder;
    m_plainField->setPlaceholderText(placeholder);
    m_secureField->setPlaceholderText(placeholder);
}

void LXCCInputView::setSecureDisplay(bool secure) {
    m_secureDisplay = secure;
    updateFieldVisibility();
    update();
}

void LXCCInputView::setRevealsSecureText(bool reveals) {
    // The sync must come before the flag flips, because activeField depends on the flag.
    // Afterwards the field being hidden would be read, and what was typed into the shown field
    // would be lost.
    syncFieldValuesFrom(activeField());
    m_revealsSecureText = reveals;
    m_eyeButton->setAccessibleName(revealName(reveals));
    updateFieldVisibility();
    update();
}

void LXCCInputView::setEditable(bool editable) {
    m_editable = editable;
    for (LXCCCenteredTextField *field : {static_cast<LXCCCenteredTextField *>(m_plainField),
                                         static_cast<LXCCCenteredTextField *>(m_secureField)}) {
        field->setReadOnly(!editable);
        field->setTextColor(editable ? LXCCPrimaryText() : LXCCSecondaryText());
    }
    update();
}

void LXCCInputView::setShowsSearchIcon(bool shows) {
    m_showsSearchIcon = shows;
    updateFieldVisibility();
    update();
}

void LXCCInputView::syncFieldValuesFrom(QLineEdit *field) {
    // The source field is skipped so that its own text and cursor are not reset.
    const QString value = field->text();
    if (field != m_plainField)
        m_plainField->setText(value);
    if (field != m_secureField)
        m_secureField->setText(value);
}

void LXCCInputView::updateFieldVisibility() {
    // For example, with a width of 300, the search icon on and secure display on, left is 32 and
    // right is 42, so the field is 226 wide. At a width of 50 the difference is -24, so the field
    // falls back to its 20-wide minimum.
    const double w = width();
    const double left = m_showsSearchIcon ? 32 : 10;
    const double right = m_secureDisplay ? 42 : 22;
    const double fieldWidth = w - left - right > 20 ? w - left - right : 20;
    LXCCSetFrame(m_plainField, {left, 0, fieldWidth, double(height())});
    LXCCSetFrame(m_secureField, {left, 0, fieldWidth, double(height())});
    // The eye button is always 40 wide at the right edge, clamped to x 0 on narrow views. It is
    // laid out even when hidden.
    LXCCSetFrame(m_eyeButton, {qMax(0.0, w - 40), 0, 40, double(height())});
    m_eyeButton->setVisible(m_secureDisplay);
    const bool masked = m_secureDisplay && !m_revealsSecureText;
    m_secureField->setVisible(masked);
    m_plainField->setVisible(!masked);
    // When the eye is hidden, its hover state is cleared so that it will not come back
    // highlighted.
    if (!m_secureDisplay)
        setEyeHovered(false);
}

void LXCCInputView::toggleReveal() {
    setRevealsSecureText(!m_revealsSecureText);
    // Focus moves to the field that is now shown, so typing continues after the plain and masked
    // fields swap.
    activeField()->setFocus(Qt::OtherFocusReason);
}

void LXCCInputView::fieldEditingEnded(QLineEdit *field) {
    syncFieldValuesFrom(field);
    update();
    // The handler gets text(), which is read from the active field after both fields were made
    // equal.
    if (m_editingEndedHandler)
        m_editingEndedHandler(text());
}

void LXCCInputView::setEyeHovered(bool hovered) {
    // The repaint happens only on a real change, so repeated enter or leave events do not redraw.
    if (m_eyeHovered == hovered)
        return;
    m_eyeHovered = hovered;
    update();
}

// Only the eye button's own enter and leave change the eye's colour.
bool LXCCInputView::eventFilter(QObject *watched, QEvent *event) {
    // Hover is tracked only while the eye is shown.
    if (watched == m_eyeButton && m_secureDisplay) {
        if (event->type() == QEvent::Enter)
            setEyeHovered(true);
        else if (event->type() == QEvent::Leave)
            setEyeHovered(false);
    }
    // The event is never consumed here, so the button still handles its own enter and leave.
    return LXCCFlippedView::eventFilter(watched, event);
}

void LXCCInputView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    updateFieldVisibility();
}

bool LXCCInputView::isFocused() const {
    return m_plainField->hasFocus() || m_secureField->hasFocus();
}

// A click on the box around the field puts the caret where the click would land in it.
void LXCCInputView::mousePressEvent(QMouseEvent *event) {
    // A click on the box also brings its window forward and makes it active, so the focused field
    // receives keystrokes.
    window()->activateWindow();
    window()->raise();
    QLineEdit *field = activeField();
    field->setFocus(Qt::MouseFocusReason);
    // The press position is mapped into the field's coordinates and sent as a new event, so the
    // field places the caret under the pointer.
    const QPointF local = field->mapFrom(this, event->position());
    QMouseEvent forwarded(event->type(), local, field->mapToGlobal(local), event->button(), event->buttons(),
                          event->modifiers());
    QCoreApplication::sendEvent(field, &forwarded);
    update();
}

void LXCCInputView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box also stays highlighted while the eye button has focus, so moving focus between the
    // field and the eye does not flicker the border.
    const bool focused = isFocused() || m_eyeButton->hasFocus();
    LXCCDrawFormBox(painter, rect(), focused);
    const double w = width();
    const double h = height();
    if (m_showsSearchIcon) {
        QPainterPath glyph;
        // The magnifier is a 9-wide circle at x 11.5, centred vertically (floored) and raised by
        // 1. Its handle runs from (19.2, mid+2.7) to (23, mid+6.5), in the accent colour while
        // focused.
        glyph.addEllipse(QRectF(11.5, std::floor((h - 9) / 2) - 1, 9, 9));
        const double midY = h / 2;
        glyph.moveTo(19.2, midY + 2.7);
        glyph.lineTo(23, midY + 6.5);
        QPen pen((focused ? LXCCAccent() : LXCCTertiaryText()).resolved(), 1.25);
        pen.setCapStyle(Qt::RoundCap);
        painter.strokePath(glyph, pen);
    }
    if (m_secureDisplay) {
        // The eye is centred 22 from the right edge at a fixed y of 15.5, whatever the height. Its
        // almond outline is made of four curves meeting at ±7.2 horizontally and ±3.75 vertically.
        const double cx = w - 22;
        const double cy = 15.5;
        const QColor color = (m_eyeHovered ? LXCCAccent() : LXCCTertiaryText()).resolved();
        QPainterPath outline;
        outline.moveTo(cx - 7.2, cy);
        outline.cubicTo(cx - 3.9, cy - 3.75, cx - 1.9, cy - 3.75, cx, cy - 3.75);
        outline.cubicTo(cx + 1.9, cy - 3.75, cx + 3.9, cy - 3.75, cx + 7.2, cy);
        outline.cubicTo(cx + 3.9, cy + 3.75, cx + 1.9, cy + 3.75, cx, cy + 3.75);
        outline.cubicTo(cx - 1.9, cy + 3.75, cx - 3.9, cy + 3.75, cx - 7.2, cy);
        painter.strokePath(outline, QPen(color, 1.1));
        QPainterPath pupil;
        pupil.addEllipse(QRectF(cx - 1.8, cy - 1.8, 3.6, 3.6));
        painter.strokePath(pupil, QPen(color, 1));
        // The slash is drawn while the text is masked and dropped once it is revealed.
        if (!m_revealsSecureText) {
            QPainterPath slash;
            slash.moveTo(cx - 6.5, cy + 5);
            slash.lineTo(cx + 6.5, cy - 5);
            QPen pen(color, 1.2);
            pen.setCapStyle(Qt::RoundCap);
            painter.strokePath(slash, pen);
        }
    }
}

LXCCInputPlaceholderView::LXCCInputPlaceholderView(QWidget *parent) : LXCCFlippedView(parent) {
    // Mouse events pass through to the widget underneath, so the label can sit over a field
    // without taking its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCInputPlaceholderView::setStringValue(const QString &value) {
    m_stringValue = value;
    update();
}

void LXCCInputPlaceholderView::setFont(const QFont &font) {
    m_font = font;
    // A separate flag records that a font was set, because a default-constructed QFont cannot be
    // told apart from an unset one. Until a font is set, the input font is used.
    m_hasFont = true;
    update();
}

void LXCCInputPlaceholderView::setTextColor(const LXCCColor &color) {
    m_textColor = color;
    update();
}

void LXCCInputPlaceholderView::paintEvent(QPaintEvent *) {
    // An empty string paints nothing at all.
    if (m_stringValue.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(m_hasFont ? m_font : LXCCInputTextFont());
    // A null colour falls back to the shared placeholder grey, resolved for the current appearance
    // at paint time.
    painter.setPen((m_textColor.isNull() ? LXCCInputPlaceholderTextColor() : m_textColor).resolved());
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_stringValue);
}

LXCCInputTextView::LXCCInputTextView(QWidget *parent) : QTextEdit(parent) {
    applyColors();
}

void LXCCInputTextView::applyColors() {
    LXCCApplyTextColors(this, LXCCPrimaryText());
    // Both the editor and its viewport are styled, because the viewport is the child that actually
    // paints the text.
    LXCCApplyTextColors(viewport(), LXCCPrimaryText());
}

bool LXCCInputTextView::event(QEvent *event) {
    // An appearance change re-resolves the colours and is consumed here. Every other event goes to
    // QTextEdit.
    if (event->type() == LXCCAppearanceChangeEventType()) {
        applyColors();
        return true;
    }
    return QTextEdit::event(event);
}

void LXCCInputTextView::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    // The QPointer becomes null if the focus view is destroyed, so this check skips repainting a
    // deleted widget.
    if (m_focusAppearanceView)
        m_focusAppearanceView->update();
}

void LXCCInputTextView::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    if (m_focusAppearanceView)
        m_focusAppearanceView->update();
}
