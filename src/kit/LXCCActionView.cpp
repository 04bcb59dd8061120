/*
 * Draws the Control Center button and tracks its press, shadow and spinner. paintEvent chooses the
 * fill, border and text colours from the optional overrides, the primary style, the enabled state,
 * and hover or press. It then centres the accessory and title with LXCCActionViewContentLayout.
 * The primary shadow is derived from the current size and flags, and each change that can move it
 * passes both the old and the new spec to LXCCUpdateShadowArea.
 */
#include "kit/LXCCActionView.h"

#include "kit/LXCCDisabledPrimary.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {
constexpr double accessorySide = 13;
constexpr double accessoryGap = 6;
} // namespace

LXCCActionContentLayout LXCCActionViewContentLayout(const QSizeF &bounds, const QSizeF &titleSize,
                                                    int accessoryKind) {
    const double accessoryWidth = accessoryKind != LXCCActionAccessoryNone ? accessorySide : 0;
    const double titleWidth = titleSize.width();
    // The gap is added only when both an accessory and a title are present.
    const double gap = (accessoryWidth > 0 && titleWidth > 0) ? accessoryGap : 0;
    // For example, a width of 100 with a 13-wide accessory, a 6 gap and a 50-wide title gives a
    // total of 69 and x0 = floor(31 / 2) = 15. The accessory then starts at 15 and the title at
    // 34.
    const double x0 = std::floor((bounds.width() - (accessoryWidth + gap + titleWidth)) / 2);
    LXCCActionContentLayout layout;
    if (accessoryWidth > 0)
        layout.accessory =
            QRectF(x0, std::floor((bounds.height() - accessorySide) / 2), accessorySide, accessorySide);
    // The title is centred vertically and raised half a point, without flooring, unlike the
    // accessory box.
    layout.title = QRectF(x0 + accessoryWidth + gap, (bounds.height() - titleSize.height()) / 2 - 0.5,
                          titleWidth, titleSize.height());
    return layout;
}

LXCCActionView::LXCCActionView(QWidget *parent) : LXCCHoverControl(parent) {}

LXCCActionView::~LXCCActionView() {
    stopSpinner();
}

void LXCCActionView::setPrimaryStyle(bool primary) {
    // The spec is taken before the flag changes so that the area of the old shadow is also
    // refreshed.
    const LXCCShadowSpec before = shadowSpec();
    m_primaryStyle = primary;
    updatePrimaryShadow(before);
}

void LXCCActionView::setAllowsPrimaryShadow(bool allows) {
    const LXCCShadowSpec before = shadowSpec();
    m_allowsPrimaryShadow = allows;
    updatePrimaryShadow(before);
}

void LXCCActionView::changeEvent(QEvent *event) {
    LXCCHoverControl::changeEvent(event);
    // The shadow comes or goes with the enabled state; its area is the one it has when shown.
    if (event->type() == QEvent::EnabledChange)
        LXCCUpdateShadowArea(this, primaryShadow(true));
}

void LXCCActionView::resizeEvent(QResizeEvent *event) {
    LXCCHoverControl::resizeEvent(event);
    // The shadow path is built from rect(), so after a resize this spec already carries the new
    // size.
    updatePrimaryShadow(shadowSpec());
}

void LXCCActionView::updatePrimaryShadow(const LXCCShadowSpec &before) {
    // The old area is refreshed first and the new one second, so a shadow that moves or disappears
    // leaves nothing behind.
    LXCCUpdateShadowArea(this, before);
    LXCCUpdateShadowArea(this, shadowSpec());
}

LXCCShadowSpec LXCCActionView::shadowSpec() const {
    return primaryShadow(isEnabled());
}

LXCCShadowSpec LXCCActionView::primaryShadow(bool enabled) const {
    LXCCShadowSpec shadow;
    // The light accent in both appearances, 4 points below the button.
    shadow.color = LXCCRGB(20, 160, 145, 1);
    shadow.offset = QPointF(0, 4);
    // All three conditions are needed; otherwise opacity, radius and path keep their defaults, and
    // only the colour and offset are set.
    if (m_primaryStyle && m_allowsPrimaryShadow && enabled) {
        shadow.opacity = 0.28;
        shadow.radius = 12;
        // The shadow path uses the same half-point inset as the background outline, so the two
        // line up.
        shadow.path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }
    return shadow;
}

void LXCCActionView::setAccessoryKind(int kind) {
    m_accessoryKind = kind;
    if (kind == LXCCActionAccessorySpinner)
        startSpinner();
    else
        stopSpinner();
    update();
}

void LXCCActionView::startSpinner() {
    // Leaving a running timer alone keeps the phase, so setting the spinner kind again does not
    // restart the spin.
    if (m_spinnerTimer)
        return;
    m_spinnerTimer = new QTimer(this);
    m_spinnerTimer->setInterval(50);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        // Each 50 ms tick adds 18 degrees, which makes one full turn per second; the phase wraps
        // back below 360.
        m_spinnerPhase += 18;
        if (m_spinnerPhase >= 360)
            m_spinnerPhase -= 360;
        update();
    });
    m_spinnerTimer->start();
}

void LXCCActionView::stopSpinner() {
    delete m_spinnerTimer;
    m_spinnerTimer = nullptr;
    m_spinnerPhase = 0;
}

QFont LXCCActionView::titleFont() const {
    // A font size of 0 or less falls back to 13.
    return platform::uiFont(m_fontSize > 0 ? m_fontSize : 13, QFont::Medium);
}

void LXCCActionView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    const double height = this->height();
    QPainterPath background;
    // The half-point inset keeps the stroke inside the widget's bounds.
    background.addRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), m_radius, m_radius);

    // A primary button hovers and presses in shades of its own fill (a red 删除 stays red); a
    // plain one tints with the accent unless told otherwise.
    LXCCColor interaction = m_interactionColor;
    if (interaction.isNull())
        interaction = m_primaryStyle && !m_fillColor.isNull() ? m_fillColor : LXCCAccent();
    LXCCColor fill = m_fillColor.isNull() ? LXCCCardColor() : m_fillColor;
    // A switched-off primary button fades instead of keeping its full fill under grey text.
    const bool fadedPrimary = m_primaryStyle && !isEnabled();
    const LXCCColor enabledFill = fill;
    if (fadedPrimary)
        fill = LXCCDisabledPrimaryFill(fill);
    else if (m_pressed)
        fill = m_primaryStyle ? interaction.blended(0.14, Qt::black) : interaction.withAlpha(0.1);
    else if (hovered())
        fill = m_primaryStyle ? interaction.blended(0.08, Qt::white) : interaction.withAlpha(0.06);
    painter.fillPath(background, fill.resolved());

    // Hovering a primary button never draws the interaction border; only a press does.
    const bool interacting = m_pressed || (hovered() && !m_primaryStyle);
    if (interacting && m_showsInteractionBorder)
        painter.strokePath(background, QPen(interaction.withAlpha(m_pressed ? 0.65 : 0.42).resolved(), 0.9));
    else
        painter.strokePath(
            background, QPen((m_borderColor.isNull() ? LXCCBorderStrong() : m_borderColor).resolved(), 0.5));

    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    // An empty title has zero width, so the gap drops out and the accessory is centred alone.
    const QSizeF titleSize(m_title.isEmpty() ? 0 : metrics.horizontalAdvance(m_title), metrics.height());
    const LXCCActionContentLayout layout = LXCCActionViewContentLayout(size(), titleSize, m_accessoryKind);
    const LXCCColor enabledText = m_textColor.isNull() ? LXCCPrimaryText() : m_textColor;
    const LXCCColor disabledText = fadedPrimary ? LXCCDisabledPrimaryTitle(enabledFill) : LXCCTertiaryText();
    const QColor textColor = (isEnabled() ? enabledText : disabledText).resolved();

    if (!layout.accessory.isEmpty()) {
        QColor accessoryColor;
        // The check and cross keep their green and red even when the button is disabled.
        if (m_accessoryKind == LXCCActionAccessoryCheck)
            accessoryColor = LXCCGreen().resolved();
        else if (m_accessoryKind == LXCCActionAccessoryCross)
            accessoryColor = LXCCRed().resolved();
        else if (isEnabled())
            accessoryColor = (m_textColor.isNull() ? LXCCSecondaryText() : m_textColor).resolved();
        else
            accessoryColor = disabledText.resolved();
        drawAccessory(painter, layout.accessory, accessoryColor);
    }
    painter.setFont(font);
    painter.setPen(textColor);
    // The text is aligned top-left because the layout has already centred its rectangle.
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_title);
    // The focus ring is drawn last so that it sits on top of everything else.
    drawKeyboardFocus(painter, rect(), m_radius);
}

void LXCCActionView::drawAccessory(QPainter &painter, const QRectF &box, const QColor &color) const {
    const double bx = box.x();
    const double cx = box.center().x();
    const double cy = box.center().y();
    painter.save();
    QPainterPath working;
    switch (m_accessoryKind) {
    case LXCCActionAccessoryLink:
        // Two rounded links, 3.8 apart, are each rotated -35 degrees about their own centre and
        // stroked directly; `working` stays empty for this kind.
        for (const double left : {bx + 1.5, bx + 5.3}) {
            const QRectF link(left, cy - 3, 7.2, 6);
            painter.save();
            painter.translate(link.center());
            painter.rotate(-35);
            painter.translate(-link.center());
            QPainterPath outline;
            outline.addRoundedRect(link, 3, 3);
            painter.strokePath(outline, QPen(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.restore();
        }
        break;
    case LXCCActionAccessorySpinner: {
        // Angles grow clockwise on screen, starting at the phase.
        const QRectF circle(cx - 5, cy - 5, 10, 10);
        // Qt counts arc angles counterclockwise, so negative angles run clockwise. Starting at
        // -phase and sweeping -280 leaves an 80-degree gap.
        working.arcMoveTo(circle, -m_spinnerPhase);
        working.arcTo(circle, -m_spinnerPhase, -280);
        break;
    }
    case LXCCActionAccessoryCheck:
        working.moveTo(bx + 2.2, cy + 0.4);
        working.lineTo(bx + 5.2, cy + 3.2);
        working.lineTo(bx + 11, cy - 3.6);
        break;
    case LXCCActionAccessoryCross:
        working.moveTo(bx + 3, cy - 3);
        working.lineTo(bx + 10.5, cy + 4.5);
        working.moveTo(bx + 10.5, cy - 3);
        working.lineTo(bx + 3, cy + 4.5);
        break;
    case LXCCActionAccessoryPencil:
        working.moveTo(cx - 3.9, cy + 2.5);
        working.lineTo(cx + 2.7, cy - 4.1);
        working.lineTo(cx + 4.5, cy - 2.3);
        working.lineTo(cx - 2.1, cy + 4.3);
        working.lineTo(cx - 4.4, cy + 4.8);
        working.closeSubpath();
        working.moveTo(cx - 5, cy + 6);
        working.lineTo(cx + 5, cy + 6);
        break;
    default:
        break;
    }
    painter.strokePath(working, QPen(color, 1.45, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void LXCCActionView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The press stays on until the release wherever the pointer goes; only where it is
    // released counts.
    m_pressed = true;
    update();
}

void LXCCActionView::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    const bool inside = LXCCPointInBounds(rect(), event->position());
    m_pressed = false;
    // Hover is reset from the release point because the pointer may have left the button while it
    // was held down.
    setHovered(inside);
    update();
    if (inside)
        sendAction();
}
