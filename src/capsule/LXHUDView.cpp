/*
 * Builds the capsule's widget tree and switches presentations by showing, hiding and placing
 * subviews, with every frame computed y-up from the bottom edge and flipped by placeUp. The whole
 * view also plays one layer motion at a time, kept as a Motion value with a start time and
 * duration on the frame clock. startMotion applies the first frame at once and asks the clock for
 * frames. advanceFrame reapplies the frame until the motion ends, then applyLayerFrame settles it
 * into Rest or Held. LXHUDLayerEffect turns each frame into a scaled, faded picture of the view.
 */
#include "capsule/LXHUDView.h"

#include "capsule/LXHUDChrome.h"
#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDDragView.h"
#include "capsule/LXHUDProgressView.h"
#include "capsule/LXVoiceHUDMessages.h"
#include "capsule/LXVoiceHUDMetrics.h"
#include "platform/UiFont.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Side of the round buttons and height of the action button; every button row is centred
// vertically with it.
constexpr double buttonSide = 34;
// Height of each action-message line; two lines stack into a 32-high block.
constexpr double actionLineHeight = 16;

} // namespace

// The capsule's layer: everything the view draws, scaled about its centre and faded as one
// picture. Enabled only while the layer is away from rest, so a still capsule is painted
// directly.
class LXHUDLayerEffect : public QGraphicsEffect {
public:
    // Starts disabled, so a fresh capsule is painted directly until the first frame away from rest
    // arrives.
    explicit LXHUDLayerEffect(QObject *parent) : QGraphicsEffect(parent) { setEnabled(false); }

    void setFrame(const LXVoiceHUDLayerFrame &frame) {
        frame_ = frame;
        setEnabled(!(frame == LXVoiceHUDLayerFrame{}));
        // Repaints so a changed frame shows even when the enabled state stays the same.
        update();
    }

    // The end pulse's overshoot reaches beyond the view, into the window's padding.
    QRectF boundingRectFor(const QRectF &rect) const override {
        // Half of the extra width at the overshoot scale, plus 1 for rounding. For example, a
        // 200-wide view with a 1.1 scale grows by 200 × 0.1 / 2 + 1 = 11 on each side. Height is
        // left as it is.
        const double grow = rect.width() * (LXVoiceHUDRecordingEndOvershootScale - 1) / 2 + 1;
        return rect.adjusted(-grow, 0, grow, 0);
    }

protected:
    void draw(QPainter *painter) override {
        QPoint offset;
        // The view rendered once into a pixmap, with offset giving its position in the painter's
        // coordinates and no padding added.
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        // Uses the device-independent size so a high-DPI pixmap covers the view's logical rect,
        // not its pixel count.
        const QRectF source(offset, picture.deviceIndependentSize());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Multiplies rather than sets, so any opacity the painter already carries is kept.
        painter->setOpacity(painter->opacity() * frame_.opacity);
        // Translate, scale, translate back scales about the picture's centre. With centre x 100
        // and scaleX 0.9, x 0 lands at 10 and x 200 at 190.
        painter->translate(source.center());
        painter->scale(frame_.scaleX, frame_.scaleY);
        painter->translate(-source.center());
        painter->drawPixmap(source.topLeft(), picture);
        // Restores so the opacity and transform do not leak into later painting.
        painter->restore();
    }

private:
    LXVoiceHUDLayerFrame frame_;
};

// Children are created back to front: what lies later receives the click, so the drag area
// covers the text and the meter and lies below the buttons.
LXHUDView::LXHUDView(platform::MainLoopScheduler &scheduler, QWidget *parent)
    : QWidget(parent), frameClock_(new LXHUDFrameClock(scheduler, this)),
      layerEffect_(new LXHUDLayerEffect(this)),
      progressView_(new LXHUDProgressView(scheduler, frameClock_, this)),
      waveView_(new LXWaveView(frameClock_, this)),
      label_(new LXHUDTextLabel(LXVoiceHUDMessageFont(), 4, this)),
      actionTextFirstLine_(
          new LXHUDTextLabel(platform::uiFont(LXVoiceHUDActionFontSize, QFont::Medium), 1, this)),
      actionTextSecondLine_(
          new LXHUDTextLabel(platform::uiFont(LXVoiceHUDActionFontSize, QFont::Medium), 1, this)),
      dragView_(new LXHUDDragView(this)),
      cancelButton_(
          new LXHUDButton(QStringLiteral("×"), false, LXHUDButton::Shape::Round, frameClock_, this)),
      finishButton_(new LXHUDButton(QStringLiteral("✓"), true, LXHUDButton::Shape::Round, frameClock_, this)),
      actionButton_(new LXHUDButton(QString(), false, LXHUDButton::Shape::Text, frameClock_, this)),
      actionCloseButton_(
          new LXHUDButton(QStringLiteral("×"), false, LXHUDButton::Shape::Round, frameClock_, this)),
      borderOverlayView_(new LXHUDBorderOverlayView(this)) {
    // Keeps the capsule from taking keyboard focus when clicked.
    setFocusPolicy(Qt::NoFocus);
    setGraphicsEffect(layerEffect_);
    actionCloseButton_->setToolTip(QStringLiteral("关闭"));
    actionTextFirstLine_->hide();
    actionTextSecondLine_->hide();
    actionButton_->hide();
    actionCloseButton_->hide();
    // Places the recording parts before any show so their geometry is valid from the start.
    layoutRecordingContent();
    // Starts in the message presentation with empty text: the label is shown, and the bar is
    // paused and hidden.
    showReadyMessage(QString());
}

namespace {

// Flips a y-up frame into Qt's y-down coordinates: top = height − y − frame height. With height
// 40, a 34-high frame at y 3 gets top 3. toAlignedRect rounds outward to whole pixels.
QRect fromYUp(const QRectF &frame, double height) {
    return QRectF(frame.x(), height - frame.y() - frame.height(), frame.width(), frame.height())
        .toAlignedRect();
}

} // namespace

void LXHUDView::placeUp(QWidget *subview, const QRectF &frame) {
    subview->setGeometry(fromYUp(frame, height()));
}

// Buttons take the flipped rect through their own setButtonFrame instead of setGeometry.
void LXHUDView::placeUp(LXHUDButton *button, const QRectF &frame) {
    button->setButtonFrame(fromYUp(frame, height()));
}

// Applies the frame for elapsed 0 at once, so the next paint is already right. Later frames come
// through advanceFrame.
void LXHUDView::startMotion(Motion motion, int style, double duration) {
    motion_ = motion;
    motionStyle_ = style;
    motionDuration_ = duration;
    motionStart_ = frameClock_->now();
    applyLayerFrame();
    frameClock_->request(this, this);
}

LXVoiceHUDLayerFrame LXHUDView::layerFrame() const {
    // Every motion is sampled from the clock's current time, so the frame depends only on the
    // time, not on how many frames ran.
    const double elapsed = frameClock_->now() - motionStart_;
    switch (motion_) {
    case Motion::Rest:
        return {};
    case Motion::Held:
        return heldFrame_;
    case Motion::Entrance:
        // After its duration an entrance yields the rest frame; before that, the curve for its
        // style.
        return elapsed >= motionDuration_ ? LXVoiceHUDLayerFrame{}
                                          : LXVoiceHUDEntranceFrame(motionStyle_, elapsed);
    case Motion::EndPulse:
        // The pulse varies only the first field; the other two stay 1.
        return elapsed >= motionDuration_
                   ? LXVoiceHUDLayerFrame{}
                   : LXVoiceHUDLayerFrame{LXVoiceHUDEndPulseScaleX(motionStyle_, elapsed), 1, 1};
    case Motion::Dismiss:
        // Dismissal is not cut off at its duration, so past the end it keeps the curve's final
        // shrunken, faded frame.
        return LXVoiceHUDDismissFrame(elapsed, motionDuration_);
    }
    // Reached only for values outside the enum.
    return {};
}

// Rest and Held never animate; the other motions animate while elapsed < duration. A zero duration
// never animates.
bool LXHUDView::isAnimatingLayer() const {
    return motion_ != Motion::Rest && motion_ != Motion::Held &&
           frameClock_->now() - motionStart_ < motionDuration_;
}

// Finished motions settle: the entrance and the pulse at rest, the dismissal at its end.
void LXHUDView::applyLayerFrame() {
    const LXVoiceHUDLayerFrame frame = layerFrame();
    if (motion_ != Motion::Rest && motion_ != Motion::Held && !isAnimatingLayer()) {
        // The frame just computed becomes the held one. A finished entrance or pulse returns the
        // rest frame and becomes Rest. A finished dismissal keeps a non-rest frame and becomes
        // Held, so the capsule stays shrunk until resetPresentation.
        heldFrame_ = frame;
        motion_ = frame == LXVoiceHUDLayerFrame{} ? Motion::Rest : Motion::Held;
    }
    layerEffect_->setFrame(frame);
}

// The argument is unused: the frame is read from the clock's now. Returning false stops the frames
// once the motion has settled.
bool LXHUDView::advanceFrame(double) {
    applyLayerFrame();
    return isAnimatingLayer();
}

// Rest yields the default frame, which disables the effect.
void LXHUDView::resetPresentation() {
    motion_ = Motion::Rest;
    applyLayerFrame();
}

void LXHUDView::prepareRecordingEntranceForStyle(int style) {
    // Held, not started: the start frame stays still until playRecordingEntranceForStyle starts
    // the clock-driven entrance.
    heldFrame_ = LXVoiceHUDEntranceStartFrame(style);
    motion_ = Motion::Held;
    applyLayerFrame();
}

void LXHUDView::playRecordingEntranceForStyle(int style) {
    startMotion(Motion::Entrance, style, LXVoiceHUDEntranceDurationForStyle(style));
}

// An entrance still running is dropped; the pulse starts from rest.
void LXHUDView::playRecordingEndPulseForStyle(int style) {
    resetPresentation();
    startMotion(Motion::EndPulse, style, LXVoiceHUDEndPulseDurationForStyle(style));
}

void LXHUDView::playDismissWithDuration(double duration) {
    // The dismissal curve takes no style, so 0 is passed.
    startMotion(Motion::Dismiss, 0, duration);
}

// Nothing of the capsule wakes while it is off screen; what runs resumes on the next show.
void LXHUDView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    frameClock_->setSuspended(false);
}

void LXHUDView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    frameClock_->setSuspended(true);
}

bool LXHUDView::isShowingRecording() const {
    return !waveView_->isHidden() || !cancelButton_->isHidden() || !finishButton_->isHidden();
}

bool LXHUDView::isShowingProcessingProgress() const {
    return !progressView_->isHidden();
}

// Buttons sit 14 from each side and the meter, 78 × 36, in the middle. All are floored to whole
// points; with height 40 the buttons get y = floor(6 / 2) = 3.
void LXHUDView::layoutRecordingContent() {
    const double w = width();
    const double h = height();
    const double y = std::floor((h - buttonSide) / 2);
    placeUp(cancelButton_, QRectF(14, y, buttonSide, buttonSide));
    placeUp(finishButton_, QRectF(w - 14 - buttonSide, y, buttonSide, buttonSide));
    placeUp(waveView_, QRectF(std::floor((w - 78) / 2), std::floor((h - 36) / 2), 78, 36));
    // In recording the drag area covers only the meter; a hidden one is left where it is.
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
    resetPresentation();
    dragView_->show();
    dragView_->setGeometry(waveView_->geometry());
    label_->hide();
    actionTextFirstLine_->hide();
    actionTextSecondLine_->hide();
    // Stopped, not paused, so the next processing bar starts a new timeline.
    progressView_->stopAndHide();
    waveView_->show();
    cancelButton_->show();
    finishButton_->show();
    actionButton_->hide();
    actionCloseButton_->hide();
}

void LXHUDView::showProcessing(const QString &stage, bool reset, double elapsedOffset) {
    dragView_->show();
    // In processing the drag area covers the whole capsule; it lies below the buttons, which are
    // hidden here anyway.
    dragView_->setGeometry(rect());
    hideRecordingAndActionParts();
    // The bar is sized before showStage so its first paint uses the full capsule.
    progressView_->setGeometry(rect());
    progressView_->showStage(stage, reset, elapsedOffset);
    label_->hide();
}

void LXHUDView::showReadyMessage(const QString &text) {
    resetPresentation();
    dragView_->show();
    dragView_->setGeometry(rect());
    hideRecordingAndActionParts();
    // Paused, not stopped, so processing restored after a transient message continues its
    // timeline.
    progressView_->pauseAndHide();
    label_->show();
    placeUp(label_, LXVoiceHUDMessageLabelFrame(width(), height()));
    // Font and line limit are set again on every call, since the transient path changes them after
    // this.
    label_->setLabelFont(LXVoiceHUDMessageFont());
    label_->setMaximumLines(4);
    label_->setText(text);
}

void LXHUDView::showActionMessage(const QString &message, const QString &buttonTitle) {
    const QString formatted = LXVoiceHUDFormattedActionMessage(message);
    // Resets the layer and hides the other parts; the label it shows is hidden again below.
    showReadyMessage(QString());
    const double w = width();
    const double h = height();
    const double y = std::floor((h - buttonSide) / 2);
    // Laid out from the right: the close button 10 from the edge and the 42-wide action button 4
    // to its left. For example, a width of 200 gives closeX 156 and actionX 110.
    const double closeX = w - 10 - buttonSide;
    const double actionX = closeX - 4 - 42;
    actionButton_->setText(buttonTitle);
    actionButton_->show();
    placeUp(actionButton_, QRectF(actionX, y, 42, buttonSide));
    actionCloseButton_->show();
    placeUp(actionCloseButton_, QRectF(closeX, y, buttonSide, buttonSide));

    // Text runs from the left inset up to the action button, limited to 0 … 84. With actionX 110:
    // min(max(90, 0), 84) = 84.
    const double textWidth =
        std::min(std::max(actionX - LXVoiceHUDActionTextLeftInset, 0.0), LXVoiceHUDActionTextWidth);
    // Only the first two lines are used; a missing line comes back empty.
    const QStringList parts = formatted.split(u'\n');
    const QString first = parts.value(0);
    const QString second = parts.value(1);
    const double y2 = std::floor((h - 2 * actionLineHeight) / 2);
    // With y up, the second line is the lower one and the first sits on top of it. With height 40,
    // two lines give y2 = 4 and y1 = 20, while a single line is centred at y1 = 12.
    const double y1 = second.isEmpty() ? std::floor((h - actionLineHeight) / 2) : y2 + actionLineHeight;
    label_->hide();
    actionTextFirstLine_->setText(first);
    placeUp(actionTextFirstLine_, QRectF(LXVoiceHUDActionTextLeftInset, y1, textWidth, actionLineHeight));
    actionTextFirstLine_->setVisible(!first.isEmpty());
    actionTextSecondLine_->setText(second);
    placeUp(actionTextSecondLine_, QRectF(LXVoiceHUDActionTextLeftInset, y2, textWidth, actionLineHeight));
    actionTextSecondLine_->setVisible(!second.isEmpty());
}

// Hides the recording and message parts around the bar. A positive duration is used as given;
// otherwise the bar picks its own from its progress.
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
    // Clamped so the duration function sees 0 … 1. A full bar gives duration 0, which falls
    // through to complete().
    const double progress = std::clamp(progressView_->progress(), 0.0, 1.0);
    return completeProcessingProgressWithinDuration(LXVoiceHUDCompletionDurationForProgress(progress));
}

void LXHUDView::setWaveLevel(double level) {
    waveView_->setLevel(level);
}

void LXHUDView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only the bar and the border overlay follow the size here; the other parts are placed by the
    // show methods.
    progressView_->setGeometry(rect());
    borderOverlayView_->setGeometry(rect());
}

void LXHUDView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The body is painted under every child, and the layer effect scales and fades it together
    // with them.
    LXVoiceHUDPaintCapsuleBody(painter, rect());
}
