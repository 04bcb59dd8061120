/*
 * Draws a setting row from fixed positions: an optional hover fill and bottom hairline, a 32-point
 * icon tile holding a speaker or bars icon, an elided title and subtitle, and a switch drawn by
 * LXCCDrawToggleSwitch. A left press sends the action. The selection changes only through
 * setSelected.
 */
#include "kit/LXCCSoundOptionView.h"

#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCSwitchView.h"
#include "platform/UiFont.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LXCCSoundOptionView::LXCCSoundOptionView(QWidget *parent) : LXCCHoverControl(parent) {
    setAccessibleRole(QAccessible::CheckBox);
}

// Stores the value and repaints, and sends no action, so the owner can set back the value a click
// asked for.
void LXCCSoundOptionView::setSelected(bool selected) {
    m_selected = selected;
    update();
}

// The switch is centred at y 30, the same line as the tile's centre (the tile spans 14 to 46).
QRectF LXCCSoundOptionView::switchRect() const {
    return QRectF(width() - 56, 18.5, 38, 23);
}

void LXCCSoundOptionView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    if (hovered() && !m_switchOnlyInteraction) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        painter.fillPath(hover, LXCCAccent().withAlpha(0.045).resolved());
    }
    // The hairline is 0.5 points high along the bottom edge, 18 points in from each side.
    if (m_drawsSeparator)
        painter.fillRect(QRectF(18, h - 0.5, w - 36, 0.5), LXCCSeparator().resolved());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(18, 14, 32, 32), 8, 8);
    painter.fillPath(tile, LXCCInsetColor().resolved());
    if (m_streamingIcon)
        drawStreamingIcon(painter, QRectF(25, 21, 18, 18));
    else
        drawSpeakerIcon(painter, QRectF(25, 21, 18, 18));

    painter.setFont(platform::uiFont(13, QFont::Medium));
    painter.setPen(LXCCCardTitleText().resolved());
    const QRectF titleRect(62, 12, 460, 17);
    // The text is elided with the font just set, so a long title ends in an ellipsis within 460
    // points.
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, int(titleRect.width())));
    painter.setFont(platform::uiFont(11.5));
    painter.setPen(LXCCCardDescriptionText().resolved());
    const QRectF subtitleRect(62, 33, 500, 15);
    painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_subtitle, Qt::ElideRight, int(subtitleRect.width())));

    LXCCDrawToggleSwitch(painter, m_selected, switchRect());
    drawKeyboardFocus(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 7);
}

void LXCCSoundOptionView::drawSpeakerIcon(QPainter &painter, const QRectF &rect) const {
    const QColor color = LXCCSecondaryText().resolved();
    const double x = rect.x();
    const double y = rect.y();
    const double cy = y + rect.height() / 2;
    QPainterPath body;
    body.moveTo(x + 3, cy - 3.5);
    body.lineTo(x + 6.5, cy - 3.5);
    body.lineTo(x + 11, y + 2);
    body.lineTo(x + 11, y + rect.height() - 2);
    body.lineTo(x + 6.5, cy + 3.5);
    body.lineTo(x + 3, cy + 3.5);
    body.closeSubpath();
    painter.strokePath(body, QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Each wave opens towards the speaker and bulges to the right.
    for (const auto &[radius, halfAngle] : {std::pair{4.0, 42.0}, std::pair{7.0, 36.0}}) {
        // Each arc is centred half a point right of the cone's tip. It starts at +halfAngle and
        // sweeps clockwise by twice that angle, through 0 degrees on the right, with radius 4 for
        // the inner wave and 7 for the outer.
        const QRectF circle(x + 11.5 - radius, cy - radius, 2 * radius, 2 * radius);
        QPainterPath wave;
        wave.arcMoveTo(circle, halfAngle);
        wave.arcTo(circle, halfAngle, -2 * halfAngle);
        painter.strokePath(wave, QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
    }
    // The mute stroke cuts diagonally across the waves and is 11 points tall.
    if (m_mutedSpeakerIcon) {
        QPainterPath stroke;
        stroke.moveTo(x + 12.5, cy - 5.5);
        stroke.lineTo(x + 18, cy + 5.5);
        painter.strokePath(stroke, QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap));
    }
}

void LXCCSoundOptionView::drawStreamingIcon(QPainter &painter, const QRectF &rect) const {
    const double cx = rect.center().x();
    const double cy = rect.center().y();
    const double heights[] = {5, 11, 16, 10, 6};
    QPainterPath bars;
    for (int i = 0; i < 5; ++i) {
        // Five bars 4 points apart span cx − 8 to cx + 8, each centred vertically with its own
        // height.
        const double x = cx - 8 + 4 * i;
        bars.moveTo(x, cy - heights[i] / 2);
        bars.lineTo(x, cy + heights[i] / 2);
    }
    painter.strokePath(bars, QPen(LXCCSecondaryText().resolved(), 1.5, Qt::SolidLine, Qt::RoundCap));
}

void LXCCSoundOptionView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A switch-only row ignores presses outside the switch. A press never flips m_selected itself.
    if (m_switchOnlyInteraction && !LXCCPointInBounds(switchRect(), event->position()))
        return;
    sendAction();
}
