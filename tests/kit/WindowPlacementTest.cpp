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

// The frames of the first launch's windows under openbox, decorations included: the Control
// Center, the accessibility guide and the sign-in window.
const QSize kControlCenter(982, 645);
const QSize kGuide(382, 239);
const QSize kSignIn(502, 515);

// Opens the windows one after another as the launch does, each while the ones before may still
// move aside, and returns their frames then.
QList<QRect> openTogether(const QRect &available, const QList<QSize> &sizes) {
    QList<QRect> shown;
    for (const QSize &size : sizes)
        shown = LXCCOpeningFrames(available, shown, true, size);
    return shown;
}

bool apart(const QList<QRect> &frames) {
    for (qsizetype i = 0; i < frames.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (overlap(frames[i], frames[j]) > 0)
                return false;
    return true;
}

TEST(WindowPlacement, TheFirstLaunchsWindowsOpenApartInsideTheWorkAreaWhereTheScreenAllows) {
    const struct {
        const char *name;
        QRect available;
        bool apart;
    } screens[] = {
        {"2560 x 1440 below a top panel", QRect(0, 32, 2560, 1408), true},
        {"1920 x 1080 below a top panel", QRect(0, 32, 1920, 1048), true},
        {"1920 x 1080 beside a left panel", QRect(48, 0, 1872, 1080), true},
        {"1680 x 1050 above a bottom panel", QRect(0, 0, 1680, 1018), true},
        {"1600 x 900 below a top panel", QRect(0, 27, 1600, 873), true},
        {"1440 x 900 below a top panel", QRect(0, 32, 1440, 868), false},
        {"1366 x 768 laptop", QRect(0, 0, 1366, 728), false},
        {"1280 x 800 below a top panel", QRect(0, 32, 1280, 768), false},
        {"the right screen of two, below its panel", QRect(1920, 32, 1920, 1048), true},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.name);
        const QList<QRect> frames = openTogether(screen.available, {kControlCenter, kGuide, kSignIn});
        ASSERT_EQ(frames.size(), 3);
        for (const QRect &frame : frames)
            EXPECT_TRUE(screen.available.contains(frame)) << frame.x() << "," << frame.y();
        EXPECT_EQ(apart(frames), screen.apart);
        if (screen.apart)
            continue;
        // Too small: the guide cannot miss the Control Center, but covers the least of it it
        // can, never its middle, where the pages are; the sign-in window leaves the guide in view.
        EXPECT_LT(overlap(frames[1], frames[0]), qint64(kGuide.width()) * kGuide.height() / 2);
        EXPECT_FALSE(frames[1].contains(frames[0].center()));
        EXPECT_EQ(overlap(frames[2], frames[1]), 0);
    }
}

TEST(WindowPlacement, PanelsThatReserveNoStripAreLeftOutOfTheArea) {
    const QRect screen(0, 0, 1280, 800);
    const struct {
        const char *name;
        QRect available;
        QList<QRect> panels;
        QRect area;
    } cases[] = {
        {"a tray host at the top right, holding one icon",
         screen,
         {QRect(1256, 0, 24, 32)},
         QRect(0, 32, 1280, 768)},
        {"the same before its icon docked", screen, {QRect(1278, 0, 2, 32)}, QRect(0, 32, 1280, 768)},
        {"a bar along the bottom", screen, {QRect(0, 770, 1280, 30)}, QRect(0, 0, 1280, 770)},
        {"a dock along the left", screen, {QRect(0, 0, 48, 800)}, QRect(48, 0, 1232, 800)},
        {"a dock centred on the right", screen, {QRect(1232, 200, 48, 400)}, QRect(0, 0, 1232, 800)},
        {"a panel that reserved its strip",
         QRect(0, 32, 1280, 768),
         {QRect(0, 0, 1280, 32)},
         QRect(0, 32, 1280, 768)},
        {"one floating away from the edges", screen, {QRect(400, 300, 300, 40)}, screen},
        {"one covering the whole screen", screen, {screen}, screen},
        {"a top panel and a left dock",
         screen,
         {QRect(0, 0, 1280, 28), QRect(0, 28, 56, 772)},
         QRect(56, 28, 1224, 772)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXCCAreaBesidePanels(c.available, c.panels), c.area);
    }
}

TEST(WindowPlacement, WindowsMoveAsideOnlyWhenTheNewOneFindsNoPlaceBesideThem) {
    const QRect available(0, 32, 2560, 1408);
    // The first window alone is centred, and a big screen has room beside it for the others.
    const QList<QRect> frames = openTogether(available, {kControlCenter, kGuide, kSignIn});
    EXPECT_EQ(frames[0], QRect(QPoint(789, 413), kControlCenter));
    EXPECT_TRUE(apart(frames));

    // A screen where the sign-in window finds no place beside the centred Control Center: all
    // of them side by side, the block centred, only when the open ones may move.
    const QRect hd(0, 32, 1920, 1048);
    const QList<QRect> before = openTogether(hd, {kControlCenter, kGuide});
    ASSERT_TRUE(apart(before));
    const QList<QRect> moved = LXCCOpeningFrames(hd, before, true, kSignIn);
    EXPECT_EQ(moved, LXCCSideBySideFrames(hd, {kControlCenter, kGuide, kSignIn}));
    EXPECT_NE(moved[0], before[0]);

    // Windows the user moved, or that opened a while ago, stay where they are.
    const QList<QRect> kept = LXCCOpeningFrames(hd, before, false, kSignIn);
    EXPECT_EQ(kept.mid(0, 2), before);
    EXPECT_TRUE(hd.contains(kept[2]));
    EXPECT_EQ(overlap(kept[2], before[1]), 0);
}

TEST(WindowPlacement, SideBySideFramesFillRowsThenTheLastColumnAndNeverLeaveTheArea) {
    const struct {
        const char *name;
        QRect available;
        QList<QRect> frames; // empty: no room
    } cases[] = {
        {"one row",
         QRect(0, 0, 1000, 500),
         {QRect(100, 150, 300, 200), QRect(416, 200, 200, 100), QRect(632, 175, 268, 150)}},
        {"the third below the second",
         QRect(0, 0, 700, 600),
         {QRect(58, 200, 300, 200), QRect(408, 167, 200, 100), QRect(374, 283, 268, 150)}},
        {"no room", QRect(0, 0, 560, 300), {}},
        {"a window larger than the area", QRect(0, 0, 280, 1000), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXCCSideBySideFrames(c.available, {QSize(300, 200), QSize(200, 100), QSize(268, 150)}),
                  c.frames);
    }
}

TEST(WindowPlacement, AWindowLargerThanTheScreenStartsAtItsTopLeft) {
    const QRect available(0, 30, 800, 570);
    EXPECT_EQ(LXCCOpeningPosition(available, kControlCenter, {}), QPoint(0, 30));
    EXPECT_EQ(LXCCOpeningPosition(available, kControlCenter, {QRect(100, 100, 300, 200)}), QPoint(0, 30));
}

// Real windows: each placed window counts for the next while it is visible, and may move
// aside for it until the user moves it.
TEST(WindowPlacement, WindowsOpenedTogetherSitSideBySideOnTheScreen) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // The offscreen platform's screen, 800 x 800: the two windows below do not fit beside the
    // first one centred, but do side by side.
    ASSERT_EQ(available.size(), QSize(800, 800));
    auto window = [](const QSize &size) {
        auto widget = std::make_unique<QWidget>();
        widget->resize(size);
        return widget;
    };
    auto first = window({420, 320});
    LXCCPlaceOpeningWindow(first.get());
    first->show();
    // Centred up to the window manager's frame, which a window not yet shown does not have.
    const auto offCentre = [&] {
        return (first->frameGeometry().center() - available.center()).manhattanLength();
    };
    EXPECT_LE(offCentre(), 4);

    // No room beside the centred window: both side by side, the first moved aside.
    auto second = window({240, 260});
    LXCCPlaceOpeningWindow(second.get());
    second->show();
    for (QWidget *each : {first.get(), second.get()})
        EXPECT_TRUE(available.contains(each->frameGeometry()));
    EXPECT_FALSE(second->frameGeometry().intersects(first->frameGeometry()));
    EXPECT_GT(offCentre(), 4);

    // Once the user moved a window, it stays where they put it, and so do the others.
    first->move(first->pos() + QPoint(7, 9));
    const QPoint userPlace = first->pos();
    const QPoint secondPlace = second->pos();
    auto third = window({240, 260});
    LXCCPlaceOpeningWindow(third.get());
    third->show();
    EXPECT_EQ(first->pos(), userPlace);
    EXPECT_EQ(second->pos(), secondPlace);
    EXPECT_TRUE(available.contains(third->frameGeometry()));
    EXPECT_FALSE(third->frameGeometry().intersects(second->frameGeometry()));

    // A window placed on its first opening stays where it is when it opens again.
    second->hide();
    LXCCPlaceWindowOnFirstOpening(second.get());
    EXPECT_EQ(second->pos(), secondPlace);

    // A closed window no longer counts: the next one may take its place.
    third->hide();
    auto fourth = window({240, 260});
    LXCCPlaceOpeningWindow(fourth.get());
    EXPECT_FALSE(QRect(fourth->pos(), fourth->size()).intersects(first->frameGeometry()));
    EXPECT_TRUE(available.contains(QRect(fourth->pos(), fourth->size())));
}

} // namespace
