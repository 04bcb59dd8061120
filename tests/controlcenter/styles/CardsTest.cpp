/*
 * Drives the polish-style cards with synthetic pointer, key, focus and accessibility input in a
 * fixture window. The tests check when a card emits triggered, how its hover and press looks
 * change, where its edit and delete buttons sit and how they fade, its shadow, and the pixels of
 * its selection indicator. The fixture owns the window, the grid is the window's child, and every
 * card is a child of the grid. A card a test deletes is gone at once, and the rest go with the
 * window. Each triggered signal appends its card to sent, which the tests compare against.
 */
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"
#include "controlcenter/styles/LXCCPolishStyleCards.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "support/EventLoop.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Cards in a grid of a shown window, each counting the actions it sends.
class CardsTest : public testing::Test {
protected:
    // Each test gets a fresh 700 by 300 window with a grid filling it. The window stays hidden
    // until show() is called, and some tests never call it in order to check the unanimated path.
    void SetUp() override {
        window = std::make_unique<LXCCFlippedView>();
        window->resize(700, 300);
        grid = new LXCCFlippedView(window.get());
        LXCCSetFrame(grid, {0, 0, 700, 300});
    }

    // Places a card of the given type at x in the grid, 132 high, and records each triggered
    // emission. The card is the connection's context, so the connection ends when the card is
    // deleted.
    template <typename Card> Card *add(double x, double width = 224) {
        auto *card = new Card(grid);
        LXCCSetFrame(card, {x, 0, width, 132});
        QObject::connect(card, &LXCCControl::triggered, card, [this, card] { sent << card; });
        return card;
    }
    // Shown with the focus on the window itself, not handed to the first card.
    void show() {
        // A strong focus policy lets the window itself hold the focus, so no card starts out
        // keyboard-focused with its buttons showing.
        window->setFocusPolicy(Qt::StrongFocus);
        window->setFocus();
        window->show();
        // Delivers the show and focus events before the test looks at the cards.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<LXCCFlippedView> window;
    LXCCFlippedView *grid = nullptr;
    // Cards in the order their triggered signal fired.
    QList<QWidget *> sent;
};

// Runs for both card kinds. A press dragged outside and released there must not choose. A click
// inside chooses exactly once and leaves the card unselected, because the click itself does not
// change selection.
TEST_F(CardsTest, AClickChoosesOnlyWhenReleasedInsideAndTheCardNeverSelectsItself) {
    for (bool custom : {false, true}) {
        SCOPED_TRACE(custom);
        sent.clear();
        LXCCPolishStyleCard *card =
            custom ? static_cast<LXCCPolishStyleCard *>(add<LXCCPolishStyleCustomRow>(0))
                   : static_cast<LXCCPolishStyleCard *>(add<LXCCPolishStylePresetCard>(0));
        kittest::enter(card);
        kittest::press(card, {40, 40});
        EXPECT_TRUE(card->pressed());
        kittest::move(card, {400, 40});
        EXPECT_TRUE(card->pressed()); // the press look holds wherever the pointer goes
        kittest::release(card, {400, 40});
        // The release at x 400 is outside the 224-wide card, so nothing is sent, and hover clears
        // because the pointer is outside.
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_FALSE(card->pressed());
        EXPECT_FALSE(card->hovered());

        // A full click back inside; the pointer is now over the card, so it stays hovered.
        kittest::click(card, {40, 40});
        EXPECT_EQ(sent, QList<QWidget *>{card});
        EXPECT_TRUE(card->hovered());
        EXPECT_FALSE(card->isSelected());
        // Deleted before the next iteration adds a new card in the same place.
        delete card;
    }
}

// Return, Space and keypad Enter, which carries the keypad modifier, each choose once; Tab and
// letters send nothing. A disabled card ignores both the key and the click.
TEST_F(CardsTest, ReturnSpaceAndKeypadEnterChooseWhileOtherKeysKeepTheirMeaning) {
    auto *card = add<LXCCPolishStylePresetCard>(0);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool chooses;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},    {Qt::Key_Space, Qt::NoModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true}, {Qt::Key_Tab, Qt::NoModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        sent.clear();
        kittest::key(card, c.key, c.modifiers);
        EXPECT_EQ(sent.size(), c.chooses ? 1 : 0);
    }
    card->setEnabled(false);
    sent.clear();
    kittest::key(card, Qt::Key_Return);
    kittest::click(card, {40, 40});
    EXPECT_TRUE(sent.isEmpty());
}

// The preset card reports a radio-button role, its title as name and its subtitle as description.
// The selected custom row reports checked, takes its name text as name and carries its subtitle as
// tooltip. The accessibility press action triggers the card the way a click does.
TEST_F(CardsTest, AssistiveTechnologiesSeeACheckedRadioButtonThatTheyCanPress) {
    auto *preset = add<LXCCPolishStylePresetCard>(0);
    preset->setTitleText(QStringLiteral("风格2 · 整理"));
    preset->setSubtitleText(QStringLiteral("整理语序与层次"));
    auto *custom = add<LXCCPolishStyleCustomRow>(236);
    custom->setNameText(QStringLiteral("会议纪要"));
    custom->setSubtitleText(QStringLiteral("整理成纪要 要点"));
    custom->setSelected(true);
    show();

    QAccessibleInterface *presetAccess = QAccessible::queryAccessibleInterface(preset);
    ASSERT_NE(presetAccess, nullptr);
    EXPECT_EQ(presetAccess->role(), QAccessible::RadioButton);
    EXPECT_EQ(presetAccess->text(QAccessible::Name), QStringLiteral("风格2 · 整理"));
    EXPECT_EQ(presetAccess->text(QAccessible::Description), QStringLiteral("整理语序与层次"));
    EXPECT_FALSE(presetAccess->state().checked);
    QAccessibleInterface *customAccess = QAccessible::queryAccessibleInterface(custom);
    EXPECT_TRUE(customAccess->state().checked);
    EXPECT_EQ(customAccess->text(QAccessible::Name), QStringLiteral("会议纪要"));
    EXPECT_EQ(custom->toolTip(), QStringLiteral("整理成纪要 要点"));

    QAccessibleActionInterface *press = customAccess->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(sent, QList<QWidget *>{custom});
    // Cards show a pointing-hand cursor.
    EXPECT_EQ(preset->cursor().shape(), Qt::PointingHandCursor);
}

// Gives, for each width, the custom row's title-box width and both 26-point button frames in card
// coordinates. At 224 the delete button sits at 182, which is 224 - 42, and edit sits 30 to its
// left at 152. In narrower cards the title shrinks to 1 point and a button that would start left
// of 0 is clamped to x 0: at 64 edit would be at -8, and at 30 delete would be at -12.
TEST_F(CardsTest, TextBoxesAndButtonsStayInsideEvenANarrowCard) {
    const struct {
        double width;
        double titleWidth;
        QRectF deleteFrame;
        QRectF editFrame;
    } cases[] = {
        {224, 160, {182, 94, 26, 26}, {152, 94, 26, 26}},
        {64, 1, {22, 94, 26, 26}, {0, 94, 26, 26}},
        {30, 1, {0, 94, 26, 26}, {0, 94, 26, 26}},
    };
    show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        auto *card = add<LXCCPolishStyleCustomRow>(0, c.width);
        card->show();
        EXPECT_EQ(card->titleBox().width(), c.titleWidth);
        EXPECT_GE(card->subtitleBox().width(), 1);
        EXPECT_EQ(QRectF(card->deleteButton()->geometry()), c.deleteFrame);
        EXPECT_EQ(QRectF(card->editButton()->geometry()), c.editFrame);
        delete card;
    }
}

// Hover and focus both reveal the edit and delete buttons. Entering another card hides the first
// card's buttons at once, with opacity straight to 0, without waiting for the first card's own
// leave.
TEST_F(CardsTest, ButtonsShowForHoverAndFocusAndEnteringACardHidesTheOthersAtOnce) {
    auto *first = add<LXCCPolishStyleCustomRow>(0);
    auto *second = add<LXCCPolishStyleCustomRow>(236);
    show();
    // Wherever the pointer was when the window appeared, it leaves.
    kittest::leave(first);
    // Waits until the fade-out has hidden the buttons before the test starts from a clean state.
    ASSERT_TRUE(runUntil([&] { return !first->editButton()->isVisible(); }));

    kittest::enter(first);
    EXPECT_TRUE(first->editButton()->isVisible());
    EXPECT_TRUE(first->deleteButton()->isVisible());
    // In a shown window the fade-in animates up to full opacity.
    ASSERT_TRUE(runUntil([&] { return first->actionOpacity() == 1; }));

    // The second card is entered before the first heard its exit.
    kittest::enter(second);
    EXPECT_FALSE(first->hovered());
    EXPECT_FALSE(first->editButton()->isVisible());
    EXPECT_EQ(first->actionOpacity(), 0);
    EXPECT_TRUE(second->editButton()->isVisible());
    kittest::leave(second);

    // The keyboard alone shows the buttons, the ring and the hover fill; Tab onto a button
    // keeps them.
    first->setFocus(Qt::TabFocusReason);
    // keyboardFocused holds for Tab focus on the card and still holds while focus is on one of the
    // card's own buttons. It passes away when another card takes the focus.
    EXPECT_TRUE(first->keyboardFocused());
    EXPECT_TRUE(first->editButton()->isVisible());
    first->editButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(first->keyboardFocused());
    second->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(first->keyboardFocused());
    EXPECT_TRUE(second->keyboardFocused());
}

// Each visibility change of the buttons raises a generation counter. Entering again during the
// fade-out raises it, and the buttons must still be visible at full opacity once the older
// fade-out's time has passed.
TEST_F(CardsTest, AFadeOutOvertakenByANewerUpdateLeavesTheButtonsShown) {
    auto *card = add<LXCCPolishStyleCustomRow>(0);
    show();
    kittest::enter(card);
    kittest::leave(card);
    const quint64 fadeOut = card->actionVisibilityGeneration();
    kittest::enter(card); // back within the fade
    EXPECT_GT(card->actionVisibilityGeneration(), fadeOut);
    // The fade-in outlasts the fade-out it replaced.
    ASSERT_TRUE(runUntil([&] { return card->actionOpacity() == 1; }));
    EXPECT_TRUE(card->editButton()->isVisible());
    EXPECT_TRUE(card->deleteButton()->isVisible());

    kittest::leave(card);
    // A plain leave then fades the buttons all the way out and hides them.
    ASSERT_TRUE(runUntil([&] { return !card->editButton()->isVisible(); }));
    EXPECT_EQ(card->actionOpacity(), 0);
}

// With the window never shown, enter and leave set opacity and visibility at once instead of
// animating. isHidden is checked rather than isVisible, which is false for any widget of an
// unshown window.
TEST_F(CardsTest, WithoutAShownWindowTheButtonsChangeAtOnce) {
    auto *card = add<LXCCPolishStyleCustomRow>(0);
    kittest::enter(card);
    EXPECT_EQ(card->actionOpacity(), 1);
    EXPECT_FALSE(card->editButton()->isHidden());
    kittest::leave(card);
    EXPECT_EQ(card->actionOpacity(), 0);
    EXPECT_TRUE(card->editButton()->isHidden());
}

// The preset card and the add tile share one shadow spec per appearance: opacity 0.045 and radius
// 10 in light, 0.18 and 12 in dark, offset 2 down in both. The path is the 224 by 132 card inset
// 0.75 on every side: 224 - 1.5 = 222.5 and 132 - 1.5 = 130.5.
TEST_F(CardsTest, TheShadowIsStrongerInTheDarkAndFollowsTheSize) {
    const struct {
        platform::AppearanceMode mode;
        double opacity;
        double radius;
    } cases[] = {{platform::AppearanceMode::Light, 0.045, 10}, {platform::AppearanceMode::Dark, 0.18, 12}};
    auto *preset = add<LXCCPolishStylePresetCard>(0);
    auto *tile = add<LXCCPolishStyleAddActionView>(236);
    for (const auto &c : cases) {
        // Keeps the case's appearance mode in force for the body of this iteration.
        kittest::AppearanceScope appearance(c.mode);
        for (const LXCCShadowCaster *caster :
             {static_cast<const LXCCShadowCaster *>(preset), static_cast<const LXCCShadowCaster *>(tile)}) {
            const LXCCShadowSpec shadow = caster->shadowSpec();
            EXPECT_EQ(shadow.opacity, c.opacity);
            EXPECT_EQ(shadow.radius, c.radius);
            EXPECT_EQ(shadow.offset, QPointF(0, 2));
            EXPECT_EQ(shadow.path.boundingRect(), QRectF(0.75, 0.75, 222.5, 130.5));
        }
    }
}

// What the indicator box shows: the accent fill when selected, a faint ring when only
// emphasised, nothing otherwise.
TEST_F(CardsTest, TheIndicatorShowsTheSelectionAndOnlyARingWhileHovered) {
    auto *card = add<LXCCPolishStylePresetCard>(0);
    // The indicator box comes from the card width alone, so the test can find its pixels without
    // looking into the card's layout.
    const QRectF box = LXCCPolishStyleCard::selectionIndicatorBox(224);
    // Inside the circle clear of the check, and on the ring's top with the card's fill beside it.
    const QPoint inside(int(box.x() + 9), int(box.y() + 4));
    const QPoint ringTop(int(box.center().x()), int(box.top()));
    const QPoint fillBeside(ringTop.x() - 30, ringTop.y());

    card->setSelected(true);
    // A selected card fills the indicator with the resolved accent colour.
    EXPECT_EQ(kittest::render(card).pixelColor(inside), LXCCAccent().resolved());

    card->setSelected(false);
    const QImage idle = kittest::render(card);
    // Unselected and idle, the ring's top pixel matches the card fill beside it, so no ring is
    // drawn.
    EXPECT_EQ(idle.pixelColor(ringTop), idle.pixelColor(fillBeside));
    kittest::enter(card);
    const QImage hovered = kittest::render(card);
    // Hovered, the ring stands out against the fill, while the inside of the circle stays the
    // card's fill colour.
    EXPECT_NE(hovered.pixelColor(ringTop), hovered.pixelColor(fillBeside));
    EXPECT_EQ(hovered.pixelColor(inside), hovered.pixelColor(fillBeside));
}

} // namespace
