/*
 * Checks LXCCActionView's content layout, its pointer and key handling, its colours when hovered,
 * pressed and disabled, the spinner accessory, the shadow, accessibility and the temporary title
 * feedback. Layout is tested through the free layout function alone. The other tests drive a real
 * widget with the kittest helpers, which send events and render images. Several tests repeat under
 * light and dark appearances set by AppearanceScope. The feedback tests run the event loop until
 * the title changes back.
 */
#include "KitTestSupport.h"

#include "kit/LXCCActionView.h"
#include "kit/LXCCButtonFeedback.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCWindow.h"

#include <QAccessible>
#include <QTimer>

#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace {

using kittest::AppearanceScope;
using platform::AppearanceMode;

// The accessory and the title are centred as one line, 6 points apart; a missing title or
// accessory takes the gap with it.
TEST(ActionViewLayout, CentresAccessoryAndTitleTogether) {
    // Worked example, "link and title": a 13-point accessory, a 6-point gap and a 60-point title
    // make 79. (120 − 79) / 2 = 20.5 floors to 20, so the title sits at 20 + 13 + 6 = 39. The
    // accessory's y is (32 − 13) / 2 = 9.5, which floors to 9. With a 121 × 33 box the start is 21
    // and y is 10. A zero-width title drops the gap: (120 − 13) / 2 floors to 53, so the title x
    // is 66.
    const struct {
        const char *name;
        QSizeF bounds;
        QSizeF title;
        int accessory;
        QRectF accessoryBox;
        double titleX;
    } cases[] = {
        {"title only", {120, 32}, {60, 16}, LXCCActionAccessoryNone, {}, 30},
        {"link and title", {120, 32}, {60, 16}, LXCCActionAccessoryLink, {20, 9, 13, 13}, 39},
        {"accessory alone", {120, 32}, {0, 16}, LXCCActionAccessorySpinner, {53, 9, 13, 13}, 66},
        {"odd width floors", {121, 33}, {60, 16}, LXCCActionAccessoryCheck, {21, 10, 13, 13}, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LXCCActionContentLayout layout = LXCCActionViewContentLayout(c.bounds, c.title, c.accessory);
        EXPECT_EQ(layout.accessory, c.accessoryBox);
        EXPECT_DOUBLE_EQ(layout.title.x(), c.titleX);
        // The title is centred vertically and raised half a point: (32 − 16) / 2 − 0.5 = 7.5.
        EXPECT_DOUBLE_EQ(layout.title.y(), (c.bounds.height() - c.title.height()) / 2 - 0.5);
    }
}

struct ActionViewPress : testing::Test {
    LXCCActionView button;
    int sent = 0;
    void SetUp() override {
        button.resize(120, 32);
        // The slot checks that the press look has already ended when triggered is emitted.
        QObject::connect(&button, &LXCCActionView::triggered, [this] {
            ++sent;
            EXPECT_FALSE(button.pressed()) << "the press look has ended when the action runs";
        });
    }
};

// The action goes out only when the release is inside; the press look lasts until then
// wherever the pointer wanders.
TEST_F(ActionViewPress, SendsOnlyOnReleaseInside) {
    // Press inside, drag out, release outside: the button stays pressed while the pointer is away,
    // then sends nothing and is not hovered.
    kittest::press(&button, {10, 10});
    EXPECT_TRUE(button.pressed());
    kittest::move(&button, {200, 10});
    EXPECT_TRUE(button.pressed());
    kittest::release(&button, {200, 10});
    EXPECT_FALSE(button.pressed());
    EXPECT_FALSE(button.hovered());
    EXPECT_EQ(sent, 0);

    // Leaving and coming back before the release still counts as a release inside; the button is
    // hovered afterwards because the pointer ends inside.
    kittest::press(&button, {10, 10});
    kittest::move(&button, {-5, 10});
    kittest::move(&button, {50, 10});
    kittest::release(&button, {50, 10});
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(button.hovered());

    // The hit area is half-open: x = 119.5 is inside a 120-wide button, x = 120 is not.
    kittest::click(&button, {119.5, 31.5});
    EXPECT_EQ(sent, 2);
    kittest::click(&button, {120, 16});
    EXPECT_EQ(sent, 2) << "the right edge lies outside";
}

TEST_F(ActionViewPress, DisabledButtonTakesNoPressHoverOrKey) {
    // Disabled, the button ignores click, hover and activation key alike.
    button.setEnabled(false);
    kittest::click(&button, {10, 10});
    kittest::enter(&button);
    kittest::key(&button, Qt::Key_Return);
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(button.hovered());
}

TEST_F(ActionViewPress, ActivationKeysSendTheAction) {
    // Return, Space and keypad Enter each send the action once; A does not, hence 3.
    kittest::key(&button, Qt::Key_Return);
    kittest::key(&button, Qt::Key_Space);
    kittest::key(&button, Qt::Key_Enter, Qt::KeypadModifier);
    kittest::key(&button, Qt::Key_A);
    EXPECT_EQ(sent, 3);
}

// A primary button given a fill of its own keeps its hue under the pointer and the press:
// a red 删除 does not turn teal.
TEST(ActionView, APrimaryButtonHoversAndPressesInItsOwnFill) {
    for (const bool dark : {false, true}) {
        AppearanceScope appearance(dark ? AppearanceMode::Dark : AppearanceMode::Light);
        LXCCActionView button;
        button.resize(76, 29);
        button.setPrimaryStyle(true);
        button.setFillColor(LXCCRed());
        // The connection gives the button an action; without one it takes no hover, as the next
        // test shows.
        QObject::connect(&button, &LXCCActionView::triggered, [] {});
        // (6, 14) lies in the fill near the left edge. Hover and press may shade it, but the hue
        // must stay within 0.03 of the hue at rest, and red must exceed green by more than 60.
        const QColor rest = kittest::render(&button).pixelColor(6, 14);
        kittest::enter(&button);
        ASSERT_TRUE(button.hovered());
        const QColor hovered = kittest::render(&button).pixelColor(6, 14);
        kittest::press(&button, {38, 14});
        const QColor pressed = kittest::render(&button).pixelColor(6, 14);
        kittest::release(&button, {38, 14});
        for (const QColor &look : {hovered, pressed}) {
            SCOPED_TRACE(look.name().toStdString());
            EXPECT_NEAR(look.hueF(), rest.hueF(), 0.03) << "dark " << dark;
            EXPECT_GT(look.red(), look.green() + 60);
        }
    }
}

TEST(ActionView, HoverNeedsAnActionAndDisablingClearsIt) {
    LXCCActionView button;
    // With no action connected, entering the button does not hover it.
    kittest::enter(&button);
    EXPECT_FALSE(button.hovered());
    QObject::connect(&button, &LXCCActionView::triggered, [] {});
    kittest::enter(&button);
    EXPECT_TRUE(button.hovered());
    // Disabling clears a hover that is already set; re-enabling does not bring it back until the
    // pointer enters again.
    button.setEnabled(false);
    EXPECT_FALSE(button.hovered());
    button.setEnabled(true);
    kittest::enter(&button);
    kittest::leave(&button);
    EXPECT_FALSE(button.hovered());
}

TEST(ActionView, OneSpinnerAtATimeAndItRestartsAtZero) {
    LXCCActionView button;
    button.setAccessoryKind(LXCCActionAccessorySpinner);
    // The first setting creates the timer; setting the spinner again must not add a second one or
    // replace it.
    const QTimer *timer = button.findChild<QTimer *>();
    button.setAccessoryKind(LXCCActionAccessorySpinner);
    EXPECT_EQ(button.findChildren<QTimer *>().size(), 1);
    EXPECT_EQ(button.findChild<QTimer *>(), timer);
    // After the phase is moved to 126, switching to the check stops the spinner and puts its phase
    // back to 0.
    button.setSpinnerPhase(126);
    button.setAccessoryKind(LXCCActionAccessoryCheck);
    EXPECT_FALSE(button.spinnerRunning());
    EXPECT_EQ(button.spinnerPhase(), 0);
}

TEST(ActionView, PrimaryShadowOnlyWhenAllowed) {
    LXCCActionView button;
    button.resize(100, 32);
    button.setRadius(9);
    // A non-primary button has no visible shadow.
    EXPECT_FALSE(button.shadowSpec().isVisible());
    button.setPrimaryStyle(true);
    // A primary shadow has opacity 0.28, radius 12 and an offset 4 down. It follows the outline
    // inset by half a point: 100 × 32 gives (0.5, 0.5, 99, 31).
    LXCCShadowSpec shadow = button.shadowSpec();
    EXPECT_DOUBLE_EQ(shadow.opacity, 0.28);
    EXPECT_DOUBLE_EQ(shadow.radius, 12);
    EXPECT_EQ(shadow.offset, QPointF(0, 4));
    EXPECT_EQ(shadow.path.boundingRect(), QRectF(0.5, 0.5, 99, 31));
    EXPECT_EQ(shadow.color, LXCCRGB(20, 160, 145, 1));
    button.setAllowsPrimaryShadow(false);
    shadow = button.shadowSpec();
    EXPECT_EQ(shadow.opacity, 0);
    EXPECT_EQ(shadow.radius, 0);
    EXPECT_TRUE(shadow.path.isEmpty());
}

// A disabled button greys its title and most accessories, but a check stays green and a
// cross red.
TEST(ActionView, DisabledAccessoriesKeepTheirMeaningColours) {
    AppearanceScope light(AppearanceMode::Light);
    const struct {
        int kind;
        QColor colour;
    } cases[] = {
        {LXCCActionAccessoryCheck, LXCCGreen().light()},
        {LXCCActionAccessoryCross, LXCCRed().light()},
        {LXCCActionAccessoryPencil, LXCCTertiaryText().light()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        LXCCActionView button;
        button.resize(40, 32);
        button.setFillColor(LXCCColor::fixed(Qt::white));
        button.setAccessoryKind(c.kind);
        button.setEnabled(false);
        // Renders at scale 2 on a white fill and looks for one pixel of exactly the expected light
        // colour. One pixel is enough, so antialiased edges do not matter.
        const QImage image = kittest::render(&button, 2);
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixelColor(x, y) == c.colour;
        EXPECT_TRUE(found);
    }
}

// A disabled primary button must not look like an enabled one with a grey title: its fill
// fades towards the window, and its title still reads on that fill, in both appearances.
TEST(ActionView, DisabledPrimaryFadesAndItsTitleStaysLegible) {
    for (const bool dark : {false, true}) {
        AppearanceScope appearance(dark ? AppearanceMode::Dark : AppearanceMode::Light);
        const QColor window = LXCCWindow::baseColor(dark);
        for (const LXCCColor &fill : {LXCCAccent(), LXCCRed()}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(dark ? "dark" : "light", fill.name()).toStdString());
            LXCCActionView button;
            button.resize(120, 32);
            button.setRadius(9);
            button.setTitle(QStringLiteral("开始转写"));
            button.setPrimaryStyle(true);
            button.setFillColor(fill);
            button.setTextColor(LXCCColor::fixed(Qt::white));
            const QImage enabled = kittest::renderOver(&button, window);
            button.setEnabled(false);
            // Disabling also hides the primary shadow.
            EXPECT_FALSE(button.shadowSpec().isVisible());
            const QImage disabled = kittest::renderOver(&button, window);

            const QPoint fillPixel(12, 12);
            const QColor enabledFill = enabled.pixelColor(fillPixel);
            const QColor disabledFill = disabled.pixelColor(fillPixel);
            // Disabled, the fill at (12, 12) must contrast less with the window colour than it did
            // enabled.
            EXPECT_LT(kittest::contrastRatio(disabledFill, window),
                      kittest::contrastRatio(enabledFill, window))
                << "the disabled fill does not fade";
            const QRectF title(20, 6, 80, 20);
            // Title ink is measured against the colour at (6, 6). Disabled it must reach 4.5,
            // while enabled it needs only 2.0.
            EXPECT_GE(kittest::inkContrast(disabled, title, QPointF(6, 6)), 4.5);
            EXPECT_GE(kittest::inkContrast(enabled, title, QPointF(6, 6)), 2.0);
        }
    }
}

TEST(ActionView, AnnouncesItselfAsAButtonNamedByItsTitle) {
    LXCCActionView button;
    button.setTitle(QStringLiteral("测试连接"));
    int sent = 0;
    QObject::connect(&button, &LXCCActionView::triggered, [&] { ++sent; });
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("测试连接"));
    // The accessible press action sends triggered exactly once, as a click would.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(sent, 1);
}

TEST(ActionView, FeedbackOverFeedbackPutsTheButtonsOwnTitleBack) {
    LXCCActionView button;
    button.setTitle(QStringLiteral("添加"));
    LXCCShowTemporaryButtonFeedback(&button, QStringLiteral("已添加"));
    // The second feedback replaces the first one's text. When it ends, the title goes back to the
    // button's own title, not to the first feedback's text.
    LXCCShowTemporaryButtonFeedback(&button, QStringLiteral("请输入词条"));
    EXPECT_EQ(button.title(), QStringLiteral("请输入词条"));
    ASSERT_TRUE(runUntil([&] { return button.title() == QStringLiteral("添加"); }, 3000));
    // An empty feedback text shows 已执行 and then gives the button's own title back as well.
    LXCCShowTemporaryButtonFeedback(&button, QString());
    EXPECT_EQ(button.title(), QStringLiteral("已执行"));
    ASSERT_TRUE(runUntil([&] { return button.title() == QStringLiteral("添加"); }, 3000));
}

// Work that shows its own titles (an export) takes the button over from a feedback still
// showing: the feedback's end, 0.85 s after it began, leaves the work's title.
TEST(ActionView, WorkThatTakesTheButtonOverEndsItsFeedback) {
    LXCCActionView button;
    button.setTitle(QStringLiteral("导出历史记录"));
    LXCCShowTemporaryButtonFeedback(&button, QStringLiteral("暂无记录"));
    // Ending the feedback at once lets the work set its own title. The end still pending at 0.85 s
    // must then leave that title alone.
    LXCCEndTemporaryButtonFeedback(&button);
    button.setTitle(QStringLiteral("正在导出"));
    // Timers fire in the order they fall due: this one after the feedback's.
    bool pastTheFeedback = false;
    QTimer::singleShot(900, [&] { pastTheFeedback = true; });
    ASSERT_TRUE(runUntil([&] { return pastTheFeedback; }));
    EXPECT_EQ(button.title(), QStringLiteral("正在导出"));
    LXCCEndTemporaryButtonFeedback(&button); // none showing: nothing changes
    EXPECT_EQ(button.title(), QStringLiteral("正在导出"));
}

} // namespace
