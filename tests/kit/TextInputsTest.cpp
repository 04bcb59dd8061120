/*
 * Covers the text field geometry helpers, the alert entry field's focus border, the input view
 * with its plain and secure fields and eye button, and the resizable text area. Pure functions
 * such as LXCCCenteredTextRect, LXCCEntryTextRect and LXCCTextAreaDragHeight are checked against
 * worked tables. Widget tests place controls in ActiveWindow so that focus and clicks behave as
 * they do for a user. They drive the controls by calls or the kittest event helpers, then read
 * back geometry, focus, visibility and what the handlers reported.
 */
#include "KitTestSupport.h"

#include "kit/LXCCInputView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCResizableTextAreaView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCTextFields.h"
#include "kit/LXCCTransparentButton.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// A shown, active window, so focus moves as it does for a user.
struct ActiveWindow {
    ActiveWindow() {
        window.resize(600, 500);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
};

// Centred: (28 − 17) / 2 = 5.5 floors to y 5, at full width. When the content height, 17, exceeds
// the frame height, 12, the band is the bounds as given. Entry: (30 − 17) / 2 = 6.5 floors to 6,
// and one point lower gives y 7. The band is inset 5 on each side, so it is 300 − 10 = 290 wide.
TEST(TextFieldRects, CentredAndEntryBands) {
    const struct {
        const char *name;
        bool entry;
        QRectF bounds;
        double content;
        QRectF band;
    } cases[] = {
        {"centred, floor of 5.5", false, {0, 0, 200, 28}, 17, {0, 5, 200, 17}},
        {"centred in a frame lower than the text", false, {0, 0, 200, 12}, 17, {0, 0, 200, 12}},
        {"entry field, one point low", true, {0, 0, 300, 30}, 17, {5, 7, 290, 17}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entry ? LXCCEntryTextRect(c.bounds, c.content)
                          : LXCCCenteredTextRect(c.bounds, c.content),
                  c.band);
    }
}

// The text keeps its band whether the field is edited or only displayed.
TEST(TextFieldRects, FieldKeepsItsTextBandWhileEditing) {
    // The margins are read while the field is only displayed, then again after focus and
    // select-all, so any shift on entering editing shows up. The top margin must also match the
    // top of the text rect.
    ActiveWindow active;
    LXCCCenteredTextField field(&active.window);
    field.setGeometry(0, 0, 200, 28);
    field.setText(QStringLiteral("gpt-4o-mini"));
    field.show();
    const QMargins displayed = field.textMargins();
    field.setFocus();
    field.selectAll();
    EXPECT_EQ(field.textMargins(), displayed);
    EXPECT_EQ(displayed.top(), int(field.textRect().top()));
}

// Focus gives a 1.5 border in the accent colour. Moving focus to the second field drops the first
// back to 0.5 in the strong border colour. The second field exists only to take the focus away.
TEST(AlertEntryField, BorderFollowsTheFocus) {
    ActiveWindow active;
    auto *field = new LXCCAlertEntryTextField(&active.window);
    auto *other = new LXCCAlertEntryTextField(&active.window);
    field->show();
    other->show();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(field->borderWidth(), 1.5);
    EXPECT_EQ(field->borderColor(), LXCCAccent());
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(field->borderWidth(), 0.5);
    EXPECT_EQ(field->borderColor(), LXCCBorderStrong());
}

// At height 31 the plain field starts at x 10 and ends at 278, 268 wide. The search icon moves the
// start to 32 and keeps the same end. Secure mode ends the field at 258 and puts the 40-wide eye
// at x 260, flush with the right edge. At width 30 the field keeps x 10 with width 20, and the eye
// sits at x 0. In every case both fields share one frame.
TEST(InputView, FieldAndEyeFramesFollowTheFlags) {
    const struct {
        const char *name;
        double width;
        bool search, secure;
        QRect field;
        QRect eye;
    } cases[] = {
        {"plain", 300, false, false, {10, 0, 268, 31}, {}},
        {"search icon", 300, true, false, {32, 0, 246, 31}, {}},
        {"secure", 300, false, true, {10, 0, 248, 31}, {260, 0, 40, 31}},
        {"too narrow", 30, false, true, {10, 0, 20, 31}, {0, 0, 40, 31}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LXCCInputView input;
        input.resize(int(c.width), 31);
        input.setShowsSearchIcon(c.search);
        input.setSecureDisplay(c.secure);
        EXPECT_EQ(input.plainField()->geometry(), c.field);
        EXPECT_EQ(input.secureField()->geometry(), c.field);
        EXPECT_EQ(input.eyeButton()->isVisibleTo(&input), c.secure);
        if (c.secure) {
            EXPECT_EQ(input.eyeButton()->geometry(), c.eye);
        }
    }
}

// The secure field's text is read live while it still has focus; at this point the plain field is
// still empty.
TEST(InputView, RevealKeepsWhatWasTypedAndMovesTheCaret) {
    ActiveWindow active;
    auto *input = new LXCCInputView(&active.window);
    input->resize(300, 31);
    input->setSecureDisplay(true);
    input->show();
    input->secureField()->setFocus();
    input->secureField()->insert(QStringLiteral("sk-secret"));
    EXPECT_EQ(input->text(), QStringLiteral("sk-secret")) << "the live text, before editing ends";
    EXPECT_EQ(input->plainField()->text(), QString());

    // Revealing swaps which field is visible and moves the focus to the plain one. The text typed
    // there, "-2", is carried back on hiding, so the secure field ends as "sk-secret-2" and holds
    // the focus.
    input->toggleReveal();
    EXPECT_TRUE(input->revealsSecureText());
    EXPECT_TRUE(input->plainField()->isVisible());
    EXPECT_FALSE(input->secureField()->isVisible());
    EXPECT_TRUE(input->plainField()->hasFocus());
    input->plainField()->insert(QStringLiteral("-2"));
    input->toggleReveal();
    EXPECT_TRUE(input->secureField()->hasFocus());
    EXPECT_EQ(input->secureField()->text(), QStringLiteral("sk-secret-2"));
}

// Point (4, 15) lies inside the box but left of the field, which starts at x 10. The click
// therefore lands on the view itself and must focus the field currently shown, here the secure
// one.
TEST(InputView, ClickOnTheBoxFocusesTheShownField) {
    ActiveWindow active;
    auto *input = new LXCCInputView(&active.window);
    input->resize(300, 31);
    input->setSecureDisplay(true);
    input->show();
    kittest::click(input, {4, 15});
    EXPECT_TRUE(input->secureField()->hasFocus());
    EXPECT_TRUE(input->isFocused());
}

// editingFinished is emitted by hand rather than through focus loss. The handler must get the text
// once, and the secure field must receive the same text. A later setText must not call the
// handler.
TEST(InputView, EditingEndSyncsTheOtherFieldAndReports) {
    LXCCInputView input;
    input.resize(300, 31);
    QStringList reported;
    input.setEditingEndedHandler([&](const QString &text) { reported << text; });
    input.plainField()->setText(QStringLiteral("https://api.example.com"));
    emit input.plainField()->editingFinished();
    EXPECT_EQ(reported, QStringList{QStringLiteral("https://api.example.com")});
    EXPECT_EQ(input.secureField()->text(), QStringLiteral("https://api.example.com"));
    input.setText(QStringLiteral("set by the page"));
    EXPECT_EQ(reported.size(), 1) << "setters never report";
}

// Hovering the view itself leaves the eye unhovered. Only entering the eye button sets it, and
// turning secure display off clears it.
TEST(InputView, OnlyTheEyeButtonChangesTheEyeColour) {
    LXCCInputView input;
    input.resize(300, 31);
    input.setSecureDisplay(true);
    kittest::enter(&input);
    EXPECT_FALSE(input.eyeHovered());
    kittest::enter(input.eyeButton());
    EXPECT_TRUE(input.eyeHovered());
    input.setSecureDisplay(false);
    EXPECT_FALSE(input.eyeHovered());
}

// The placeholder must let mouse events through to whatever lies beneath it.
TEST(InputPlaceholderView, ClicksPassThrough) {
    LXCCInputPlaceholderView placeholder;
    EXPECT_TRUE(placeholder.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Zero or negative bounds fall back to a minimum of 80 and a maximum of 260. So 120 + 30 = 150
// stays, 120 − 500 stops at 80, and 120 + 500 stops at 260. When the minimum exceeds the maximum,
// as with 300 over 200, the result is the maximum.
TEST(TextAreaDrag, HeightIsClampedToTheBounds) {
    const struct {
        const char *name;
        double start, movedDown, minimum, maximum, expected;
    } cases[] = {
        {"default bounds, far up", 120, -500, 0, 0, 80},
        {"default bounds, far down", 120, 500, 0, 0, 260},
        {"default bounds, inside", 120, 30, 0, 0, 150},
        {"own bounds, far up", 200, -500, 180, 600, 180},
        {"own bounds, far down", 200, 900, 180, 600, 600},
        {"negative bounds mean the defaults", 120, 500, -1, -5, 260},
        {"crossed bounds: the maximum wins", 120, 0, 300, 200, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXCCTextAreaDragHeight(c.start, c.movedDown, c.minimum, c.maximum), c.expected);
    }
}

// Returns the child widget under the centre of the resize handle rect, or nullptr when nothing is
// there.
QWidget *gripOf(LXCCResizableTextAreaView &area) {
    QWidget *found = area.childAt(area.resizeHandleRect().center().toPoint());
    return found;
}

// The press is at y 14, and the moves to 44, 1000 and −1000 give offsets of +30, +986 and −1014
// from the 120 start. That makes 150, then clamped values of 260 and 80. Each move reports its
// clamped height, and the area ends 80 high.
TEST(TextArea, GripDragResizesAndReportsEveryClampedStep) {
    ActiveWindow active;
    auto *area = new LXCCResizableTextAreaView(&active.window);
    area->setGeometry(10, 10, 400, 120);
    area->show();
    QList<double> heights;
    area->setResizeHandler([&](double height) { heights << height; });
    QWidget *grip = gripOf(*area);
    ASSERT_NE(grip, nullptr);
    ASSERT_NE(grip, area->textView()->viewport()) << "the grip lies over the text";
    kittest::press(grip, {14, 14});
    kittest::move(grip, {14, 44});
    kittest::move(grip, {14, 1000});
    kittest::move(grip, {14, -1000});
    kittest::release(grip, {14, -1000});
    EXPECT_EQ(heights, (QList<double>{150, 260, 80}));
    EXPECT_EQ(area->height(), 80);
}

// Whitespace-only text reads back as empty and keeps the placeholder shown, while text with any
// other character is kept with its spaces. Setters never call the change handler. Edits in the
// editor do call it, and deleting the last character shows the placeholder again and reports an
// empty string.
TEST(TextArea, BlankTextIsEmptyAndThePlaceholderFollowsTyping) {
    LXCCResizableTextAreaView area;
    area.resize(400, 120);
    area.setPlaceholder(QStringLiteral("输入风格提示词"));
    QStringList changes;
    area.setTextChangedHandler([&](const QString &text) { changes << text; });
    area.setText(QStringLiteral("  \n "));
    EXPECT_EQ(area.text(), QString());
    EXPECT_FALSE(area.placeholderLabel()->isHidden());
    area.setText(QStringLiteral(" a "));
    EXPECT_EQ(area.text(), QStringLiteral(" a "));
    EXPECT_TRUE(area.placeholderLabel()->isHidden());
    EXPECT_TRUE(changes.isEmpty()) << "setters never report";

    area.setText(QString());
    area.textView()->insertPlainText(QStringLiteral("x"));
    EXPECT_TRUE(area.placeholderLabel()->isHidden());
    area.textView()->selectAll();
    area.textView()->insertPlainText(QStringLiteral("y"));
    EXPECT_TRUE(area.placeholderLabel()->isHidden());
    // textCursor() returns a copy that still edits the same document, so this removes the "y".
    area.textView()->textCursor().deletePreviousChar();
    EXPECT_FALSE(area.placeholderLabel()->isHidden());
    EXPECT_EQ(changes.last(), QString());
}

// A click at x 0.5, on the frame edge rather than the editor, must still focus the text view. The
// vertical scroller must end 28 pixels above the scroll view's bottom, so it stops above the grip.
TEST(TextArea, ClickOnTheFrameFocusesTheEditorAndTheScrollerEndsAboveTheGrip) {
    ActiveWindow active;
    auto *area = new LXCCResizableTextAreaView(&active.window);
    area->setGeometry(10, 10, 400, 120);
    area->show();
    kittest::click(area, {0.5, 60});
    EXPECT_TRUE(area->textView()->hasFocus());
    const QRect scroller = area->scrollView()->verticalScroller()->geometry();
    EXPECT_EQ(scroller.bottom() + 1, area->scrollView()->height() - 28);
}

} // namespace
