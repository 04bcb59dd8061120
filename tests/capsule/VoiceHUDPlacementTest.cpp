/*
 * Checks where the capsule appears and where a dragged capsule is kept, on a fixed two-screen
 * desktop in y-up coordinates. LXVoiceHUDCapsuleFrame turns an optional saved map (screen
 * identifier plus centre fractions) into a frame, and falls back to a default on the main screen.
 * LXVoiceHUDDropCapsule clamps a dropped frame onto the best screen and returns the map to save.
 * The drop test feeds that map back to LXVoiceHUDCapsuleFrame to prove the round trip. The last
 * test uses the live Qt screens to check the y-down conversion.
 */
#include "capsule/LXVoiceHUDPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <ostream>

// Lets failing rectangle comparisons print their position and size.
void PrintTo(const QRectF &r, std::ostream *os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

// Desktop coordinates, y up: a 1440 x 900 main screen with a 25 pt panel along its top, and a
// 1920 x 1080 screen to its right.
LXVoiceHUDDesktop twoScreens() {
    LXVoiceHUDDesktop desktop;
    // Each entry is the identifier, the full frame, then the visible frame. Only the main screen's
    // visible frame is shorter, by the 25 pt panel.
    desktop.screens = {
        {QStringLiteral("DP-1"), QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)},
        {QStringLiteral("HDMI-1"), QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1080)},
    };
    desktop.mainScreen = 0;
    desktop.flipLine = 900;
    return desktop;
}

// Leaves out a coordinate whose QVariant is invalid, so cases can test a missing key separately
// from an unusable value.
QVariantMap saved(const QString &screen, const QVariant &x, const QVariant &y) {
    QVariantMap map{{QStringLiteral("screen"), screen}};
    if (x.isValid())
        map.insert(QStringLiteral("normalizedX"), x);
    if (y.isValid())
        map.insert(QStringLiteral("normalizedY"), y);
    return map;
}

struct PlacementCase {
    const char *name;
    std::optional<QVariantMap> saved;
    QSizeF size;
    QRectF expected;
};

TEST(CapsulePlacement, FollowsTheSavedPositionOrTheDefault) {
    // Default placement gives x = (1440 − 202) / 2 = 619 and y = 875 − 42 − 54 = 779. Saved
    // fractions place the centre: 1440 + 0.25 × 1920 = 1920 and 0.5 × 1080 = 540 give (1819, 513).
    // The frame is then kept 12 inside the visible frame, so a 600-wide frame centred at x 1440
    // ends at 1440 − 12 − 600 = 828.
    const PlacementCase cases[] = {
        // Top edge 42 below the top of the visible frame (875), centred.
        {"first run", std::nullopt, QSizeF(202, 54), QRectF(619, 779, 202, 54)},
        {"default for a larger message keeps the top edge", std::nullopt, QSizeF(400, 100),
         QRectF(520, 733, 400, 100)},
        {"saved on the second screen", saved("HDMI-1", 0.25, 0.5), QSizeF(202, 54),
         QRectF(1819, 513, 202, 54)},
        {"same fractions, larger message, same centre", saved("HDMI-1", 0.25, 0.5), QSizeF(400, 100),
         QRectF(1720, 490, 400, 100)},
        {"disconnected screen gives the default on the main screen", saved("HDMI-2", 0.25, 0.5),
         QSizeF(202, 54), QRectF(619, 779, 202, 54)},
        {"empty screen identifier", saved("", 0.25, 0.5), QSizeF(202, 54), QRectF(619, 779, 202, 54)},
        {"far right, wide message pushed 12 inside", saved("DP-1", 1.0, 0.5), QSizeF(600, 54),
         QRectF(828, 410.5, 600, 54)},
        {"corner pulled in by the margin", saved("DP-1", 0.0, 0.0), QSizeF(202, 54), QRectF(12, 12, 202, 54)},
        {"fractions outside 0...1 are limited", saved("DP-1", 3.0, -2.0), QSizeF(202, 54),
         QRectF(1226, 12, 202, 54)},
        {"wider than the visible frame is centred", std::nullopt, QSizeF(1500, 54),
         QRectF(-30, 779, 1500, 54)},
        {"numbers written as text", saved("HDMI-1", "0.25", "0.5abc"), QSizeF(202, 54),
         QRectF(1819, 513, 202, 54)},
        {"missing y gives the default on the saved screen", saved("HDMI-1", 0.25, QVariant()),
         QSizeF(202, 54), QRectF(2299, 984, 202, 54)},
        {"a list is no coordinate", saved("HDMI-1", QVariantList{1}, 0.5), QSizeF(202, 54),
         QRectF(2299, 984, 202, 54)},
    };
    const LXVoiceHUDDesktop desktop = twoScreens();
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Per the last rows, a text value is read by its leading number. A list or a missing
        // coordinate drops to the default on the saved screen, not the main one: x = 2400 − 101 =
        // 2299 and y = 1080 − 42 − 54 = 984.
        EXPECT_EQ(LXVoiceHUDCapsuleFrame(desktop, c.saved, c.size), c.expected);
    }
}

TEST(CapsulePlacement, WithoutScreensUsesAnEmptyRectangleUnconstrained) {
    // With no screens the default is computed around an empty rectangle at the origin, giving x =
    // −101 and y = 0 − 42 − 54 = −96, with no 12 pt margin clamp.
    EXPECT_EQ(LXVoiceHUDCapsuleFrame(LXVoiceHUDDesktop(), std::nullopt, QSizeF(202, 54)),
              QRectF(-101, -96, 202, 54));
}

TEST(CapsulePlacement, MainScreenMissingFallsBackToTheFirst) {
    LXVoiceHUDDesktop desktop = twoScreens();
    desktop.screens.erase(desktop.screens.begin());
    desktop.mainScreen.reset();
    // Only HDMI-1 remains and no main index is set, so the default lands on it at (2299, 984).
    EXPECT_EQ(LXVoiceHUDCapsuleFrame(desktop, std::nullopt, QSizeF(202, 54)), QRectF(2299, 984, 202, 54));
}

struct DropCase {
    const char *name;
    QRectF dropped;
    QRectF kept;
    QString screen;
};

TEST(CapsuleDrop, KeepsTheCapsuleOnTheScreenHoldingMostOfItAndSavesItsCentre) {
    // The screen chosen is the one overlapping the dropped frame most, and the frame is clamped 12
    // inside its visible frame. The span 1300–1502 overlaps DP-1 by 140 and HDMI-1 by 62, giving x
    // = 1440 − 12 − 202 = 1226. The span 1400–1602 overlaps HDMI-1 by 162, giving 1440 + 12 =
    // 1452. A frame that overlaps nothing falls to the main screen.
    const DropCase cases[] = {
        {"inside the main screen", QRectF(300, 200, 202, 54), QRectF(300, 200, 202, 54), "DP-1"},
        {"partly off the right edge of the main screen", QRectF(1300, 400, 202, 54),
         QRectF(1226, 400, 202, 54), "DP-1"},
        {"mostly on the second screen", QRectF(1400, 400, 202, 54), QRectF(1452, 400, 202, 54), "HDMI-1"},
        {"below every screen goes to the main screen", QRectF(300, -500, 202, 54), QRectF(300, 12, 202, 54),
         "DP-1"},
    };
    const LXVoiceHUDDesktop desktop = twoScreens();
    for (const DropCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LXVoiceHUDDropResult> result = LXVoiceHUDDropCapsule(desktop, c.dropped);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->capsule, c.kept);
        ASSERT_TRUE(result->savedPosition);
        const LXVoiceHUDScreen *screen = LXVoiceHUDScreenForIdentifier(desktop, c.screen);
        EXPECT_EQ(result->savedPosition->value("screen").toString(), c.screen);
        EXPECT_DOUBLE_EQ(result->savedPosition->value("normalizedX").toDouble(),
                         (c.kept.center().x() - screen->visibleFrame.x()) / screen->visibleFrame.width());
        EXPECT_DOUBLE_EQ(result->savedPosition->value("normalizedY").toDouble(),
                         (c.kept.center().y() - screen->visibleFrame.y()) / screen->visibleFrame.height());
        // Shown again, the capsule comes back where it was dropped.
        EXPECT_EQ(LXVoiceHUDCapsuleFrame(desktop, result->savedPosition, c.kept.size()), c.kept);
    }
}

TEST(CapsuleDrop, NothingToSaveWithoutAUsableArea) {
    // An empty desktop gives no result at all. A screen whose visible frame has zero height still
    // returns a frame, but no saved position, since a fraction of a zero height cannot be formed.
    EXPECT_FALSE(LXVoiceHUDDropCapsule(LXVoiceHUDDesktop(), QRectF(0, 0, 202, 54)));
    LXVoiceHUDDesktop desktop;
    desktop.screens = {{QStringLiteral("X"), QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 0)}};
    const auto result = LXVoiceHUDDropCapsule(desktop, QRectF(10, 10, 202, 54));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->savedPosition);
}

TEST(CapsuleScreens, IdentifierIsTheNameElseTheFrame) {
    EXPECT_EQ(LXVoiceHUDScreenIdentifier(QStringLiteral("DP-1"), QRectF(0, 0, 10, 10)), "DP-1");
    // An unnamed screen is identified by its frame written as {{x, y}, {w, h}}, and an empty
    // identifier matches no screen.
    EXPECT_EQ(LXVoiceHUDScreenIdentifier(QString(), QRectF(1440, 0, 1920, 1080)),
              "{{1440, 0}, {1920, 1080}}");
    EXPECT_EQ(LXVoiceHUDScreenForIdentifier(twoScreens(), QString()), nullptr);
}

TEST(CapsuleScreens, BestScreenTieGoesToTheFirst) {
    const LXVoiceHUDDesktop desktop = twoScreens();
    // The frame spans 1340–1540, so it has 100 pt on each screen, and the equal overlap goes to
    // the earlier screen in the list.
    EXPECT_EQ(LXVoiceHUDBestScreenForFrame(desktop, QRectF(1340, 0, 200, 50))->identifier, "DP-1");
}

TEST(CapsuleScreens, QtScreensConvertToYUpAndBack) {
    const LXVoiceHUDDesktop desktop = LXVoiceHUDDesktop::current();
    ASSERT_FALSE(desktop.screens.empty());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Needs a running display with at least one screen. The frame is built in y-up coordinates and
    // converted with toQt before it is compared with Qt's availableGeometry.
    const QRectF capsule = desktop.toQt(LXVoiceHUDCapsuleFrame(desktop, std::nullopt, QSizeF(202, 54)));
    // In Qt's y-down coordinates the default capsule's top edge is 42 below the usable top.
    EXPECT_EQ(capsule.y(), available.y() + 42);
    EXPECT_EQ(capsule.center().x(), available.x() + available.width() / 2.0);
    EXPECT_EQ(desktop.fromQt(desktop.toQt(QRectF(3, 4, 5, 6))), QRectF(3, 4, 5, 6));
}

} // namespace
