/*
 * Implements the capsule's small widgets. LXHUDButton eases its fill and scale between hover
 * states on the shared frame clock, and is registered as a frame client only while a transition
 * runs. LXWaveView steps a wave motion toward the activity of a clamped level on each frame and
 * paints its bars from it. LXHUDTextLabel lays out, limits and elides its text on every paint. The
 * button and the wave both pass themselves to clock_->request as owner and client, and they stop
 * receiving frames by returning false from advanceFrame. Only the button takes mouse input; the
 * wave and the label let clicks through.
 */
#include "capsule/LXHUDControls.h"

#include "capsule/LXVoiceHUDAnimationCurves.h"
#include "platform/DesktopColorScheme.h"
#include "platform/MotionPreference.h"
#include "platform/UiFont.h"

#include <QMouseEvent>
#include <QPainterPath>

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

QColor LXHUDTextColor() {
    // An alpha of 0.92 rounds to 235 out of 255.
    return QColor(234, 234, 234, qRound(0.92 * 255));
}

namespace {

// The length of a hover transition in seconds, in the same units as the clock's now().
constexpr double hoverDuration = 0.16;
constexpr double primaryHoverScale = 1.035;
// The points a round button's widget reaches beyond its frame on each side. At the 1.035 hover
// scale, a 30-point button grows about 0.53 points per side, which fits inside this margin.
constexpr int roundButtonOutset = 1;

// Interpolates every channel linearly, alpha included: s = 0 gives from and s = 1 gives to. s is
// not clamped here.
QColor mix(const QColor &from, const QColor &to, double s) {
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * s, from.greenF() + (to.greenF() - from.greenF()) * s,
        from.blueF() + (to.blueF() - from.blueF()) * s, from.alphaF() + (to.alphaF() - from.alphaF()) * s);
}

// A glyph is designed on a 24 x 24 grid (y downwards) and drawn two thirds the size, in a
// 16 x 16 box centred on the button.
QPainterPath glyphPath(bool primary, const QPointF &centre) {
    // Maps a grid coordinate into widget space. The grid's (12, 12) lands on the centre, and (0,
    // 0) lands eight points up and to the left of it.
    const auto point = [&centre](double x, double y) {
        return QPointF(centre.x() - 8 + x * 2 / 3, centre.y() - 8 + y * 2 / 3);
    };
    QPainterPath path;
    // The primary glyph is one open polyline. The other glyph is two separate strokes, which cross
    // at the grid point (12, 12).
    if (primary) {
        path.moveTo(point(5, 13));
        path.lineTo(point(9, 17));
        path.lineTo(point(19, 7));
    } else {
        path.moveTo(point(6, 6));
        path.lineTo(point(18, 18));
        path.moveTo(point(18, 6));
        path.lineTo(point(6, 18));
    }
    return path;
}

} // namespace

LXHUDButton::LXHUDButton(const QString &title, bool primary, Shape shape, LXHUDFrameClock *clock,
                         QWidget *parent)
    : QAbstractButton(parent), primary_(primary), shape_(shape), clock_(clock) {
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    if (shape_ == Shape::Round)
        setToolTip(primary_ ? QStringLiteral("结束录音") : QStringLiteral("取消录音"));
    // The fill starts at the un-hovered target, so nothing transitions before the first hover.
    fillFrom_ = targetFill();
}

void LXHUDButton::setButtonFrame(const QRect &frame) {
    // The frame and the geometry differ by the outset, which setButtonFrame adds and buttonFrame
    // removes. A text button has no outset.
    const int outset = shape_ == Shape::Round ? roundButtonOutset : 0;
    setGeometry(frame.adjusted(-outset, -outset, outset, outset));
}

QRect LXHUDButton::buttonFrame() const {
    const int outset = shape_ == Shape::Round ? roundButtonOutset : 0;
    return geometry().adjusted(outset, outset, -outset, -outset);
}

bool LXHUDButton::hitButton(const QPoint &pos) const {
    // The frame is in parent coordinates, so it is shifted by the widget's top-left. As a result,
    // presses in a round button's outset ring miss the button.
    return buttonFrame().translated(-geometry().topLeft()).contains(pos);
}

QColor LXHUDButton::targetFill() const {
    // A text button's fill is the same whether hovered or not, so mixing during its transition
    // gives a constant colour.
    if (shape_ == Shape::Text)
        return QColor::fromRgbF(1, 1, 1, 0.12f);
    if (primary_)
        return hovered_ ? QColor(255, 255, 255) : QColor(247, 247, 247);
    return QColor::fromRgbF(1, 1, 1, hovered_ ? 0.2f : 0.14f);
}

double LXHUDButton::targetScale() const {
    // Only the primary round button grows, and only if reduced motion was off at the last hover
    // change.
    return primary_ && shape_ == Shape::Round && hovered_ && !reduceMotion_ ? primaryHoverScale : 1;
}

double LXHUDButton::transitionFraction() const {
    // Without a running transition or a clock, the target shows at once. Otherwise the time since
    // the start, divided by 0.16 s, goes through the ease-out curve; 0.08 s in, its input is 0.5.
    if (!transitioning_ || !clock_)
        return 1;
    return LXVoiceHUDTimingCurve::easeOut().valueAt((clock_->now() - transitionStart_) / hoverDuration);
}

QColor LXHUDButton::currentFill() const {
    return mix(fillFrom_, targetFill(), transitionFraction());
}

double LXHUDButton::currentScale() const {
    // Eases from scaleFrom_ to the target in the same way as the fill. At an eased fraction of 0.5
    // the scale is 1.0175 on the way up to 1.035.
    return scaleFrom_ + (targetScale() - scaleFrom_) * transitionFraction();
}

// A change during a transition starts from what is on screen, so quick hovers never jump.
void LXHUDButton::setHovered(bool hovered) {
    // Repeated enter or leave events restart no transition.
    if (hovered == hovered_)
        return;
    // Captured before hovered_ changes, because the targets inside both values depend on it.
    const QColor fill = currentFill();
    const double scale = currentScale();
    hovered_ = hovered;
    // Read before the from values are set, because targetScale depends on it.
    reduceMotion_ = platform::desktopPrefersReducedMotion();
    // A hidden button, or one without a clock, jumps: its from values equal the targets, so any
    // fraction shows the target.
    const bool animate = clock_ && isVisible() && !reduceMotion_;
    transitioning_ = animate;
    fillFrom_ = animate ? fill : targetFill();
    scaleFrom_ = animate ? scale : targetScale();
    if (animate) {
        transitionStart_ = clock_->now();
        // The clock keeps one entry per client, so a request made mid-transition adds no
        // duplicate.
        clock_->request(this, this);
    }
    update();
}

bool LXHUDButton::advanceFrame(double now) {
    // update only schedules a paint. On the last frame that paint runs after transitioning_ is
    // cleared, so the end state is drawn.
    update();
    if (now - transitionStart_ < hoverDuration)
        return true;
    transitioning_ = false;
    // Settling the from values on the targets means the next hover change starts from the end
    // state.
    fillFrom_ = targetFill();
    scaleFrom_ = targetScale();
    return false;
}

void LXHUDButton::mousePressEvent(QMouseEvent *event) {
    // Other mouse buttons, and presses in the outset ring, are ignored so they go on to the
    // parent.
    if (event->button() != Qt::LeftButton || !hitButton(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    // Clicks on the press itself instead of waiting for the release.
    click();
}

void LXHUDButton::mouseReleaseEvent(QMouseEvent *event) {
    // Accepting the release keeps it from the parent; nothing else happens on release.
    event->accept();
}

void LXHUDButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void LXHUDButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void LXHUDButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The button frame in widget coordinates, leaving the outset margin empty around it.
    const QRectF frame = QRectF(buttonFrame().translated(-geometry().topLeft()));
    const QPointF centre = frame.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentFill());
    if (shape_ == Shape::Text) {
        // Text buttons are never scaled. Their title goes over an 8-point rounded rectangle, and a
        // disabled title uses the text colour at 0.35 alpha.
        painter.drawRoundedRect(frame, 8, 8);
        painter.setFont(platform::uiFont(12.5, QFont::DemiBold));
        painter.setPen(isEnabled() ? LXHUDTextColor()
                                   : QColor::fromRgbF(234 / 255.f, 234 / 255.f, 234 / 255.f, 0.35f));
        painter.drawText(frame, Qt::AlignCenter, text());
        return;
    }
    const double scale = currentScale();
    // Translating to the centre, scaling and translating back grows the circle and the glyph in
    // place.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    // The circle fits the frame's shorter side; the outset margin leaves room for the growth.
    const double radius = std::min(frame.width(), frame.height()) / 2;
    painter.drawEllipse(centre, radius, radius);
    // A dark stroke on the primary button's near-white fill; translucent white on the others.
    const QColor stroke = primary_ ? QColor(17, 17, 17) : QColor::fromRgbF(1, 1, 1, 0.72f);
    painter.setPen(QPen(stroke, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyphPath(primary_, centre));
}

LXWaveView::LXWaveView(LXHUDFrameClock *clock, QWidget *parent) : QWidget(parent), clock_(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXWaveView::setVisible(bool visible) {
    // Showing starts the frame loop and hiding stops it.
    QWidget::setVisible(visible);
    if (visible)
        startAnimation();
    else
        stopAnimation();
}

void LXWaveView::startAnimation() {
    // The animating_ guard keeps a second show from resetting lastAnimationTime_.
    if (animating_ || !clock_)
        return;
    animating_ = true;
    // Recording the start time makes the first frame step only by the time since showing.
    lastAnimationTime_ = clock_->now();
    clock_->request(this, this);
    update();
}

// Activity and phase stay, so the wave resumes where it stopped.
void LXWaveView::stopAnimation() {
    // The clock drops the wave at its next frame, when advanceFrame returns false.
    animating_ = false;
    // Zero means no earlier frame, so a frame arriving now steps by zero.
    lastAnimationTime_ = 0;
}

void LXWaveView::setLevel(double level) {
    // std::min and std::max hand a NaN through unchanged, which the next check catches. A level of
    // 2 becomes 1.1, and 0 becomes 0.05.
    level_ = std::max(std::min(level, 1.1), 0.05);
    if (std::isnan(level))
        level_ = 0.05;
    targetActivity_ = LXVoiceHUDWaveActivityForLevel(level_);
    // While still, the first frame after showing draws the latest level without a slow rise.
    if (isHidden() || !animating_)
        motion_.smoothedActivity = targetActivity_;
}

bool LXWaveView::advanceFrame(double now) {
    if (!animating_)
        return false;
    // dt is zero only when no earlier time is recorded.
    const double dt = lastAnimationTime_ > 0 ? now - lastAnimationTime_ : 0;
    lastAnimationTime_ = now;
    // Moves the phase on and brings the smoothed activity toward the target over dt.
    motion_ = LXVoiceHUDWaveAdvance(motion_, targetActivity_, dt);
    update();
    return true;
}

void LXWaveView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double rowWidth =
        LXVoiceHUDWaveBarCount * LXVoiceHUDWaveBarWidth + (LXVoiceHUDWaveBarCount - 1) * LXVoiceHUDWaveBarGap;
    // The bar row is centred. In a view narrower than the row, the row starts at x = 0 and runs
    // past the right edge.
    const double x0 = std::max((width() - rowWidth) / 2, 0.0);
    const double centreY = height() * 0.5;
    // The foot of each bar is opaque; in a light appearance it is a deeper teal.
    const QColor top = QColor::fromRgbF(48 / 255.f, 190 / 255.f, 172 / 255.f, 0.9f);
    const QColor foot = platform::applicationDrawsDark() ? QColor(48, 190, 172) : QColor(20, 160, 145);
    for (unsigned bar = 0; bar < LXVoiceHUDWaveBarCount; ++bar) {
        // Each bar's height comes from its index, the smoothed activity and the phase, so
        // neighbouring bars differ and form the travelling wave.
        const double h = LXVoiceHUDWaveBarHeight(bar, motion_.smoothedActivity, motion_.phase);
        // Each bar is centred on the vertical middle, so it grows up and down equally.
        const QRectF rect(x0 + bar * (LXVoiceHUDWaveBarWidth + LXVoiceHUDWaveBarGap), centreY - h / 2,
                          LXVoiceHUDWaveBarWidth, h);
        // The gradient runs over each bar's own height, from the foot at the bottom to the top.
        QLinearGradient gradient(rect.bottomLeft(), rect.topLeft());
        gradient.setColorAt(0, foot);
        gradient.setColorAt(1, top);
        painter.setBrush(gradient);
        // A radius of half the bar width rounds both ends fully.
        painter.drawRoundedRect(rect, LXVoiceHUDWaveBarWidth / 2, LXVoiceHUDWaveBarWidth / 2);
    }
}

LXHUDTextLabel::LXHUDTextLabel(const QFont &font, int maximumLines, QWidget *parent)
    : QWidget(parent), font_(font), maximumLines_(maximumLines) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXHUDTextLabel::setText(const QString &text) {
    // The setters only store and repaint; all layout happens in paintEvent.
    text_ = text;
    update();
}

void LXHUDTextLabel::setMaximumLines(int lines) {
    maximumLines_ = lines;
    update();
}

void LXHUDTextLabel::setLabelFont(const QFont &font) {
    font_ = font;
    update();
}

void LXHUDTextLabel::paintEvent(QPaintEvent *) {
    QString laidOut = text_;
    // Newlines become line separators, which QTextLayout breaks on within one paragraph.
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font_);
    QTextOption option(Qt::AlignHCenter);
    // A one-line label never wraps; too long a line is elided below. Other labels may break inside
    // a word.
    option.setWrapMode(maximumLines_ == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Every line gets the full widget width, and the centre alignment places it within that
        // width.
        line.setLineWidth(width());
        // Stops at the line limit, or before a line that would overflow the height. The first line
        // is always placed, even when taller than the widget.
        if ((maximumLines_ > 0 && lines == maximumLines_) ||
            (lines > 0 && height + line.height() > this->height())) {
            break;
        }
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(LXHUDTextColor());
    painter.setFont(font_);
    // The block's height rounded up and its offset rounded down, so text sits on whole points;
    // a block taller than the field starts at its top.
    const double top = std::max(std::floor((this->height() - std::ceil(height)) / 2), 0.0);
    const QFontMetricsF metrics(font_);
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        // The last placed line is cut when the text goes on past its end.
        const bool cut = i == lines - 1 && line.textStart() + line.textLength() < laidOut.size();
        // Lines that fit are drawn by the layout at their positions, shifted down by top.
        if (!cut && line.naturalTextWidth() <= width()) {
            line.draw(&painter, QPointF(0, top));
            continue;
        }
        // The last visible line of a text that goes on is elided.
        const QString rest = laidOut.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
        painter.drawText(QRectF(0, top + line.y(), width(), line.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(rest, Qt::ElideRight, width()));
    }
}
