/*
 * Tests the sign-in kit widgets one at a time: the strength meter's clamping and bar colours, the
 * two-segment control's pointer and key handling, the primary button's fill and shadow in each
 * state, how well its title reads, and the text field's editing halo. Each test puts a widget on a
 * plain parent and drives it with synthetic events or the fixture's click and key helpers. It then
 * checks accessors, the triggered count or rendered pixels.
 */
#include "SignInWindowFixture.h"

#include "kit/KitTestSupport.h"
#include "kit/LXMAColors.h"

namespace {

TEST(SignInKit, StrengthScoreIsClampedAndLightsItsBars) {
    LXMAPasswordStrengthView view;
    // Scores outside 0 to 4 are clamped: -3 reads back as 0 and 9 as 4.
    view.setScore(-3);
    EXPECT_EQ(view.score(), 0);
    view.setScore(9);
    EXPECT_EQ(view.score(), 4);

    const QColor unlit = LXMASystemSeparatorColor().resolved();
    const QColor red = LXMASystemRedColor().resolved();
    const QColor orange = LXMASystemOrangeColor().resolved();
    const QColor green = LXMASystemGreenColor().resolved();
    struct Case {
        int score;
        QColor bars[4];
    };
    // A score of n lights the first n bars, and the score alone picks their colour: 1 red, 2
    // orange, 3 and 4 green. Bars that are not lit take the separator colour.
    const Case cases[] = {
        {0, {unlit, unlit, unlit, unlit}},   {1, {red, unlit, unlit, unlit}},
        {2, {orange, orange, unlit, unlit}}, {3, {green, green, green, unlit}},
        {4, {green, green, green, green}},
    };
    // barColor is static, so every bar and score pair is checked without a view; the streamed
    // score and bar name the pair that failed.
    for (const Case &c : cases)
        for (int bar = 0; bar < 4; ++bar)
            EXPECT_EQ(LXMAPasswordStrengthView::barColor(bar, c.score), c.bars[bar]) << c.score << " " << bar;
}

// A parent that records the keys that reach it.
class KeyRecorder : public QWidget {
public:
    QList<int> keys;

protected:
    // The base handler is not called, so each key the control passes up to its parent ends up in
    // the list.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

TEST(SignInKit, TwoSegmentSwitchByPointerAndKeys) {
    KeyRecorder parent;
    auto *control = new LXMASegmentedControl(&parent);
    control->setLabels({QStringLiteral("登录"), QStringLiteral("注册账号")});
    // A width of 362 gives two segments of 181 points each, so x = 180.9 is the last point of the
    // first segment.
    control->setGeometry(0, 0, 362, 38);
    int actions = 0;
    QObject::connect(control, &LXCCControl::triggered, [&] { ++actions; });
    // Nothing is selected until the first click.
    EXPECT_EQ(control->selectedSegment(), -1);

    const auto clickAt = [&](double x) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 19), control->mapToGlobal(QPointF(x, 19)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control, &press);
    };
    clickAt(181); // the exact middle belongs to the second segment
    EXPECT_EQ(control->selectedSegment(), 1);
    EXPECT_EQ(actions, 1);
    clickAt(300); // already selected: no action
    EXPECT_EQ(actions, 1);
    clickAt(180.9);
    EXPECT_EQ(control->selectedSegment(), 0);
    EXPECT_EQ(actions, 2);

    // Return and Space leave the selection at 0.
    for (int key : {Qt::Key_Return, Qt::Key_Space})
        SignInWindowTest::key(control, key);
    EXPECT_EQ(control->selectedSegment(), 0);
    EXPECT_TRUE(parent.keys.isEmpty()); // consumed, not passed on
    SignInWindowTest::key(control, Qt::Key_Right);
    EXPECT_EQ(control->selectedSegment(), 1);
    SignInWindowTest::key(control, Qt::Key_Left);
    EXPECT_EQ(control->selectedSegment(), 0);
    // Two clicks and two arrow keys each changed the selection, so triggered has fired four times.
    EXPECT_EQ(actions, 4);
    SignInWindowTest::key(control, Qt::Key_A);
    // A key the control does not handle goes on to the parent.
    EXPECT_EQ(parent.keys, QList<int>{Qt::Key_A});

    // While disabled, neither a click on the second segment nor setting the segment that is
    // already selected emits triggered.
    control->setEnabled(false);
    clickAt(300);
    control->setSelectedSegment(0);
    EXPECT_EQ(actions, 4);
}

TEST(SignInKit, PrimaryButtonStates) {
    QWidget card;
    auto *button = new LXMAPrimaryButton(QStringLiteral("登录"), &card);
    button->setGeometry(0, 0, 362, 38);
    int actions = 0;
    QObject::connect(button, &LXCCControl::triggered, [&] { ++actions; });
    // At rest the fill is the accent colour and the shadow has opacity 0.4.
    EXPECT_EQ(button->fillColor(), LXMAAccentColor().resolved());
    EXPECT_DOUBLE_EQ(button->shadowSpec().opacity, 0.4);
    QEvent hoverEnter(QEvent::HoverEnter);
    QApplication::sendEvent(button, &hoverEnter);
    // A plain HoverEnter event with no position is enough to switch to the hover fill.
    EXPECT_EQ(button->fillColor(), LXMAPrimaryHoverFillColor());
    SignInWindowTest::click(button);
    EXPECT_EQ(actions, 1);
    // The click helper presses and then releases, so the pressed flag is clear again after the
    // action.
    EXPECT_FALSE(button->lxmaPressed());

    button->setEnabled(false);
    // When disabled, the fill drops to about 45 % alpha and the shadow is hidden; after that,
    // neither a click nor Return fires triggered.
    EXPECT_NEAR(button->fillColor().alphaF(), 0.45, 0.01);
    EXPECT_FALSE(button->shadowSpec().isVisible());
    SignInWindowTest::click(button);
    SignInWindowTest::key(button, Qt::Key_Return);
    EXPECT_EQ(actions, 1);
}

// The primary button's title reads on its fill at rest, under the pointer and switched off
// (the recovery's waiting button, "正在等待设备批准…"), in both appearances.
TEST(SignInKit, PrimaryTitleReadsOnItsFillInEveryState) {
    // Only the enabled state is also tried with hover.
    const struct {
        const char *state;
        bool enabled;
        bool hovered;
    } states[] = {{"at rest", true, false}, {"hovered", true, true}, {"disabled", false, false}};
    for (const bool dark : {false, true}) {
        // Sets light or dark for one pass of the loop.
        kittest::AppearanceScope appearance(dark ? platform::AppearanceMode::Dark
                                                 : platform::AppearanceMode::Light);
        for (const auto &state : states) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + state.state);
            LXMAPrimaryButton button(QStringLiteral("正在等待设备批准…"));
            button.resize(362, 38);
            button.setEnabled(state.enabled);
            if (state.hovered) {
                // The old position (-1, -1) marks the pointer as coming from outside, and (20, 19)
                // lies inside the 362 by 38 button.
                QHoverEvent enter(QEvent::HoverEnter, QPointF(20, 19), QPointF(20, 19), QPointF(-1, -1));
                QCoreApplication::sendEvent(&button, &enter);
            }
            // ASSERT stops this pass if hover did not take, so contrast is never measured in the
            // wrong state.
            ASSERT_EQ(button.lxmaHovered(), state.hovered);
            const QImage image = kittest::renderOver(&button, LXMACardBackgroundColor().resolved());
            // The title band, x 100 to 262 and y 8 to 30, is compared with the fill sampled at (8,
            // 19) near the left edge; 4.5 is the WCAG contrast threshold for normal text.
            EXPECT_GE(kittest::inkContrast(image, QRectF(100, 8, 162, 22), QPointF(8, 19)), 4.5);
        }
    }
}

TEST(SignInKit, FieldHaloWhileEditing) {
    QWidget card;
    auto *field = new LXMATextField(&card);
    field->setGeometry(28, 96, 364, 36);
    // There is no halo at rest.
    EXPECT_FALSE(field->shadowSpec().isVisible());
    field->setLxmaEditing(true);
    const LXCCShadowSpec halo = field->shadowSpec();
    ASSERT_TRUE(halo.isVisible());
    // The halo is in the field's own coordinates and reaches 3 points past each side: 364 + 6 =
    // 370 wide, 36 + 6 = 42 high.
    EXPECT_EQ(halo.path.boundingRect(), QRectF(-3, -3, 370, 42));
    EXPECT_DOUBLE_EQ(halo.opacity, 0.1);
    EXPECT_EQ(halo.radius, 0);
    // The secure field keeps 42 points for the eye; its twin is given the same.
    LXMASecureTextField secure(&card);
    secure.setGeometry(0, 0, 364, 36);
    // 364 minus the 12-point leading inset minus 42 for the eye leaves 310.
    EXPECT_EQ(secure.lxmaTextRect().width(), 364 - 12 - 42);
}

} // namespace
