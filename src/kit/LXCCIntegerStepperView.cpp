/*
 * Parses and edits a whole number within bounds. LXCCParseInteger turns typed text into a
 * saturating 64-bit value. LXCCStepper holds its own copy of the value and bounds, moves it by one
 * on a click or an arrow key, and sends its action. LXCCIntegerStepperView owns the stored value:
 * a stepper action or a committed field both go through setValue, which clamps, rewrites both
 * child controls and notifies only on real changes. The view must push its bounds to the stepper
 * whenever they change, since the stepper keeps its own copy.
 */
#include "kit/LXCCIntegerStepperView.h"

#include "kit/LXCCFormBox.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCTextFields.h"
#include "platform/UiFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <limits>

std::optional<qint64> LXCCParseInteger(const QString &text) {
    const QString trimmed = text.trimmed();
    int i = 0;
    bool negative = false;
    // At most one leading sign is accepted. A second sign or any non-digit later returns nullopt.
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('+')))
        negative = trimmed[i++] == QLatin1Char('-');
    // Empty text, or a lone sign such as "-" or "+", has no digits and is rejected.
    if (i >= trimmed.size())
        return std::nullopt;
    // Accumulated towards the sign, so both ends of the range are reachable and beyond them
    // the number saturates.
    qint64 value = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        if (negative) {
            // For example, for "-9223372036854775808" the value before the last digit is
            // -922337203685477580 and (min+8)/10 equals it. The test fails, so the result is
            // exactly min. Once saturated, every further digit keeps it at min.
            value = value < (std::numeric_limits<qint64>::min() + digit) / 10
                        ? std::numeric_limits<qint64>::min()
                        : value * 10 - digit;
        } else {
            // For example, for "9223372036854775808", (max-8)/10 truncates to 922337203685477579.
            // The running value 922337203685477580 is larger, so the result saturates to max.
            value = value > (std::numeric_limits<qint64>::max() - digit) / 10
                        ? std::numeric_limits<qint64>::max()
                        : value * 10 + digit;
        }
    }
    return value;
}

LXCCStepper::LXCCStepper(QWidget *parent) : LXCCControl(parent) {
    setAccessibleRole(QAccessible::SpinBox);
    setAccessibleName(QStringLiteral("调整数值"));
}

void LXCCStepper::setIntegerValue(qint64 value) {
    // The upper bound is raised to the minimum when the bounds are inverted, which keeps qBound's
    // arguments ordered. With min 10 and max 5, any value becomes 10.
    m_value = qBound(m_minimum, value, qMax(m_minimum, m_maximum));
    update();
}

void LXCCStepper::stepBy(int direction) {
    const qint64 next = m_value + direction;
    // A step that would leave the bounds keeps the value, but the action is still sent.
    if (next >= m_minimum && next <= m_maximum)
        m_value = next;
    update();
    sendAction();
}

void LXCCStepper::mousePressEvent(QMouseEvent *event) {
    // The press is accepted even when the stepper is disabled, so it never reaches the parent.
    event->accept();
    if (isEnabled())
        stepBy(event->position().y() < height() / 2.0 ? 1 : -1);
}

void LXCCStepper::keyPressEvent(QKeyEvent *event) {
    if (isEnabled() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    // Other keys, and the arrow keys while disabled, go to the base control.
    LXCCControl::keyPressEvent(event);
}

void LXCCStepper::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double cx = width() / 2.0;
    const double mid = height() / 2.0;
    QPainterPath arrows;
    // Two chevrons sit 3.5 to 7 above and below the centre, in the secondary colour, or the
    // tertiary colour when disabled.
    arrows.moveTo(cx - 3.5, mid - 3.5);
    arrows.lineTo(cx, mid - 7);
    arrows.lineTo(cx + 3.5, mid - 3.5);
    arrows.moveTo(cx - 3.5, mid + 3.5);
    arrows.lineTo(cx, mid + 7);
    arrows.lineTo(cx + 3.5, mid + 3.5);
    QPen pen((isEnabled() ? LXCCSecondaryText() : LXCCTertiaryText()).resolved(), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(arrows, pen);
    drawKeyboardFocus(painter, rect(), 5);
}

LXCCIntegerStepperView::LXCCIntegerStepperView(QWidget *parent) : LXCCFlippedView(parent) {
    m_textField = new LXCCCenteredTextField(this);
    m_textField->setFont(platform::uiFont(13));
    m_textField->setFocusPolicy(Qt::StrongFocus);
    connect(m_textField, &QLineEdit::editingFinished, this, &LXCCIntegerStepperView::commitTextField);
    // Each keystroke repaints the box. The typed text is kept until editing ends.
    connect(m_textField, &QLineEdit::textEdited, this, qOverload<>(&QWidget::update));
    m_stepper = new LXCCStepper(this);
    // The stepper's default 0..100 bounds are replaced by the view's, before the first sync clamps
    // its value.
    m_stepper->setMinimumValue(m_minimum);
    m_stepper->setMaximumValue(m_maximum);
    // The stepper's value is taken as a user change. If a step was refused, the value is unchanged
    // and no notification follows.
    connect(m_stepper, &LXCCControl::triggered, this, [this] { setValue(m_stepper->integerValue(), true); });
    layoutInternalControls();
    syncControls();
}

void LXCCIntegerStepperView::layoutInternalControls() {
    const double w = width();
    const double h = height();
    // For example, at a width of 100 the field spans x 10 to 68 and the stepper sits at x 73,
    // 20×27 from y 2. The field never narrows below 20.
    LXCCSetFrame(m_textField, {10, 0, qMax(w - 42, 20.0), h});
    LXCCSetFrame(m_stepper, {qMax(w - 27, 0.0), 2, 20, 27});
}

qint64 LXCCIntegerStepperView::boundedValue(qint64 value) const {
    // The maximum is checked last, so with inverted bounds (min 10, max 5) a value of 7 becomes 10
    // and then 5.
    if (value < m_minimum)
        value = m_minimum;
    if (value > m_maximum)
        value = m_maximum;
    return value;
}

void LXCCIntegerStepperView::syncControls() {
    // Rewriting the field discards any text the user typed but did not commit.
    m_textField->setText(QString::number(m_value));
    m_stepper->setIntegerValue(m_value);
    update();
}

void LXCCIntegerStepperView::setValue(qint64 value) {
    setValue(value, false);
}

void LXCCIntegerStepperView::setMinimumValue(qint64 value) {
    m_minimum = value;
    m_stepper->setMinimumValue(value);
    // The current value is clamped to the new bound without notifying.
    setValue(m_value);
}

void LXCCIntegerStepperView::setMaximumValue(qint64 value) {
    m_maximum = value;
    m_stepper->setMaximumValue(value);
    setValue(m_value);
}

void LXCCIntegerStepperView::setValue(qint64 value, bool notify) {
    const qint64 before = m_value;
    m_value = boundedValue(value);
    syncControls();
    // The handler fires only when asked to and only when the clamped value differs. Re-entering
    // the same number, or one clamped back to the old value, stays silent.
    if (notify && m_value != before && m_valueChangedHandler)
        m_valueChangedHandler(m_value);
}

void LXCCIntegerStepperView::commitTextField() {
    // A number outside the bounds is clamped. Text that does not parse puts the stored value back
    // in the field.
    if (const std::optional<qint64> number = LXCCParseInteger(m_textField->text()))
        setValue(*number, true);
    else
        syncControls();
}

bool LXCCIntegerStepperView::isFocused() const {
    return m_textField->hasFocus();
}

void LXCCIntegerStepperView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    layoutInternalControls();
}

void LXCCIntegerStepperView::changeEvent(QEvent *event) {
    LXCCFlippedView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        m_textField->setTextColor(isEnabled() ? LXCCPrimaryText() : LXCCPrimaryText().withAlpha(0.5));
}

void LXCCIntegerStepperView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The opacity applies only to this painter, so it dims the box and leaves the child controls
    // to their own painting.
    if (!isEnabled())
        painter.setOpacity(0.5);
    LXCCDrawFormBox(painter, rect(), isFocused());
}
