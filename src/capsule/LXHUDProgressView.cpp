/*
 * Paints a processing bar that fills along a timed ease-out curve. On completion it eases the bar
 * to full with a cubic whose starting slope matches the bar's current speed. After the timeline
 * and a grace period, a light band sweeps across three fixed characters. State is derived lazily:
 * progress(), progressVelocity(), the shimmer queries and paintEvent all call advance, which
 * recomputes the fill from the scheduler's time and the stored start points. showStage, the
 * complete calls and the hide calls set those start points and flags, and frames come from the
 * shared clock while the bar is running and shown.
 */
#include "capsule/LXHUDProgressView.h"

#include "capsule/LXVoiceHUDWave.h"
#include "platform/UiFont.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString thinkingGlyphs[3] = {QStringLiteral("思"), QStringLiteral("考"), QStringLiteral("中")};

QColor grey(double white, double alpha) {
    return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white),
                            static_cast<float>(alpha));
}

} // namespace

double LXVoiceHUDProcessingProgressForElapsedTime(double elapsed) {
    // u is clamped, so negative times count as 0 and times past the timeline stay at full.
    // Progress starts at the initial value and is raised by 1 - (1 - u)^k of the remaining range.
    const double u = LXHUDClampedUnitValue(std::max(elapsed, 0.0) / LXVoiceHUDProcessingTimelineDuration);
    return LXVoiceHUDProcessingInitialProgress +
           (1 - LXVoiceHUDProcessingInitialProgress) *
               (1 - std::pow(1 - u, LXVoiceHUDProcessingEaseOutExponent));
}

double LXVoiceHUDProcessingVelocityForElapsedTime(double elapsed) {
    const double u = LXHUDClampedUnitValue(std::max(elapsed, 0.0) / LXVoiceHUDProcessingTimelineDuration);
    // The exact time derivative of the curve above, in progress per second.
    return (1 - LXVoiceHUDProcessingInitialProgress) * LXVoiceHUDProcessingEaseOutExponent *
           std::pow(1 - u, LXVoiceHUDProcessingEaseOutExponent - 1) / LXVoiceHUDProcessingTimelineDuration;
}

bool LXVoiceHUDShouldShowThinkingShimmer(double elapsed) {
    // True only after both the timeline and the grace period have passed.
    return elapsed >= LXVoiceHUDProcessingTimelineDuration + LXVoiceHUDProcessingShimmerGraceDuration;
}

double LXVoiceHUDCompletionDurationForProgress(double progress) {
    const double p = LXHUDClampedUnitValue(progress);
    // A full bar takes no time. Otherwise the duration is a minimum plus a share proportional to
    // the distance left, so p = 0.5 adds half the remaining-distance duration.
    return p >= 1
               ? 0
               : LXVoiceHUDSuccessMinimumFillDuration + LXVoiceHUDSuccessRemainingDistanceDuration * (1 - p);
}

double LXVoiceHUDCompletionStartSlope(double velocity, double duration, double startProgress) {
    // The 0.005 floor keeps the division finite near full.
    const double remaining = std::max(1 - startProgress, 0.005);
    // Converts speed into a slope on the normalised curve: velocity times duration over the
    // distance left. At a slope of at most 2.5, the curve rises steadily and reaches 1 only at t =
    // 1.
    return std::clamp(std::max(velocity, 0.0) * duration / remaining, 0.0, 2.5);
}

double LXVoiceHUDCompletionCurve(double t, double slope) {
    t = std::clamp(t, 0.0, 1.0);
    // A cubic with h(0) = 0, h(1) = 1, h'(0) = slope and h'(1) = 0, so the bar leaves at its
    // current speed and settles at full. With slope 0 it is 3t² - 2t³, which gives 0.5 at t = 0.5.
    return slope * t + (3 - 2 * slope) * t * t + (slope - 2) * t * t * t;
}

double LXVoiceHUDThinkingShimmerPhase(double activeSeconds) {
    // The fraction of the current cycle, from 0 up to 1; negative time counts as the cycle's
    // start.
    return std::fmod(std::max(activeSeconds, 0.0) / LXVoiceHUDThinkingShimmerCycleDuration, 1.0);
}

LXVoiceHUDShimmerBand LXVoiceHUDThinkingShimmerBandForPhase(double phase, bool active, double textX,
                                                            double textWidth) {
    LXVoiceHUDShimmerBand band;
    // The band sweeps only during the first part of each cycle and is hidden for the rest.
    band.visible = active && phase < LXVoiceHUDThinkingShimmerActiveFraction;
    band.width = std::min(0.48 * textWidth, 22.0);
    const double sweep = band.visible ? phase / LXVoiceHUDThinkingShimmerActiveFraction : 0;
    // As sweep goes from 0 to 1, x moves from one band width left of the text to one band width
    // past its right end. For 60 points of text, the width is min(28.8, 22) = 22.
    band.x = textX - band.width + sweep * (textWidth + 2 * band.width);
    return band;
}

LXHUDProgressView::LXHUDProgressView(platform::MainLoopScheduler &scheduler, LXHUDFrameClock *clock,
                                     QWidget *parent)
    : QWidget(parent), scheduler_(scheduler), clock_(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setVisible(false);
    // All three times start at construction, so advance never reads an unset time.
    processingStartTime_ = completionStartTime_ = shimmerEpoch_ = scheduler_.now();
}

QString LXHUDProgressView::canonicalStageName(const QString &stage) {
    const QString lower = stage.toLower();
    // A stage containing either polish marker, in any case, is named polishing; everything else,
    // empty included, is named transcribing.
    return lower.contains(QStringLiteral("polish")) || lower.contains(QStringLiteral("润色"))
               ? QStringLiteral("polishing")
               : QStringLiteral("transcribing");
}

// The fill never moves back: it follows the timeline, or the completion curve, from where it
// stood at the last look.
void LXHUDProgressView::advance() {
    const double now = scheduler_.now();
    if (completing_) {
        // Guards the division; completeWithinDuration already stores at least 0.01.
        const double duration = std::max(completionDuration_, 0.001);
        const double t = std::min(std::max(now - completionStartTime_, 0.0) / duration, 1.0);
        const double m = LXVoiceHUDCompletionStartSlope(completionStartVelocity_, completionDuration_,
                                                        completionStartProgress_);
        progress_ =
            completionStartProgress_ + (1 - completionStartProgress_) * LXVoiceHUDCompletionCurve(t, m);
        // The cubic's derivative, scaled by the distance over the duration, gives progress per
        // second for any later completion.
        progressVelocity_ =
            (1 - completionStartProgress_) * (m + 2 * (3 - 2 * m) * t + 3 * (m - 2) * t * t) / duration;
        // At t = 1 the bar lands exactly on 1, and clearing running_ ends the frames.
        if (t >= 1) {
            progress_ = 1;
            progressVelocity_ = 0;
            completing_ = false;
            running_ = false;
        }
        return;
    }
    // Zero progress means the bar has not started, so nothing moves.
    if (progress_ <= 0)
        return;
    const double elapsed = now - processingStartTime_;
    const double timeline = LXVoiceHUDProcessingProgressForElapsedTime(elapsed);
    // The bar only follows the timeline when the timeline is ahead. When progress already stands
    // higher, it holds with zero velocity until the timeline catches up.
    if (timeline >= progress_) {
        progress_ = timeline;
        progressVelocity_ = LXVoiceHUDProcessingVelocityForElapsedTime(elapsed);
    } else {
        progressVelocity_ = 0;
    }
}

double LXHUDProgressView::progress() {
    advance();
    return progress_;
}

double LXHUDProgressView::progressVelocity() {
    advance();
    return progressVelocity_;
}

bool LXHUDProgressView::thinkingShimmerActive() {
    advance();
    // Active only while the bar is running, full from the timeline rather than from completion,
    // and past the grace period.
    return running_ && !completing_ && progress_ >= 1 &&
           LXVoiceHUDShouldShowThinkingShimmer(scheduler_.now() - processingStartTime_);
}

// The shimmer counts from when it began: the end of the timeline, or the moment the bar was
// shown again when that is later.
double LXHUDProgressView::shimmerPhase() {
    if (!thinkingShimmerActive())
        return 0;
    // Taking the later of the two start points means a bar shown again after the grace begins its
    // sweep at the start of a cycle.
    const double start = std::max(shimmerEpoch_, processingStartTime_ + LXVoiceHUDProcessingTimelineDuration +
                                                     LXVoiceHUDProcessingShimmerGraceDuration);
    return LXVoiceHUDThinkingShimmerPhase(scheduler_.now() - start);
}

void LXHUDProgressView::requestFrames() {
    running_ = true;
    if (clock_)
        clock_->request(this, this);
    update();
}

bool LXHUDProgressView::advanceFrame(double) {
    advance();
    update();
    // Frames stop when running_ is cleared or the view is hidden; hiding keeps the progress.
    return running_ && !isHidden();
}

void LXHUDProgressView::showStage(const QString &stage, bool reset, double offset) {
    // Read before setVisible(true) changes the answer.
    const bool wasShown = !isHidden() && running_;
    setVisible(true);
    // Brings the progress to now before deciding whether to reset.
    advance();
    const double now = scheduler_.now();
    if (reset || progress_ <= 0) {
        progress_ = LXVoiceHUDProcessingInitialProgress;
        progressVelocity_ = 0;
        // offset backdates the start: with an offset of 2, the timeline begins 2 seconds in.
        processingStartTime_ = now - std::max(offset, 0.0);
        shimmerEpoch_ = now;
        // Recomputes at once so a positive offset shows in the first frame.
        advance();
    } else if (!wasShown) {
        // Shown again without a reset: progress continues, but the shimmer restarts its count from
        // now.
        shimmerEpoch_ = now;
    }
    completing_ = false;
    stageName_ = canonicalStageName(stage);
    requestFrames();
}

double LXHUDProgressView::complete() {
    // From 0.6, the duration is the minimum plus 0.4 times the remaining-distance duration.
    return completeWithinDuration(LXVoiceHUDCompletionDurationForProgress(progress()));
}

double LXHUDProgressView::completeWithinDuration(double duration) {
    advance();
    // An already full bar, or a zero, negative or NaN duration, finishes at once and returns 0.
    if (progress_ >= 1 || !(duration > 0)) {
        completeImmediately();
        return 0;
    }
    setVisible(true);
    completionStartProgress_ = LXHUDClampedUnitValue(progress_);
    // The starting speed sets the curve's slope, so the bar carries on at the same speed instead
    // of jerking.
    completionStartVelocity_ = std::max(progressVelocity_, 0.0);
    completing_ = true;
    completionStartTime_ = scheduler_.now();
    completionDuration_ = std::max(duration, 0.01);
    requestFrames();
    // Returns the duration actually used, which is at least 0.01 s.
    return completionDuration_;
}

void LXHUDProgressView::completeImmediately() {
    // Full, still and not running; the bar stays visible at 1 without asking for frames.
    running_ = false;
    setVisible(true);
    completing_ = false;
    progress_ = completionStartProgress_ = 1;
    progressVelocity_ = completionStartVelocity_ = 0;
    completionStartTime_ = scheduler_.now();
    update();
}

void LXHUDProgressView::pauseAndHide() {
    running_ = false;
    // Progress and start times are kept, so a later showStage without a reset resumes the timeline
    // where the elapsed time now places it.
    setVisible(false);
}

void LXHUDProgressView::stopAndHide() {
    running_ = false;
    setVisible(false);
    // Zero progress makes advance and showStage treat the bar as not started.
    progress_ = completionStartProgress_ = 0;
    progressVelocity_ = completionStartVelocity_ = 0;
    stageName_.clear();
    processingStartTime_ = completionStartTime_ = shimmerEpoch_ = scheduler_.now();
    completionDuration_ = 0.16;
    completing_ = false;
}

void LXHUDProgressView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double radius = std::min(r.width(), r.height()) / 2;
    // progress() also advances the state, so each paint shows the current time.
    const double fillWidth = std::clamp(progress() * r.width(), 0.0, r.width());
    if (fillWidth > 0) {
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);
        painter.save();
        // Clipping to the pill shape rounds the fill's left end, and its right end as it nears
        // full.
        painter.setClipPath(shape);
        // The gradient spans only the filled part, so its colours stretch as the bar fills.
        QLinearGradient gradient(r.left(), 0, r.left() + fillWidth, 0);
        gradient.setColorAt(0, grey(0.285, 0.94));
        gradient.setColorAt(1, grey(0.205, 0.95));
        painter.fillRect(QRectF(r.left(), r.top(), fillWidth, r.height()), gradient);
        painter.restore();
    }

    const QFont font = platform::uiFont(14, QFont::Medium);
    const QFontMetricsF metrics(font);
    double cellWidth = 0;
    double widths[3];
    for (int i = 0; i < 3; ++i) {
        widths[i] = metrics.horizontalAdvance(thinkingGlyphs[i]);
        cellWidth = std::max(cellWidth, widths[i]);
    }
    // Every cell is as wide as the widest character, rounded up, and each character is centred in
    // its cell, so the three sit evenly.
    cellWidth = std::ceil(cellWidth);
    const double cellHeight = std::ceil(metrics.height());
    const double textWidth = 3 * cellWidth + 2 * LXVoiceHUDThinkingGlyphSpacing;
    const QRectF textRect(r.center().x() - textWidth / 2, r.center().y() - cellHeight / 2 + 0.5, textWidth,
                          cellHeight);
    QRectF glyphRects[3];
    painter.setFont(font);
    for (int i = 0; i < 3; ++i) {
        glyphRects[i] = QRectF(
            textRect.x() + i * (cellWidth + LXVoiceHUDThinkingGlyphSpacing) + (cellWidth - widths[i]) / 2,
            textRect.y() + (cellHeight - metrics.height()) / 2, widths[i], metrics.height());
        const QPointF baseline(glyphRects[i].x(), glyphRects[i].y() + metrics.ascent());
        // A soft shadow half a point below each character.
        painter.setPen(grey(0, 0.2));
        // The shadow goes first, half a point lower, and the character is drawn over it.
        painter.drawText(baseline + QPointF(0, 0.5), thinkingGlyphs[i]);
        painter.setPen(grey(0.72, 0.92));
        painter.drawText(baseline, thinkingGlyphs[i]);
    }
    // Both calls advance the state again; the band is hidden whenever the shimmer is inactive. The
    // mask rectangle reaches 2 points past the text on each side.
    const LXVoiceHUDShimmerBand band = LXVoiceHUDThinkingShimmerBandForPhase(
        shimmerPhase(), thinkingShimmerActive(), textRect.x(), textWidth);
    if (band.visible)
        paintShimmer(painter, glyphRects, font, textRect.adjusted(-2, -2, 2, 2), band);
}

// The band is drawn into an image of its own and cut to the characters' shapes, so it lights
// the characters and nothing around them.
void LXHUDProgressView::paintShimmer(QPainter &painter, const QRectF glyphRects[3], const QFont &font,
                                     const QRectF &maskRect, const LXVoiceHUDShimmerBand &band) {
    // Empty or NaN sizes would give empty images, so nothing is drawn.
    if (!(maskRect.width() > 0) || !(maskRect.height() > 0))
        return;
    const double ratio = painter.device()->devicePixelRatioF();
    const QSizeF size(std::ceil(maskRect.width()), std::ceil(maskRect.height()));
    // Sized in device pixels with the ratio set, so drawing in points stays sharp: a 70 × 24 point
    // mask at ratio 2 is 140 × 48 pixels.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    QImage glyphMask(pixels, QImage::Format_ARGB32_Premultiplied);
    glyphMask.setDevicePixelRatio(ratio);
    glyphMask.fill(Qt::transparent);
    {
        QPainter mask(&glyphMask);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.setFont(font);
        mask.setPen(Qt::white);
        const QFontMetricsF metrics(font);
        for (int i = 0; i < 3; ++i)
            mask.drawText(glyphRects[i].topLeft() - maskRect.topLeft() + QPointF(0, metrics.ascent()),
                          thinkingGlyphs[i]);
    }
    QImage bandImage(pixels, QImage::Format_ARGB32_Premultiplied);
    bandImage.setDevicePixelRatio(ratio);
    bandImage.fill(Qt::transparent);
    {
        QPainter light(&bandImage);
        const double x = band.x - maskRect.x();
        QLinearGradient gradient(x, 0, x + band.width, 0);
        gradient.setColorAt(0, grey(0.96, 0));
        gradient.setColorAt(0.5, grey(0.96, 0.72));
        gradient.setColorAt(1, grey(0.96, 0));
        light.fillRect(QRectF(x, 0, band.width, size.height()), gradient);
        // DestinationIn keeps the band only where the mask has alpha, scaled by that alpha, so the
        // light falls on the character shapes alone.
        light.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        light.drawImage(QPointF(0, 0), glyphMask);
    }
    // Both images share the mask rectangle's origin, so the result lines up with the characters.
    painter.drawImage(maskRect.topLeft(), bandImage);
}
