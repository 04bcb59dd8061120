/*
 * Shows or renders the voice capsule for these developer modes. renderTo builds an off-screen
 * recording capsule, lets the caller draw an image from it and writes that image as PNG.
 * runPreview takes the instance lock, makes an LXHUDPreviewSession and runs the Qt event loop
 * until the session's finish step exits it. The session makes the striped backdrop for the two
 * wide kinds and the capsule window, then queues its whole timeline through at(). The stress kinds
 * copy frames through capture() into a fresh folder that startCaptures creates.
 */
#include "app/LXCapsuleSnapshotModes.h"

#include "app/LXInstanceLock.h"
#include "app/LXSnapshotImage.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "capsule/LXVoiceHUDMetrics.h"
#include "capsule/LXVoiceHUDSnapshot.h"
#include "platform/Log.h"
#include "platform/UiFont.h"
#include "platform/Uuid.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {

// The one wave level set on every capsule these modes show or render.
constexpr double previewLevel = 0.72;
// The text the wide stress test's message layout shows.
const QString readyMessage = QStringLiteral("未检测到语音");
// The stage name passed to showProcessing by both stress schedules.
const QString processingStage = QStringLiteral("processing");

// Style 1 is named two-stage and any other value single-stage; the name is used only in capture
// file names.
QString styleName(int style) {
    return style == 1 ? QStringLiteral("two-stage") : QStringLiteral("single-stage");
}

// The capsule is laid out and drawn but never mapped: a render shows nothing on screen.
std::unique_ptr<LXHUDWindow> recordingCapsuleForRender() {
    auto hud = std::make_unique<LXHUDWindow>();
    hud->setAttribute(Qt::WA_DontShowOnScreen);
    hud->showRecording();
    hud->setWaveLevel(previewLevel);
    return hud;
}

// Returns 2 for a null or empty path before any window is made, and 3 when draw yields a null
// image. Otherwise it returns LXWriteSnapshotPNG's status. The capsule is destroyed on return,
// after its image was taken.
int renderTo(const char *path, const std::function<QImage(LXHUDWindow &)> &draw) {
    if (!path || !*path)
        return 2;
    const std::unique_ptr<LXHUDWindow> hud = recordingCapsuleForRender();
    const QImage image = draw(*hud);
    if (image.isNull())
        return 3;
    return LXWriteSnapshotPNG(image, QString::fromUtf8(path));
}

// Six coloured stripes with white text across them: clipping and translucency faults of the
// capsule show against it.
class LXHUDStressBackdrop : public QWidget {
public:
    // The picture is painted once, at the initial 760 × 320 size. paintEvent only stretches it
    // over rect(), so a later resize scales it and does not redraw it.
    LXHUDStressBackdrop() {
        setWindowTitle(QStringLiteral("Brindlecove HUD 裁剪压力测试"));
        resize(760, 320);
        picture_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::white);
        QPainter painter(&picture_);
        static const double stripes[6][3] = {{0.94, 0.23, 0.31}, {0.98, 0.75, 0.2},  {0.23, 0.7, 0.38},
                                             {0.17, 0.66, 0.72}, {0.12, 0.44, 0.93}, {0.57, 0.25, 0.82}};
        // 760 / 6 ≈ 126.67, so stripes start at fractional x. Each width is rounded up with ceil,
        // which makes neighbours overlap instead of leaving a white seam: stripe 0 covers 0 to 127
        // and stripe 1 starts at 126.67.
        const double stripeWidth = width() / 6.0;
        for (int i = 0; i < 6; ++i)
            painter.fillRect(QRectF(i * stripeWidth, 0, std::ceil(stripeWidth), height()),
                             QColor::fromRgbF(static_cast<float>(stripes[i][0]),
                                              static_cast<float>(stripes[i][1]),
                                              static_cast<float>(stripes[i][2])));
        const QString text = QStringLiteral("BLUR TEST 背景文字 0123456789");
        painter.setFont(platform::uiFont(24, QFont::Bold));
        const QFontMetricsF metrics(painter.font());
        // x centres the text's advance in the width. y centres the line's height and then adds the
        // ascent to reach the baseline. Both are floored to whole pixels.
        const QPointF origin(std::floor((width() - metrics.horizontalAdvance(text)) / 2),
                             std::floor((height() - metrics.height()) / 2) + metrics.ascent());
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.55f));
        // The same text drawn one pixel lower in 55 % black, under the white copy, gives it a dark
        // shadow.
        painter.drawText(origin + QPointF(0, 1), text);
        painter.setPen(Qt::white);
        painter.drawText(origin, text);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawImage(rect(), picture_);
    }

private:
    QImage picture_;
};

// If another instance holds the lock, this returns 0 at once and shows nothing. Otherwise the
// session's finish step calls exit(0), which ends exec(). The session is destroyed when this
// returns, and the status is 0 whatever exec() returned.
int runPreview(LXHUDPreviewKind kind) {
    LXInstanceLock lock(LXInstanceLock::defaultLockFilePath());
    if (!lock.tryAcquire())
        return 0;
    LXHUDPreviewSession session(kind, platform::MainLoopScheduler::system(),
                                [] { QCoreApplication::exit(0); });
    QApplication::exec();
    return 0;
}

} // namespace

LXHUDPreviewSession::LXHUDPreviewSession(LXHUDPreviewKind kind, platform::MainLoopScheduler &scheduler,
                                         std::function<void()> finish)
    : scheduler_(scheduler) {
    // Only these two kinds get a backdrop, centred on the primary screen's available area when
    // there is a screen. centreOnBackdrop dereferences backdrop_, so only their schedules call it.
    if (kind == LXHUDPreviewKind::WideStress || kind == LXHUDPreviewKind::EndPulseStress) {
        backdrop_ = std::make_unique<LXHUDStressBackdrop>();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            backdrop_->move(screen->availableGeometry().center() - backdrop_->rect().center());
        backdrop_->show();
        backdrop_->raise();
        backdrop_->activateWindow();
    }
    hud_ = std::make_unique<LXHUDWindow>(scheduler);
    // The time of the finish step, per kind: 30, 40, 15.5 and 11.7 s.
    double end = 0;
    switch (kind) {
    case LXHUDPreviewKind::Plain:
        hud_->showRecording();
        hud_->setWaveLevel(previewLevel);
        // The capsule stays in recording from construction until 15 s. It then shows processing
        // with an empty stage, and success at 27 s.
        at(15, [this] { hud_->showProcessing(QStringLiteral("")); });
        at(27, [this] { hud_->showSuccess(); });
        end = 30;
        break;
    case LXHUDPreviewKind::WideStress:
        scheduleWideStress();
        end = 40;
        break;
    case LXHUDPreviewKind::EndPulseStress:
        scheduleEndPulseStress();
        end = 15.5;
        break;
    case LXHUDPreviewKind::EntranceStress:
        scheduleEntranceStress();
        // The last entrance starts at 0.1 + 0.55 × 19 = 10.55 s, and its last capture runs at
        // 10.81 s, before the end at 11.7 s.
        end = 11.7;
        break;
    }
    // finish goes through the same guard as every other step, so it does not run if the session is
    // destroyed first.
    at(end, std::move(finish));
}

LXHUDPreviewSession::~LXHUDPreviewSession() = default;

// seconds is counted from this call; every call is made during construction, so the times run from
// the session's creation. The step is moved into the scheduler's closure. The QPointer makes the
// closure skip the step once the session has been destroyed.
void LXHUDPreviewSession::at(double seconds, std::function<void()> step) {
    QPointer<LXHUDPreviewSession> self(this);
    scheduler_.after(seconds, [self, step = std::move(step)] {
        if (self)
            step();
    });
}

void LXHUDPreviewSession::startCaptures(const QString &prefix, const QString &logLine) {
    // The temporary directory, plus prefix and a new UUID string, gives each run a folder of its
    // own. mkpath makes any missing parents, and its result is ignored. The log line's %1 becomes
    // the folder path.
    captureFolder_ = QDir(QDir::tempPath()).filePath(prefix + platform::newUuidString());
    QDir().mkpath(captureFolder_);
    platform::log(logLine.arg(captureFolder_));
}

// A capture that yields nothing, or a file that cannot be written, is skipped; the schedule
// goes on.
void LXHUDPreviewSession::capture(const QString &fileName) {
    // Ticks the view's frame clock once before the window is copied.
    hud_->hudView()->frameClock()->tick();
    const QImage image = LXVoiceHUDCopyWindowImageForStress(hud_.get());
    // The writer's status is ignored.
    if (!image.isNull())
        LXWriteSnapshotPNG(image, QDir(captureFolder_).filePath(fileName));
}

void LXHUDPreviewSession::centreOnBackdrop() {
    const QRect content = backdrop_->geometry();
    // Adding 0.5 before floor rounds the centre offset half up. For example, a centre x of 500 and
    // a width of 300 give floor(500.5 − 150) = 350.
    hud_->move(static_cast<int>(std::floor(content.center().x() + 0.5 - hud_->width() / 2.0)),
               static_cast<int>(std::floor(content.center().y() + 0.5 - hud_->height() / 2.0)));
}

void LXHUDPreviewSession::scheduleWideStress() {
    hud_->showRecording();
    hud_->setWaveLevel(previewLevel);
    // The capsule is made a transient of the backdrop only when both already have native windows.
    if (hud_->windowHandle() && backdrop_->windowHandle())
        hud_->windowHandle()->setTransientParent(backdrop_->windowHandle());
    centreOnBackdrop();
    // The capsule view is driven directly, so the window keeps its recording size whatever
    // the layout.
    LXHUDView *view = hud_->hudView();
    const auto recording = [this, view] {
        view->showRecording();
        hud_->setWaveLevel(previewLevel);
    };
    const auto message = [view] { view->showReadyMessage(readyMessage); };
    const auto processing = [view] { view->showProcessing(processingStage, true); };
    // Fifteen layout changes, 0.36 s apart, from 0.36 s to 5.4 s. k % 3 picks the layout: 1 is the
    // message, 2 is processing and 0 is recording. So k = 1, 2 and 3 give message, processing and
    // recording at 0.36, 0.72 and 1.08 s. Each step recentres the capsule.
    for (int k = 1; k <= 15; ++k) {
        const int layout = k % 3;
        at(k * 0.36, [=, this] {
            if (layout == 1)
                message();
            else if (layout == 2)
                processing();
            else
                recording();
            centreOnBackdrop();
        });
    }
    // After the rapid changes, three long holds: recording from 5.8 s, message from 20 s and
    // processing from 30 s, until the end at 40 s.
    at(5.8, [=, this] {
        recording();
        centreOnBackdrop();
    });
    at(20, [=, this] {
        message();
        centreOnBackdrop();
    });
    at(30, [=, this] {
        processing();
        centreOnBackdrop();
    });
}

void LXHUDPreviewSession::scheduleEndPulseStress() {
    startCaptures(QStringLiteral("Brindlecove-HUD-Pulse-Stress-"),
                  QStringLiteral("Brindlecove HUD pulse stress captures: %1"));
    hud_->showRecording();
    hud_->setWaveLevel(previewLevel);
    if (hud_->windowHandle() && backdrop_->windowHandle())
        hud_->windowHandle()->setTransientParent(backdrop_->windowHandle());
    centreOnBackdrop();
    // Twenty cycles, 0.7 s apart, alternate between styles 0 and 1. In each, processing starts 0.3
    // s after recording. A frame is captured at 68 % of the style's end-pulse duration after that,
    // and the capsule is recentred 0.01 s after the style's processing transition delay. For
    // example, i = 3 is style 1, starts at 2.1 s, turns to processing at 2.4 s and writes
    // pulse-two-stage-04.png.
    for (int i = 0; i < 20; ++i) {
        const int style = i % 2;
        const double start = i * 0.7;
        const double pulse = LXVoiceHUDEndPulseDurationForStyle(style);
        const double delay = LXVoiceHUDProcessingTransitionDelayForStyle(style);
        at(start, [this, style] {
            hud_->showRecordingWithEntranceStyle(style, false);
            hud_->setWaveLevel(previewLevel);
            centreOnBackdrop();
        });
        at(start + 0.3, [this] {
            hud_->showProcessing(processingStage);
            centreOnBackdrop();
        });
        const QString fileName =
            QStringLiteral("pulse-%1-%2.png").arg(styleName(style)).arg(i + 1, 2, 10, QChar(u'0'));
        at(start + 0.3 + 0.68 * pulse, [this, fileName] { capture(fileName); });
        at(start + 0.3 + delay + 0.01, [this] { centreOnBackdrop(); });
    }
}

void LXHUDPreviewSession::scheduleEntranceStress() {
    startCaptures(QStringLiteral("Brindlecove-HUD-Entrance-Stress-"),
                  QStringLiteral("Brindlecove HUD entrance stress captures: %1"));
    // There is no backdrop here, so the capsule is never moved. Twenty entrances start 0.55 s
    // apart from 0.1 s, alternating between styles 0 and 1. Each is captured 0.016, 0.11 and 0.26
    // s after it starts. For example, i = 0 gives the files 01-single-stage-0.png to
    // 01-single-stage-2.png.
    for (int i = 0; i < 20; ++i) {
        const int style = i % 2;
        const double start = 0.1 + 0.55 * i;
        at(start, [this, style] {
            // The wave level is set before the entrance starts.
            hud_->setWaveLevel(previewLevel);
            hud_->showRecordingWithEntranceStyle(style);
        });
        const double samples[] = {0.016, 0.11, 0.26};
        for (int sample = 0; sample < 3; ++sample) {
            const QString fileName = QStringLiteral("%1-%2-%3.png")
                                         .arg(i + 1, 2, 10, QChar(u'0'))
                                         .arg(styleName(style))
                                         .arg(sample);
            at(start + samples[sample], [this, fileName] { capture(fileName); });
        }
    }
}

int LXRunHUDPreview() {
    return runPreview(LXHUDPreviewKind::Plain);
}

int LXRunHUDWideStressPreview(bool endPulse) {
    // true selects the end-pulse schedule, false the layout-switching one.
    return runPreview(endPulse ? LXHUDPreviewKind::EndPulseStress : LXHUDPreviewKind::WideStress);
}

int LXRunHUDEntranceStressPreview() {
    return runPreview(LXHUDPreviewKind::EntranceStress);
}

int LXRenderHUDPreview(const char *path) {
    return renderTo(path, [](LXHUDWindow &hud) {
        // Draws only the capsule's container view, at the window's device pixel ratio.
        return LXVoiceHUDRenderImage(*hud.hudContainerView(), hud.devicePixelRatioF());
    });
}

int LXRenderHUDRecordingEndPeak(const char *path) {
    // Unlike the plain render, the whole window is passed to the end-peak render.
    return renderTo(path, [](LXHUDWindow &hud) { return LXVoiceHUDRenderRecordingEndPeak(hud); });
}
