/*
 * Exercises the classic form pieces one at a time: the bottom-left to top-left frame conversion,
 * the states, spinner and click rules of LXConnectionTestButton, the content view's background
 * click and default Return action, and the painting and hover of the eye button and developer
 * link. Events go through the classictest helpers or QApplication::sendEvent, so each reaction can
 * be checked as soon as the call returns. Painting is checked by rendering into a white image and
 * reading pixel colours.
 */
#include "ClassicTestSupport.h"

#include "classic/LXClassicControls.h"
#include "classic/LXClassicFormWidgets.h"
#include "classic/LXClassicGeometry.h"
#include "classic/LXConnectionTestButton.h"
#include "classic/LXDeveloperLinkView.h"
#include "classic/LXEyeButton.h"
#include "kit/LXDeveloperLink.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using classictest::click;

// Only y changes: top equals parentHeight minus y minus height. The first case gives 610 − 572 −
// 14 = 24, and a negative y gives 42 − (−10) − 18 = 34.
TEST(ClassicGeometry, BottomLeftFramesBecomeTopLeftFrames) {
    const struct {
        QRectF bottomLeft;
        double parentHeight;
        QRectF topLeft;
    } cases[] = {
        {{164, 572, 440, 14}, 610, {164, 24, 440, 14}}, // a section title near the top
        {{526, 26, 78, 30}, 610, {526, 554, 78, 30}},   // "保存" near the bottom
        {{526, 26, 78, 30}, 718, {526, 662, 78, 30}},   // the same after the window grew
        {{0, 108, 640, 610}, 718, {0, 0, 640, 610}},    // the form raised by the editor's height
        {{4, -10, 220, 18}, 42, {4, 34, 220, 18}},      // a label hanging below its view
        {{0, 0, 10, 10}, 10, {0, 0, 10, 10}},           // the whole parent
        {{24, 474, 872, 24}, 520, {24, 22, 872, 24}},   // the speed-record summary
    };
    for (const auto &c : cases) {
        // Traced by the source y, which is enough to tell the cases apart on failure.
        SCOPED_TRACE(c.bottomLeft.y());
        EXPECT_EQ(LXClassicTopLeftFrame(c.bottomLeft, c.parentHeight), c.topLeft);
    }
}

// Counts the triggered emissions of every control passed to watch.
struct ActionCounter {
    int count = 0;
    void watch(LXCCControl *control) {
        QObject::connect(control, &LXCCControl::triggered, [this] { ++count; });
    }
};

// States 0 to 3 are idle, testing, succeeded and failed, and only testing runs the spinner. A
// failure's detail becomes the tooltip only when it is non-empty; null and "" both fall back to
// the default. State 7 shows the idle title and the default tooltip.
TEST(ConnectionTestButton, EachStateHasItsTitleTooltipAndSpinner) {
    const QString failure = QStringLiteral("请先填写润色 Key。");
    const struct {
        int state;
        QString detail;
        const char *title;
        QString tooltip;
        bool spinning;
    } cases[] = {
        {0, QString(), "测试连接", LXConnectionTestButton::defaultToolTip(), false},
        {1, QString(), "测试中", LXConnectionTestButton::defaultToolTip(), true},
        {2, QStringLiteral("ok"), "测试成功", LXConnectionTestButton::defaultToolTip(), false},
        {3, failure, "连接失败", failure, false},
        {3, QStringLiteral(""), "连接失败", LXConnectionTestButton::defaultToolTip(), false},
        {3, QString(), "连接失败", LXConnectionTestButton::defaultToolTip(), false},
        {7, failure, "测试连接", LXConnectionTestButton::defaultToolTip(), false},
    };
    // One button is reused, so each case also covers the switch from the previous case's state,
    // such as dropping the failure tooltip when going to 7.
    LXConnectionTestButton button;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        button.setConnectionState(c.state, c.detail);
        EXPECT_EQ(button.displayTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(button.toolTip(), c.tooltip);
        EXPECT_EQ(button.spinnerRunning(), c.spinning);
    }
}

TEST(ConnectionTestButton, SpinnerTurnsFromWhereItStoppedAndWrapsBelowAFullTurn) {
    LXConnectionTestButton button;
    button.setConnectionState(LXConnectionTestButton::Testing);
    const QTimer *timer = button.findChild<QTimer *>();
    // A second Testing keeps the same single timer instead of adding or replacing one.
    button.setConnectionState(LXConnectionTestButton::Testing);
    EXPECT_EQ(button.findChildren<QTimer *>().size(), 1);
    EXPECT_EQ(button.findChild<QTimer *>(), timer);
    // Each tick adds 14 degrees: 25 ticks make 350, and one more gives 364, which wraps to 4.
    for (int i = 0; i < 25; ++i)
        button.tickSpinner(); // 350 degrees
    EXPECT_DOUBLE_EQ(button.spinnerPhase(), 350);
    button.tickSpinner();
    EXPECT_DOUBLE_EQ(button.spinnerPhase(), 4);
    button.setConnectionState(LXConnectionTestButton::Succeeded);
    // Leaving Testing removes the timer from the button's children, not just stops it.
    EXPECT_TRUE(button.findChildren<QTimer *>().isEmpty());
    button.setConnectionState(LXConnectionTestButton::Testing);
    // Restarting the test resumes from the stored phase of 4 instead of 0.
    EXPECT_DOUBLE_EQ(button.spinnerPhase(), 4);
}

// The pressed look appears only when a release could act, which rules out testing and disabled. A
// release at (120, 40) lies outside the 90×24 button, so it clears the look without triggering.
TEST(ConnectionTestButton, ClicksActOnlyWhenEnabledIdleAndReleasedInside) {
    const struct {
        const char *name;
        int state;
        bool enabled;
        QPointF releaseAt;
        bool pressedLook;
        int actions;
    } cases[] = {
        {"idle", 0, true, {45, 12}, true, 1},
        {"after a failure", 3, true, {45, 12}, true, 1},
        {"while testing", 1, true, {45, 12}, false, 0},
        {"disabled", 0, false, {45, 12}, false, 0},
        {"released outside", 0, true, {120, 40}, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LXConnectionTestButton button;
        button.resize(90, 24);
        button.setEnabled(c.enabled);
        button.setConnectionState(c.state);
        ActionCounter actions;
        actions.watch(&button);
        classictest::press(&button, {45, 12});
        EXPECT_EQ(button.pressed(), c.pressedLook);
        classictest::release(&button, c.releaseAt);
        EXPECT_FALSE(button.pressed());
        EXPECT_EQ(actions.count, c.actions);
        // Return or Space acts as a click would, and not while a test runs.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&button, &space);
        // Space adds one action unless the button is testing or disabled; the key path ignores
        // where the mouse was released.
        EXPECT_EQ(actions.count, c.actions + (c.state != 1 && c.enabled ? 1 : 0));
    }
}

TEST(ClassicFormWidgets, ClickOnTheBackgroundEndsEditing) {
    LXWindowContentView content(Qt::white);
    content.resize(300, 200);
    auto *field = new QLineEdit(&content);
    field->setGeometry(10, 10, 200, 24);
    content.show();
    // Made active so that setFocus really gives focus.
    QApplication::setActiveWindow(&content);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // (250, 150) lies outside the field, which spans x 10 to 210 and y 10 to 34.
    click(&content, {250, 150});
    EXPECT_FALSE(field->hasFocus());
    // Either no focus widget is recorded, or the one recorded has lost focus.
    EXPECT_EQ(content.focusWidget() ? content.focusWidget()->hasFocus() : false, false);
}

TEST(ClassicFormWidgets, ReturnRunsTheWindowsDefaultActionOnlyWhenNothingTookIt) {
    LXWindowContentView content(Qt::white);
    int saves = 0;
    content.setDefaultAction([&saves] { ++saves; });
    auto *field = new QLineEdit(&content);
    auto *editor = new LXTextView(&content);
    // Return goes to the line edit first and then to the editor, each as a separate key press.
    for (QWidget *target : {static_cast<QWidget *>(field), static_cast<QWidget *>(editor)}) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &event);
    }
    // The line edit leaves Return to its window; the editor keeps it as a line break.
    EXPECT_EQ(saves, 1);
    // The editor kept its Return as the only character of its text.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\n"));
}

// Renders with DrawChildren only, without DrawWindowBackground, so the white fill shows wherever
// the widget paints nothing.
QColor pixelAt(QWidget *widget, QPoint at) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(at);
}

TEST(ClassicFormWidgets, EyeShowsAnAccentPupilWhenOpenAndASlashWhenClosed) {
    LXEyeButton eye;
    eye.resize(30, 28);
    const QColor closedCentre = pixelAt(&eye, {15, 14}); // the grey slash, no pupil
    const QColor closedSlashEnd = pixelAt(&eye, {8, 7}); // outside the outline
    // Red and blue within 10 of each other mark a grey, not the blue accent that the open eye
    // shows.
    EXPECT_LT(std::abs(closedCentre.red() - closedCentre.blue()), 10);
    EXPECT_LT(closedCentre.lightness(), 230);
    EXPECT_LT(closedSlashEnd.lightness(), 245);
    eye.setEyeOpen(true);
    const QColor pupil = pixelAt(&eye, {15, 14});
    // The accent is read as blue: red below 40 and blue above 200.
    EXPECT_LT(pupil.red(), 40);
    EXPECT_GT(pupil.blue(), 200);
    EXPECT_EQ(pixelAt(&eye, {8, 7}).name(), QColor(Qt::white).name()); // no slash
}

TEST(ClassicFormWidgets, HoverFollowsThePointerOverTheWholeResizedButton) {
    LXEyeButton eye;
    eye.resize(30, 28);
    // A second resize checks that the hover area follows the new 60×40 size. A non-white pixel at
    // (3, 3), near the corner, means the hover fill covers the whole button.
    eye.resize(60, 40);
    classictest::enter(&eye);
    EXPECT_TRUE(eye.hovered());
    EXPECT_NE(pixelAt(&eye, {3, 3}).name(), QColor(Qt::white).name());
    classictest::leave(&eye);
    EXPECT_FALSE(eye.hovered());
}

TEST(ClassicFormWidgets, DeveloperLinkShowsItsAddressWhileHovered) {
    QWidget window;
    window.resize(300, 120);
    auto *link = new LXDeveloperLinkView(&window);
    link->move(36, 40);
    // Shown, so that isVisible can report true for the label once hover reveals it.
    window.show();
    ASSERT_NE(link->urlLabel(), nullptr);
    EXPECT_TRUE(link->urlLabel()->isHidden());
    // The idle fill is kept so the test can check that hover darkens it and leaving restores it
    // exactly.
    const QColor idleFill = link->button()->look().fill;
    classictest::enter(link);
    EXPECT_TRUE(link->urlLabel()->isVisible());
    EXPECT_EQ(link->urlLabel()->text(), LXDeveloperLinkAddress());
    EXPECT_TRUE(link->urlLabel()->text().startsWith(QStringLiteral("https://")));
    // Below the pill, overlapping the view's bottom edge.
    EXPECT_EQ(link->urlLabel()->geometry(), QRect(40, 74, 220, 18));
    EXPECT_LT(link->button()->look().fill.lightness(), idleFill.lightness());
    classictest::leave(link);
    EXPECT_TRUE(link->urlLabel()->isHidden());
    EXPECT_EQ(link->button()->look().fill, idleFill);
}

} // namespace
