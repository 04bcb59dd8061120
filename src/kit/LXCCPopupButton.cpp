/*
 * A combo box that paints only its current text and a chevron, leaving the surrounding box to its
 * parent widget. Because the parent draws that box, focus changes make the parent repaint as well
 * as the button. The chevron is drawn by a free function that takes any bounds, so it is not tied
 * to this class.
 */
#include "kit/LXCCPopupButton.h"

#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QPainterPath>

LXCCPopupButton::LXCCPopupButton(QWidget *parent) : QComboBox(parent) {
    setFrame(false);
    setFont(platform::uiFont(13));
    setFocusPolicy(Qt::TabFocus);
}

void LXCCPopupButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString title = currentText();
    if (!title.isEmpty()) {
        painter.setFont(font());
        painter.setPen((isEnabled() ? LXCCPrimaryText() : LXCCTertiaryText()).resolved());
        // The 32 points cut from the right leave room for the chevron, which is centred 16 in from
        // the right edge. Text wider than what remains is elided at the end.
        const QRectF area = QRectF(rect()).adjusted(10, 0, -32, 0);
        const QString shown = QFontMetricsF(font()).elidedText(title, Qt::ElideRight, area.width());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    LXCCDrawPopupIndicator(painter, rect(), isEnabled());
}

void LXCCPopupButton::focusInEvent(QFocusEvent *event) {
    QComboBox::focusInEvent(event);
    // The parent draws the box around this button, so it is repainted to reflect the new focus
    // state.
    if (parentWidget())
        parentWidget()->update();
}

void LXCCPopupButton::focusOutEvent(QFocusEvent *event) {
    QComboBox::focusOutEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

void LXCCDrawPopupIndicator(QPainter &painter, const QRectF &bounds, bool enabled) {
    // The chevron is 7 points wide and 3.5 tall, and its apex points down.
    const QPointF centre(bounds.right() - 16, bounds.center().y());
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-3.5, -1.75));
    chevron.lineTo(centre + QPointF(0, 1.75));
    chevron.lineTo(centre + QPointF(3.5, -1.75));
    QPen pen((enabled ? LXCCSecondaryText() : LXCCTertiaryText()).resolved(), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(chevron, pen);
    painter.restore();
}
