/*
 * Exercises the features settings page through the shared features fixture: make() builds the page
 * against the standard defaults store and an optional action target, rebuild() lays it out again,
 * and page() reaches its controls. Each test first sets defaults or the history store, then
 * builds, then drives switches, selects and sections by click or by direct call. It reads back
 * both what the controls show and what was stored. The fixture's announced counter, the harness
 * clock and beep count, and the target's call log show which side effects an action had. The
 * layout test pins the card placements and how added sections stack below them.
 */
#include "FeaturesTestSupport.h"

#include "audio/LXSystemVolumeController.h"
#include "controlcenter/history/LXCCHistoryControlCenterPage.h"
#include "controlcenter/history/LXCCHistoryPage.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCPopupButton.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

namespace {

using namespace featurestest;

// Every test here reads and writes this one shared store, so a value set before make() is what the
// page reads while it builds.
platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

// geometry() is relative to the parent, so this is the frame inside the page's document view, the
// same coordinates the placement table uses.
QRectF frameOf(const QWidget *view) {
    return QRectF(view->geometry());
}

// Stands in for the polish comparison: its recording card, one card per module and the add
// button, where the comparison tool puts them.
class ComparisonLikeSection : public LXCCFeaturesPageSection {
public:
    // modules_ sets how many module cards are stacked between the recording card and the add
    // button.
    explicit ComparisonLikeSection(int modules) : modules_(modules) {}
    // Lays out a 272-high card 26 below top, then 416-high module cards on a 428 pitch starting 24
    // below that card, then the 56-high add button, and returns that button's bottom. With top
    // 2902 and one module the modules start at 3224, the button sits at 3652 and 3708 is returned.
    double buildInto(LXCCFlippedView *document, double top) override {
        // Records where the page asked this section to start, so the test can check the gap left
        // after the previous section.
        topSeen = top;
        LXCCMakeCard(document, QRectF(30, top + 26, 696, 272));
        const double first = top + 26 + 272 + 24;
        for (int i = 0; i < modules_; ++i)
            LXCCMakeCard(document, QRectF(30, first + 428 * i, 696, 416));
        addButton = LXCCMakeButton(document, QStringLiteral("＋ 添加润色模块"),
                                   QRectF(30, first + 428 * modules_, 696, 56), false);
        return first + 428 * modules_ + 56;
    }
    // Counts the page's notifications after a build, so the test can check each rebuild notifies
    // the section once.
    void pageDidBuild() override { ++builds; }
    // busy lets the test flip the section's answer after the build and see the page pass it on as
    // its own.
    bool interruptsActivationRefresh() const override { return busy; }

    double topSeen = 0;
    int builds = 0;
    bool busy = false;
    // QPointer, so a button destroyed by a later rebuild reads as null rather than dangling.
    QPointer<QWidget> addButton;

private:
    int modules_;
};

class FeaturesPage : public FeaturesFixture {};

// Each heading sits 26 above its card, and each next heading 26 below the previous card's bottom:
// the appearance card ends at 26 + 60 = 86 and the shortcut heading is at 112.
TEST_F(FeaturesPage, CardsStandWhereTheLayoutPutsThemAndSectionsFollowTheDataCard) {
    struct Expected {
        const char *heading;
        double headingY;
        QRectF card;
    };
    const QList<Expected> expected{
        {"应用外观", 0, {30, 26, 696, 60}},       {"录音快捷键", 112, {30, 138, 696, 180}},
        {"文字输出", 344, {30, 370, 696, 120}},   {"录音提示音", 516, {30, 542, 696, 180}},
        {"录音辅助", 748, {30, 774, 696, 60}},    {"流式转写", 860, {30, 886, 696, 120}},
        {"历史记录", 1032, {30, 1058, 696, 300}}, {"应用行为", 1384, {30, 1410, 696, 120}},
        {"系统权限", 1556, {30, 1582, 696, 120}}, {"数据管理", 1778, {30, 1804, 696, 240}},
    };
    const QList<LXCCFeaturesCardPlacement> placements = LXCCFeaturesCardPlacements();
    ASSERT_EQ(placements.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(placements[i].heading, QString::fromUtf8(expected[i].heading));
        EXPECT_EQ(placements[i].headingY, expected[i].headingY) << expected[i].heading;
        EXPECT_EQ(placements[i].card, expected[i].card) << expected[i].heading;
    }
    // Sections start 26 below the data card's bottom: 1804 + 240 = 2044, plus 26 gives 2070.
    EXPECT_EQ(LXCCFeaturesAccessibilityButtonFrame(), QRectF(30, 1722, 160, 30));
    EXPECT_EQ(LXCCFeaturesSectionsTop(), 2070);

    make();
    EXPECT_EQ(frameOf(page().historySettingsCard()), QRectF(30, 1058, 696, 300));
    // The polish comparison is the first section (its own test places its cards): with one
    // module its add button stands at 2820 and the document ends 16 points below it.
    EXPECT_EQ(page().documentView()->height(), 2892);

    // A further section follows 26 points below the last one; the document ends 16 below it.
    for (const int modules : {1, 2}) {
        // A fresh page each round, so the section added in the previous round does not stack with
        // the new one.
        make();
        auto section = std::make_unique<ComparisonLikeSection>(modules);
        ComparisonLikeSection *comparison = section.get();
        page().addSection(std::move(section));
        rebuild();
        // 2902 is the built-in comparison's bottom, its add button at 2820 plus 56 = 2876, plus
        // the 26-point gap.
        EXPECT_EQ(comparison->topSeen, 2902);
        EXPECT_EQ(comparison->builds, 1);
        ASSERT_TRUE(comparison->addButton);
        const int first = 2902 + 26 + 272 + 24;
        EXPECT_EQ(comparison->addButton->y(), first + 428 * modules);
        // 72 is the add button's 56 plus the document's 16-point bottom margin; with two modules
        // that gives 3224 + 856 + 72 = 4152.
        EXPECT_EQ(page().documentView()->height(), first + 428 * modules + 72);

        // The page answers true as soon as any section does, and reads the answer when asked,
        // since busy is flipped after the build.
        EXPECT_FALSE(page().interruptsActivationRefresh());
        comparison->busy = true;
        EXPECT_TRUE(page().interruptsActivationRefresh());
    }
}

TEST_F(FeaturesPage, TheOutputPairWorksAsTwoRadioChoices) {
    // Both halves of the pair are stored on; building normalizes them so raw wins and paste is
    // written back as false.
    defaults().set(LXRawTranscriptOnlyDefaultsKey, true);
    defaults().set(LXPasteAfterCopyDefaultsKey, true);
    make();
    EXPECT_FALSE(page().pasteSwitch()->on());
    EXPECT_TRUE(page().rawSwitch()->on());
    EXPECT_EQ(defaults().boolean(LXPasteAfterCopyDefaultsKey), false);

    // A click on the switch that is already on keeps it the only one on.
    for (int round = 0; round < 2; ++round) {
        // Clicking paste turns raw off and writes both keys; the second round clicks the switch
        // that is already on, and the counter reaching 2 shows that this click announces too.
        kittest::click(page().pasteSwitch(), QPointF(10, 10));
        EXPECT_TRUE(page().pasteSwitch()->on());
        EXPECT_FALSE(page().rawSwitch()->on());
        EXPECT_EQ(defaults().boolean(LXRawTranscriptOnlyDefaultsKey), false);
        EXPECT_EQ(defaults().boolean(LXPasteAfterCopyDefaultsKey), true);
    }
    EXPECT_EQ(announced, 2);
    kittest::click(page().rawSwitch(), QPointF(10, 10));
    EXPECT_TRUE(page().rawSwitch()->on());
    EXPECT_FALSE(page().pasteSwitch()->on());
}

TEST_F(FeaturesPage, TheAppearanceChoiceSwitchesTheWholeApplicationAndAnnouncesNothing) {
    kittest::AppearanceScope appearance(platform::AppearanceMode::Light);
    defaults().set(LXInterfaceAppearanceModeDefaultsKey, QStringLiteral("dark"));
    make();
    // The stored "dark" maps to segment 2; segments 0, 1 and 2 stand for system, light and dark.
    EXPECT_EQ(page().appearanceControl()->selectedSegment(), 2);

    for (const auto &[segment, stored, mode] : {
             std::tuple{2, "dark", platform::AppearanceMode::Dark},
             {1, "light", platform::AppearanceMode::Light},
             {0, "system", platform::AppearanceMode::System},
         }) {
        // Calling the handler directly, as the segmented control would, both stores the setting
        // and sets the application-wide appearance; nothing is announced for any of the three.
        page().appearanceModeChanged(segment);
        EXPECT_EQ(defaults().string(LXInterfaceAppearanceModeDefaultsKey), QString::fromLatin1(stored));
        EXPECT_EQ(platform::applicationAppearance(), mode);
    }
    EXPECT_EQ(announced, 0);
}

TEST_F(FeaturesPage, TheHistoryCardShowsTheStoreAndStaysInStepWithIt) {
    LXHistoryStore &store = LXHistoryStore::sharedStore();
    store.setHistoryEnabled(true);
    store.setRetentionDays(30);
    // 9000 is more than the control takes: it shows 5000, the same bound the settings test checks.
    store.setMaxEntries(9000);
    defaults().set(LXHistorySaveAudioDefaultsKey, true);
    make();
    EXPECT_EQ(page().historySettingsCard()->objectName(), QStringLiteral("feature-history-settings-card"));
    EXPECT_EQ(page().historyRetentionSelect()->text(), QStringLiteral("一个月"));
    EXPECT_EQ(page().historyRetentionSelect()->popupButton()->accessibleName(),
              QStringLiteral("历史记录保存期限"));
    EXPECT_EQ(page().historyMaxEntriesControl()->value(), 5000);
    EXPECT_TRUE(page().historyMaxEntriesControl()->isEnabled());
    EXPECT_TRUE(page().historySaveAudioSwitch()->on());
    EXPECT_TRUE(page().historySaveAudioSwitch()->interactive());

    // History switched off where the history page works: the card follows without a rebuild,
    // and the recordings switch goes off whatever was stored.
    LXCCSwitchView *saveAudio = page().historySaveAudioSwitch();
    // Picks the option by its index in the select's own list, so the test does not depend on where
    // that option sits.
    const int never = page().historyRetentionSelect()->options().indexOf(QStringLiteral("永不"));
    page().historyRetentionSelect()->popupSelectionChanged(never);
    EXPECT_FALSE(store.isHistoryEnabled());
    // The same switch object is still shown, so the card was updated in place, not rebuilt.
    EXPECT_EQ(page().historySaveAudioSwitch(), saveAudio);
    EXPECT_EQ(page().historyRetentionSelect()->text(), QStringLiteral("永不"));
    EXPECT_FALSE(page().historyMaxEntriesControl()->isEnabled());
    EXPECT_FALSE(saveAudio->on());
    EXPECT_FALSE(saveAudio->isEnabled());
    EXPECT_FALSE(saveAudio->interactive());
    EXPECT_DOUBLE_EQ(saveAudio->alphaValue(), 0.5);
    // Turning history off also writes the save-audio key as false.
    EXPECT_EQ(defaults().boolean(LXHistorySaveAudioDefaultsKey), false);

    // Stored on behind the page's back, it still shows off while history is off.
    defaults().set(LXHistorySaveAudioDefaultsKey, true);
    rebuild();
    EXPECT_FALSE(page().historySaveAudioSwitch()->on());

    store.setHistoryEnabled(true);
    // Re-enabling history in the store and reloading the history page is enough to bring the
    // features card's controls back, with no rebuild of the features page.
    LXControlCenterHistoryPage(*harness->controller)->reloadHistoryPage();
    EXPECT_TRUE(page().historyMaxEntriesControl()->isEnabled());
    EXPECT_TRUE(page().historySaveAudioSwitch()->interactive());
    EXPECT_DOUBLE_EQ(page().historySaveAudioSwitch()->alphaValue(), 1.0);
}

TEST_F(FeaturesPage, LoginAndTaskbarSwitchesGoThroughTheApplication) {
    target.atLogin = false;
    target.inDock = true;
    make();
    EXPECT_FALSE(page().launchAtLoginSwitch()->on());
    EXPECT_TRUE(page().showInDockSwitch()->on());

    // The harness clock is fixed so the refresh deadline can be checked: a dock change suppresses
    // activation refreshes until 0.75 after the click, here 500.75.
    harness->clock = 500;
    kittest::click(page().showInDockSwitch(), QPointF(10, 10));
    // The target logs the dock change as "dock" with 0 for hidden, and the stored key follows the
    // switch.
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("dock 0")});
    EXPECT_EQ(defaults().boolean(LXShowApplicationInDockDefaultsKey), false);
    EXPECT_DOUBLE_EQ(harness->controller->suppressActivationRefreshUntil(), 500.75);

    kittest::click(page().launchAtLoginSwitch(), QPointF(10, 10));
    EXPECT_EQ(defaults().boolean(LXLaunchAtLoginEnabledDefaultsKey), true);

    // A refusal puts the switch back, keeps the stored value and says why over the window.
    target.loginError = platform::Error(QStringLiteral("login"), 1, QStringLiteral("无法写入自动启动项"));
    // loginError makes the target refuse the next login change; the switch was on, so the failed
    // click must leave it on.
    kittest::click(page().launchAtLoginSwitch(), QPointF(10, 10));
    EXPECT_TRUE(page().launchAtLoginSwitch()->on());
    EXPECT_EQ(defaults().boolean(LXLaunchAtLoginEnabledDefaultsKey), true);
    LXCCAlert *alert = nullptr;
    // The alert is found among visible top-level widgets; reject() closes it so it does not
    // outlive the test.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<LXCCAlert *>(widget); candidate && candidate->isVisible())
            alert = candidate;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->messageText(), QStringLiteral("无法更新登录启动设置"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("无法写入自动启动项"));
    ASSERT_EQ(alert->buttons().size(), 1);
    alert->reject();
}

TEST_F(FeaturesPage, WithoutAnApplicationTheSwitchesShowAndKeepTheStoredValues) {
    defaults().set(LXLaunchAtLoginEnabledDefaultsKey, QStringLiteral("NO"));
    // With no action target the switches write straight to defaults. The stored string "NO" reads
    // as off, and the dock switch shows on with nothing stored.
    make(nullptr);
    EXPECT_FALSE(page().launchAtLoginSwitch()->on());
    EXPECT_TRUE(page().showInDockSwitch()->on()) << "registered on";
    kittest::click(page().launchAtLoginSwitch(), QPointF(10, 10));
    EXPECT_EQ(defaults().boolean(LXLaunchAtLoginEnabledDefaultsKey), true);
    kittest::click(page().showInDockSwitch(), QPointF(10, 10));
    EXPECT_EQ(defaults().boolean(LXShowApplicationInDockDefaultsKey), false);
}

TEST_F(FeaturesPage, PermissionRowsShowTheBusOfTheBuildAndTheButtonAsksTheApplication) {
    make();
    for (const bool enabled : {false, true}) {
        // The page's bus probe is replaced and the page rebuilt, since the switch takes its state
        // when the page is built.
        page().environment().accessibilityBusEnabled = [enabled] { return enabled; };
        rebuild();
        EXPECT_EQ(page().accessibilitySwitch()->on(), enabled);
        // Off, it is the way to turn the bus on; on, it only shows.
        EXPECT_EQ(page().accessibilitySwitch()->interactive(), !enabled);
        EXPECT_TRUE(page().microphoneSwitch()->on());
        EXPECT_FALSE(page().microphoneSwitch()->interactive());
    }
    // Only direct children of the document view are searched, and exactly one button may carry the
    // bus title; clicking it logs "accessibility" on the target.
    QList<LXCCActionView *> buttons;
    for (LXCCActionView *button :
         page().documentView()->findChildren<LXCCActionView *>(QString(), Qt::FindDirectChildrenOnly))
        if (button->title() == QStringLiteral("开启辅助功能总线"))
            buttons << button;
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->title(), QStringLiteral("开启辅助功能总线"));
    kittest::click(buttons.first(), QPointF(10, 10));
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("accessibility")});
}

// A click on the switch that is off asks the application to turn the bus on; the switch then
// shows the bus as it is, on after a success (the page on screen rebuilt under the click) and
// back off after a failure or without an application.
TEST_F(FeaturesPage, TheAccessibilitySwitchTurnsTheBusOnAndShowsWhatCameOfIt) {
    // Each case gives whether the page has a target, whether the target's bus turns on, the switch
    // state expected after the click, and how many beeps the harness counts.
    const struct {
        const char *name;
        bool withTarget;
        bool busTurnsOn;
        bool onAfter;
        int beeps;
    } cases[] = {
        {"turned on", true, true, true, 0},
        {"could not be turned on", true, false, false, 0},
        {"no application", false, false, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        target.calls.clear();
        target.busEnabled = false;
        target.busTurnsOn = c.busTurnsOn;
        make(c.withTarget ? &target : nullptr);
        // The probe reads target.busEnabled each time it is asked, so a turn-on by the target
        // shows at the next build.
        page().environment().accessibilityBusEnabled = [this] { return target.busEnabled; };
        rebuild();
        // QPointer, so the clicked switch can still be compared after a rebuild may have deleted
        // it.
        QPointer<LXCCSwitchView> clicked = page().accessibilitySwitch();
        ASSERT_FALSE(clicked->on());
        kittest::click(clicked, QPointF(10, 10));
        EXPECT_EQ(target.calls, c.withTarget ? QStringList{QStringLiteral("accessibility")} : QStringList());
        // Only the case with no application beeps.
        EXPECT_EQ(harness->beeps, c.beeps);
        LXCCSwitchView *shown = page().accessibilitySwitch();
        EXPECT_EQ(shown->on(), c.onAfter);
        EXPECT_EQ(shown->interactive(), !c.onAfter);
        // The switch read after the click must belong to the features page on screen, whether or
        // not that page was rebuilt.
        EXPECT_TRUE(harness->controller->page(LXCCPageFeatures)->isAncestorOf(shown));
        EXPECT_EQ(shown != clicked, c.onAfter) << "only a success rebuilds the page";
    }
}

TEST_F(FeaturesPage, TextsNameTheLinuxDesktopNotMacPlaces) {
    make();
    QStringList texts;
    // Collects every label and action title in the document plus the sound select's text. The
    // Linux wordings must all be there and no text may name a Mac place.
    for (const QLabel *label : page().documentView()->findChildren<QLabel *>())
        texts << label->text();
    for (const LXCCActionView *button : page().documentView()->findChildren<LXCCActionView *>())
        texts << button->title();
    texts << page().recordingSoundSelect()->text();
    for (const char *shown : {"登录这台电脑后，自动运行 Brindlecove", "显示任务栏图标",
                              "在任务栏显示 Brindlecove", "开启辅助功能总线", "1｜经典原声"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    for (const QString &text : texts)
        for (const char *macPlace : {"Mac", "程序坞", "系统设置", "访达"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(macPlace))) << text.toStdString();
}

TEST_F(FeaturesPage, SwitchRowsReactOnlyInsideTheirSwitchAndRedrawFromTheSettings) {
    make();
    const QList<LXCCSoundOptionView *> rows = page().soundOptionRows();
    // Five switch rows; the two of interest are found by their defaults key, not by position.
    ASSERT_EQ(rows.size(), 5);
    LXCCSoundOptionView *ducking = nullptr;
    LXCCSoundOptionView *aliyun = nullptr;
    for (LXCCSoundOptionView *row : rows) {
        if (row->defaultsKey() == LXSystemVolumeDuckingEnabledDefaultsKey)
            ducking = row;
        if (row->defaultsKey() == LXAliyunStreamingTranscriptionEnabledDefaultsKey)
            aliyun = row;
    }
    ASSERT_TRUE(ducking && aliyun);
    EXPECT_FALSE(ducking->selected());
    EXPECT_TRUE(aliyun->selected());

    // (100, 30) lies in the row but outside its switch, so nothing is stored.
    kittest::click(ducking, QPointF(100, 30));
    EXPECT_FALSE(defaults().hasStoredValue(LXSystemVolumeDuckingEnabledDefaultsKey));
    // Changed elsewhere meanwhile: the next click redraws every row from the settings.
    defaults().set(LXAliyunStreamingTranscriptionEnabledDefaultsKey, false);
    kittest::click(ducking, ducking->switchRect().center());
    EXPECT_EQ(defaults().boolean(LXSystemVolumeDuckingEnabledDefaultsKey), true);
    EXPECT_TRUE(ducking->selected());
    // The streaming row shows off although only the ducking row was clicked, and no click
    // announced.
    EXPECT_FALSE(aliyun->selected());
    EXPECT_EQ(announced, 0);
}

TEST_F(FeaturesPage, TheShortcutListOffersThePCKeysAndShowsAStoredFnAsRightCtrl) {
    // The fixture stores the recorded combination that the list then offers as "Ctrl+Alt+K".
    useRecordedShortcut();
    defaults().set(LXShortcutPreferenceKey, QStringLiteral("fn"));
    make();
    LXCCModelSelectView *select = page().shortcutSelect();
    EXPECT_EQ(select->text(), QStringLiteral("右 Ctrl"));
    select->showModelMenu();
    QMenu *list = select->modelMenu();
    ASSERT_TRUE(list && list->isVisible());
    QStringList entries;
    // Flattens the menu to text: separators become "—" and the checked entry gets " ✓", so one
    // comparison checks order, grouping and selection.
    for (QAction *action : list->actions())
        entries << (action->isSeparator() ? QStringLiteral("—")
                                          : action->text() + (action->isChecked() ? " ✓" : ""));
    EXPECT_EQ(entries, QStringList({"右 Ctrl ✓", "左 Ctrl", "左 Alt", "右 Alt", "—", "Ctrl+Alt+K"}));
    // Saves the open menu's image only when the render directory variable is set.
    if (const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR"); !folder.isEmpty())
        list->grab().save(QDir(folder).filePath(QStringLiteral("features-shortcut-list.png")));
    list->close();
    // Showing is not choosing: "fn" stays stored until the user picks a key.
    EXPECT_EQ(defaults().string(LXShortcutPreferenceKey), QStringLiteral("fn"));
}

TEST_F(FeaturesPage, SelectsStoreWhatTheirTitlesNameAndAnnounceIt) {
    make();
    // Titles map to stored identifiers: "左 Ctrl" stores "left-control". The sound check only
    // requires some non-empty value.
    page().shortcutSelected(QStringLiteral("左 Ctrl"));
    EXPECT_EQ(defaults().string(LXShortcutPreferenceKey), QStringLiteral("left-control"));
    page().recordingSoundSelected(QStringLiteral("3｜清脆 Chime"));
    EXPECT_NE(defaults().string(LXRecordingSoundSelectionDefaultsKey), QString());
    EXPECT_EQ(announced, 2);

    // Titles that match nothing store nothing and announce nothing, so the count stays 2.
    page().shortcutSelected(QStringLiteral("不存在"));
    page().recordingSoundSelected(QStringLiteral("不存在"));
    EXPECT_EQ(defaults().string(LXShortcutPreferenceKey), QStringLiteral("left-control"));
    EXPECT_EQ(announced, 2);
}

TEST_F(FeaturesPage, RemovingRecordedShortcutsPrunesThemAndClearsTheRecorderLabel) {
    // Two records with Mac-style titles; the page shows them in PC wording, the second as
    // "Super+A".
    LXShortcutSaveCustomRecords(QVariantList{
        QVariantMap{{QStringLiteral("identifier"), QStringLiteral("custom-40-6144")},
                    {QStringLiteral("title"), QStringLiteral("⌃⌥K")},
                    {QStringLiteral("keyCode"), 40},
                    {QStringLiteral("modifiers"), 6144}},
        QVariantMap{{QStringLiteral("identifier"), QStringLiteral("custom-0-256")},
                    {QStringLiteral("title"), QStringLiteral("⌘A")},
                    {QStringLiteral("keyCode"), 0},
                    {QStringLiteral("modifiers"), 256}},
    });
    defaults().set(LXShortcutPreferenceKey, QStringLiteral("custom-40-6144"));
    make();
    EXPECT_EQ(page().shortcutCaptureLabel()->text(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(page().shortcutCaptureLabel()->textColor(), LXCCSecondaryText());
    EXPECT_EQ(page().shortcutSelect()->customModels(),
              QStringList({QStringLiteral("Ctrl+Alt+K"), QStringLiteral("Super+A")}));

    // Another one goes: the label keeps the current title.
    page().customShortcutsChanged({QStringLiteral("Ctrl+Alt+K")});
    // Only records whose titles stay in the list are kept, and the label is unchanged because the
    // current one survived.
    EXPECT_EQ(LXShortcutCustomRecords().size(), 1);
    EXPECT_EQ(page().shortcutCaptureLabel()->text(), QStringLiteral("Ctrl+Alt+K"));

    // The current one goes.
    page().customShortcutsChanged({});
    EXPECT_TRUE(LXShortcutCustomRecords().isEmpty());
    EXPECT_EQ(page().shortcutCaptureLabel()->text(), QStringLiteral("未使用自定义组合键"));
    EXPECT_EQ(page().shortcutCaptureLabel()->textColor(), LXCCSecondaryText());

    // A rebuild shows the same fallback, so it does not rest on the label changed in place.
    rebuild();
    EXPECT_EQ(page().shortcutCaptureLabel()->text(), QStringLiteral("未使用自定义组合键"));
    EXPECT_EQ(page().shortcutCaptureLabel()->textColor(), LXCCSecondaryText());
}

// The recorder's label says what is in use and ends beside its "录制" button, at the smallest
// and a large window: a lone dash in the middle of the row said nothing and belonged to nothing.
TEST_F(FeaturesPage, TheRecorderLabelSaysWhatIsInUseBesideItsButton) {
    const struct {
        const char *state;
        bool recorded;
        QString text;
    } states[] = {
        {"a built-in shortcut", false, QStringLiteral("未使用自定义组合键")},
        {"a recorded combination", true, QStringLiteral("Ctrl+Alt+K")},
    };
    for (const auto &state : states) {
        if (state.recorded)
            useRecordedShortcut();
        make();
        // The smallest window and a large one, with a relayout after each resize.
        for (const QSize size : {QSize(980, 620), QSize(1680, 1050)}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(state.state).arg(size.width()).toStdString());
            harness->controller->window()->resize(size);
            harness->controller->layoutControlCenterForCurrentSize();
            LXCCTextLabel *label = page().shortcutCaptureLabel();
            EXPECT_EQ(label->text(), state.text);
            // Where the text's ink ends, against the button's left edge.
            const QImage image = kittest::render(label);
            int inkEnd = -1;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        inkEnd = x;
            ASSERT_GE(inkEnd, 0);
            // Distance from the ink's end to the button's left edge; it must be more than 0 and at
            // most 28.
            const int gap = page().shortcutCaptureButton()->x() - (label->x() + inkEnd);
            EXPECT_GT(gap, 0);
            EXPECT_LE(gap, 28);
        }
    }
}

TEST_F(FeaturesPage, TheHistoryPageJumpsToTheHistoryCardAndRebuildsKeepTheScrollPosition) {
    make();
    harness->controller->showPage(LXCCPageHistory);
    harness->controller->showHistorySettings();
    QCoreApplication::processEvents();
    EXPECT_EQ(harness->controller->currentPageIdentifier(), LXCCPageFeatures);
    // Jumping to history settings switches to the features page and scrolls the history card to
    // 1058 - 26 = 1032, where its heading stands.
    EXPECT_EQ(page().scrollView()->verticalScrollBar()->value(), 1058 - 26);

    page().scrollView()->verticalScrollBar()->setValue(400);
    // A rebuild restores the scroll value the user had set.
    rebuild();
    EXPECT_EQ(page().scrollView()->verticalScrollBar()->value(), 400);
}

} // namespace
