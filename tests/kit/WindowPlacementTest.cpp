#include "kit/LXCCWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

qint64 overlap(const QRect &a, const QRect &b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The frames of the first launch's windows, decorations included: the Control Center, the
// accessibility guide and the sign-in window.
const QSize kControlCenter(980, 650);
const QSize kGuide(470, 240);
const QSize kSignIn(500, 640);

// Opens the windows one after another as the launch does and returns their frames.
QList<QRect> openInTurn(const QRect &available, const QList<QSize> &sizes) {
    QList<QRect> shown;
    for (const QSize &size : sizes)
        shown << QRect(LXCCOpeningPosition(available, size, shown), size);
    return shown;
}

TEST(WindowPlacement, TheFirstWindowIsCentredAndTheNextOnesCoverNoneWhereTheScreenHasRoom) {
    const QRect available(0, 32, 2560, 1408); // a 1440-pixel screen below a top panel
    const QList<QRect> frames = openInTurn(available, {kControlCenter, kGuide, kSignIn});
    EXPECT_EQ(frames[0], QRect(QPoint(790, 411), kControlCenter));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(available.contains(frames[i])) << i;
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_EQ(overlap(frames[i], frames[j]), 0) << i << " covers " << j;
    }
}

TEST(WindowPlacement, WhereTheScreenIsTooSmallAWindowStillLeavesTheOneBeforeUncoveredIfItCan) {
    const struct {
        const char *name;
        QRect available;
    } screens[] = {
        {"1920 x 1080 below a panel", QRect(0, 32, 1920, 1048)},
        {"1366 x 768 laptop", QRect(0, 0, 1366, 728)},
        {"1600 x 900", QRect(0, 27, 1600, 873)},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.name);
        const QList<QRect> frames = openInTurn(screen.available, {kControlCenter, kGuide, kSignIn});
        for (const QRect &frame : frames)
            EXPECT_TRUE(screen.available.contains(frame)) << frame.x() << "," << frame.y();
        // The guide cannot miss the Control Center, but covers the least of it it can: never its
        // middle, where the pages are.
        EXPECT_LT(overlap(frames[1], frames[0]), qint64(kGuide.width()) * kGuide.height() / 2);
        EXPECT_FALSE(frames[1].contains(frames[0].center()));
        // The sign-in window leaves the guide in view.
        EXPECT_EQ(overlap(frames[2], frames[1]), 0);
    }
}

TEST(WindowPlacement, AWindowLargerThanTheScreenStartsAtItsTopLeft) {
    const QRect available(0, 30, 800, 570);
    EXPECT_EQ(LXCCOpeningPosition(available, kControlCenter, {}), QPoint(0, 30));
    EXPECT_EQ(LXCCOpeningPosition(available, kControlCenter, {QRect(100, 100, 300, 200)}), QPoint(0, 30));
}

// Real windows: each placed window counts for the next while it is visible.
TEST(WindowPlacement, WindowsOpenedTogetherSitSideBySideOnTheScreen) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    auto window = [](const QSize &size) {
        auto widget = std::make_unique<QWidget>();
        widget->resize(size);
        return widget;
    };
    auto first = window({420, 320});
    auto second = window({260, 140});
    auto third = window({240, 260});
    for (QWidget *each : {first.get(), second.get(), third.get()}) {
        LXCCPlaceOpeningWindow(each);
        each->show();
    }
    // Centred up to the window manager's frame, which a window not yet shown does not have.
    EXPECT_LE((first->frameGeometry().center() - available.center()).manhattanLength(), 4);
    for (QWidget *each : {first.get(), second.get(), third.get()})
        EXPECT_TRUE(available.contains(each->frameGeometry()));
    EXPECT_FALSE(second->frameGeometry().intersects(first->frameGeometry()));
    EXPECT_FALSE(third->frameGeometry().intersects(second->frameGeometry()));

    // A window placed on its first opening stays where it is when it opens again.
    second->move(second->pos() + QPoint(7, 9));
    const QPoint moved = second->pos();
    LXCCPlaceWindowOnFirstOpening(second.get());
    EXPECT_EQ(second->pos(), moved);

    // A closed window no longer counts: the next one may take its place.
    second->hide();
    third->hide();
    auto fourth = window({260, 140});
    LXCCPlaceOpeningWindow(fourth.get());
    EXPECT_EQ(fourth->pos(), moved - QPoint(7, 9));
}

} // namespace
