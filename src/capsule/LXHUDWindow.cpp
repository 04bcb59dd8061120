/*
 * Hosts the capsule view in a frameless, always-on-top tool window that never takes focus, padded
 * on both sides so layer motions can reach beyond the capsule. Each presentation increments
 * displayToken_, and every delayed callback captures it and does nothing once it has changed. The
 * recording-to-processing hand-over is guarded the same way by processingTransitionSerial_.
 * Placement turns the capsule's desktop frame into the padded window frame and clips the window's
 * shape back to the capsule; finishUserDrag reverses that conversion.
 */
#include "capsule/LXHUDWindow.h"

#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDProgressView.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXVoiceHUDMessages.h"
#include "capsule/LXVoiceHUDMetrics.h"
#include "capsule/LXVoiceHUDPlacement.h"
#include "platform/Defaults.h"
#include "platform/WindowStates.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace {

const QString processingStage = QStringLiteral("processing");

// Only a null string becomes "processing"; an empty, non-null one is passed on as it is.
QString orProcessing(const QString &stage) {
    return stage.isNull() ? processingStage : stage;
}

} // namespace

LXHUDWindow::LXHUDWindow(platform::MainLoopScheduler &scheduler)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      scheduler_(scheduler), hudContainerView_(new QWidget(this)),
      hudView_(new LXHUDView(scheduler, hudContainerView_)) {
    setWindowTitle(QStringLiteral("Brindlecove 语音胶囊"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // The native window exists from the start, so its states can be set before every show.
    winId();
    // The window is the capsule plus padding on both sides, at the capsule's height, truncated to
    // whole pixels.
    const int panelWidth =
        static_cast<int>(LXVoiceHUDCapsuleWidth + 2 * LXVoiceHUDHorizontalAnimationPadding);
    const int capsuleHeight = static_cast<int>(LXVoiceHUDCapsuleHeight);
    setGeometry(0, 0, panelWidth, capsuleHeight);
    hudContainerView_->setGeometry(0, 0, panelWidth, capsuleHeight);
    hudView_->setGeometry(static_cast<int>(LXVoiceHUDHorizontalAnimationPadding), 0,
                          static_cast<int>(LXVoiceHUDCapsuleWidth), capsuleHeight);
    hudView_->layoutRecordingContent();

    // A button with no target set does nothing when clicked.
    connect(hudView_->cancelButton(), &QAbstractButton::clicked, this, [this] {
        if (cancelTarget_)
            cancelTarget_();
    });
    connect(hudView_->finishButton(), &QAbstractButton::clicked, this, [this] {
        if (finishTarget_)
            finishTarget_();
    });
    connect(hudView_->actionButton(), &QAbstractButton::clicked, this, &LXHUDWindow::performPersistentAction);
    connect(hudView_->actionCloseButton(), &QAbstractButton::clicked, this,
            &LXHUDWindow::dismissPersistentActionFromButton);
}

void LXHUDWindow::setCancelTarget(Handler handler) {
    cancelTarget_ = std::move(handler);
}

void LXHUDWindow::setFinishTarget(Handler handler) {
    finishTarget_ = std::move(handler);
}

bool LXHUDWindow::hasPersistentAction() const {
    // Both conditions are needed: a handler with no visible button, or the reverse, counts as no
    // action.
    return persistentActionHandler_ && !hudView_->actionButton()->isHidden();
}

// Shown without activating, so the application being typed into keeps the focus. The window
// manager drops a window's states when it is hidden, so they are set again before each show.
void LXHUDWindow::orderFront() {
    if (isHidden())
        platform::setWindowSkipsTaskbarAndPager(*windowHandle());
    show();
    raise();
}

void LXHUDWindow::orderOut() {
    hide();
}

void LXHUDWindow::setPanelFrame(const QRectF &capsule) {
    // Any layer motion is dropped, since the view is placed again at rest.
    const LXVoiceHUDDesktop desktop = LXVoiceHUDDesktop::current();
    hudView_->resetPresentation();
    const QRectF panel = desktop.toQt(
        capsule.adjusted(-LXVoiceHUDHorizontalAnimationPadding, 0, LXVoiceHUDHorizontalAnimationPadding, 0));
    // Rounded, not floored: a centre computed from a saved fraction may land a hair below a whole point.
    const QRect frame(qRound(panel.x()), qRound(panel.y()), static_cast<int>(std::ceil(panel.width())),
                      static_cast<int>(std::ceil(panel.height())));
    setGeometry(frame);
    hudContainerView_->setGeometry(0, 0, frame.width(), frame.height());
    // The capsule keeps the window's full height and its width minus both paddings.
    const QRect capsuleFrame(static_cast<int>(LXVoiceHUDHorizontalAnimationPadding), 0,
                             frame.width() - static_cast<int>(2 * LXVoiceHUDHorizontalAnimationPadding),
                             frame.height());
    hudView_->setGeometry(capsuleFrame);
    // Clicks in the padding beside the capsule belong to whatever lies below. The window's
    // shape, not only its input shape: window managers copy it to the frame they put around
    // the window, and the frame would otherwise take those clicks.
    setMask(QRegion(capsuleFrame));
}

void LXHUDWindow::placeWithWidth(double width, double height) {
    const QSizeF size(std::ceil(width), std::ceil(height));
    // The saved position may be absent; the frame function receives it as an optional.
    const std::optional<QVariantMap> saved = platform::Defaults::standard().map(LXVoiceHUDSavedPositionKey);
    setPanelFrame(LXVoiceHUDCapsuleFrame(LXVoiceHUDDesktop::current(), saved, size));
}

void LXHUDWindow::finishUserDrag() {
    if (!isVisible())
        return;
    const LXVoiceHUDDesktop desktop = LXVoiceHUDDesktop::current();
    // The reverse of setPanelFrame: the window's frame is converted to desktop coordinates and the
    // padding stripped. A window narrower than both paddings gives width 0.
    const QRectF panel = desktop.fromQt(QRectF(geometry()));
    const QRectF capsule(panel.x() + LXVoiceHUDHorizontalAnimationPadding, panel.y(),
                         std::max(panel.width() - 2 * LXVoiceHUDHorizontalAnimationPadding, 0.0),
                         panel.height());
    const std::optional<LXVoiceHUDDropResult> drop = LXVoiceHUDDropCapsule(desktop, capsule);
    // When the drop gives no result, the capsule stays where it was left and nothing is saved.
    if (!drop)
        return;
    // The window is placed again only when the drop moved the capsule.
    if (drop->capsule != capsule)
        setPanelFrame(drop->capsule);
    if (drop->savedPosition)
        platform::Defaults::standard().set(LXVoiceHUDSavedPositionKey, *drop->savedPosition);
}

void LXHUDWindow::abandonHandOver() {
    // Incrementing the serial makes any scheduled hand-over callback return without acting.
    ++processingTransitionSerial_;
    processingTransitionInFlight_ = false;
    pendingProcessingMessage_ = QString();
}

void LXHUDWindow::showRecordingWithEntranceStyle(int style, bool animated) {
    // Drops any pending action and enables the button again, since performing an action disables
    // it.
    persistentActionHandler_ = nullptr;
    hudView_->actionButton()->setEnabled(true);
    abandonHandOver();
    lastProcessingMessage_ = QString();
    // Kept for the end pulse of a later hand-over and for restoring recording after a transient
    // message.
    recordingEntranceStyle_ = style;
    ++displayToken_;
    placeWithWidth(LXVoiceHUDCapsuleWidth, LXVoiceHUDCapsuleHeight);
    hudView_->layoutRecordingContent();
    hudView_->showRecording();
    // The start frame is set before the window shows, so its first visible frame is not the
    // capsule at rest.
    if (animated)
        hudView_->prepareRecordingEntranceForStyle(style);
    orderFront();
    if (animated)
        hudView_->playRecordingEntranceForStyle(style);
}

void LXHUDWindow::showRecordingWithEntranceStyle(int style) {
    showRecordingWithEntranceStyle(style, true);
}

void LXHUDWindow::showRecording() {
    showRecordingWithEntranceStyle(0, false);
}

void LXHUDWindow::restoreRecordingPresentation() {
    showRecordingWithEntranceStyle(recordingEntranceStyle_, false);
}

void LXHUDWindow::configureProcessingWithMessage(const QString &message, bool resetProgress,
                                                 double elapsedOffset) {
    // Ends any hand-over here, so a later showProcessing configures at once instead of waiting.
    processingTransitionInFlight_ = false;
    pendingProcessingMessage_ = QString();
    lastProcessingMessage_ = orProcessing(message);
    // Placing the window again also gives back the window shape cleared for the end pulse.
    placeWithWidth(LXVoiceHUDCapsuleWidth, LXVoiceHUDCapsuleHeight);
    hudView_->showProcessing(message, resetProgress, elapsedOffset);
    orderFront();
}

void LXHUDWindow::showProcessing(const QString &stage) {
    persistentActionHandler_ = nullptr;
    hudView_->actionButton()->setEnabled(true);
    ++displayToken_;
    const QString message = orProcessing(stage);
    lastProcessingMessage_ = message;
    pendingProcessingMessage_ = message;
    // During a hand-over the latest stage is only recorded; the scheduled callback reads it.
    if (processingTransitionInFlight_)
        return;
    if (!hudView_->isShowingRecording()) {
        // The timeline is reset only when no bar is showing. For example, "transcribing" then
        // "polishing" keeps one running bar.
        configureProcessingWithMessage(message, !hudView_->isShowingProcessingProgress());
        return;
    }
    // Hand-over: the recording presentation stays while its end pulse plays, then the bar
    // takes over with whichever stage is latest by then.
    processingTransitionInFlight_ = true;
    const qint64 serial = ++processingTransitionSerial_;
    // The overshoot reaches into the padding beside the capsule, which is outside the
    // window's shape at rest; the next placement gives the shape back.
    clearMask();
    hudView_->playRecordingEndPulseForStyle(recordingEntranceStyle_);
    QPointer<LXHUDWindow> self(this);
    scheduler_.after(LXVoiceHUDProcessingTransitionDelayForStyle(recordingEntranceStyle_),
                     [self, serial, message] {
                         // Returns if the window is gone or the serial moved on (abandonHandOver,
                         // showSuccess or a later hand-over).
                         if (!self || self->processingTransitionSerial_ != serial)
                             return;
                         const QString pending = self->pendingProcessingMessage_;
                         // Falls back to the captured stage when the pending one has been cleared.
                         self->configureProcessingWithMessage(pending.isNull() ? message : pending, true);
                     });
}

void LXHUDWindow::showResult(const QString &text) {
    showTransientMessage(LXVoiceHUDNormalizedMessage(text));
}

void LXHUDWindow::showError(const QString &text) {
    showTransientMessage(LXVoiceHUDNormalizedErrorMessage(text));
}

void LXHUDWindow::showTransientMessage(const QString &message) {
    persistentActionHandler_ = nullptr;
    hudView_->actionButton()->setEnabled(true);
    abandonHandOver();
    ++displayToken_;
    const QFont font = LXVoiceHUDMessageFont();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the size is computed against an empty rect.
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF();
    bool wraps = false;
    const QSizeF size = LXVoiceHUDMessageCapsuleSize(message, font, &wraps, visible);
    placeWithWidth(size.width(), size.height());
    hudView_->showReadyMessage(message);
    hudView_->label()->setLabelFont(font);
    // Set after showReadyMessage, which resets the font and the limit of 4 lines. A wrapping
    // message gets 0, a short one 1.
    hudView_->label()->setMaximumLines(wraps ? 0 : 1);
    orderFront();
    scheduleTransientExpiration();
}

void LXHUDWindow::scheduleTransientExpiration() {
    // Any presentation shown before the expiry changes the token and cancels it. An installed
    // handler replaces the default dismissal.
    const qint64 token = displayToken_;
    QPointer<LXHUDWindow> self(this);
    scheduler_.after(LXVoiceHUDTransientDisplayDuration, [self, token] {
        if (!self || self->displayToken_ != token)
            return;
        if (self->transientExpirationHandler)
            self->transientExpirationHandler();
        else
            self->dismissTransient();
    });
}

void LXHUDWindow::showActionMessage(const QString &message, const QString &buttonTitle, Handler action) {
    abandonHandOver();
    ++displayToken_;
    // The handler is kept until the action runs, the capsule is dismissed, or another presentation
    // clears it.
    persistentActionHandler_ = std::move(action);
    placeWithWidth(LXVoiceHUDCapsuleWidth, LXVoiceHUDCapsuleHeight);
    hudView_->actionButton()->setEnabled(true);
    hudView_->showActionMessage(LXVoiceHUDNormalizedMessage(message), buttonTitle);
    orderFront();
}

void LXHUDWindow::dismissPersistentActionFromButton() {
    dismissPersistentAction();
}

// The action runs with the capsule already hidden, so it may show a new presentation at once.
void LXHUDWindow::performPersistentAction() {
    // Taking the handler out first means a second click finds none, and the button stays disabled
    // until the next presentation enables it.
    Handler action = std::exchange(persistentActionHandler_, nullptr);
    hudView_->actionButton()->setEnabled(false);
    dismissPersistentAction();
    if (action)
        action();
}

void LXHUDWindow::dismissPersistentAction() {
    // Read before hiding, so the dismiss handler runs only if the action buttons were on screen.
    const bool visible = !hudView_->actionButton()->isHidden() || !hudView_->actionCloseButton()->isHidden();
    persistentActionHandler_ = nullptr;
    hudView_->actionButton()->hide();
    hudView_->actionCloseButton()->hide();
    // Cancels any pending expiry or dismissal of the presentation being hidden.
    ++displayToken_;
    orderOut();
    hudView_->waveView()->hide();
    if (visible && persistentDismissHandler)
        persistentDismissHandler();
}

void LXHUDWindow::restoreRecordingAfterTransient() {
    restoreRecordingPresentation();
}

void LXHUDWindow::restoreProcessingAfterTransient() {
    ++displayToken_;
    // No reset: the bar paused by the transient message continues its timeline.
    configureProcessingWithMessage(orProcessing(lastProcessingMessage_), false);
}

void LXHUDWindow::dismissTransient() {
    ++displayToken_;
    orderOut();
    hudView_->waveView()->hide();
    // Stopped, so the next processing starts a new timeline.
    hudView_->progressView()->stopAndHide();
    hudView_->resetPresentation();
}

void LXHUDWindow::animateHUDDismissWithToken(qint64 token, double duration) {
    // Hidden during dismissal, so the shrinking capsule cannot be dragged.
    hudView_->dragView()->hide();
    orderFront();
    hudView_->playDismissWithDuration(duration);
    QPointer<LXHUDWindow> self(this);
    // The window is hidden only after the animation plus a grace period, and only if no
    // presentation came in between.
    scheduler_.after(duration + LXVoiceHUDOrderOutGrace, [self, token] {
        if (!self || self->displayToken_ != token)
            return;
        self->orderOut();
        self->hudView_->waveView()->hide();
        self->hudView_->progressView()->stopAndHide();
        self->hudView_->resetPresentation();
    });
}

double LXHUDWindow::showSuccessAndReturnHideDelay() {
    // Cancels a scheduled hand-over. One still in flight is finished here, at once, with the
    // latest stage or "polishing".
    ++processingTransitionSerial_;
    if (processingTransitionInFlight_) {
        processingTransitionInFlight_ = false;
        const QString pending = pendingProcessingMessage_;
        configureProcessingWithMessage(pending.isNull() ? QStringLiteral("polishing") : pending, true);
    }
    // Taken after the hand-over is resolved; configuring does not change the token.
    const qint64 token = ++displayToken_;
    if (!hudView_->isShowingProcessingProgress())
        configureProcessingWithMessage(QStringLiteral("polishing"), true);
    // The time the bar needs to fill. A full bar gives 0, so dismissal is scheduled at once.
    const double fill = hudView_->finishProcessingProgressAccelerated();
    QPointer<LXHUDWindow> self(this);
    scheduler_.after(fill, [self, token] {
        if (self && self->displayToken_ == token)
            self->animateHUDDismissWithToken(token, LXVoiceHUDSuccessDismissDuration);
    });
    // Total time until the window is hidden: fill, then dismissal, then the grace period.
    return fill + LXVoiceHUDSuccessDismissDuration + LXVoiceHUDOrderOutGrace;
}

void LXHUDWindow::showSuccess() {
    showSuccessAndReturnHideDelay();
}

void LXHUDWindow::showCancelled() {
    abandonHandOver();
    // Forgotten, so processing is not restored after this cancellation.
    lastProcessingMessage_ = QString();
    const qint64 token = ++displayToken_;
    animateHUDDismissWithToken(token, LXVoiceHUDCancelDismissDuration);
}

void LXHUDWindow::setWaveLevel(double level) {
    hudView_->setWaveLevel(level);
}
