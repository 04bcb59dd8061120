/*
 * Hand-paints the classic panel, button and pop-up button. Panel and button draw their fill with
 * roundedBody and report a shadow built on the same outline through shadowSpec, so the shadow a
 * parent paints matches the body. The button keeps a pressed flag from press to release and sends
 * its action only when the release lands inside it. The static look presets are positional
 * initialisers in the order of each Look's fields.
 */
#include "classic/LXClassicControls.h"

#include "classic/LXClassicLook.h"
#include "platform/UiFont.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QPainterPath roundedBody(const QRectF &bounds, double radius) {
    QPainterPath path;
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

LXCCShadowSpec shadowOf(const LXClassicShadow &shadow, const QRectF &bounds, double radius) {
    LXCCShadowSpec spec;
    spec.color = shadow.color;
    spec.opacity = shadow.opacity;
    spec.radius = shadow.radius;
    // The look's offset grows upward while Qt's y grows down, so the sign flips: an offsetY of -1
    // becomes 1 point down.
    spec.offset = QPointF(0, -shadow.offsetY);
    spec.path = roundedBody(bounds, radius);
    return spec;
}

void paintBody(QWidget *view, const QColor &fill, const std::optional<QColor> &border, double radius) {
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = view->rect();
    painter.fillPath(roundedBody(bounds, radius), fill);
    if (border) {
        painter.setPen(QPen(*border, 1));
        // The border is inset by half a point, so the 1-point pen lies wholly inside the widget
        // instead of being half clipped.
        painter.drawPath(roundedBody(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    }
}

} // namespace

LXClassicPanel::LXClassicPanel(const Look &look, QWidget *parent) : QWidget(parent), look_(look) {}

void LXClassicPanel::setLook(const Look &look) {
    // The shadow area is updated once with the old look's spec and once with the new one's, so
    // both the old and the new extent are reported.
    LXCCUpdateShadowArea(this, shadowSpec());
    look_ = look;
    LXCCUpdateShadowArea(this, shadowSpec());
    update();
}

LXCCShadowSpec LXClassicPanel::shadowSpec() const {
    return shadowOf(look_.shadow, rect(), look_.cornerRadius);
}

LXClassicPanel::Look LXClassicPanel::inputShellLook() {
    // The fields are fill, radius, border, then the shadow's colour, opacity, radius and offsetY.
    // The shadow is at 0.025 opacity with radius 1, one point below.
    return {Qt::white, 7, LXClassicControlBorderColor(), {Qt::black, 0.025, 1, -1}};
}

LXClassicPanel::Look LXClassicPanel::focusedInputShellLook() {
    // Here the shadow's colour is the accent at 24% alpha, drawn at full opacity with radius 3,
    // which gives the glow.
    return {Qt::white, 7, LXClassicAccentColor(), {LXClassicColor(0, 0.478, 1, 0.24), 1, 3, -1}};
}

void LXClassicPanel::paintEvent(QPaintEvent *) {
    paintBody(this, look_.fill, look_.border, look_.cornerRadius);
}

LXClassicButton::LXClassicButton(const QString &title, const Look &look, QWidget *parent)
    : LXCCControl(parent), title_(title), look_(look) {
    setFocusPolicy(Qt::StrongFocus);
}

void LXClassicButton::setLook(const Look &look) {
    look_ = look;
    update();
}

LXCCShadowSpec LXClassicButton::shadowSpec() const {
    return shadowOf(look_.shadow, rect(), look_.cornerRadius);
}

LXClassicButton::Look LXClassicButton::primaryLook() {
    // The order is fill, no border, white tint, medium weight, size 13, radius 7, then a shadow of
    // radius 5 sitting 2 points below.
    return {LXClassicAccentColor(),
            std::nullopt,
            Qt::white,
            QFont::Medium,
            13,
            7,
            {LXClassicColor(0, 0.478, 1, 0.24), 1, 5, -2}};
}

LXClassicButton::Look LXClassicButton::secondaryLook() {
    // The default shadow has opacity 0, so this look casts none.
    return {Qt::white, LXClassicControlBorderColor(), LXClassicSecondaryButtonTint(), QFont::Normal, 13, 7,
            {}};
}

void LXClassicButton::paintEvent(QPaintEvent *) {
    // darker(110) divides the brightness by 1.1, which shows the press.
    const QColor fill = pressed_ ? look_.fill.darker(110) : look_.fill;
    paintBody(this, fill, look_.border, look_.cornerRadius);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(platform::uiFont(look_.fontSize, look_.weight));
    painter.setPen(look_.tint);
    painter.drawText(rect(), Qt::AlignCenter, title_);
    // The focus ring is drawn last so it sits over the fill and the title.
    drawKeyboardFocus(painter, rect(), look_.cornerRadius);
}

void LXClassicButton::mousePressEvent(QMouseEvent *event) {
    // Only a left press arms the button; other buttons leave it untouched.
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void LXClassicButton::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the button still clears the press but sends nothing, so dragging off
    // cancels the click.
    if (!pressed_)
        return;
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint()))
        sendAction();
}

LXClassicPopupButton::LXClassicPopupButton(QWidget *parent) : QComboBox(parent) {
    setFont(platform::uiFont(13));
    setFrame(false);
    // The sheet strips the combo box's frame, background and arrow, leaving the shell and the
    // chevron below to draw them.
    setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; color: #303034; }"
                                 "QComboBox::drop-down { border: none; width: 24px; }"
                                 "QComboBox::down-arrow { image: none; }"));
}

void LXClassicPopupButton::paintEvent(QPaintEvent *event) {
    // The base class paints the text first, and the chevron is drawn over it.
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LXClassicSecondaryButtonTint(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The chevron is centred 12 points from the right, inside the 24-pixel drop-down area. It is 7
    // wide and 3.5 tall, and its middle point is lower, so it points down.
    const QPointF centre(width() - 12, height() / 2.0);
    const QPointF chevron[] = {centre + QPointF(-3.5, -1.75), centre + QPointF(0, 1.75),
                               centre + QPointF(3.5, -1.75)};
    painter.drawPolyline(chevron, 3);
}
