#include "capsule/LXHUDProgressView.h"

#include "platform/UiFont.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

double clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

double LXVoiceHUDProcessingProgressForElapsedTime(double elapsed) {
    const double u = clamp01(std::max(elapsed, 0.0) / LXVoiceHUDProcessingTimelineDuration);
    return LXVoiceHUDProcessingInitialProgress +
           (1 - LXVoiceHUDProcessingInitialProgress) * (1 - std::pow(1 - u, 2));
}

double LXVoiceHUDCompletionDurationForProgress(double progress) {
    const double p = clamp01(progress);
    return p >= 1 ? 0 : 0.1 + 0.06 * (1 - p);
}

LXHUDProgressView::LXHUDProgressView(platform::MainLoopScheduler &scheduler, QWidget *parent)
    : QWidget(parent), scheduler_(scheduler) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setVisible(false);
    frameTimer_.setInterval(1000 / 60);
    connect(&frameTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    processingStartTime_ = completionStartTime_ = scheduler_.now();
}

QString LXHUDProgressView::canonicalStageName(const QString &stage) {
    const QString lower = stage.toLower();
    return lower.contains(QStringLiteral("polish")) || lower.contains(QStringLiteral("润色"))
               ? QStringLiteral("polishing")
               : QStringLiteral("transcribing");
}

// The fill never moves back: it follows the timeline, or the completion curve, from where it
// stood at the last look.
void LXHUDProgressView::advance() {
    const double now = scheduler_.now();
    if (completing_) {
        const double t =
            std::min(std::max(now - completionStartTime_, 0.0) / std::max(completionDuration_, 0.001), 1.0);
        // A cubic leaving the start with slope 0 and arriving at full with slope 0.
        const double s = 3 * t * t - 2 * t * t * t;
        progress_ = completionStartProgress_ + (1 - completionStartProgress_) * s;
        if (t >= 1) {
            progress_ = 1;
            completing_ = false;
            frameTimer_.stop();
        }
        return;
    }
    if (progress_ > 0)
        progress_ =
            std::max(progress_, LXVoiceHUDProcessingProgressForElapsedTime(now - processingStartTime_));
}

double LXHUDProgressView::progress() {
    advance();
    return progress_;
}

void LXHUDProgressView::showStage(const QString &stage, bool reset, double offset) {
    setVisible(true);
    advance();
    if (reset || progress_ <= 0) {
        progress_ = LXVoiceHUDProcessingInitialProgress;
        processingStartTime_ = scheduler_.now() - std::max(offset, 0.0);
        advance();
    }
    completing_ = false;
    stageName_ = canonicalStageName(stage);
    frameTimer_.start();
    update();
}

double LXHUDProgressView::complete() {
    return completeWithinDuration(LXVoiceHUDCompletionDurationForProgress(progress()));
}

double LXHUDProgressView::completeWithinDuration(double duration) {
    advance();
    if (progress_ >= 1 || duration <= 0) {
        completeImmediately();
        return 0;
    }
    setVisible(true);
    completing_ = true;
    completionStartProgress_ = clamp01(progress_);
    completionStartTime_ = scheduler_.now();
    completionDuration_ = std::max(duration, 0.01);
    frameTimer_.start();
    update();
    return completionDuration_;
}

void LXHUDProgressView::completeImmediately() {
    frameTimer_.stop();
    setVisible(true);
    completing_ = false;
    progress_ = completionStartProgress_ = 1;
    completionStartTime_ = scheduler_.now();
    update();
}

void LXHUDProgressView::pauseAndHide() {
    frameTimer_.stop();
    setVisible(false);
}

void LXHUDProgressView::stopAndHide() {
    frameTimer_.stop();
    setVisible(false);
    progress_ = completionStartProgress_ = 0;
    stageName_.clear();
    processingStartTime_ = completionStartTime_ = scheduler_.now();
    completionDuration_ = 0.16;
    completing_ = false;
}

// Plain shapes until the capsule's own drawing arrives: a grey fill clipped to the capsule and
// the three characters on top.
void LXHUDProgressView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double radius = std::min(bounds.width(), bounds.height()) / 2;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.setClipPath(shape);
    painter.fillRect(QRectF(0, 0, clamp01(progress()) * bounds.width(), bounds.height()),
                     QColor(73, 73, 73, 240));
    painter.setClipping(false);
    painter.setFont(platform::uiFont(14, QFont::Medium));
    painter.setPen(QColor::fromRgbF(0.72f, 0.72f, 0.72f, 0.92f));
    painter.drawText(bounds, Qt::AlignCenter, QStringLiteral("思 考 中"));
}
