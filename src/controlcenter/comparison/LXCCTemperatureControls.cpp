/*
 * Implements a stepped slider and a boxed number field. The slider stores only an integer step,
 * and doubleValue maps it linearly onto the range. Every input path (setDoubleValue, mouse and
 * keys) goes through moveToStep, which clamps the step, ignores an unchanged step and sends the
 * action only for user input. trackRect insets the track by half the knob so the knob stays inside
 * the widget at both ends, and tickX uses it for both painting and pointer mapping. The number
 * field hosts a centred text field and passes its text to the commit handler when editing
 * finishes.
 */
#include "controlcenter/comparison/LXCCTemperatureControls.h"

#include "kit/LXCCFormBox.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCTextFields.h"
#include "platform/UiFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The knob sits at the top edge. The track is centred on the knob's middle line, and the ticks
// start just below the knob.
constexpr double kKnobDiameter = 14;
constexpr double kTrackHeight = 4;
constexpr double kTickHeight = 4;

} // namespace

LXCCTickSlider::LXCCTickSlider(QWidget *parent) : LXCCControl(parent) {
    setAccessibleRole(QAccessible::Slider);
    setFocusPolicy(Qt::StrongFocus);
}

void LXCCTickSlider::setRange(double minimum, double maximum, int tickCount) {
    m_minimum = minimum;
    m_maximum = maximum;
    // At least two ticks, so the divisor (m_tickCount - 1) in doubleValue and tickX is never zero.
    m_tickCount = std::max(2, tickCount);
    // The stored step is kept, only clamped to the new count, and no action is sent. A change of
    // range therefore moves the value while the knob stays put.
    m_step = std::clamp(m_step, 0, m_tickCount - 1);
    update();
}

double LXCCTickSlider::doubleValue() const {
    // Example: with a range of 0 to 2 and 11 ticks, step 3 gives 0 + 2 * 3 / 10 = 0.6.
    return m_minimum + (m_maximum - m_minimum) * m_step / (m_tickCount - 1);
}

void LXCCTickSlider::setDoubleValue(double value) {
    const double span = m_maximum - m_minimum;
    // The inverse of doubleValue: with 0 to 2 and 11 ticks, 0.63 gives 3.15, which rounds to step
    // 3. An empty or reversed range maps to step 0.
    const double position = span > 0 ? (value - m_minimum) / span * (m_tickCount - 1) : 0;
    // A NaN or infinite position goes to step 0 instead of being passed to lround.
    moveToStep(std::isfinite(position) ? int(std::lround(position)) : 0, false);
}

QString LXCCTickSlider::accessibleValueText() const {
    // Assistive tools read the value with one decimal, for example "0.6".
    return QString::number(doubleValue(), 'f', 1);
}

QRectF LXCCTickSlider::trackRect() const {
    const double inset = kKnobDiameter / 2;
    // The track runs from the knob radius to the width minus the radius. It is centred at the
    // knob's middle (y 5 with these constants), and its width stops at zero on very narrow
    // widgets.
    return {inset, kKnobDiameter / 2 - kTrackHeight / 2, std::max(0.0, width() - 2 * inset), kTrackHeight};
}

double LXCCTickSlider::tickX(int step) const {
    const QRectF track = trackRect();
    // Example: at width 214 the track spans 7 to 207, 200 wide. With 11 ticks, step 3 is at 7 +
    // 200 * 3 / 10 = 67.
    return track.left() + track.width() * step / (m_tickCount - 1);
}

void LXCCTickSlider::moveToStep(int step, bool sendAction) {
    // Clamping makes clicks past either end, and arrow presses beyond the first or last mark, stay
    // on the end mark.
    step = std::clamp(step, 0, m_tickCount - 1);
    // Nothing is repainted or sent while the step is unchanged, so dragging within one mark does
    // not repeat the action.
    if (step == m_step)
        return;
    m_step = step;
    update();
    if (sendAction)
        this->sendAction();
}

void LXCCTickSlider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double radius = kTrackHeight / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(LXCCSwitchOffTrack().resolved());
    painter.drawRoundedRect(track, radius, radius);
    // The accent fill runs from the track's left end to the knob centre. A disabled slider uses
    // the tertiary colour instead.
    const double knobX = tickX(m_step);
    painter.setBrush((isEnabled() ? LXCCAccent() : LXCCTertiaryText()).resolved());
    painter.drawRoundedRect(QRectF(track.left(), track.top(), knobX - track.left(), track.height()), radius,
                            radius);

    // The ticks hang from 1 pixel below the knob's bottom edge.
    const double tickTop = kKnobDiameter + 1;
    painter.setPen(QPen(LXCCTertiaryText().resolved(), 1));
    for (int step = 0; step < m_tickCount; ++step)
        painter.drawLine(QPointF(tickX(step), tickTop), QPointF(tickX(step), tickTop + kTickHeight));

    const QRectF knob(knobX - kKnobDiameter / 2, 0, kKnobDiameter, kKnobDiameter);
    // A white knob on a white card needs a visible rim.
    painter.setPen(QPen(LXCCTertiaryText().resolved(), 1));
    painter.setBrush(QColor(Qt::white));
    // Inset by half a pixel so the 1-pixel rim stays inside the knob's box.
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    drawKeyboardFocus(painter, knob, kKnobDiameter / 2);
}

void LXCCTickSlider::mousePressEvent(QMouseEvent *event) {
    // The press is accepted even while disabled, so it does not pass on to the parent.
    event->accept();
    if (!isEnabled())
        return;
    const QRectF track = trackRect();
    // The fraction may fall below 0 or above 1 when the pointer is past an end; moveToStep clamps
    // the rounded step.
    const double fraction = track.width() > 0 ? (event->position().x() - track.left()) / track.width() : 0;
    moveToStep(int(std::lround(fraction * (m_tickCount - 1))), true);
}

void LXCCTickSlider::mouseMoveEvent(QMouseEvent *event) {
    // A left-button drag reuses the press mapping, so the knob follows the pointer mark by mark.
    if (event->buttons() & Qt::LeftButton)
        mousePressEvent(event);
}

void LXCCTickSlider::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (isEnabled() &&
        (key == Qt::Key_Left || key == Qt::Key_Down || key == Qt::Key_Right || key == Qt::Key_Up)) {
        // Right and Up step up and Left and Down step down, one mark per press, sending the
        // action.
        moveToStep(m_step + (key == Qt::Key_Right || key == Qt::Key_Up ? 1 : -1), true);
        return;
    }
    // Other keys, and arrows while the slider is disabled, go to the base control.
    LXCCControl::keyPressEvent(event);
}

LXCCNumberFieldView::LXCCNumberFieldView(QWidget *parent) : LXCCFlippedView(parent) {
    m_textField = new LXCCCenteredTextField(this);
    m_textField->setFont(platform::uiFont(12, QFont::Medium));
    m_textField->setAlignment(Qt::AlignCenter);
    m_textField->setFocusPolicy(Qt::StrongFocus);
    // editingFinished fires on Return or when the field loses the focus. The handler is optional.
    connect(m_textField, &QLineEdit::editingFinished, this, [this] {
        if (m_commitHandler)
            m_commitHandler(m_textField->text());
    });
}

bool LXCCNumberFieldView::isEditing() const {
    // Editing means the inner field has the keyboard focus. This is also what switches the form
    // box to its focused look.
    return m_textField->hasFocus();
}

void LXCCNumberFieldView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    // A 4-pixel inset on each side inside the box, at full height.
    LXCCSetFrame(m_textField, QRectF(4, 0, std::max(0, width() - 8), height()));
}

void LXCCNumberFieldView::paintEvent(QPaintEvent *event) {
    LXCCFlippedView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LXCCDrawFormBox(painter, rect(), isEditing());
}
