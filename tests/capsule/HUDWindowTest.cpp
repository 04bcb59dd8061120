/*
 * Drives the capsule's window through scripted presentations on a manual clock and checks what it
 * shows, the bookkeeping counters behind its hand-overs, its persistent action, its sizing, its
 * drag placement and its window flags. The fixture owns a ManualScheduler and a window built on
 * it; tests advance that clock by hand, so every delay and expiry happens exactly when a step says
 * so. The transition table rebuilds the window for each row, runs its script and compares the
 * visible presentation, the display token, the hand-over serial and the in-flight flag. The drag
 * tests feed synthetic mouse events to the drag area and read the remembered position back from
 * the standard defaults.
 */
#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDProgressView.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "capsule/LXVoiceHUDPlacement.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The presentations these tests tell apart; Message covers any visible state that is neither
// recording, processing nor an action.
enum class Shown { Hidden, Recording, Processing, Message, Action };

// Turns a presentation into text so failed comparisons print readable names; the array's order
// must match the enum's.
const char *name(Shown shown) {
    // Indexed by the enum's underlying value, so Hidden is 0 and Action is 4.
    static const char *names[] = {"Hidden", "Recording", "Processing", "Message", "Action"};
    return names[static_cast<int>(shown)];
}

// The clock is declared before the window, so the window is built after it and destroyed before
// it.
class CapsuleWindow : public testing::Test {
protected:
    // Classifies the window by checking in a fixed order, with the first match winning.
    Shown shown() const {
        const LXHUDView *view = hud->hudView();
        // Checked first, so a hidden window reports Hidden whatever state its view still holds.
        if (!hud->isVisible())
            return Shown::Hidden;
        if (view->isShowingRecording())
            return Shown::Recording;
        if (view->isShowingProcessingProgress())
            return Shown::Processing;
        // An action presentation is recognised only by its action button being visible; every
        // other visible state falls through to Message.
        if (!view->actionButton()->isHidden())
            return Shown::Action;
        return Shown::Message;
    }

    // Runs a script of operations: "rec", "rec1" (two-stage entrance), "proc:STAGE", "proc"
    // (no stage), "result", "error", "action", "close", "perform", "dismiss", "restore-proc",
    // "success", "cancel", and "+SECONDS" to let the clock run.
    void run(const QString &script) {
        // Steps are separated by spaces, and empty pieces are skipped, so extra spaces do no harm;
        // each step runs in order against the current window.
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
            // Time steps are checked first: "+0.18" advances the manual clock by 0.18 s. Any word
            // not recognised below is reported as a test failure rather than ignored.
            if (step.startsWith(u'+'))
                clock.advance(step.mid(1).toDouble());
            else if (step == u"rec")
                hud->showRecording();
            else if (step == u"rec1")
                hud->showRecordingWithEntranceStyle(1);
            else if (step == u"proc")
                hud->showProcessing(QString());
            else if (step.startsWith(u"proc:"))
                hud->showProcessing(step.mid(5));
            else if (step == u"result")
                hud->showResult(QStringLiteral("已复制到剪贴板"));
            else if (step == u"error")
                hud->showError(QStringLiteral("失败：no speech"));
            else if (step == u"action")
                hud->showActionMessage(QStringLiteral("粘贴失败，可复制结果"), QStringLiteral("复制"),
                                       [this] { ++actions; });
            else if (step == u"close")
                hud->hudView()->actionCloseButton()->click();
            else if (step == u"perform")
                hud->hudView()->actionButton()->click();
            else if (step == u"dismiss")
                hud->dismissTransient();
            else if (step == u"restore-proc")
                hud->restoreProcessingAfterTransient();
            else if (step == u"success")
                hud->showSuccess();
            else if (step == u"cancel")
                hud->showCancelled();
            else
                ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }

    // The scheduler the window is given; only this test code advances it.
    testsupport::ManualScheduler clock;
    // Held through a pointer so the table can build a fresh window for each row and a test can
    // destroy it while delayed work is still pending.
    std::unique_ptr<LXHUDWindow> hud = std::make_unique<LXHUDWindow>(clock);
    // Counts calls of the callback given by the "action" step.
    int actions = 0;
};

// One row of the table: a script, the presentation expected afterwards, and the window's display
// token, hand-over serial and in-flight flag at that point.
struct Transition {
    const char *script;
    Shown shown;
    qint64 token;
    qint64 serial;
    bool inFlight;
    // The stage the processing presentation shows; empty when not checked.
    const char *stage = "";
};

// The rows trace the timing. After "rec proc:transcribing" the window still shows recording, with
// the hand-over in flight, at +0.179, and shows processing at +0.18. With entrance style 1 it
// still shows recording at +0.18 and only switches by +0.22. A result expires at 1.5 s: "+1.499"
// still shows it, "+1.5" hides it, and the hiding raises the token from 1 to 2.
TEST_F(CapsuleWindow, TransitionTable) {
    const Transition table[] = {
        {"rec", Shown::Recording, 1, 1, false},
        {"rec proc:transcribing", Shown::Recording, 2, 2, true},
        {"rec proc:transcribing +0.179", Shown::Recording, 2, 2, true},
        {"rec proc:transcribing +0.18", Shown::Processing, 2, 2, false, "transcribing"},
        {"rec1 proc:transcribing +0.18", Shown::Recording, 2, 2, true},
        {"rec1 proc:transcribing +0.22", Shown::Processing, 2, 2, false, "transcribing"},
        // The latest stage wins and the bar starts once.
        {"rec proc:transcribing +0.1 proc:polishing +0.08", Shown::Processing, 3, 2, false, "polishing"},
        {"rec proc", Shown::Recording, 2, 2, true},
        // A message abandons the hand-over; hiding does not.
        {"rec proc:transcribing +0.1 result +0.08", Shown::Message, 3, 3, false},
        {"rec proc:transcribing dismiss", Shown::Hidden, 3, 2, true},
        {"rec proc:transcribing dismiss +0.18", Shown::Processing, 3, 2, false, "transcribing"},
        // A new recording voids the pending hand-over.
        {"rec proc:transcribing +0.1 rec +0.2", Shown::Recording, 3, 3, false},
        {"proc:transcribing", Shown::Processing, 1, 0, false, "transcribing"},
        {"proc:transcribing proc:polishing", Shown::Processing, 2, 0, false, "polishing"},
        {"result", Shown::Message, 1, 1, false},
        {"result +1.499", Shown::Message, 1, 1, false},
        {"result +1.5", Shown::Hidden, 2, 1, false},
        {"error +1.5", Shown::Hidden, 2, 1, false},
        // A second message restarts the 1.5 s; the first expiry does nothing.
        {"result +1 result +0.6", Shown::Message, 2, 2, false},
        {"result +1 result +1.5", Shown::Hidden, 3, 2, false},
        {"proc:transcribing result restore-proc", Shown::Processing, 3, 1, false, "transcribing"},
        {"action", Shown::Action, 1, 1, false},
        {"action +10", Shown::Action, 1, 1, false},
        {"action perform", Shown::Hidden, 2, 1, false},
        {"action close", Shown::Hidden, 2, 1, false},
        {"action result", Shown::Message, 2, 2, false},
        {"action proc:polishing", Shown::Processing, 2, 1, false, "polishing"},
        {"rec success", Shown::Processing, 2, 2, false, "polishing"},
        {"rec success +0.1576", Shown::Processing, 2, 2, false},
        {"rec success +0.3075", Shown::Processing, 2, 2, false},
        {"rec success +0.3076", Shown::Hidden, 2, 2, false},
        // Success during the hand-over shows the pending stage at once.
        {"rec proc:transcribing success", Shown::Processing, 3, 3, false, "transcribing"},
        {"rec proc:transcribing success +0.18", Shown::Processing, 3, 3, false, "transcribing"},
        {"rec cancel", Shown::Recording, 2, 2, false},
        {"rec cancel +0.369", Shown::Recording, 2, 2, false},
        {"rec cancel +0.37", Shown::Hidden, 2, 2, false},
        // A message shown while leaving stays: the pending order-out is void.
        {"rec cancel +0.2 result +0.2", Shown::Message, 3, 3, false},
        {"rec proc:transcribing +0.2 success +0.1 result +0.2", Shown::Message, 4, 4, false},
        // Hidden straight from recording, the next stage takes the hand-over path unseen.
        {"rec cancel +0.37 proc:transcribing", Shown::Hidden, 3, 3, true},
        {"rec cancel +0.37 proc:transcribing +0.18", Shown::Processing, 3, 3, false, "transcribing"},
        {"rec dismiss proc:transcribing +0.179", Shown::Hidden, 3, 2, true},
        // Leaving with the bar visible: a new stage keeps the bar and voids the order-out.
        {"proc:transcribing success +0.2 proc:polishing +1", Shown::Processing, 3, 1, false, "polishing"},
    };
    // The shared clock keeps running from row to row; every row only ever advances it relative to
    // its own steps.
    for (const Transition &row : table) {
        SCOPED_TRACE(row.script);
        // A new window for each row, so no token, serial or pending work carries over.
        hud = std::make_unique<LXHUDWindow>(clock);
        run(QString::fromUtf8(row.script));
        // Compared as names so a failure reads "Hidden" rather than a number.
        EXPECT_STREQ(name(shown()), name(row.shown));
        EXPECT_EQ(hud->displayToken(), row.token);
        EXPECT_EQ(hud->processingTransitionSerial(), row.serial);
        EXPECT_EQ(hud->processingTransitionInFlight(), row.inFlight);
        // An empty stage means the row does not check the progress view's stage.
        if (*row.stage) {
            EXPECT_EQ(hud->hudView()->progressView()->stageName(), QString::fromUtf8(row.stage));
        }
    }
}

// "proc" with no stage name records "processing" as both the pending and the last message.
// Completing the hand-over clears only the pending one, and cancelling clears the last one.
TEST_F(CapsuleWindow, StageMessagesKeptForTheReturnToProcessing) {
    run("rec proc");
    EXPECT_EQ(hud->pendingProcessingMessage(), "processing");
    EXPECT_EQ(hud->lastProcessingMessage(), "processing");
    run("+0.18 result");
    EXPECT_TRUE(hud->pendingProcessingMessage().isNull());
    EXPECT_EQ(hud->lastProcessingMessage(), "processing");
    run("cancel");
    EXPECT_TRUE(hud->lastProcessingMessage().isNull());
    run("rec");
    EXPECT_TRUE(hud->lastProcessingMessage().isNull());
}

// When a message expires, the window calls the handler instead of deciding alone. Here the handler
// returns to recording, which keeps the entrance style 1 that "rec1" set.
TEST_F(CapsuleWindow, ExpiredMessageAsksTheHandlerWhatComesNext) {
    int expirations = 0;
    hud->transientExpirationHandler = [&] {
        ++expirations;
        hud->restoreRecordingAfterTransient();
    };
    run("rec1 result +1.5");
    EXPECT_EQ(expirations, 1);
    EXPECT_EQ(shown(), Shown::Recording);
    EXPECT_EQ(hud->recordingEntranceStyle(), 1);
    // Replaced before it expired: the handler is not asked.
    run("result +1 proc:transcribing +1");
    // The second result was replaced at 1 s, and the following 1 s would have reached its 1.5 s
    // expiry, so the count staying at 1 shows that a replaced message never asks the handler.
    EXPECT_EQ(expirations, 1);
}

// At 0.35 s into processing the bar reads 0.46. An error hides the bar, and after its 1.5 s the
// handler restores processing.
TEST_F(CapsuleWindow, MessageDuringProcessingPausesTheBarAndTheReturnResumesIt) {
    run("proc:transcribing +0.35");
    const double before = hud->hudView()->progressView()->progress();
    EXPECT_NEAR(before, 0.46, 0.001);
    hud->transientExpirationHandler = [&] { hud->restoreProcessingAfterTransient(); };
    run("error");
    EXPECT_TRUE(hud->hudView()->progressView()->isHidden());
    run("+1.5");
    ASSERT_EQ(shown(), Shown::Processing);
    // The timeline went on while the message was up; nothing restarted it.
    EXPECT_GE(hud->hudView()->progressView()->progress(), before);
    // The bar reached 1.0 during the message, showing that its timeline kept running while hidden
    // rather than restarting from 0.46.
    EXPECT_EQ(hud->hudView()->progressView()->progress(), 1.0);
    EXPECT_EQ(hud->hudView()->progressView()->stageName(), "transcribing");
}

// A new stage on a running bar leaves its progress untouched. A bar that starts after a recording
// hand-over begins again at 0.04.
TEST_F(CapsuleWindow, StageChangeKeepsTheRunningBar) {
    run("proc:transcribing +0.7");
    const double before = hud->hudView()->progressView()->progress();
    run("proc:polishing");
    EXPECT_EQ(hud->hudView()->progressView()->progress(), before);
    // After a hand-over the bar starts anew.
    run("rec proc:polishing +0.18");
    EXPECT_EQ(hud->hudView()->progressView()->progress(), 0.04);
}

TEST_F(CapsuleWindow, SuccessReturnsWhenTheCapsuleIsGone) {
    run("rec");
    // The hide delay from recording is the bar's fill time plus two further intervals: 0.1576 +
    // 0.12 + 0.03 = 0.3076 s. This matches the table rows, which still show processing at +0.3075
    // and hidden at +0.3076.
    EXPECT_NEAR(hud->showSuccessAndReturnHideDelay(), 0.1576 + 0.12 + 0.03, 1e-9);
    run("+0.1576");
    EXPECT_EQ(hud->hudView()->progressView()->progress(), 1.0);

    // From a full bar the dismissal starts at once.
    run("proc:transcribing +2");
    // With the bar already full after 2 s of processing, no fill time remains, leaving 0.15 s.
    EXPECT_NEAR(hud->showSuccessAndReturnHideDelay(), 0.15, 1e-9);
}

// Pressing the action hides the window before the callback runs, then calls the dismiss handler
// once and clears the action.
TEST_F(CapsuleWindow, PersistentActionRunsOnceWithTheCapsuleHidden) {
    int dismissals = 0;
    hud->persistentDismissHandler = [&] { ++dismissals; };
    bool hiddenWhenRun = false;
    hud->showActionMessage(QStringLiteral("粘贴失败"), QStringLiteral("复制"), [&] {
        hiddenWhenRun = !hud->isVisible();
        ++actions;
    });
    EXPECT_TRUE(hud->hasPersistentAction());
    run("perform");
    EXPECT_TRUE(hiddenWhenRun);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(hud->hasPersistentAction());
    // The disabled button cannot run it again.
    hud->performPersistentAction();
    EXPECT_EQ(actions, 1);
}

// The close button calls the dismiss handler without running the action. Being replaced, hidden or
// cancelled never calls the handler.
TEST_F(CapsuleWindow, PersistentActionReplacedOrHiddenWithoutItsCloseButton) {
    int dismissals = 0;
    hud->persistentDismissHandler = [&] { ++dismissals; };

    run("action close");
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(actions, 0);

    // Replaced by another presentation: dropped silently.
    run("action result");
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(hud->hasPersistentAction());

    // Dismissed when none is visible: ordered out, no handler.
    hud->dismissPersistentAction();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(shown(), Shown::Hidden);

    // Hidden or cancelled with the action up: the action stays until cleared.
    run("action dismiss");
    EXPECT_TRUE(hud->hasPersistentAction());
    run("cancel +1");
    EXPECT_TRUE(hud->hasPersistentAction());
    hud->dismissPersistentAction();
    EXPECT_FALSE(hud->hasPersistentAction());
    EXPECT_EQ(dismissals, 2);
}

// Whether an action is held follows the action button's visibility, not just the callback given to
// showActionMessage.
TEST_F(CapsuleWindow, NoPersistentActionWhileItsButtonIsHidden) {
    run("action");
    hud->hudView()->actionButton()->hide();
    EXPECT_FALSE(hud->hasPersistentAction());
}

// Each click is forwarded to its target, so two finish clicks give two calls.
TEST_F(CapsuleWindow, RecordingButtonsCallTheirTargets) {
    int cancels = 0;
    int finishes = 0;
    hud->setCancelTarget([&] { ++cancels; });
    hud->setFinishTarget([&] { ++finishes; });
    run("rec");
    hud->hudView()->cancelButton()->click();
    hud->hudView()->finishButton()->click();
    hud->hudView()->finishButton()->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(finishes, 2);
}

// After the window is destroyed with a hand-over and a message timer outstanding, running the
// clock 5 s leaves nothing queued in the scheduler.
TEST_F(CapsuleWindow, DelayedWorkOutlivingTheWindowDoesNothing) {
    run("rec proc:transcribing result");
    hud.reset();
    clock.advance(5);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// A long message widens the capsule instead of wrapping it onto more lines. The window keeps 4 pt
// of padding on each side, so it is the capsule's width plus 8.
TEST_F(CapsuleWindow, MessageCapsuleGrowsAndKeepsItsPadding) {
    const QString text = QStringLiteral("这是一条很长的提示信息，用来检查胶囊在横向上会变宽，而不是换行显示");
    hud->showResult(text);
    const QRect panel = hud->geometry();
    const QRect capsule = hud->hudView()->geometry();
    EXPECT_GT(capsule.width(), 202);
    EXPECT_EQ(capsule.height(), 54);
    EXPECT_EQ(panel.width(), capsule.width() + 8);
    EXPECT_EQ(capsule.x(), 4);
    EXPECT_EQ(hud->hudView()->label()->maximumLines(), 1);
    EXPECT_EQ(hud->hudView()->label()->text(), text);
    // Back to recording, the standard size again at the default place.
    run("rec");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The default place is centred horizontally and 42 pt below the top of the available area, for
    // example x = (1440 - 202) / 2 - 4 = 615 on a 1440-wide area starting at 0. The panel is 210 x
    // 54.
    EXPECT_EQ(hud->geometry(),
              QRect(available.x() + (available.width() - 202) / 2 - 4, available.y() + 42, 210, 54));
}

// Dropped with its bottom 20 pt above the available bottom edge, the 54-pt window overhangs that
// edge. On release it is moved up until its bottom sits 12 pt inside, while x is kept.
TEST_F(CapsuleWindow, DraggedPositionIsRememberedAndUsedNextTime) {
    run("rec");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Dropped partly below the bottom edge: pulled back 12 inside.
    hud->move(available.x() + 100, available.bottom() - 20);
    hud->finishUserDrag();
    const QRect kept = hud->geometry();
    EXPECT_EQ(kept.y() + kept.height(), available.y() + available.height() - 12);
    EXPECT_EQ(kept.x(), available.x() + 100);
    // The saved entry records the screen's identifier and a y position counted from the bottom, so
    // a drop near the bottom stores a small value.
    const auto saved = platform::Defaults::standard().map(LXVoiceHUDSavedPositionKey);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("screen").toString(), LXVoiceHUDDesktop::current().main()->identifier);
    // normalizedY counts from the bottom: near the bottom edge it is small.
    EXPECT_LT(saved->value("normalizedY").toDouble(), 0.1);

    // A wider message comes back at the same centre, rounded to whole points.
    run("result");
    // The next, wider presentation is placed around the remembered centre; whole-point rounding
    // allows up to 0.5 pt of difference.
    const QPointF centre = QRectF(hud->geometry()).center();
    EXPECT_NEAR(centre.x(), QRectF(kept).center().x(), 0.5);
    EXPECT_NEAR(centre.y(), QRectF(kept).center().y(), 0.5);
}

// Ending a drag while nothing is shown writes no position.
TEST_F(CapsuleWindow, DragEndWhileHiddenSavesNothing) {
    hud->finishUserDrag();
    EXPECT_FALSE(platform::Defaults::standard().map(LXVoiceHUDSavedPositionKey));
}

// The window floats as a frameless tool window above others and is shown without being activated,
// so it never takes focus from the application being dictated into.
TEST_F(CapsuleWindow, NeverTakesTheFocus) {
    const Qt::WindowFlags flags = hud->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(hud->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(hud->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(hud->windowTitle(), "Brindlecove 语音胶囊");
}

} // namespace

namespace {

// Builds an event at a global point and maps it into the target. A release reports no buttons
// held, while press and move report the given button, as real mouse events do.
void sendMouse(QWidget *target, QEvent::Type type, const QPointF &global, Qt::MouseButton button) {
    QMouseEvent event(type, target->mapFromGlobal(global), global, button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A move of (2, 3) leaves the window in place, and releasing after it saves nothing. A move of (0,
// 4) starts the drag, after which the window follows the pointer exactly, and the release saves
// the position.
TEST_F(CapsuleWindow, DragMovesOnlyPastTheThresholdAndSavesOnRelease) {
    run("result");
    QWidget *drag = hud->hudView()->dragView();
    const QPoint start = hud->pos();
    const QPointF grab = drag->mapToGlobal(QPointF(drag->width() / 2.0, drag->height() / 2.0));

    sendMouse(drag, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouse(drag, QEvent::MouseMove, grab + QPointF(2, 3), Qt::LeftButton);
    EXPECT_EQ(hud->pos(), start);
    sendMouse(drag, QEvent::MouseButtonRelease, grab + QPointF(2, 3), Qt::LeftButton);
    EXPECT_FALSE(platform::Defaults::standard().map(LXVoiceHUDSavedPositionKey));

    sendMouse(drag, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouse(drag, QEvent::MouseMove, grab + QPointF(0, 4), Qt::LeftButton);
    EXPECT_EQ(hud->pos(), start + QPoint(0, 4));
    sendMouse(drag, QEvent::MouseMove, grab + QPointF(30, 100), Qt::LeftButton);
    EXPECT_EQ(hud->pos(), start + QPoint(30, 100));
    sendMouse(drag, QEvent::MouseButtonRelease, grab + QPointF(30, 100), Qt::LeftButton);
    EXPECT_TRUE(platform::Defaults::standard().map(LXVoiceHUDSavedPositionKey));
}

// A right-button press and move never start a drag, so nothing moves or is saved.
TEST_F(CapsuleWindow, OtherButtonsDoNotDrag) {
    run("rec");
    QWidget *drag = hud->hudView()->dragView();
    const QPoint start = hud->pos();
    const QPointF grab = drag->mapToGlobal(QPointF(5, 5));
    sendMouse(drag, QEvent::MouseButtonPress, grab, Qt::RightButton);
    sendMouse(drag, QEvent::MouseMove, grab + QPointF(50, 50), Qt::RightButton);
    sendMouse(drag, QEvent::MouseButtonRelease, grab + QPointF(50, 50), Qt::RightButton);
    EXPECT_EQ(hud->pos(), start);
    EXPECT_FALSE(platform::Defaults::standard().map(LXVoiceHUDSavedPositionKey));
}

} // namespace
