#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDDragView.h"
#include "capsule/LXHUDProgressView.h"
#include "capsule/LXHUDView.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Frames are laid out with y growing upwards from the capsule's bottom edge; these are the
// same frames in Qt's y-down widget coordinates of a 202 x 54 capsule.
class CapsuleViewLayout : public testing::Test {
protected:
    CapsuleViewLayout() { view.setGeometry(4, 0, 202, 54); }

    testsupport::ManualScheduler clock;
    LXHUDView view{clock};
};

TEST_F(CapsuleViewLayout, RecordingPutsTheButtonsBesideTheMeter) {
    view.layoutRecordingContent();
    view.showRecording();
    EXPECT_EQ(view.cancelButton()->buttonFrame(), QRect(14, 10, 34, 34));
    EXPECT_EQ(view.finishButton()->buttonFrame(), QRect(154, 10, 34, 34));
    EXPECT_EQ(view.waveView()->geometry(), QRect(62, 9, 78, 36));
    // The drag area covers only the meter, so the buttons stay clickable.
    EXPECT_EQ(view.dragView()->geometry(), view.waveView()->geometry());
    EXPECT_TRUE(view.isShowingRecording());
    EXPECT_FALSE(view.isShowingProcessingProgress());
}

// The hairline on top of everything and the meter let presses through to the buttons and
// the drag area; a round button's widget reaches 1 pt beyond its frame without taking it.
TEST_F(CapsuleViewLayout, PressesReachTheButtonsAndTheDragArea) {
    view.layoutRecordingContent();
    view.showRecording();
    EXPECT_EQ(view.childAt(31, 27), view.cancelButton());
    EXPECT_EQ(view.childAt(171, 27), view.finishButton());
    EXPECT_EQ(view.childAt(101, 27), view.dragView());
    EXPECT_EQ(view.childAt(101, 1), nullptr); // the body itself, under the hairline
    int clicks = 0;
    QObject::connect(view.cancelButton(), &QAbstractButton::clicked, [&clicks] { ++clicks; });
    for (const QPointF at : {QPointF(0, 17), QPointF(1, 17)}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view.cancelButton()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.cancelButton(), &press);
    }
    EXPECT_EQ(clicks, 1);
}

TEST_F(CapsuleViewLayout, ActionMessageLinesFromTheTop) {
    struct Case {
        const char *name;
        QString message;
        QString first;
        QString second;
        int firstY;
        int secondY;
    };
    const Case cases[] = {
        // The upper line (27 from the bottom) is 11 from the top, the lower one 27.
        {"two lines", QStringLiteral("粘贴失败，可复制结果"), QStringLiteral("粘贴失败，可"),
         QStringLiteral("复制结果"), 11, 27},
        {"one line centred", QStringLiteral("转写失败"), QStringLiteral("转写失败"), QString(), 19, -1},
        {"third line dropped", QStringLiteral("一二三四五六七八九十一二三四五六七八九"),
         QStringLiteral("一二三四五六"), QStringLiteral("七八九十一二"), 11, 27},
        {"empty message shows only the buttons", QString(), QString(), QString(), -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.showActionMessage(c.message, QString());
        EXPECT_EQ(view.actionButton()->buttonFrame(), QRect(112, 10, 42, 34));
        EXPECT_EQ(view.actionCloseButton()->buttonFrame(), QRect(158, 10, 34, 34));
        EXPECT_TRUE(view.actionButton()->text().isEmpty());
        EXPECT_TRUE(view.label()->isHidden());
        EXPECT_EQ(view.actionTextFirstLine()->isHidden(), c.firstY < 0);
        EXPECT_EQ(view.actionTextSecondLine()->isHidden(), c.secondY < 0);
        EXPECT_EQ(view.actionTextFirstLine()->text(), c.first);
        EXPECT_EQ(view.actionTextSecondLine()->text(), c.second);
        if (c.firstY >= 0) {
            EXPECT_EQ(view.actionTextFirstLine()->geometry(), QRect(20, c.firstY, 84, 16));
        }
        if (c.secondY >= 0) {
            EXPECT_EQ(view.actionTextSecondLine()->geometry(), QRect(20, c.secondY, 84, 16));
        }
    }
}

TEST_F(CapsuleViewLayout, MessageKeepsThePausedBarForLater) {
    view.showProcessing(QStringLiteral("transcribing"), true);
    clock.advance(0.35);
    const double progress = view.progressView()->progress();
    view.showReadyMessage(QStringLiteral("已复制"));
    EXPECT_FALSE(view.isShowingProcessingProgress());
    EXPECT_EQ(view.label()->geometry(), QRect(24, 0, 154, 54));
    view.showProcessing(QStringLiteral("polishing"), false);
    EXPECT_GE(view.progressView()->progress(), progress);
    EXPECT_EQ(view.progressView()->stageName(), "polishing");
    EXPECT_EQ(view.dragView()->geometry(), view.rect());
}

TEST_F(CapsuleViewLayout, FullBarFinishesAtOnce) {
    view.showProcessing(QStringLiteral("transcribing"), true);
    clock.advance(2);
    EXPECT_EQ(view.finishProcessingProgressAccelerated(), 0);
    EXPECT_EQ(view.progressView()->progress(), 1.0);
}

} // namespace
