#include "capsule/LXHUDView.h"

#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDDragView.h"
#include "capsule/LXHUDProgressView.h"
#include "capsule/LXVoiceHUDMessages.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double buttonSide = 34;
constexpr double actionLineHeight = 16;

} // namespace

// Children are created back to front: what lies later receives the click, so the drag area
// covers the text and the meter and lies below the buttons.
LXHUDView::LXHUDView(platform::MainLoopScheduler &scheduler, QWidget *parent)
    : QWidget(parent), progressView_(new LXHUDProgressView(scheduler, this)), waveView_(new LXWaveView(this)),
      label_(new LXHUDTextLabel(LXVoiceHUDMessageFont(), 4, this)),
      actionTextFirstLine_(
          new LXHUDTextLabel(platform::uiFont(LXVoiceHUDActionFontSize, QFont::Medium), 1, this)),
      actionTextSecondLine_(
          new LXHUDTextLabel(platform::uiFont(LXVoiceHUDActionFontSize, QFont::Medium), 1, this)),
      dragView_(new LXHUDDragView(this)),
      cancelButton_(new LXHUDButton(QStringLiteral("×"), false, LXHUDButton::Shape::Round, this)),
      finishButton_(new LXHUDButton(QStringLiteral("✓"), true, LXHUDButton::Shape::Round, this)),
      actionButton_(new LXHUDButton(QString(), false, LXHUDButton::Shape::Text, this)),
      actionCloseButton_(new LXHUDButton(QStringLiteral("×"), false, LXHUDButton::Shape::Round, this)) {
    setFocusPolicy(Qt::NoFocus);
    actionCloseButton_->setToolTip(QStringLiteral("关闭"));
    actionTextFirstLine_->hide();
    actionTextSecondLine_->hide();
    actionButton_->hide();
    actionCloseButton_->hide();
    layoutRecordingContent();
    showReadyMessage(QString());
}

void LXHUDView::placeUp(QWidget *subview, const QRectF &frame) {
    subview->setGeometry(
        QRectF(frame.x(), height() - frame.y() - frame.height(), frame.width(), frame.height())
            .toAlignedRect());
}

bool LXHUDView::isShowingRecording() const {
    return !waveView_->isHidden() || !cancelButton_->isHidden() || !finishButton_->isHidden();
}

bool LXHUDView::isShowingProcessingProgress() const {
    return !progressView_->isHidden();
}

void LXHUDView::layoutRecordingContent() {
    const double w = width();
    const double h = height();
    const double y = std::floor((h - buttonSide) / 2);
    placeUp(cancelButton_, QRectF(14, y, buttonSide, buttonSide));
    placeUp(finishButton_, QRectF(w - 14 - buttonSide, y, buttonSide, buttonSide));
    placeUp(waveView_, QRectF(std::floor((w - 78) / 2), std::floor((h - 36) / 2), 78, 36));
    if (!dragView_->isHidden())
        dragView_->setGeometry(waveView_->geometry());
}

void LXHUDView::hideRecordingAndActionParts() {
    waveView_->hide();
    cancelButton_->hide();
    finishButton_->hide();
    actionButton_->hide();
    actionCloseButton_->hide();
    actionTextFirstLine_->hide();
    actionTextSecondLine_->hide();
}

void LXHUDView::showRecording() {
    dragView_->show();
    dragView_->setGeometry(waveView_->geometry());
    label_->hide();
    actionTextFirstLine_->hide();
    actionTextSecondLine_->hide();
    progressView_->stopAndHide();
    waveView_->show();
    cancelButton_->show();
    finishButton_->show();
    actionButton_->hide();
    actionCloseButton_->hide();
}

void LXHUDView::showProcessing(const QString &stage, bool reset, double elapsedOffset) {
    dragView_->show();
    dragView_->setGeometry(rect());
    hideRecordingAndActionParts();
    progressView_->setGeometry(rect());
    progressView_->showStage(stage, reset, elapsedOffset);
    label_->hide();
}

void LXHUDView::showReadyMessage(const QString &text) {
    dragView_->show();
    dragView_->setGeometry(rect());
    hideRecordingAndActionParts();
    progressView_->pauseAndHide();
    label_->show();
    placeUp(label_, LXVoiceHUDMessageLabelFrame(width(), height()));
    label_->setLabelFont(LXVoiceHUDMessageFont());
    label_->setMaximumLines(4);
    label_->setText(text);
}

void LXHUDView::showActionMessage(const QString &message, const QString &buttonTitle) {
    const QString formatted = LXVoiceHUDFormattedActionMessage(message);
    showReadyMessage(QString());
    const double w = width();
    const double h = height();
    const double y = std::floor((h - buttonSide) / 2);
    const double closeX = w - 10 - buttonSide;
    const double actionX = closeX - 4 - 42;
    actionButton_->setText(buttonTitle);
    actionButton_->show();
    placeUp(actionButton_, QRectF(actionX, y, 42, buttonSide));
    actionCloseButton_->show();
    placeUp(actionCloseButton_, QRectF(closeX, y, buttonSide, buttonSide));

    const double textWidth =
        std::min(std::max(actionX - LXVoiceHUDActionTextLeftInset, 0.0), LXVoiceHUDActionTextWidth);
    const QStringList parts = formatted.split(u'\n');
    const QString first = parts.value(0);
    const QString second = parts.value(1);
    const double y2 = std::floor((h - 2 * actionLineHeight) / 2);
    const double y1 = second.isEmpty() ? std::floor((h - actionLineHeight) / 2) : y2 + actionLineHeight;
    label_->hide();
    actionTextFirstLine_->setText(first);
    placeUp(actionTextFirstLine_, QRectF(LXVoiceHUDActionTextLeftInset, y1, textWidth, actionLineHeight));
    actionTextFirstLine_->setVisible(!first.isEmpty());
    actionTextSecondLine_->setText(second);
    placeUp(actionTextSecondLine_, QRectF(LXVoiceHUDActionTextLeftInset, y2, textWidth, actionLineHeight));
    actionTextSecondLine_->setVisible(!second.isEmpty());
}

double LXHUDView::completeProcessingProgressWithinDuration(double duration) {
    dragView_->show();
    dragView_->setGeometry(rect());
    waveView_->hide();
    cancelButton_->hide();
    finishButton_->hide();
    label_->hide();
    actionTextFirstLine_->hide();
    actionTextSecondLine_->hide();
    progressView_->setGeometry(rect());
    return duration > 0 ? progressView_->completeWithinDuration(duration) : progressView_->complete();
}

double LXHUDView::finishProcessingProgressAccelerated() {
    const double progress = std::clamp(progressView_->progress(), 0.0, 1.0);
    return completeProcessingProgressWithinDuration(LXVoiceHUDCompletionDurationForProgress(progress));
}

void LXHUDView::setWaveLevel(double level) {
    waveView_->setLevel(level);
}

void LXHUDView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    progressView_->setGeometry(rect());
}

// Plain shapes until the capsule's own drawing arrives: a dark rounded body with a hairline.
void LXHUDView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(body.height(), 54.0) / 2;
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(QColor(24, 24, 26, 235));
    painter.drawRoundedRect(body, radius, radius);
}
