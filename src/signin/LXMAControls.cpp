/*
 * Implements the sign-in window's small controls: a two-segment switch, a four-bar strength meter,
 * a family of buttons built on LXMAButton, and the password eye. Each control keeps its state in
 * its own fields, calls update() when a field changes, and redraws everything from those fields in
 * paintEvent, resolving colours at paint time. Actions leave through sendAction, inherited from
 * LXCCControl, and only when a gesture completes: a changed choice, or a release inside the
 * button. The primary button's shadow is painted by its parent, so the button asks the parent to
 * repaint around it whenever its enabled state changes.
 */
#include "signin/LXMAControls.h"

#include "kit/LXCCDisabledPrimary.h"
#include "kit/LXMAColors.h"
#include "platform/UiFont.h"
#include "signin/LXMASurfaces.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Gap between the track's edge and the thumb on every side. The segment rectangles and the
// accessible rectangles use the same gap.
constexpr double kTrackInset = 3;

// Each segment gets half of what the two side insets leave. For example, a width of 200 gives (200
// - 6) / 2 = 97, so segment 0 spans x 3 to 100 and segment 1 spans x 100 to 197.
double segmentWidth(const QWidget &control) {
    return (control.width() - 2 * kTrackInset) / 2;
}

} // namespace

LXMASegmentedControl::LXMASegmentedControl(QWidget *parent) : LXCCControl(parent) {
    // Strong focus lets both Tab and a click give the control focus, which the arrow keys in
    // keyPressEvent need.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(QAccessible::PageTabList);
}

void LXMASegmentedControl::setLabels(const QStringList &labels) {
    labels_ = labels;
    update();
}

QString LXMASegmentedControl::label(int segment) const {
    // An index out of range yields an empty string, so painting and accessibility can ask for both
    // segments even when fewer than two labels were set.
    return segment >= 0 && segment < labels_.size() ? labels_.at(segment) : QStringLiteral("");
}

void LXMASegmentedControl::setSelectedSegment(int segment) {
    // Out-of-range values go to the nearest end (5 becomes 1, -3 becomes -1). No action is sent
    // here; only choose sends one.
    selected_ = std::clamp(segment, -1, 1);
    update();
}

QRect LXMASegmentedControl::accessibleSegmentRect(int segment) const {
    const double w = segmentWidth(*this);
    // Uses the same geometry as the thumb in paintEvent. The segment is not checked, so 2 gives a
    // rectangle past the right edge.
    return QRectF(segment * w + kTrackInset, kTrackInset, w, height() - 2 * kTrackInset).toAlignedRect();
}

void LXMASegmentedControl::choose(int segment) {
    // Choosing the segment that is already selected is ignored, so repeated clicks or arrow
    // presses send no further actions.
    if (!isEnabled() || segment == selected_)
        return;
    setSelectedSegment(segment);
    sendAction();
}

void LXMASegmentedControl::mousePressEvent(QMouseEvent *event) {
    const QPointF at = event->position();
    if (!isEnabled() || !QRectF(rect()).contains(at))
        return;
    // Splits at half the full width. Because the insets are symmetric, this is also the boundary
    // between the segments. For example, at width 200 a press at x = 100 selects segment 1.
    choose(at.x() < width() * 0.5 ? 0 : 1);
}

void LXMASegmentedControl::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Left:
        choose(0);
        return;
    case Qt::Key_Right:
        choose(1);
        return;
    // Return, Enter and Space are kept accepted rather than passed on, so they never propagate to
    // the parent widget.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return;
    default:
        // QWidget's handler ignores the event, which lets unhandled keys travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void LXMASegmentedControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(LXMARoundedBounds(QRectF(rect()), 10), LXMAInsetBackgroundColor().resolved());
    const double w = segmentWidth(*this);
    // A selection of -1 (none) still draws the thumb, under segment 0.
    const int index = std::clamp(selected_, 0, 1);
    const QRectF thumb(index * w + kTrackInset, kTrackInset, w, height() - 2 * kTrackInset);
    LXCCShadowSpec shadow;
    shadow.color = Qt::black;
    shadow.opacity = LXMAUsesDarkAppearance() ? 0.5 : 0.12;
    shadow.radius = 3;
    shadow.offset = QPointF(0, 1);
    shadow.path = LXMARoundedBounds(thumb, 8);
    // The shadow is painted before the thumb fill, so the fill covers the part of the shadow
    // inside the thumb. No extra offset is needed because the path is already in this widget's
    // coordinates.
    LXCCPaintShadow(painter, shadow, QPointF());
    painter.fillPath(shadow.path, LXMAInputBackgroundColor().resolved());
    for (int segment = 0; segment < 2; ++segment) {
        const bool chosen = segment == index;
        painter.setFont(platform::uiFont(13, chosen ? QFont::DemiBold : QFont::Medium));
        painter.setPen((chosen ? LXMAPrimaryTextColor() : LXMASecondaryTextColor()).resolved());
        const QFontMetricsF metrics(painter.font());
        const QString text = label(segment);
        const double textWidth = metrics.horizontalAdvance(text);
        const double textHeight = metrics.height();
        // Each label is centred in its segment by its advance width. Vertically it uses the
        // rounded half of the spare height, so text sits on a whole row: a height of 32 with a
        // 17-point line gives round(7.5) = 8.
        const QRectF area(segment * w + kTrackInset + (w - textWidth) / 2,
                          std::round((height() - textHeight) / 2), textWidth, textHeight);
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    // The focus ring is drawn last, over the text. The half-point inset keeps its stroke inside
    // the bounds.
    drawKeyboardFocus(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
}

LXMAPasswordStrengthView::LXMAPasswordStrengthView(QWidget *parent) : QWidget(parent) {}

void LXMAPasswordStrengthView::setScore(int score) {
    score_ = std::clamp(score, 0, 4);
    update();
}

// Bars below the score are lit and all share one colour: score 1 lights bar 0 red, score 2 lights
// bars 0 and 1 orange, and scores 3 and 4 light three or four bars green. For example, at score 3
// bars 0 to 2 are green and bar 3 takes the separator colour.
QColor LXMAPasswordStrengthView::barColor(int bar, int score) {
    if (bar >= score)
        return LXMASystemSeparatorColor().resolved();
    if (score <= 1)
        return LXMASystemRedColor().resolved();
    return (score == 2 ? LXMASystemOrangeColor() : LXMASystemGreenColor()).resolved();
}

void LXMAPasswordStrengthView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double gap = 4;
    // Three 4-point gaps separate the four bars. A width of 200 gives bars 47 wide at x 0, 51, 102
    // and 153. Each bar is 3 high at the top, whatever the widget's height.
    const double barWidth = (width() - 3 * gap) / 4;
    for (int bar = 0; bar < 4; ++bar)
        painter.fillPath(LXMARoundedBounds(QRectF(bar * (barWidth + gap), 0, barWidth, 3), 1.5),
                         barColor(bar, score_));
}

LXMAButton::LXMAButton(const QString &title, QWidget *parent) : LXCCControl(parent), title_(title) {
    // Without WA_Hover, no HoverEnter or HoverLeave events arrive and the hover look never shows.
    setAttribute(Qt::WA_Hover);
}

void LXMAButton::setTitle(const QString &title) {
    title_ = title;
    update();
}

bool LXMAButton::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovered_ = true;
        update();
        break;
    case QEvent::HoverLeave:
        hovered_ = false;
        update();
        break;
    default:
        break;
    }
    // The event always goes on to the base class, so mouse, paint and key events are still
    // dispatched after the hover flag is updated.
    return LXCCControl::event(event);
}

void LXMAButton::mousePressEvent(QMouseEvent *event) {
    // Only a left press starts the pressed state; other buttons leave pressed_ untouched.
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void LXMAButton::mouseReleaseEvent(QMouseEvent *event) {
    // A release with no tracked press, such as a right-button release, does nothing.
    if (!pressed_)
        return;
    pressed_ = false;
    update();
    // pressed_ is cleared first so the button stops shrinking on every release. The action fires
    // only if the release lands inside the bounds while enabled, so dragging off cancels it.
    if (isEnabled() && rect().contains(event->position().toPoint()))
        sendAction();
}

// Scales about the centre by translating there, scaling and translating back. It affects only what
// is drawn after the call, so callers must use it before painting the button.
void LXMAButton::applyPressScale(QPainter &painter) const {
    if (!pressed_)
        return;
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(0.98, 0.98);
    painter.translate(-centre);
}

void LXMAButton::drawTitle(QPainter &painter, const QColor &color) const {
    painter.setFont(font());
    painter.setPen(color);
    // Uses the widget's own font, which each subclass sets in its constructor.
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, title_);
}

LXMAPrimaryButton::LXMAPrimaryButton(const QString &title, QWidget *parent) : LXMAButton(title, parent) {
    setFont(platform::uiFont(14, QFont::DemiBold));
}

QColor LXMAPrimaryButton::fillColor() const {
    QColor fill = lxmaHovered() ? LXMAPrimaryHoverFillColor() : LXMAAccentColor().resolved();
    // Disabled, the fill drops to 45 % alpha instead of the whole widget fading, so the title
    // keeps its own disabled colour.
    fill.setAlphaF(isEnabled() ? 1.0f : 0.45f);
    return fill;
}

LXCCShadowSpec LXMAPrimaryButton::shadowSpec() const {
    LXCCShadowSpec shadow;
    shadow.color = LXMAAccentColor().resolved();
    // Zero opacity while disabled removes the shadow without changing its geometry.
    shadow.opacity = isEnabled() ? 0.4 : 0;
    shadow.radius = 1.5;
    shadow.offset = QPointF(0, 1);
    shadow.path = LXMARoundedBounds(QRectF(rect()), 10);
    return shadow;
}

// The parent's repaint covers the geometry grown by 6 on each side. That is more than the shadow's
// 1.5 radius plus its 1-point offset, so toggling enabled redraws or clears the whole shadow.
void LXMAPrimaryButton::changeEvent(QEvent *event) {
    LXMAButton::changeEvent(event);
    // The shadow lies on the card, which paints it.
    if (event->type() == QEvent::EnabledChange && parentWidget())
        parentWidget()->update(geometry().adjusted(-6, -6, 6, 6));
}

void LXMAPrimaryButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The press scale is applied first, so the fill, title and focus ring all shrink together.
    applyPressScale(painter);
    painter.fillPath(LXMARoundedBounds(QRectF(rect()), 10), fillColor());
    drawTitle(
        painter,
        (isEnabled() ? LXMAAccentTitleTextColor() : LXCCDisabledPrimaryTitle(LXMAAccentColor())).resolved());
    drawKeyboardFocus(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
}

LXMASecondaryButton::LXMASecondaryButton(const QString &title, QWidget *parent) : LXMAButton(title, parent) {
    setFont(platform::uiFont(13, QFont::Medium));
}

void LXMASecondaryButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity is set before anything is drawn, so the fill, border and title all fade together
    // when disabled.
    painter.setOpacity(isEnabled() ? 1.0 : 0.48);
    applyPressScale(painter);
    // One half-point-inset path serves both the fill and the 1-point border, so the stroke stays
    // inside the bounds and lines up with the fill.
    const QPainterPath box = LXMARoundedBounds(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    painter.fillPath(box,
                     (lxmaHovered() ? LXMAInsetBackgroundColor() : LXMACardBackgroundColor()).resolved());
    painter.setPen(QPen(LXMAStrongSeparatorColor().resolved(), 1));
    painter.drawPath(box);
    drawTitle(painter, LXMAPrimaryTextColor().resolved());
    drawKeyboardFocus(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
}

LXMALinkButton::LXMALinkButton(const QString &title, QWidget *parent) : LXMAButton(title, parent) {
    setFont(platform::uiFont(12, QFont::Medium));
}

void LXMALinkButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The link has no background and no press scale; only its opacity shows the disabled state.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    drawTitle(painter, LXMAAccentTextColor().resolved());
    drawKeyboardFocus(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
}

LXMAVisibilityButton::LXMAVisibilityButton(QWidget *parent) : LXCCControl(parent) {
    setAttribute(Qt::WA_Hover);
    // An explicit arrow keeps the text cursor of the field underneath from showing over the eye.
    setCursor(Qt::ArrowCursor);
}

void LXMAVisibilityButton::setSymbol(const QString &symbolName, const QString &label) {
    symbol_ = symbolName;
    setToolTip(label);
    setAccessibleName(label);
    update();
}

bool LXMAVisibilityButton::event(QEvent *event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        // One assignment covers both events: the flag is true on enter and false on leave.
        hovered_ = event->type() == QEvent::HoverEnter;
        update();
    }
    return LXCCControl::event(event);
}

void LXMAVisibilityButton::mousePressEvent(QMouseEvent *event) {
    // Recomputed on every press, so a disabled or non-left press clears any earlier press and its
    // release sends nothing.
    pressed_ = isEnabled() && event->button() == Qt::LeftButton;
}

void LXMAVisibilityButton::mouseReleaseEvent(QMouseEvent *event) {
    // The old value is copied so that pressed_ is reset on every release, including those that
    // send nothing.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && isEnabled() && rect().contains(event->position().toPoint()))
        sendAction();
}

// A 16-point eye drawn in the middle: an almond with a round iris, struck through from the
// top left to the bottom right while the password is shown ("eye.slash").
void LXMAVisibilityButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (hovered_)
        painter.fillPath(LXMARoundedBounds(bounds, 6), LXMAInsetBackgroundColor().resolved());
    const QColor tint = (hovered_ ? LXMASecondaryTextColor() : LXMATertiaryTextColor()).resolved();
    const QPointF c = bounds.center();
    // The almond is two quadratic curves between points 7.5 left and right of centre. Their
    // control points lie 9 above and below, so each curve peaks halfway there, 4.5 from the
    // centre.
    QPainterPath almond(QPointF(c.x() - 7.5, c.y()));
    almond.quadTo(QPointF(c.x(), c.y() - 9), QPointF(c.x() + 7.5, c.y()));
    almond.quadTo(QPointF(c.x(), c.y() + 9), QPointF(c.x() - 7.5, c.y()));
    painter.setPen(QPen(tint, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(almond);
    // The iris is a 2.4-radius outline, not a disc, because the brush was set to none.
    painter.drawEllipse(c, 2.4, 2.4);
    if (symbol_ == QLatin1String("eye.slash")) {
        // A gap in the card's colour keeps the slash readable across the almond.
        painter.setPen(QPen((hovered_ ? LXMAInsetBackgroundColor() : LXMAInputBackgroundColor()).resolved(),
                            3.2, Qt::SolidLine, Qt::RoundCap));
        // The wide stroke uses the colour behind the eye: the inset colour while hovered,
        // otherwise the input background. It must be drawn before the thin tinted line that
        // follows.
        painter.drawLine(QPointF(c.x() - 6, c.y() - 6.5), QPointF(c.x() + 6, c.y() + 6.5));
        painter.setPen(QPen(tint, 1.4, Qt::SolidLine, Qt::RoundCap));
        // The same endpoints are used with the tint and a 1.4 width, so the visible slash runs
        // down the middle of the gap.
        painter.drawLine(QPointF(c.x() - 6, c.y() - 6.5), QPointF(c.x() + 6, c.y() + 6.5));
    }
    drawKeyboardFocus(painter, bounds.adjusted(0.5, 0.5, -0.5, -0.5), 6);
}
