#include "capsule/LXHUDChrome.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "capsule/LXVoiceHUDSnapshot.h"
#include "platform/Appearance.h"
#include "support/ManualScheduler.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {

// Colours the capsule must show at a point, in window points (the capsule starts 4 pt in).
struct Sample {
    const char *what;
    double x, y;
    QColor colour;
    int tolerance;
};

const QColor tint(28, 28, 30, 173);

class CapsuleRender : public testing::Test {
protected:
    void SetUp() override { platform::setApplicationAppearance(platform::AppearanceMode::Dark); }
    void TearDown() override { platform::setApplicationAppearance(platform::AppearanceMode::System); }

    // Lets the level meter's smoothing catch up with the level, one display frame at a time.
    void settleMeter() {
        for (int frame = 0; frame < 60; ++frame) {
            clock.advance(1.0 / 60);
            hud.hudView()->frameClock()->tick();
        }
    }

    testsupport::ManualScheduler clock;
    LXHUDWindow hud{clock};
};

// Every presentation at 1x and 2x: the right size, nothing outside the capsule's rounded
// shape, and its colours where the drawing puts them. With BRINDLECOVE_RENDER_DIR set the
// images are also written there as PNG, for a person to look at.
TEST_F(CapsuleRender, EveryPresentationAtBothScales) {
    const QColor finishFill(247, 247, 247, 255);
    const QColor roundFill(72, 72, 74, 185); // white at 0.14 over the tint
    const QColor textFill(66, 66, 67, 183);  // white at 0.12 over the tint
    const QColor meter(48, 190, 172, 255);
    const QColor barStart(71, 71, 71, 250); // grey 0.285 at 0.94 over the tint
    const QColor barEnd(53, 53, 53, 252);   // grey 0.205 at 0.95 over the tint
    const struct Presentation {
        const char *name;
        std::function<void()> show;
        std::vector<Sample> samples;
        int lightPixelsAtLeast; // text drawn in the capsule's light text colour
    } presentations[] = {
        {"recording-quiet",
         [&] {
             hud.showRecording();
             hud.setWaveLevel(0.05);
             settleMeter();
         },
         {{"body", 60, 27, tint, 3},
          {"cancel", 24, 27, roundFill, 4},
          {"finish", 164, 27, finishFill, 2},
          {"middle bar", 101.5, 27, meter, 8},
          {"above a quiet bar", 101.5, 20, tint, 3}},
         0},
        {"recording-loud",
         [&] {
             hud.setWaveLevel(0.72);
             settleMeter();
         },
         {{"middle bar", 101.5, 27, meter, 8}, {"above the middle", 101.5, 20, meter, 12}},
         0},
        {"processing",
         [&] {
             hud.showProcessing(QStringLiteral("transcribing"));
             clock.advance(0.18 + 0.35); // hand-over, then 0.46 of the width
         },
         {{"fill start", 20, 27, barStart, 6}, {"unfilled", 190, 27, tint, 3}},
         0},
        {"success",
         [&] {
             hud.showProcessing(QStringLiteral("polishing"));
             clock.advance(hud.showSuccessAndReturnHideDelay() - 0.15);
         },
         {{"fill end", 196, 27, barEnd, 8}},
         0},
        {"error",
         [&] { hud.showError(QStringLiteral("✕ 失败：请求超时")); },
         {{"beside the text", 20, 27, tint, 3}},
         40},
        {"action",
         [&] {
             hud.showActionMessage(QStringLiteral("粘贴失败，结果已保留"), QStringLiteral("复制"), [] {});
         },
         {{"action button", 120, 27, textFill, 4}, {"close button", 167, 27, roundFill, 4}},
         60},
        {"four-lines",
         [&] { hud.showResult(QStringLiteral("第一行文字\n第二行文字\n第三行文字\n第四行文字")); },
         {{"left of the text", 20, 30, tint, 3}},
         150},
    };
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    for (const Presentation &p : presentations) {
        p.show();
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << p.name << " at " << scale << "x");
            const QImage image =
                LXVoiceHUDRenderImage(*hud.hudContainerView(), scale).convertToFormat(QImage::Format_ARGB32);
            if (!folder.isEmpty())
                image.save(
                    QDir(folder).filePath(QStringLiteral("capsule-%1-%2x.png").arg(p.name).arg(scale)));
            ASSERT_EQ(image.size(), hud.size() * scale);
            const int w = image.width(), h = image.height();
            const int pad = static_cast<int>(4 * scale);
            for (const QPoint corner :
                 {QPoint(pad, 0), QPoint(w - pad - 1, 0), QPoint(pad, h - 1), QPoint(w - pad - 1, h - 1)})
                EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
            for (int y = 0; y < h; ++y) {
                EXPECT_EQ(qAlpha(image.pixel(pad - 1, y)), 0);
                EXPECT_EQ(qAlpha(image.pixel(w - pad, y)), 0);
            }
            for (const Sample &s : p.samples) {
                const QColor c =
                    image.pixelColor(static_cast<int>(s.x * scale), static_cast<int>(s.y * scale));
                EXPECT_NEAR(c.red(), s.colour.red(), s.tolerance) << s.what;
                EXPECT_NEAR(c.green(), s.colour.green(), s.tolerance) << s.what;
                EXPECT_NEAR(c.blue(), s.colour.blue(), s.tolerance) << s.what;
                EXPECT_NEAR(c.alpha(), s.colour.alpha(), s.tolerance) << s.what;
            }
            int light = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = pad; x < w - pad; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    light += qRed(pixel) > 180 && qGreen(pixel) > 180 && qAlpha(pixel) > 200 ? 1 : 0;
                }
            }
            if (p.lightPixelsAtLeast > 0) {
                EXPECT_GE(light, p.lightPixelsAtLeast * scale * scale);
            }
            // The hairline lights the top edge above the tint.
            const int top = std::max(qRed(image.pixel(w / 2, 0)), qRed(image.pixel(w / 2, 1)));
            EXPECT_GT(top, 28) << "hairline";
        }
    }
    // The four-line message grew downwards for its lines.
    EXPECT_GT(hud.height(), 54 + 3 * 16);
}

// In a light appearance the meter's bars stand on a deeper teal; the body stays dark.
TEST_F(CapsuleRender, LightAppearanceDeepensTheMeterOnly) {
    platform::setApplicationAppearance(platform::AppearanceMode::Light);
    hud.showRecording();
    const QImage image =
        LXVoiceHUDRenderImage(*hud.hudContainerView(), 2).convertToFormat(QImage::Format_ARGB32);
    const QColor foot = image.pixelColor(203, 61); // middle bar, just above its lower end
    EXPECT_NEAR(foot.red(), 20, 8);
    EXPECT_NEAR(foot.green(), 160, 8);
    EXPECT_NEAR(foot.blue(), 145, 8);
    const QColor body = image.pixelColor(120, 54);
    EXPECT_NEAR(body.red(), 28, 1);
    EXPECT_NEAR(body.blue(), 30, 1);
    EXPECT_EQ(body.alpha(), 173);
}

TEST(CapsuleChrome, ScaleAndShape) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct { double ratio, scale; } scales[] = {{2, 2}, {1.5, 1.5}, {1, 1}, {0.5, 1}, {0, 1}, {nan, 1}};
    for (const auto &s : scales)
        EXPECT_EQ(LXVoiceHUDBackingScale(s.ratio), s.scale) << s.ratio;

    // On a 2x display the hairline's path lies half a point inside, with radius 26.5 pt.
    const QPainterPath border = LXVoiceHUDCreateCapsulePath(QRectF(0, 0, 202, 54), 0.5);
    EXPECT_EQ(border.boundingRect(), QRectF(0.5, 0.5, 201, 53));
    EXPECT_TRUE(border.contains(QPointF(0.5 + 26.5, 27)));
    EXPECT_FALSE(border.contains(QPointF(1.5, 1.5))); // the rounded corner is cut away
    EXPECT_TRUE(LXVoiceHUDCreateCapsulePath(QRectF(0, 0, 2, 54), 1).isEmpty());
    EXPECT_TRUE(LXVoiceHUDCreateCapsulePath(QRectF(), 0).isEmpty());
    // Narrower than tall: the radius stays within half the width.
    EXPECT_EQ(LXVoiceHUDCreateCapsulePath(QRectF(0, 0, 10, 54), 0).boundingRect(), QRectF(0, 0, 10, 54));
}

int brightPixels(const QImage &image) {
    int bright = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bright += qRed(image.pixel(x, y)) > 210 ? 1 : 0;
    return bright;
}

void saveForPeople(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(QDir(folder).filePath(name));
}

// Once the bar is full the shimmer lights the characters; before that nothing is that bright.
TEST_F(CapsuleRender, ShimmerLightsTheCharactersOfAFullBar) {
    hud.configureProcessingWithMessage(QStringLiteral("transcribing"), true);
    clock.advance(1.3);
    const QImage filling =
        LXVoiceHUDRenderImage(*hud.hudContainerView(), 2).convertToFormat(QImage::Format_ARGB32);
    clock.advance(0.1 + 0.55); // 0.46 into the shimmer's cycle: the band is halfway through its sweep
    const QImage shimmer =
        LXVoiceHUDRenderImage(*hud.hudContainerView(), 2).convertToFormat(QImage::Format_ARGB32);
    saveForPeople(shimmer, QStringLiteral("capsule-shimmer-2x.png"));
    EXPECT_EQ(brightPixels(filling), 0);
    EXPECT_GT(brightPixels(shimmer), 20);
}

// The end pulse's overshoot is drawn beyond the capsule, into the padding, at its peak.
TEST_F(CapsuleRender, EndPulsePeakReachesIntoThePadding) {
    hud.showRecording();
    const QImage peak = LXVoiceHUDRenderRecordingEndPeak(hud).convertToFormat(QImage::Format_ARGB32);
    saveForPeople(peak, QStringLiteral("capsule-end-pulse-peak-2x.png"));
    ASSERT_EQ(peak.size(), QSize(420, 108));
    EXPECT_EQ(qAlpha(peak.pixel(1, 54)), 0);
    EXPECT_GT(qAlpha(peak.pixel(4, 54)), 100); // 1.475 pt in, where the rest shape starts at 4 pt
    EXPECT_GT(qAlpha(peak.pixel(415, 54)), 100);
    EXPECT_EQ(qAlpha(peak.pixel(418, 54)), 0);
}

} // namespace
