/*
 * Drives the kit's interactive controls with synthetic pointer and key events from kittest. It
 * covers the hover button's background fallbacks and click rules, the toggle switch's knob
 * geometry, colours, triggering and accessibility, the sound option row, the navigation item and
 * the icon view. Colour expectations come from palette colours resolved with light() or dark(), so
 * colour tests pin the appearance first. The nav item ignores hover until a receiver is connected
 * to triggered, which is why some tests connect an empty lambda before checking hover or drawing.
 */
#include "KitTestSupport.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCNavItemView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCSoundOptionView.h"
#include "kit/LXCCSwitchView.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

using kittest::AppearanceScope;
using platform::AppearanceMode;

// Reads the resolved background from the layer record, which the button updates as the pointer
// state changes.
QColor background(const LXCCHoverButton &button) {
    return LXCCViewLayer::of(&button)->backgroundColor;
}

// Rest, hover and press colours with their fallbacks: a missing pressed colour shows the
// hover colour, a missing hover colour the base colour, a missing base colour nothing.
TEST(HoverButton, BackgroundFollowsThePointerWithFallbacks) {
    AppearanceScope light(AppearanceMode::Light);
    // Each row gives base, hover and pressed colours, with {} meaning unset, and the expected
    // colour at rest, hovering and pressing. The third case sets no base, so rest is transparent,
    // and its pressed colour is the accent at 0.16 alpha.
    const struct {
        const char *name;
        LXCCColor base, hover, pressed;
        QColor atRest, hovering, pressing;
    } cases[] = {
        {"base only",
         LXCCInsetColor(),
         {},
         {},
         LXCCInsetColor().light(),
         LXCCInsetColor().light(),
         LXCCInsetColor().light()},
        {"base and hover",
         LXCCInsetColor(),
         LXCCHoverFill(),
         {},
         LXCCInsetColor().light(),
         LXCCHoverFill().light(),
         LXCCHoverFill().light()},
        {"all three",
         {},
         LXCCAccentTint(),
         LXCCAccent().withAlpha(0.16),
         QColor(Qt::transparent),
         LXCCAccentTint().light(),
         LXCCAccent().withAlpha(0.16).light()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LXCCHoverButton button(QStringLiteral("添加示例"));
        button.resize(100, 30);
        button.setBaseBackgroundColor(c.base);
        button.setHoverBackgroundColor(c.hover);
        button.setPressedBackgroundColor(c.pressed);
        // Events run enter, press, release, leave, so each state is reached from the one before.
        // Release inside returns to the hover colour, and leave returns to rest.
        kittest::enter(&button);
        EXPECT_EQ(background(button), c.hovering);
        kittest::press(&button, {10, 10});
        EXPECT_EQ(background(button), c.pressing);
        kittest::release(&button, {10, 10});
        EXPECT_EQ(background(button), c.hovering);
        kittest::leave(&button);
        EXPECT_EQ(background(button), c.atRest);
    }
}

TEST(HoverButton, ClicksOnReleaseInsideAndWithTheKeyboard) {
    LXCCHoverButton button(QStringLiteral("保存"));
    button.resize(100, 30);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // The press is inside, but the release at x 150 is outside the 100-wide button. So no click is
    // sent, and the button no longer counts the pointer as inside.
    kittest::press(&button, {10, 10});
    kittest::release(&button, {150, 10});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button.pointerInside());
    // Return and keypad Enter each click once, which makes 2 in total.
    kittest::key(&button, Qt::Key_Return);
    kittest::key(&button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 2);
}

// Hover persists across the mode switch, and the background is re-resolved for dark without a new
// enter event.
TEST(HoverButton, DarkSwitchWhileHoveredResolvesTheHoverColourForDark) {
    AppearanceScope light(AppearanceMode::Light);
    LXCCHoverButton button;
    button.setBaseBackgroundColor(LXCCInsetColor());
    button.setHoverBackgroundColor(LXCCAccentTint());
    kittest::enter(&button);
    EXPECT_EQ(background(button), LXCCAccentTint().light());
    LXCCSetAppearanceMode(AppearanceMode::Dark);
    EXPECT_EQ(background(button), LXCCAccentTint().dark());
}

// The knob is a square of side height−4, placed 2 from the top, and 2 from the right edge when on
// or the left edge when off. For 38×23 the side is 19 and the on x is 38−2−19 = 17. For 30×16 at
// (10,5) the side is 12, y is 7, on x is 10+30−2−12 = 26 and off x is 12.
TEST(ToggleSwitch, KnobSitsTwoPointsInsideTheTrack) {
    const struct {
        bool on;
        QRectF rect;
        QRectF knob;
    } cases[] = {
        {true, {0, 0, 38, 23}, {17, 2, 19, 19}},
        {false, {0, 0, 38, 23}, {2, 2, 19, 19}},
        {true, {10, 5, 30, 16}, {26, 7, 12, 12}},
        {false, {10, 5, 30, 16}, {12, 7, 12, 12}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCToggleSwitchKnobRect(c.on, c.rect), c.knob) << c.on << " " << c.rect.width();
}

TEST(ToggleSwitch, TrackIsAccentWhenOnAndGreyWhenOffWithAWhiteKnob) {
    AppearanceScope dark(AppearanceMode::Dark);
    // In a 38×23 switch the knob spans x 17–36 when on and x 2–21 when off. So x 26 or 11 hits the
    // white knob, and x 8 or 30 hits bare track.
    for (const bool on : {true, false}) {
        LXCCSwitchView view;
        view.resize(38, 23);
        view.setOn(on);
        const QImage image = kittest::render(&view);
        EXPECT_EQ(image.pixelColor(on ? 26 : 11, 11), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(on ? 8 : 30, 11), (on ? LXCCAccent() : LXCCSwitchOffTrack()).dark());
    }
}

// Fixture that records view.on() at each triggered emission, so tests see both how often it fires
// and the state in force when it does.
struct SwitchClicks : testing::Test {
    LXCCSwitchView view;
    std::vector<bool> seen;
    void SetUp() override {
        view.resize(38, 23);
        QObject::connect(&view, &LXCCSwitchView::triggered, [this] { seen.push_back(view.on()); });
    }
};

TEST_F(SwitchClicks, OnlyAnEnabledInteractiveSwitchFlipsAndItFlipsBeforeTheAction) {
    // This click comes before setInteractive(true), so a fresh switch starts display-only and does
    // not flip.
    kittest::click(&view, {10, 10});
    EXPECT_FALSE(view.on()) << "display only";
    view.setInteractive(true);
    view.setEnabled(false);
    kittest::click(&view, {10, 10});
    EXPECT_FALSE(view.on()) << "disabled";
    view.setEnabled(true);
    // A press alone suffices. The state is already true when triggered fires, so the recorded
    // value is the new state.
    kittest::press(&view, {10, 10});
    EXPECT_EQ(seen, std::vector<bool>{true}) << "flips on the press, before the action";
    // Space toggles back to false, recorded as the second entry.
    kittest::key(&view, Qt::Key_Space);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// setOn changes state without emitting triggered. The accessible interface then reports a checkbox
// role with checked set.
TEST_F(SwitchClicks, SettersNeverSendAndTheStateIsAnnounced) {
    view.setOn(true);
    EXPECT_TRUE(seen.empty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_TRUE(accessible->state().checked);
}

// In a 696×60 row the 38×23 switch sits at x 640 (696−18−38) and y 18.5 ((60−23)/2).
TEST(SoundOptionRow, SwitchOnlyRowReactsOnlyInsideItsSwitch) {
    LXCCSoundOptionView row;
    row.resize(696, 60);
    int sent = 0;
    QObject::connect(&row, &LXCCSoundOptionView::triggered, [&] { ++sent; });
    EXPECT_EQ(row.switchRect(), QRectF(640, 18.5, 38, 23));
    kittest::press(&row, {100, 20});
    EXPECT_EQ(sent, 1) << "anywhere in a plain row, on the press";
    row.setSwitchOnlyInteraction(true);
    // Once the row is switch-only, a press at x 100 is ignored, while (650,30) falls inside the
    // switch rect and sends.
    kittest::press(&row, {100, 20});
    EXPECT_EQ(sent, 1);
    kittest::press(&row, {650, 30});
    EXPECT_EQ(sent, 2);
    EXPECT_FALSE(row.selected()) << "the owner, not the row, changes the state";
}

// The hover fill shows on a plain row and never on a switch-only row.
TEST(SoundOptionRow, HoverFillOnlyOnPlainRows) {
    AppearanceScope light(AppearanceMode::Light);
    for (const bool switchOnly : {false, true}) {
        LXCCSoundOptionView row;
        row.resize(696, 60);
        row.setSwitchOnlyInteraction(switchOnly);
        QObject::connect(&row, &LXCCSoundOptionView::triggered, [] {});
        kittest::enter(&row);
        // Pixel (600,5) is near the row's top and clear of the switch, so any alpha there means a
        // hover fill was drawn.
        EXPECT_EQ(kittest::render(&row).pixelColor(600, 5).alpha() > 0, !switchOnly);
    }
}

TEST(NavItem, SendsOnThePressAndOnlyWithAnAction) {
    LXCCNavItemView item;
    item.resize(200, 34);
    // With no receiver connected, the item does not become hovered. This press also comes before
    // counting starts.
    kittest::enter(&item);
    EXPECT_FALSE(item.hovered());
    kittest::press(&item, {10, 10});

    int sent = 0;
    QObject::connect(&item, &LXCCNavItemView::triggered, [&] { ++sent; });
    kittest::press(&item, {10, 10});
    EXPECT_EQ(sent, 1) << "on the press, whatever the release does";
    // A release far outside neither undoes nor repeats the send from the press.
    kittest::release(&item, {500, 10});
    EXPECT_EQ(sent, 1);
    kittest::key(&item, Qt::Key_Return);
    EXPECT_EQ(sent, 2);
}

// Selection wins over hover; a plain item draws nothing.
TEST(NavItem, ActiveFillWinsOverHover) {
    AppearanceScope light(AppearanceMode::Light);
    LXCCNavItemView item;
    item.resize(200, 34);
    QObject::connect(&item, &LXCCNavItemView::triggered, [] {});
    // A connected item that is neither hovered nor active leaves (100,17) transparent.
    EXPECT_EQ(kittest::render(&item).pixelColor(100, 17).alpha(), 0);
    kittest::enter(&item);
    const QColor hover = kittest::render(&item).pixelColor(100, 17);
    item.setActive(true);
    const QColor active = kittest::render(&item).pixelColor(100, 17);
    EXPECT_NE(hover, active);
    // The active pixel carries the navigation selection colour's alpha, so the active fill, not
    // the hover fill, decides the pixel.
    EXPECT_EQ(active.alpha(), LXCCNavigationSelectionColor().light().alpha());
}

TEST(IconView, KnownKindsDrawAndOthersLeaveTheViewEmpty) {
    // Kinds from −1 to 19 are tried. Only 0 through LXCCIconBell draw, except 6, which stays empty
    // like the out-of-range kinds.
    for (int kind = -1; kind <= 19; ++kind) {
        LXCCIconView icon;
        icon.resize(18, 18);
        icon.setKind(kind);
        const QImage image = kittest::render(&icon);
        bool ink = false;
        for (int y = 0; y < 18 && !ink; ++y)
            for (int x = 0; x < 18 && !ink; ++x)
                ink = image.pixelColor(x, y).alpha() > 0;
        EXPECT_EQ(ink, kind >= 0 && kind <= LXCCIconBell && kind != 6) << kind;
    }
}

// The house widens with its view while the roof keeps its margins; other icons stay put.
TEST(IconView, HouseFollowsTheViewWidth) {
    LXCCIconView icon;
    icon.resize(40, 18);
    icon.setKind(LXCCIconHouse);
    icon.setIconColor(LXCCColor::fixed(Qt::black));
    // Rendered at 4×, so point (x,y) maps to pixel (4x,4y). The right wall is 4 in from the
    // 40-wide edge, and the apex is at x 20, half the width.
    const QImage image = kittest::render(&icon, 4);
    EXPECT_GT(image.pixelColor(int((40 - 4) * 4), int(12 * 4)).alpha(), 200) << "right wall at x 36";
    EXPECT_GT(image.pixelColor(int(20 * 4), int(2.5 * 4)).alpha(), 100) << "apex at the middle";
}

} // namespace
