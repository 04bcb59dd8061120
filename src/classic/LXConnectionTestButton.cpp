/*
 * Draws and drives the connection-test pill. setConnectionState stores the state, starts or stops
 * a 33 ms QTimer whose ticks advance the spinner angle, picks the tooltip and repaints. A left
 * press then a release inside, or keyboard activation, reaches sendAction only while acceptsClicks
 * holds, so a running test and a disabled button both ignore input. paintEvent fills a rounded
 * body whose fill follows press and hover and whose border follows the state, then centres the
 * status icon and title as one group; drawStatusIcon chooses its drawing from state_.
 */
#include "classic/LXConnectionTestButton.h"

#include "classic/LXClassicGeometry.h"
#include "classic/LXClassicLook.h"
#include "kit/LXCCPlainText.h"
#include "platform/UiFont.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LXConnectionTestButton::LXConnectionTestButton(QWidget *parent) : LXCCControl(parent) {
    setToolTip(defaultToolTip());
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QString LXConnectionTestButton::defaultToolTip() {
    return QStringLiteral("测试当前 API Key、Base URL 和模型是否可用");
}

// Any int is stored; a value outside the enum stops the spinner, shows the idle title and draws no
// icon.
void LXConnectionTestButton::setConnectionState(int state, const QString &detail) {
    state_ = state;
    if (state == Testing)
        startSpinner();
    else
        stopSpinner();
    // The detail is the service's own error text.
    setToolTip(state == Failed && !detail.isEmpty() ? LXCCPlainToolTip(detail) : defaultToolTip());
    update();
}

QString LXConnectionTestButton::displayTitle() const {
    switch (state_) {
    case Testing:
        return QStringLiteral("测试中");
    case Succeeded:
        return QStringLiteral("测试成功");
    case Failed:
        return QStringLiteral("连接失败");
    default:
        return QStringLiteral("测试连接");
    }
}

void LXConnectionTestButton::startSpinner() {
    // Only one timer exists at a time, so repeated Testing calls neither stack timers nor speed up
    // the spinner.
    if (spinnerTimer_)
        return;
    spinnerTimer_ = new QTimer(this);
    spinnerTimer_->setInterval(1000 / 30);
    connect(spinnerTimer_, &QTimer::timeout, this, &LXConnectionTestButton::tickSpinner);
    spinnerTimer_->start();
}

void LXConnectionTestButton::stopSpinner() {
    // Deleting a null pointer does nothing, so this is harmless when idle; afterwards the QPointer
    // reads null, which startSpinner's guard and spinnerRunning rely on. spinnerPhase_ is kept, so
    // the next spin resumes at the same angle.
    delete spinnerTimer_.data();
}

void LXConnectionTestButton::tickSpinner() {
    spinnerPhase_ += 14;
    // One subtraction suffices because the step is below 360: 350 + 14 = 364 wraps to 4.
    if (spinnerPhase_ >= 360)
        spinnerPhase_ -= 360;
    update();
}

void LXConnectionTestButton::enterEvent(QEnterEvent *) {
    hovered_ = true;
    update();
}

void LXConnectionTestButton::leaveEvent(QEvent *) {
    hovered_ = false;
    update();
}

void LXConnectionTestButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !acceptsClicks())
        return;
    pressed_ = true;
    update();
}

void LXConnectionTestButton::mouseReleaseEvent(QMouseEvent *event) {
    if (!acceptsClicks())
        return;
    // A click needs the press to have started here and the pointer to still be inside on release;
    // dragging out cancels it.
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && rect().contains(event->position().toPoint()))
        sendAction();
}

void LXConnectionTestButton::activateFromKeyboard() {
    if (acceptsClicks())
        sendAction();
}

void LXConnectionTestButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double height = this->height();
    // Laid out with y growing upwards from the bottom edge, then converted.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QColor fill = Qt::white;
    // Press wins over hover, and the hover tint is withheld while a test runs, when clicks are
    // ignored.
    if (pressed_)
        fill = LXClassicColor(0.91, 0.928, 0.965);
    else if (hovered_ && state_ != Testing)
        fill = LXClassicColor(0.955, 0.965, 0.985);
    painter.fillPath(path, fill);
    QColor stroke = LXClassicControlBorderColor();
    if (state_ == Succeeded)
        stroke = LXClassicColor(0.122, 0.631, 0.318, 0.42);
    else if (state_ == Failed)
        stroke = LXClassicColor(0.91, 0.235, 0.235, 0.42);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);

    const QFont font = platform::uiFont(12, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QString title = displayTitle();
    const QSizeF titleSize(metrics.horizontalAdvance(title), metrics.height());
    // The icon (10) plus a 6-point gap make 16 before the title, and that group is centred: for a
    // centre of 60 and a 48-point title, left = 60 - 32 = 28, the icon spans 28 to 38 and the
    // title starts at 44.
    const double left = body.center().x() - (titleSize.width() + 16) / 2;
    // The icon frame spans the body's full height; drawStatusIcon centres its 10-point box
    // vertically within it.
    drawStatusIcon(painter, LXClassicTopLeftFrame({left, 0.5, 10, body.height()}, height));
    const QRectF titleFrame =
        LXClassicTopLeftFrame({left + 16, 0.5 + body.height() / 2 - titleSize.height() / 2 - 0.5,
                               titleSize.width(), titleSize.height()},
                              height);
    painter.setFont(font);
    painter.setPen(state_ == Failed ? LXClassicColor(0.65, 0.16, 0.16) : LXClassicSecondaryButtonTint());
    painter.drawText(titleFrame, Qt::AlignLeft | Qt::AlignVCenter, title);
    drawKeyboardFocus(painter, body, 6);
}

// The icons are given in a 10 x 10 box with y growing upwards; the check mark is the only
// asymmetric one, so its points are mirrored here into the box's downward y.
void LXConnectionTestButton::drawStatusIcon(QPainter &painter, const QRectF &rect) const {
    const double x0 = rect.x();
    const double top = rect.y() + rect.height() / 2 - 5;
    const QPointF centre(x0 + 5, top + 5);
    // save and restore keep the rotation and pens below from leaking into anything painted after
    // the icon.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    switch (state_) {
    case Idle: {
        painter.setPen(QPen(LXClassicColor(0.345, 0.353, 0.388, 0.92), 1.35));
        painter.translate(centre);
        // Rotating 38 degrees about the box's centre tilts the two overlapping rounded rectangles
        // into a linked pair.
        painter.rotate(38);
        painter.translate(-centre);
        painter.drawRoundedRect(QRectF(x0 + 0.7, top + 3, 5.9, 4), 2, 2);
        painter.drawRoundedRect(QRectF(x0 + 3.4, top + 3, 5.9, 4), 2, 2);
        break;
    }
    case Testing: {
        painter.setPen(QPen(LXClassicColor(0, 0.478, 1, 0.92), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QRectF circle(centre.x() - 4.4, centre.y() - 4.4, 8.8, 8.8);
        QPainterPath arc;
        arc.arcMoveTo(circle, spinnerPhase_);
        // Starting at spinnerPhase_ and sweeping 285 degrees leaves a 75-degree gap that moves
        // round as the phase advances.
        arc.arcTo(circle, spinnerPhase_, 285);
        painter.drawPath(arc);
        break;
    }
    case Succeeded: {
        painter.setPen(
            QPen(LXClassicColor(0.122, 0.631, 0.318, 0.96), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // top + 10 - y flips each upward y into the box: 4.8 becomes top + 5.2.
        const QPointF points[] = {
            {x0 + 1.4, top + 10 - 4.8}, {x0 + 4, top + 10 - 2.2}, {x0 + 9, top + 10 - 8}};
        painter.drawPolyline(points, 3);
        break;
    }
    case Failed: {
        painter.setPen(QPen(LXClassicColor(0.91, 0.235, 0.235, 0.96), 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x0 + 1.8, top + 1.8), QPointF(x0 + 8.2, top + 8.2));
        painter.drawLine(QPointF(x0 + 8.2, top + 1.8), QPointF(x0 + 1.8, top + 8.2));
        break;
    }
    default:
        break;
    }
    painter.restore();
}
