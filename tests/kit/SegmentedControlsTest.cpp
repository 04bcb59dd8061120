/*
 * Tests the segmented controls in two layers: free geometry functions that map points to segments,
 * place dividers on device pixels and step the selection with arrow keys, and the concrete
 * controls, whose selection, signalling, accessibility and drawing are checked against the same
 * numbers. The FilterControl fixture counts every triggered emission, so tests can tell silent
 * setter calls from presses, keys and accessibility actions that send. Pixel checks render at a
 * chosen scale with the light appearance pinned.
 */
#include "KitTestSupport.h"

#include "kit/LXCCAppearanceSegmentedControl.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCSegmentGeometry.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

using kittest::AppearanceScope;
using platform::AppearanceMode;

// Three labels shared by the filter tests; the accessibility test compares names and the value
// against them by index.
const QStringList threeLabels{QStringLiteral("全部"), QStringLiteral("成功"), QStringLiteral("失败")};

// A 240-wide bounds with three segments gives 80 points each: 79.9 falls in segment 0 and 80 in
// segment 1, while x 240, x −0.1 and y 30 lie outside because the right and bottom edges are
// exclusive; zero segments never match.
TEST(SegmentGeometry, PointsFindTheirSegmentAndTheFarEdgesAreOutside) {
    const QRectF bounds(0, 0, 240, 30);
    const struct {
        QPointF point;
        int count;
        std::optional<int> segment;
    } cases[] = {
        {{200, 10}, 3, 2},  {{79.9, 10}, 3, 0},  {{80, 10}, 3, 1},   {{0, 0}, 3, 0},
        {{240, 10}, 3, {}}, {{-0.1, 10}, 3, {}}, {{120, 30}, 3, {}}, {{120, 10}, 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCSegmentIndexAtPoint(bounds, c.count, c.point), c.segment)
            << c.point.x() << "," << c.point.y() << " of " << c.count;
}

// Dividers land on the middle of a device pixel: one pixel wide at either scale.
TEST(SegmentGeometry, DividersSnapToDevicePixels) {
    // In every case the 13-high divider spans 9 to 22 inside the 32-high bounds, whatever the
    // scale.
    const QRectF bounds(0, 0, 240, 32);
    const struct {
        double scale;
        int index;
        double x, width;
    } cases[] = {
        {1, 1, 80.5, 1}, {2, 1, 80.25, 0.5}, {1, 2, 160.5, 1}, {2, 2, 160.25, 0.5}, {0.5, 1, 80.5, 1},
    };
    // At scale 1 the boundary at 80 becomes 80.5 with a 1-point line; at 2 it becomes 80.25 with a
    // 0.5 line, the centre of device pixel 160. A scale of 0.5 is placed exactly as at scale 1.
    for (const auto &c : cases) {
        const LXCCSegmentDivider divider = LXCCSegmentDividerAt(bounds, 3, c.index, c.scale, 13);
        EXPECT_DOUBLE_EQ(divider.x, c.x) << c.scale << " " << c.index;
        EXPECT_DOUBLE_EQ(divider.lineWidth, c.width);
        EXPECT_DOUBLE_EQ(divider.top, 9);
        EXPECT_DOUBLE_EQ(divider.bottom, 22);
    }
    const LXCCSegmentDivider odd = LXCCSegmentDividerAt(QRectF(0, 0, 100, 32), 3, 1, 2, 14);
    EXPECT_DOUBLE_EQ(odd.x, 33.5 + 0.25) << "33.33 rounds to the nearest half point at 2x";
}

// Left and Up step back, Right and Down step forward, both wrapping around the ends; a single
// segment stays at 0, while zero segments or any other key give no result.
TEST(SegmentGeometry, ArrowKeysWrapAndOtherKeysDoNothing) {
    const struct {
        int selected, count, key;
        std::optional<int> next;
    } cases[] = {
        {0, 3, Qt::Key_Left, 2},  {0, 3, Qt::Key_Up, 2},   {2, 3, Qt::Key_Right, 0}, {2, 3, Qt::Key_Down, 0},
        {1, 3, Qt::Key_Right, 2}, {0, 1, Qt::Key_Left, 0}, {0, 0, Qt::Key_Left, {}}, {1, 3, Qt::Key_A, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCSegmentAfterArrowKey(c.selected, c.count, c.key), c.next) << c.selected << " " << c.key;
}

// Counts triggered emissions in `sent`, so each test can tell user actions from silent setter
// calls.
struct FilterControl : testing::Test {
    LXCCHistoryFilterSegmentedControl control;
    int sent = 0;
    void SetUp() override {
        control.resize(240, 30);
        control.setSegmentLabels(threeLabels);
        QObject::connect(&control, &LXCCHistoryFilterSegmentedControl::triggered, [this] { ++sent; });
    }
};

TEST_F(FilterControl, SelectionIsClampedAndProgrammaticChangesSendNothing) {
    // Out-of-range indices clamp to the nearest end: −5 to 0 and 99 to 2 with three segments.
    const struct { int value, expected; } cases[] = {{-5, 0}, {99, 2}, {1, 1}};
    for (const auto &c : cases) {
        control.setSelectedSegment(c.value);
        EXPECT_EQ(control.selectedSegment(), c.expected) << c.value;
    }
    control.setSelectedSegment(2);
    // Shrinking to two labels pulls the selected index 2 down to the last valid one, 1, still
    // without sending.
    control.setSegmentLabels({QStringLiteral("周"), QStringLiteral("月")});
    EXPECT_EQ(control.selectedSegment(), 1);
    EXPECT_EQ(sent, 0);
}

TEST_F(FilterControl, ClicksAndKeysSelectAndSend) {
    // Point 200 is in segment 2 of three 80-wide segments; a repeat press still sends, but 240 is
    // past the right edge and sends nothing.
    kittest::press(&control, {200, 10});
    EXPECT_EQ(control.selectedSegment(), 2);
    kittest::press(&control, {200, 10});
    EXPECT_EQ(sent, 2) << "also for the segment already selected";
    kittest::press(&control, {240, 10});
    EXPECT_EQ(sent, 2);

    // Right from 2 wraps to 0 and Left from 0 wraps back to 2, each sending, which brings the
    // count to 4.
    kittest::key(&control, Qt::Key_Right);
    EXPECT_EQ(control.selectedSegment(), 0);
    kittest::key(&control, Qt::Key_Left);
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(sent, 4);
    // Return, Space and keypad Enter each send once more without moving the selection, giving 7.
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Space, Qt::NoModifier},
          std::pair{Qt::Key_Enter, Qt::KeypadModifier}})
        kittest::key(&control, key, modifiers);
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(sent, 7);
}

TEST_F(FilterControl, WithoutLabelsNothingIsSelectedDrawnOrSent) {
    // With no labels the selection reads 0, yet presses and keys send nothing and there are no
    // accessible children.
    control.setSegmentLabels({});
    EXPECT_EQ(control.selectedSegment(), 0);
    kittest::press(&control, {100, 10});
    kittest::key(&control, Qt::Key_Right);
    kittest::key(&control, Qt::Key_Return);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&control)->childCount(), 0);
}

// Each segment is a radio button; pressing one selects it and sends the action, unless the
// control is disabled.
TEST_F(FilterControl, SegmentsAreRadioButtonsForAssistiveTechnologies) {
    control.setSelectedSegment(1);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&control);
    ASSERT_EQ(accessible->childCount(), 3);
    // The control's accessible value is the label of the selected segment.
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("成功"));
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *segment = accessible->child(i);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        EXPECT_EQ(segment->text(QAccessible::Name), threeLabels.at(i));
        EXPECT_EQ(segment->state().checked, i == 1);
        EXPECT_EQ(accessible->indexOfChild(segment), i);
    }
    // Each child's rect is one third of the 240-wide control by its full 30 height.
    EXPECT_EQ(accessible->child(2)->rect().size(), QSize(80, 30));

    accessible->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(sent, 1);
    // Once the control is disabled, the press action neither moves the selection nor sends.
    control.setEnabled(false);
    accessible->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(sent, 1);
}

// The divider of a 240-wide three-segment pill covers one device pixel at 80.25 (2x) or one
// pixel at 80 (1x), and the selected label is white on the accent.
TEST_F(FilterControl, DrawsDividersOnWholeDevicePixels) {
    // Light mode is pinned so the accent colour compared below does not depend on the system
    // setting.
    AppearanceScope light(AppearanceMode::Light);
    control.setSelectedSegment(2);
    control.resize(240, 32);
    const QImage one = kittest::render(&control, 1);
    // At 1x the divider fills pixel column 80, checked on row 16, the vertical middle of the
    // 32-high control; matching columns 79 and 81 show the line is exactly one pixel wide.
    EXPECT_GT(one.pixelColor(80, 16).alpha(), one.pixelColor(79, 16).alpha());
    EXPECT_EQ(one.pixelColor(81, 16), one.pixelColor(79, 16)) << "one pixel wide";
    const QImage two = kittest::render(&control, 2);
    // At 2x the divider at 80.25 points covers device column 160, checked on the doubled middle
    // row 32.
    EXPECT_GT(two.pixelColor(160, 32).alpha(), two.pixelColor(161, 32).alpha());
    EXPECT_EQ(two.pixelColor(161, 32), two.pixelColor(159, 32));
    // Point (200, 2) lies inside the selected segment 2.
    EXPECT_EQ(one.pixelColor(200, 2), LXCCAccent().light()) << "selection fills its segment";
}

TEST(AppearanceControl, SelectsOnThePressAndSkipsDisabledSegments) {
    LXCCAppearanceSegmentedControl control;
    control.resize(240, 32);
    control.setSegmentCount(3);
    for (int i = 0; i < 3; ++i)
        control.setLabel(
            QStringList{QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色")}[i], i);
    control.setSelectedSegment(0);
    int sent = 0;
    QObject::connect(&control, &LXCCAppearanceSegmentedControl::triggered, [&] { ++sent; });
    // This control selects on the press alone, and pressing the already selected segment 0 sends
    // again.
    kittest::press(&control, {10, 10});
    EXPECT_EQ(sent, 1) << "already selected, sent again";
    kittest::press(&control, {170, 10});
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(sent, 2);
    // Disabling segment 1 makes a press at x 100 do nothing: no selection change and no send.
    control.setEnabled(false, 1);
    kittest::press(&control, {100, 10});
    EXPECT_EQ(control.selectedSegment(), 2);
    EXPECT_EQ(sent, 2);
    // Right from the last segment wraps to 0 and sends.
    kittest::key(&control, Qt::Key_Right);
    EXPECT_EQ(control.selectedSegment(), 0);
    EXPECT_EQ(sent, 3);
}

// mainWord and qualifier split the two known labels by segment index into the word and its
// bracketed part; any other index falls back to the text passed in.
TEST(SidebarModeControl, ShowsFixedWordsAndKeepsTheLabels) {
    LXCCSidebarModeSegmentedControl control;
    control.resize(176, 26);
    control.setSegmentCount(2);
    control.setLabel(QStringLiteral("Free（极客）"), 0);
    control.setLabel(QStringLiteral("会员（省心）"), 1);
    const struct {
        int segment;
        const char *word, *qualifier;
    } cases[] = {{0, "Free", "（极客）"}, {1, "会员", "（省心）"}};
    for (const auto &c : cases) {
        EXPECT_EQ(LXCCSidebarModeSegmentedControl::mainWord(c.segment, QStringLiteral("other")),
                  QString::fromUtf8(c.word));
        EXPECT_EQ(LXCCSidebarModeSegmentedControl::qualifier(c.segment), QString::fromUtf8(c.qualifier));
    }
    EXPECT_EQ(LXCCSidebarModeSegmentedControl::mainWord(2, QStringLiteral("third")), QStringLiteral("third"));
    // Drawing with the split words leaves the stored label whole.
    kittest::render(&control);
    EXPECT_EQ(control.labelForSegment(0), QStringLiteral("Free（极客）"));
    int sent = 0;
    QObject::connect(&control, &LXCCSidebarModeSegmentedControl::triggered, [&] { ++sent; });
    // 176 wide with two segments gives 88 each, so x 150 lands in segment 1.
    kittest::click(&control, {150, 10});
    EXPECT_EQ(control.selectedSegment(), 1);
    EXPECT_EQ(sent, 1);
}

} // namespace
