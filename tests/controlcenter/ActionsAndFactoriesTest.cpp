/*
 * Tests that control-center actions go to an answering target or, failing that, beep or write the
 * settings directly, and that the controller's widget factories build views with the expected
 * colours, radii and frames. Each test builds a Harness, optionally around a target, and calls the
 * controller through it. The harness counts beeps, and the standard defaults and default
 * notification center carry the observable effects.
 */
#include "ControlCenterTestSupport.h"

#include "kit/LXCCActionView.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCSelectView.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using cctest::BareTarget;
using cctest::Harness;
using cctest::RecordingTarget;

// No target and a BareTarget each cost exactly one beep, while a RecordingTarget takes the call as
// "accessibility" and nothing beeps.
TEST(ControlCenterActions, AnActionNobodyAnswersBeepsAndChangesNothing) {
    {
        Harness h;
        h.controller->openFunctionalAccessibility();
        EXPECT_EQ(h.beeps, 1);
    }
    {
        BareTarget bare;
        Harness h(&bare);
        h.controller->openFunctionalAccessibility();
        EXPECT_EQ(h.beeps, 1);
    }
    RecordingTarget target;
    Harness h(&target);
    h.controller->openFunctionalAccessibility();
    EXPECT_EQ(h.beeps, 0);
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("accessibility")});
}

TEST(ControlCenterActions, StylesGoToTheTargetOrElseStraightToTheSettings) {
    RecordingTarget target;
    Harness withTarget(&target);
    // Both the preset level and the custom name reach the target in call order, recorded as "level
    // 2" and "custom abc".
    withTarget.controller->selectPresetPolishStyle(2);
    withTarget.controller->selectCustomPolishStyle(QStringLiteral("abc"));
    EXPECT_EQ(target.calls, QStringList({QStringLiteral("level 2"), QStringLiteral("custom abc")}));
    // Because the target answered, nothing was written to the polish level key.
    EXPECT_FALSE(platform::Defaults::standard().hasStoredValue(LXPolishLevelDefaultsKey));

    Harness alone;
    // With no target the same call stores level 3 straight into the defaults.
    alone.controller->selectPresetPolishStyle(3);
    EXPECT_EQ(platform::Defaults::standard().integer(LXPolishLevelDefaultsKey), 3);
}

TEST(ControlCenterActions, OutputModesAreWrittenAsAPairAndAnnounced) {
    Harness h;
    // Counts settings-changed announcements so the test can show that one announcement goes with
    // each pair write.
    int announced = 0;
    QObject owner;
    platform::NotificationCenter::defaultCenter().addObserver(
        LXSettingsChangedNotification, {}, &owner, [&](const platform::Notification &) { ++announced; });
    platform::Defaults &defaults = platform::Defaults::standard();
    // Starting from raw-only on and paste off means each mode change below must flip both keys,
    // not just set one.
    defaults.set(LXRawTranscriptOnlyDefaultsKey, true);
    defaults.set(LXPasteAfterCopyDefaultsKey, false);
    h.controller->showPage(QStringLiteral("features"));
    h.controller->featurePasteModeChanged();
    EXPECT_EQ(defaults.boolean(LXPasteAfterCopyDefaultsKey), true);
    EXPECT_EQ(defaults.boolean(LXRawTranscriptOnlyDefaultsKey), false);
    h.controller->featureRawModeChanged();
    EXPECT_EQ(defaults.boolean(LXPasteAfterCopyDefaultsKey), false);
    EXPECT_EQ(defaults.boolean(LXRawTranscriptOnlyDefaultsKey), true);
    // Two mode changes give two announcements, though each one writes two keys.
    EXPECT_EQ(announced, 2);
    // Writing the settings leaves the features page shown.
    EXPECT_FALSE(h.controller->page(QStringLiteral("features"))->isHidden());
}

TEST(WidgetFactories, RoundedViewsStrokeOnlyWithABorderColour) {
    Harness h;
    std::unique_ptr<LXCCRoundedView> plain(
        h.controller->roundedViewWithFrame(QRectF(1, 2, 30, 40), LXCCCardColor(), 7, LXCCColor()));
    // An empty LXCCColor border means no stroke, and the float frame (1, 2, 30, 40) comes through
    // unchanged as widget geometry.
    EXPECT_EQ(plain->strokeWidth(), 0);
    EXPECT_EQ(plain->geometry(), QRect(1, 2, 30, 40));
    // A card gets a hairline of 0.5 in the border colour, radius 14 and elevation without any of
    // them being passed in.
    std::unique_ptr<LXCCRoundedView> card(h.controller->card(QRectF(30, 80, 696, 120)));
    EXPECT_EQ(card->strokeWidth(), 0.5);
    EXPECT_EQ(card->strokeColor(), LXCCBorder());
    EXPECT_EQ(card->radius(), 14);
    EXPECT_TRUE(card->elevated());
}

TEST(WidgetFactories, ButtonsTakeThePrimaryOrSecondaryLookAndSendTheirAction) {
    Harness h;
    int pressed = 0;
    std::unique_ptr<LXCCActionView> primary(h.controller->buttonWithTitle(
        QStringLiteral("保存"), QRectF(0, 0, 90, 32), true, [&] { ++pressed; }));
    EXPECT_EQ(primary->fillColor(), LXCCAccent());
    EXPECT_TRUE(primary->primaryStyle());
    EXPECT_FALSE(primary->showsInteractionBorder());
    EXPECT_EQ(primary->radius(), 9);
    // Emitting the signal by hand runs the closure exactly once.
    emit primary->triggered();
    EXPECT_EQ(pressed, 1);
    // The connection button needs only a frame; its title, link accessory, card fill and strong
    // border all come from the factory.
    std::unique_ptr<LXCCActionView> test(h.controller->connectionButtonWithFrame(QRectF(0, 0, 120, 32)));
    EXPECT_EQ(test->title(), QStringLiteral("测试连接"));
    EXPECT_EQ(test->accessoryKind(), LXCCActionAccessoryLink);
    EXPECT_EQ(test->fillColor(), LXCCCardColor());
    EXPECT_EQ(test->borderColor(), LXCCBorderStrong());
    EXPECT_TRUE(test->showsInteractionBorder());
}

TEST(WidgetFactories, BasePageShowsItsTitleAloneAndFieldsKeepTheirFrames) {
    Harness h;
    std::unique_ptr<LXCCFlippedView> page(
        h.controller->basePageTitle(QStringLiteral("标题"), QStringLiteral("说明"), true));
    // The page takes the fixed 756 x 614 size whatever title is given.
    EXPECT_EQ(page->geometry(), QRect(0, 0, 756, 614));
    const QList<QLabel *> labels = page->findChildren<QLabel *>();
    // The description is passed in but yields no label, so the title is the only QLabel child.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("标题"));
    EXPECT_EQ(labels.first()->geometry(), QRect(30, 30, 560, 29));

    LXCCInputView *field = h.controller->input(QString(), QString(), true, QRectF(30, 100, 300, 34));
    EXPECT_EQ(field->text(), QString(""));
    EXPECT_TRUE(field->secureDisplay());
    // The caption is placed at the given (30, 76) with a 160 x 16 size, and the field is
    // reparented to the page but keeps its own frame.
    QLabel *caption = h.controller->addFieldTo(page.get(), QStringLiteral("API Key"), field, 30, 76);
    EXPECT_EQ(caption->geometry(), QRect(30, 76, 160, 16));
    EXPECT_EQ(field->geometry(), QRect(30, 100, 300, 34));
    EXPECT_EQ(field->parentWidget(), page.get());
    LXCCSelectView *select = h.controller->select(QString(), QRectF(0, 0, 200, 34));
    EXPECT_TRUE(select->text().isEmpty());
    // The select is not owned by anything here, so it is deleted by hand.
    delete select;
}

} // namespace
