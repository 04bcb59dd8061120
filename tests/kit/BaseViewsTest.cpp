/*
 * Checks the kit's base views as Qt widgets. It covers the layer record attached to a widget and
 * how an appearance change re-resolves its stored colours, focus release in flipped views, the
 * rounded card's shadow and drawing, click pass-through on the content backdrop, label eliding,
 * the window blur call and separator rounding. Widgets live on the stack or are parented to one
 * that does, so the parent deletes them. Tests that read colours pin a mode with AppearanceScope
 * first, because the layer resolves each stored colour for the appearance in force.
 */
#include "KitTestSupport.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCSeparatorView.h"
#include "kit/LXCCWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kittest::AppearanceScope;
using platform::AppearanceMode;

// LXCCLayer keeps both the resolved QColor and the LXCCColor it came from. backgroundColor holds
// the light variant because light is in force. storedFill keeps the whole colour so a later
// appearance change can resolve it again.
TEST(Layer, StoresColoursAndAppliesThemForTheAppearanceInForce) {
    AppearanceScope light(AppearanceMode::Light);
    QWidget view;
    LXCCLayer(&view, LXCCInsetColor(), 9, LXCCBorder(), 0.5);
    const LXCCViewLayer *layer = LXCCViewLayer::of(&view);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->backgroundColor, LXCCInsetColor().light());
    EXPECT_EQ(layer->borderColor, LXCCBorder().light());
    EXPECT_EQ(layer->cornerRadius, 9);
    EXPECT_EQ(layer->borderWidth, 0.5);
    EXPECT_TRUE(layer->masksToBounds);
    EXPECT_EQ(layer->storedFill, LXCCInsetColor());
}

// The border width changes only with a colour and a width above 0.
TEST(Layer, BorderWidthNeedsAColourAndAPositiveWidth) {
    // Each case sets a border colour and width once on a fresh widget. An empty LXCCColor() counts
    // as no colour, so width 0.5 with it still leaves borderWidth at 0.
    const struct {
        LXCCColor border;
        double width;
        double expected;
    } cases[] = {
        {LXCCBorder(), 0, 0},
        {LXCCColor(), 0.5, 0},
        {LXCCBorder(), 1.5, 1.5},
    };
    for (const auto &c : cases) {
        QWidget view;
        LXCCLayer(&view, LXCCCardColor(), 0, c.border, c.width);
        EXPECT_EQ(LXCCViewLayer::of(&view)->borderWidth, c.expected);
    }
    // Reusing one widget shows that a second LXCCLayer call updates the same layer record rather
    // than starting a new one.
    QWidget view;
    LXCCLayer(&view, LXCCCardColor(), 0, LXCCBorder(), 2);
    LXCCLayer(&view, LXCCCardColor(), 0, LXCCBorder(), 0);
    EXPECT_EQ(LXCCViewLayer::of(&view)->borderWidth, 2) << "a later width of 0 keeps the earlier width";
}

// A page switched to dark resolves the stored colours of every nested view, also of views
// that are not flipped views; a view whose fill was removed keeps the colour it showed.
TEST(Layer, AppearanceChangeResolvesNestedStoredColours) {
    AppearanceScope light(AppearanceMode::Light);
    LXCCFlippedView page;
    auto *plain = new QWidget(&page);
    auto *nested = new QLabel(plain);
    auto *unfilled = new QWidget(&page);
    LXCCLayer(plain, LXCCCardColor(), 14, LXCCBorder(), 1);
    LXCCLayer(nested, LXCCAccent(), 9, LXCCColor(), 0);
    LXCCLayer(unfilled, LXCCSidebarColor(), 0, LXCCColor(), 0);
    // The second call clears the fill with an empty colour. The expectation below shows the
    // sidebar colour, already resolved for light, stays in backgroundColor and is not re-resolved
    // for dark.
    LXCCLayer(unfilled, LXCCColor(), 0, LXCCColor(), 0);

    // Only the global mode switch happens between building the layers and the checks, so the
    // re-resolution must come from it alone.
    LXCCSetAppearanceMode(AppearanceMode::Dark);
    EXPECT_EQ(LXCCViewLayer::of(plain)->backgroundColor, LXCCCardColor().dark());
    EXPECT_EQ(LXCCViewLayer::of(plain)->borderColor, LXCCBorder().dark());
    EXPECT_EQ(LXCCViewLayer::of(nested)->backgroundColor, LXCCAccent().dark());
    EXPECT_EQ(LXCCViewLayer::of(unfilled)->backgroundColor, LXCCSidebarColor().light());
}

// A click on a flipped view's own empty space ends text editing; a click that a subview
// takes does not.
TEST(FlippedView, ClickOnEmptySpaceTakesTheFocusOut) {
    // The window is shown and made active so the line edit can hold keyboard focus; the ASSERT
    // below depends on that.
    LXCCWindow window;
    auto *page = new LXCCFlippedView(&window);
    page->setGeometry(0, 0, 400, 300);
    auto *field = new QLineEdit(page);
    field->setGeometry(10, 10, 200, 30);
    auto *button = new QPushButton(QStringLiteral("ok"), page);
    button->setGeometry(10, 60, 80, 30);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    // (5,5) in the button lands on a subview that takes the click, so the field keeps focus.
    // (300,200) lies in the page's 400×300 area but outside both the field and the button, so it
    // is the page's own empty space.
    kittest::click(button, {5, 5});
    EXPECT_TRUE(field->hasFocus());
    kittest::click(page, {300, 200});
    EXPECT_FALSE(field->hasFocus());
    // Focus is cleared entirely rather than moved to the page, so the window reports no focus
    // widget.
    EXPECT_EQ(window.focusWidget(), nullptr);
}

// A light elevated card gives opacity 0.05, radius 14 and offset (0,2). The path is the 200×100
// bounds inset by 0.75 on each side: 200−1.5 = 198.5 and 100−1.5 = 98.5.
TEST(RoundedView, ElevationFollowsAppearanceAndSize) {
    AppearanceScope light(AppearanceMode::Light);
    LXCCRoundedView card;
    card.resize(200, 100);
    card.setRadius(12);
    card.setElevated(true);
    LXCCShadowSpec shadow = card.shadowSpec();
    EXPECT_DOUBLE_EQ(shadow.opacity, 0.05);
    EXPECT_DOUBLE_EQ(shadow.radius, 14);
    EXPECT_EQ(shadow.offset, QPointF(0, 2));
    EXPECT_EQ(shadow.path.boundingRect(), QRectF(0.75, 0.75, 198.5, 98.5));

    // Dark raises opacity to 0.25 and radius to 16 with no call on the card, so shadowSpec reads
    // the mode in force each time it is called.
    LXCCSetAppearanceMode(AppearanceMode::Dark);
    shadow = card.shadowSpec();
    EXPECT_DOUBLE_EQ(shadow.opacity, 0.25);
    EXPECT_DOUBLE_EQ(shadow.radius, 16);

    // The path follows the new size: 300−1.5 gives 298.5.
    card.resize(300, 100);
    EXPECT_EQ(card.shadowSpec().path.boundingRect(), QRectF(0.75, 0.75, 298.5, 98.5));

    // Turning elevation off both hides the shadow and zeroes its radius.
    card.setElevated(false);
    EXPECT_FALSE(card.shadowSpec().isVisible());
    EXPECT_EQ(card.shadowSpec().radius, 0);
}

// A stroked card draws its fill and border inside the bounds inset by half the stroke; the
// shadow of an elevated card shows in its parent, below it.
TEST(RoundedView, DrawsInsideItsBoundsAndCastsItsShadowInTheParent) {
    // The card is 120×60 at (40,20) in a 200×120 page. So (100,50) is inside the white fill, and x
    // 40 is the card's left edge, where the 1-point red stroke lies; radius 0 leaves no corner
    // curve to move it.
    AppearanceScope light(AppearanceMode::Light);
    LXCCFlippedView page;
    page.resize(200, 120);
    auto *card = new LXCCRoundedView(&page);
    card->setGeometry(40, 20, 120, 60);
    card->setFillColor(LXCCColor::fixed(Qt::white));
    card->setStrokeColor(LXCCColor::fixed(Qt::red));
    card->setStrokeWidth(1);
    card->setRadius(0);
    card->setElevated(true);
    const QImage image = kittest::render(&page);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(40, 50).red(), 255) << "the border runs along the edge";
    // y 84 is 4 below the card's bottom edge at 80, so any alpha there is the shadow drawn in the
    // page. At y 118 no shadow reaches.
    EXPECT_GT(image.pixelColor(100, 84).alpha(), 0) << "shadow below the card";
    EXPECT_EQ(image.pixelColor(100, 118).alpha(), 0);
}

// The backdrop exactly covers the button and is added after it, so it is on top. childAt still
// returns the button, so the backdrop takes no part in hit-testing.
TEST(ContentBackdropView, ClicksFallThroughToTheViewBehind) {
    QWidget parent;
    parent.resize(100, 100);
    auto *behind = new QPushButton(&parent);
    behind->setGeometry(0, 0, 100, 100);
    auto *backdrop = new LXCCContentBackdropView(&parent);
    backdrop->setGeometry(0, 0, 100, 100);
    EXPECT_EQ(parent.childAt(50, 50), behind);
}

TEST(Label, ShowsNullTextEmptyAndCutsLongTextAtTheEnd) {
    std::unique_ptr<LXCCTextLabel> empty(
        LXCCLabel(QString(), QRectF(0, 0, 100, 20), 13, QFont::Normal, LXCCPrimaryText()));
    EXPECT_TRUE(empty->text().isEmpty());

    AppearanceScope light(AppearanceMode::Light);
    std::unique_ptr<LXCCTextLabel> label(LXCCLabel(QStringLiteral("一段很长很长很长很长很长的说明文字"),
                                                   QRectF(10.4, 20.5, 60, 18), 13, QFont::Medium,
                                                   LXCCColor::fixed(Qt::black)));
    // The frame (10.4, 20.5) rounds to (10, 21): 10.4 goes down and 20.5 goes up, while 60×18 is
    // already whole.
    EXPECT_EQ(label->geometry(), QRect(10, 21, 60, 18));
    const QImage image = kittest::render(label.get());
    // Keeps the right-most column holding any non-transparent pixel. The text must reach past 30
    // yet stop before 58 of the 60-pixel width.
    int lastInkColumn = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).alpha() > 0)
                lastInkColumn = x;
    EXPECT_GT(lastInkColumn, 30);
    EXPECT_LT(lastInkColumn, 58) << "the text ends with an ellipsis inside the padding, not cut at the edge";
}

TEST(Window, BlurIsNeverApplied) {
    LXCCWindow window;
    EXPECT_FALSE(LXCCApplyWindowBackgroundBlur(nullptr, 50));
    EXPECT_FALSE(LXCCApplyWindowBackgroundBlur(&window, 50));
}

// A 0.5-high frame at y 557.5 would round to no height. The separator keeps one pixel so the
// hairline still shows.
TEST(Separator, HairlineKeepsOnePixel) {
    LXCCSeparatorView line;
    LXCCSetFrame(&line, QRectF(0, 557.5, 756, 0.5));
    EXPECT_EQ(line.height(), 1);
}

} // namespace
