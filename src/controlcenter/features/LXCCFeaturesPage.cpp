/*
 * Lays out and drives the features settings page: a fixed column of ten cards whose positions come
 * from kCards, followed by sections added from outside. LXCCFeaturesCardPlacements is the single
 * source of card geometry, and the accessibility-button frame, the sections' top and buildDocument
 * all derive from it, so changing one height in kCards moves everything below it. Each buildPage
 * call makes a new scroll view and document and stores their controls in QPointer fields, which go
 * null once that build's widgets are destroyed. Control handlers write defaults or forward to the
 * controller, the presence capability or the history page's data actions.
 */
#include "controlcenter/features/LXCCFeaturesPage.h"

#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/features/LXCCFeaturesSettings.h"
#include "controlcenter/history/LXCCHistoryPage.h"
#include "controlcenter/history/LXCCHistoryRetention.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCAppearanceSegmentedControl.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCIntegerStepperView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCPopupButton.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCSwitchView.h"
#include "kit/LXCCTextFields.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "session/LXDictationStart.h"
#include "settings/LXSettingsKeys.h"

#include <array>

namespace {

// Cards start 30 points in and are 696 wide, so right-hand controls that end at x 678 sit 18
// points from the card's right edge.
constexpr double kCardX = 30;
constexpr double kCardWidth = 696;
// Used twice per card: once from the previous item's bottom to the heading, and once from the
// heading's top to the card.
constexpr double kHeadingGap = 26;
constexpr double kDocumentWidth = 756;
constexpr double kDocumentBottomMargin = 16;
constexpr double kAccessibilityButtonGap = 20;
constexpr double kAccessibilityButtonHeight = 30;

struct CardSpec {
    const char *heading;
    double height;
};

// The page's own cards in page order; the permissions card has its button below it.
constexpr std::array<CardSpec, 10> kCards{{
    {"应用外观", 60},
    {"录音快捷键", 180},
    {"文字输出", 120},
    {"录音提示音", 180},
    {"录音辅助", 60},
    {"流式转写", 120},
    {"历史记录", 300},
    {"应用行为", 120},
    {"系统权限", 120},
    {"数据管理", 240},
}};
// Index of the permissions entry in kCards. The placement pass reserves room for the accessibility
// button after this card, so the index must move with that entry.
constexpr int kPermissionsCard = 8;

} // namespace

// Walks kCards with a running y: each heading sits at y, its card starts 26 below, and the next y
// is 26 below the card. Traced: heading 0 with card 26–86, then heading 112 with card 138–318.
// After the permissions card (1582–1702) another 50 is added for the button, so the data card's
// heading is at 1778 and its card ends at 2044.
QList<LXCCFeaturesCardPlacement> LXCCFeaturesCardPlacements() {
    QList<LXCCFeaturesCardPlacement> placements;
    double y = 0;
    for (int index = 0; index < int(kCards.size()); ++index) {
        const QRectF card(kCardX, y + kHeadingGap, kCardWidth, kCards[index].height);
        placements.append({QString::fromUtf8(kCards[index].heading), y, card});
        y = card.bottom() + kHeadingGap;
        if (index == kPermissionsCard)
            y += kAccessibilityButtonGap + kAccessibilityButtonHeight;
    }
    return placements;
}

QRectF LXCCFeaturesAccessibilityButtonFrame() {
    // With the current kCards the permissions card ends at 1702, so the button spans 1722–1752, 26
    // above the next heading at 1778.
    const QRectF card = LXCCFeaturesCardPlacements().at(kPermissionsCard).card;
    return QRectF(kCardX, card.bottom() + kAccessibilityButtonGap, 160, kAccessibilityButtonHeight);
}

double LXCCFeaturesSectionsTop() {
    // With the current kCards this is 2044 + 26 = 2070, the same gap the cards keep between
    // themselves.
    return LXCCFeaturesCardPlacements().constLast().card.bottom() + kHeadingGap;
}

double LXCCFeaturesDocumentHeight(double lowestBottom) {
    // E.g. with no sections the lowest bottom is the data card's 2044, which gives a 2060-point
    // document.
    return lowestBottom + kDocumentBottomMargin;
}

LXCCFeaturesPage::LXCCFeaturesPage(LXControlCenterWindowController &controller, Environment environment)
    : LXControlCenterPage(controller), environment_(std::move(environment)),
      shortcutCapture_({LXControlCenterCapability<LXControlCenterShortcutActions>(controller.actionTarget()),
                        [&controller] { return static_cast<QWidget *>(controller.window()); }}) {}

LXCCFeaturesPage::~LXCCFeaturesPage() = default;

void LXCCFeaturesPage::addSection(std::unique_ptr<LXCCFeaturesPageSection> section) {
    sections_.push_back(std::move(section));
}

bool LXCCFeaturesPage::interruptsActivationRefresh() const {
    // One true answer is enough: either a shortcut capture is in progress, or a section reports
    // its own reason.
    if (shortcutCapture_.active())
        return true;
    for (const auto &section : sections_)
        if (section->interruptsActivationRefresh())
            return true;
    return false;
}

void LXCCFeaturesPage::windowWillClose() {
    // A capture still running when the window closes is finished as cancelled before any section
    // hears of the close.
    if (shortcutCapture_.active())
        shortcutCapture_.finish(true, QStringLiteral("已取消"));
    for (const auto &section : sections_)
        section->windowWillClose();
}

LXCCHistoryPage *LXCCFeaturesPage::historyPage() const {
    // An empty historyPage function counts as no history page, and every caller here checks for
    // null.
    return environment_.historyPage ? environment_.historyPage() : nullptr;
}

QList<LXCCSoundOptionView *> LXCCFeaturesPage::soundOptionRows() const {
    QList<LXCCSoundOptionView *> rows;
    // Rows destroyed with an earlier build leave null QPointers in the list, and those are skipped
    // here.
    for (const QPointer<LXCCSoundOptionView> &row : soundOptionRows_)
        if (row)
            rows.append(row);
    return rows;
}

// --- Build ---

QWidget *LXCCFeaturesPage::buildPage() {
    // Each call builds a new page, scroll view and document, so the fields end up pointing at the
    // newest build's controls.
    LXCCFlippedView *page = controller().basePageTitle(
        QStringLiteral("功能设置"), QStringLiteral("管理文字输出、快捷键、录音、权限与本地数据。"), false);
    scrollView_ = new LXCCScrollView(page);
    LXCCApplyStandardScrollBehavior(scrollView_, true);
    // The scroll area starts 83 points down the page, under the title, and is 531 tall; the
    // document matches its 756 width.
    LXCCSetFrame(scrollView_, QRectF(0, 83, kDocumentWidth, 531));
    LXCCFlippedView *document = buildDocument();
    scrollView_->setDocumentView(document);
    controller().setFeaturesScrollView(scrollView_);

    if (LXCCHistoryPage *history = historyPage()) {
        // Qt::UniqueConnection stops repeated builds from connecting the same history signals
        // again, so one store change syncs the controls once.
        connect(history, &LXCCHistoryPage::storeStateApplied, this,
                &LXCCFeaturesPage::syncHistorySettingsControls, Qt::UniqueConnection);
        connect(&history->actions(), &LXCCHistoryDataActions::retentionControlsNeedReset, this,
                &LXCCFeaturesPage::syncHistorySettingsControls, Qt::UniqueConnection);
    }
    refreshSoundOptionRows();
    // Sections are told only after the whole document exists, including their own parts.
    for (const auto &section : sections_)
        section->pageDidBuild();
    return page;
}

LXCCFlippedView *LXCCFeaturesPage::buildDocument() {
    documentView_ = new LXCCFlippedView;
    LXCCFlippedView *document = documentView_;
    LXCCLayer(document, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    // Emptied so the list holds only rows from this build.
    soundOptionRows_.clear();

    using Builder = void (LXCCFeaturesPage::*)(LXCCRoundedView *);
    // Must stay in kCards order, because builder i fills the card placed for kCards[i]. The
    // array's size is tied to kCards, but its order is not.
    static constexpr std::array<Builder, kCards.size()> builders{
        &LXCCFeaturesPage::buildAppearanceCard,   &LXCCFeaturesPage::buildShortcutCard,
        &LXCCFeaturesPage::buildOutputCard,       &LXCCFeaturesPage::buildCueSoundCard,
        &LXCCFeaturesPage::buildRecordingAidCard, &LXCCFeaturesPage::buildStreamingCard,
        &LXCCFeaturesPage::buildHistoryCard,      &LXCCFeaturesPage::buildBehaviourCard,
        &LXCCFeaturesPage::buildPermissionsCard,  &LXCCFeaturesPage::buildDataCard,
    };
    const QList<LXCCFeaturesCardPlacement> placements = LXCCFeaturesCardPlacements();
    double bottom = 0;
    for (int index = 0; index < placements.size(); ++index) {
        const LXCCFeaturesCardPlacement &placement = placements.at(index);
        LXCCLabel(placement.heading, QRectF(32, placement.headingY, 180, 16), 11.5, QFont::Medium,
                  LXCCSecondaryText())
            ->setParent(document);
        // The card's frame comes from the placement, and each builder lays out its rows in the
        // card's own coordinates, 60 points per row.
        LXCCRoundedView *card = controller().card(placement.card);
        card->setParent(document);
        (this->*builders[index])(card);
        // If there are no sections, this last card's bottom is the value the document height uses.
        bottom = placement.card.bottom();
    }
    // The button sits outside the permissions card, in the gap the placements reserve after it.
    LXCCActionView *accessibility = controller().buttonWithTitle(
        QStringLiteral("开启辅助功能总线"), LXCCFeaturesAccessibilityButtonFrame(), true,
        [this] { controller().openFunctionalAccessibility(); });
    accessibility->setParent(document);

    double top = LXCCFeaturesSectionsTop();
    for (const auto &section : sections_) {
        // Each section returns its lowest bottom, and the next one starts a heading gap below it.
        bottom = section->buildInto(document, top);
        top = bottom + kHeadingGap;
    }
    LXCCSetFrame(document, QRectF(0, 0, kDocumentWidth, LXCCFeaturesDocumentHeight(bottom)));
    return document;
}

// --- Row builders ---

void LXCCFeaturesPage::addRowTexts(QWidget *card, const QString &title, const QString &description, double y,
                                   double titleWidth, double descriptionWidth) {
    // Title and description sit 12 and 33 points into the 60-point row that starts at y.
    LXCCLabel(title, QRectF(18, y + 12, titleWidth, 18), 13, QFont::Medium, LXCCCardTitleText())
        ->setParent(card);
    LXCCLabel(description, QRectF(18, y + 33, descriptionWidth, 16), 11.5, QFont::Normal,
              LXCCCardDescriptionText())
        ->setParent(card);
}

void LXCCFeaturesPage::addSeparator(QWidget *card, double y) {
    // A half-point line at y + 59.5 marks the bottom of the row, running 660 points from x 18 to
    // 678.
    controller().lineWithFrame(QRectF(18, y + 59.5, 660, 0.5))->setParent(card);
}

LXCCSwitchView *LXCCFeaturesPage::addSwitch(QWidget *card, double y, bool on, bool interactive) {
    auto *toggle = new LXCCSwitchView(card);
    // A 23-tall switch at y + 18.5 is centred on the row's middle at y + 30, and x 640 plus 38
    // ends at 678.
    LXCCSetFrame(toggle, QRectF(640, y + 18.5, 38, 23));
    toggle->setOn(on);
    toggle->setInteractive(interactive);
    return toggle;
}

LXCCActionView *LXCCFeaturesPage::addDestructiveButton(QWidget *card, const QRectF &frame,
                                                       std::function<void(QObject *)> action) {
    LXCCActionView *button = LXCCMakeLightweightDestructiveButton(card, QStringLiteral("清空"), frame);
    // The action gets the button itself as sender. The page is the connection context, so the slot
    // is dropped if the page is destroyed.
    connect(button, &LXCCActionView::triggered, this,
            [button, action = std::move(action)] { action(button); });
    return button;
}

// --- Appearance ---

void LXCCFeaturesPage::buildAppearanceCard(LXCCRoundedView *card) {
    LXCCLabel(QStringLiteral("界面外观"), QRectF(18, 12, 300, 18), 13, QFont::Medium, LXCCCardTitleText())
        ->setParent(card);
    LXCCLabel(QStringLiteral("独立选择跟随系统、浅色或深色，切换后立即生效"), QRectF(18, 33, 390, 16), 11.5,
              QFont::Normal, LXCCCardDescriptionText())
        ->setParent(card);
    appearanceControl_ = new LXCCAppearanceSegmentedControl(card);
    LXCCAppearanceSegmentedControl *control = appearanceControl_;
    // Right-aligned in the card (438 + 240 = 678) and, at 32 tall from 14, centred in its 60
    // points.
    LXCCSetFrame(control, QRectF(438, 14, 240, 32));
    control->setSegmentCount(3);
    control->setLabel(QStringLiteral("跟随系统"), 0);
    control->setLabel(QStringLiteral("浅色"), 1);
    control->setLabel(QStringLiteral("深色"), 2);
    control->setAccessibleName(QStringLiteral("界面外观"));
    // The initial segment comes from the stored setting, which is read again on every build.
    control->setSelectedSegment(LXCCAppearanceSegmentForSetting(
        platform::Defaults::standard().string(LXInterfaceAppearanceModeDefaultsKey)));
    connect(control, &LXCCControl::triggered, this,
            [this, control] { appearanceModeChanged(control->selectedSegment()); });
}

void LXCCFeaturesPage::appearanceModeChanged(int segment) {
    // The mode is stored and then applied at once, without waiting for another build.
    const QString mode = LXCCAppearanceSettingForSegment(segment);
    platform::Defaults::standard().set(LXInterfaceAppearanceModeDefaultsKey, mode);
    LXCCSetAppearanceMode(LXCCAppearanceModeForSetting(mode));
}

// --- Text output ---

void LXCCFeaturesPage::buildOutputCard(LXCCRoundedView *card) {
    // Both switches start from the stored modes after normalisation, and their handlers leave the
    // change to the controller.
    const LXCCOutputModes modes = LXCCNormalizeStoredOutputModes();
    addRowTexts(card, QStringLiteral("输出优化后的文字"), QStringLiteral("将润色后的文字作为本次输出"), 0,
                360, 440);
    pasteSwitch_ = addSwitch(card, 0, modes.polished, true);
    connect(pasteSwitch_, &LXCCControl::triggered, this, [this] { controller().featurePasteModeChanged(); });
    addSeparator(card, 0);
    addRowTexts(card, QStringLiteral("输出原始转写文字"), QStringLiteral("跳过文字润色，直接使用原始转写"),
                60, 360, 440);
    rawSwitch_ = addSwitch(card, 60, modes.raw, true);
    connect(rawSwitch_, &LXCCControl::triggered, this, [this] { controller().featureRawModeChanged(); });
}

// --- History ---

void LXCCFeaturesPage::buildHistoryCard(LXCCRoundedView *card) {
    card->setObjectName(QStringLiteral("feature-history-settings-card"));
    historySettingsCard_ = card;
    // Five 60-point rows fill the card's 300 points in kCards; rows 0–2 get controls and rows 3–4
    // get clear buttons.
    const std::array<std::pair<const char *, const char *>, 5> rows{{
        {"保存历史记录", "选择历史内容在本机保留的时间"},
        {"保存记录条数", "最多保留最新 1～5000 条历史记录"},
        {"保存录音文件", "录音文件仅保存在本机，便于安全管理和保护隐私"},
        {"清空历史记录", "删除全部历史文字记录"},
        {"清空录音文件", "删除已保存的本地录音，不影响历史文字"},
    }};
    for (int index = 0; index < int(rows.size()); ++index) {
        addRowTexts(card, QString::fromUtf8(rows[index].first), QString::fromUtf8(rows[index].second),
                    60.0 * index, 360, 500);
        // The last row gets no separator under it.
        if (index + 1 < int(rows.size()))
            addSeparator(card, 60.0 * index);
    }

    // Handlers stored in child controls hold a QPointer to the page, so they do nothing once the
    // page is gone.
    const QPointer<LXCCFeaturesPage> self(this);
    // Row 0's select sits 14.5 into the row and spans x 520.5 to 678, like the stepper below it.
    historyRetentionSelect_ = controller().select(QString(), QRectF(520.5, 14.5, 157.5, 31));
    historyRetentionSelect_->setParent(card);
    historyRetentionSelect_->setOptions(LXCCHistoryRetentionTitles());
    historyRetentionSelect_->popupButton()->setAccessibleName(QStringLiteral("历史记录保存期限"));
    historyRetentionSelect_->setSelectionHandler([self](const QString &title) {
        if (LXCCHistoryPage *history = self ? self->historyPage() : nullptr)
            history->actions().retentionSelectionChanged(title);
    });

    historyMaxEntriesControl_ = new LXCCIntegerStepperView(card);
    // 74.5 is row 1's offset of 60 plus the same 14.5 inset.
    LXCCSetFrame(historyMaxEntriesControl_, QRectF(520.5, 74.5, 157.5, 31));
    historyMaxEntriesControl_->setMinimumValue(LXCCHistoryMaxEntriesMinimum);
    historyMaxEntriesControl_->setMaximumValue(LXCCHistoryMaxEntriesMaximum);
    historyMaxEntriesControl_->textField()->setAccessibleName(QStringLiteral("保存记录条数"));
    historyMaxEntriesControl_->stepper()->setAccessibleName(QStringLiteral("保存记录条数增减"));
    historyMaxEntriesControl_->setValueChangedHandler([self](qint64 value) {
        if (LXCCHistoryPage *history = self ? self->historyPage() : nullptr)
            history->actions().maxEntriesChanged(value);
    });

    // Built off and not interactive; the syncHistorySettingsControls call at the end of this
    // builder sets its real state.
    historySaveAudioSwitch_ = addSwitch(card, 120, false, false);
    connect(historySaveAudioSwitch_, &LXCCControl::triggered, this, [this] {
        if (LXCCHistoryPage *history = historyPage())
            history->actions().saveAudioChanged(historySaveAudioSwitch_->on());
        // After the change the whole card is read again from the store, so the switch shows what
        // the store now holds.
        syncHistorySettingsControls();
    });

    // Rows 3 and 4 centre a 30-tall button at 180 + 15 and 240 + 15.
    addDestructiveButton(card, QRectF(588, 195, 90, 30), [self](QObject *sender) {
        if (LXCCHistoryPage *history = self ? self->historyPage() : nullptr)
            history->actions().clearHistoryRecords(sender);
    });
    addDestructiveButton(card, QRectF(588, 255, 90, 30), [self](QObject *sender) {
        if (LXCCHistoryPage *history = self ? self->historyPage() : nullptr)
            history->actions().clearAllSavedRecordings(sender);
    });
    syncHistorySettingsControls();
}

void LXCCFeaturesPage::syncHistorySettingsControls() {
    // Values and enabled states are derived together from the store and the save-audio default,
    // not set one by one by the handlers.
    const LXHistoryStore &store = LXHistoryStore::sharedStore();
    const LXCCHistorySettingsControls controls =
        LXCCHistorySettingsControlsFor(store.isHistoryEnabled(), store.retentionDays(), store.maxEntries(),
                                       LXBoolDefault(LXHistorySaveAudioDefaultsKey, false));
    // Each control is checked because this runs from history-page signals and may find a build's
    // controls already destroyed.
    if (historyRetentionSelect_)
        historyRetentionSelect_->setText(controls.retentionTitle);
    if (historyMaxEntriesControl_) {
        historyMaxEntriesControl_->setValue(controls.maxEntries);
        historyMaxEntriesControl_->setEnabled(controls.maxEntriesEnabled);
    }
    if (historySaveAudioSwitch_) {
        historySaveAudioSwitch_->setOn(controls.saveAudioOn);
        historySaveAudioSwitch_->setEnabled(controls.saveAudioEnabled);
        // Enabled and interactive follow the same flag, and the opacity comes from the same
        // derived state.
        historySaveAudioSwitch_->setInteractive(controls.saveAudioEnabled);
        historySaveAudioSwitch_->setAlphaValue(controls.saveAudioOpacity);
    }
}

// --- Application behaviour ---

void LXCCFeaturesPage::buildBehaviourCard(LXCCRoundedView *card) {
    // Without the presence capability the stored defaults are shown, and both default to true when
    // unset.
    auto *presence =
        LXControlCenterCapability<LXControlCenterPresenceActions>(controller().appActionTarget());
    const bool launches =
        presence ? presence->launchesAtLogin() : LXBoolDefault(LXLaunchAtLoginEnabledDefaultsKey, true);
    const bool inDock = presence ? presence->showsApplicationInDock()
                                 : LXBoolDefault(LXShowApplicationInDockDefaultsKey, true);
    addRowTexts(card, QStringLiteral("登录后自动运行"),
                QStringLiteral("登录这台电脑后，自动运行 Brindlecove"), 0, 360, 440);
    addSeparator(card, 0);
    addRowTexts(card, QStringLiteral("显示任务栏图标"), QStringLiteral("在任务栏显示 Brindlecove"), 60, 360,
                500);
    // The switches are added after both rows' texts, at the same row offsets of 0 and 60.
    launchAtLoginSwitch_ = addSwitch(card, 0, launches, true);
    connect(launchAtLoginSwitch_, &LXCCControl::triggered, this,
            [this] { launchAtLoginChanged(launchAtLoginSwitch_->on()); });
    showInDockSwitch_ = addSwitch(card, 60, inDock, true);
    connect(showInDockSwitch_, &LXCCControl::triggered, this,
            [this] { showInDockChanged(showInDockSwitch_->on()); });
}

void LXCCFeaturesPage::showInDockChanged(bool show) {
    // The default is written first, whether or not a presence capability exists to apply it.
    platform::Defaults::standard().set(LXShowApplicationInDockDefaultsKey, show);
    // The window manager may hand the focus around while the taskbar entry changes; the page
    // is not rebuilt under the user meanwhile.
    controller().setSuppressActivationRefreshUntil(controller().now() + 0.75);
    if (auto *presence =
            LXControlCenterCapability<LXControlCenterPresenceActions>(controller().appActionTarget()))
        presence->setShowsApplicationInDock(show);
}

void LXCCFeaturesPage::launchAtLoginChanged(bool enable) {
    platform::Error error;
    // With no presence capability, succeeded stays true and only the default is written.
    bool succeeded = true;
    if (auto *presence =
            LXControlCenterCapability<LXControlCenterPresenceActions>(controller().appActionTarget()))
        succeeded = presence->setLaunchesAtLogin(enable, &error);
    if (succeeded) {
        platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, enable);
        return;
    }
    // On failure the default is left as it was and the switch goes back to its old state before
    // the alert explains why.
    if (launchAtLoginSwitch_)
        launchAtLoginSwitch_->setOn(!enable);
    auto *alert = new LXCCAlert;
    alert->setMessageText(QStringLiteral("无法更新登录启动设置"));
    // An empty error message falls back to a generic retry hint.
    alert->setInformativeText(error.message.isEmpty() ? QStringLiteral("请稍后重试。") : error.message);
    alert->addButtonWithTitle(QStringLiteral("知道了"));
    // The sheet's result is ignored because it offers only one button.
    alert->beginSheetModalForWindow(controller().window(), [](int) {});
}

// --- Permissions ---

void LXCCFeaturesPage::addPermissionRow(QWidget *card, const QString &title, const QString &subtitle,
                                        int iconKind, double y, bool enabled, bool separator,
                                        QPointer<LXCCSwitchView> *stored) {
    // A 32-point icon tile centred in the row (14 + 16 = 30) holds an 18-point icon centred at 7 +
    // 9 = 16.
    LXCCRoundedView *tile =
        controller().roundedViewWithFrame(QRectF(18, y + 14, 32, 32), LXCCInsetColor(), 8, LXCCColor());
    tile->setParent(card);
    auto *icon = new LXCCIconView(tile);
    LXCCSetFrame(icon, QRectF(7, 7, 18, 18));
    icon->setKind(iconKind);
    icon->setIconColor(LXCCSecondaryText());
    // Texts start at x 62, past the tile, rather than at the 18 that addRowTexts uses.
    LXCCLabel(title, QRectF(62, y + 12, 200, 17), 13, QFont::Medium, LXCCCardTitleText())->setParent(card);
    LXCCLabel(subtitle, QRectF(62, y + 33, 420, 15), 11.5, QFont::Normal, LXCCCardDescriptionText())
        ->setParent(card);
    *stored = addSwitch(card, y, enabled, false);
    if (separator)
        addSeparator(card, y);
}

void LXCCFeaturesPage::buildPermissionsCard(LXCCRoundedView *card) {
    // Built off, then set from the bus state, which also decides whether the switch is clickable.
    addPermissionRow(card, QStringLiteral("辅助功能"), QStringLiteral("用于模拟键盘输入与自动粘贴文本"),
                     LXCCIconAccessibility, 0, false, true, &accessibilitySwitch_);
    showAccessibilityBusState();
    connect(accessibilitySwitch_, &LXCCControl::triggered, this, [this] { accessibilitySwitchTurnedOn(); });
    // The microphone row is always shown on, and as the last row it has no separator.
    addPermissionRow(card, QStringLiteral("麦克风"), QStringLiteral("用于录制你的语音输入"),
                     LXCCIconMicrophone, 60, true, false, &microphoneSwitch_);
}

// The switch is on while the bus is; while it is off, a click turns it on. The program never
// turns the bus off, so an on switch only shows.
void LXCCFeaturesPage::showAccessibilityBusState() {
    // An empty accessibilityBusEnabled counts as off, which leaves the switch clickable.
    const bool on = environment_.accessibilityBusEnabled && environment_.accessibilityBusEnabled();
    accessibilitySwitch_->setOn(on);
    accessibilitySwitch_->setInteractive(!on);
}

void LXCCFeaturesPage::accessibilitySwitchTurnedOn() {
    // The switch is checked again after the call because a rebuild during it may have destroyed
    // it.
    controller().openFunctionalAccessibility();
    // A success has rebuilt the page on screen; a failure leaves this switch to go back off.
    if (accessibilitySwitch_)
        showAccessibilityBusState();
}

// --- Data ---

void LXCCFeaturesPage::buildDataCard(LXCCRoundedView *card) {
    const QPointer<LXCCFeaturesPage> self(this);
    // Turns a data-action member pointer into a sender handler that reaches the history page on
    // each call and does nothing without one.
    const auto historyAction = [self](void (LXCCHistoryDataActions::*action)(QObject *)) {
        return [self, action](QObject *sender) {
            if (LXCCHistoryPage *history = self ? self->historyPage() : nullptr)
                (history->actions().*action)(sender);
        };
    };
    // Does the same for the Environment's clearing functions, which may be empty.
    const auto environmentAction = [self](std::function<void(QObject *)> Environment::*member) {
        return [self, member](QObject *sender) {
            if (self && self->environment_.*member)
                (self->environment_.*member)(sender);
        };
    };
    struct Row {
        const char *title;
        const char *description;
        std::function<void(QObject *)> action;
    };
    // Four 60-point rows fill the card's 240 points, and the first two repeat the history card's
    // clear actions.
    const std::array<Row, 4> rows{{
        {"清空历史记录", "删除全部历史文字记录", historyAction(&LXCCHistoryDataActions::clearHistoryRecords)},
        {"清空录音文件", "删除已保存的本地录音，不影响历史文字",
         historyAction(&LXCCHistoryDataActions::clearAllSavedRecordings)},
        {"清空个人词典", "删除个人词条与纠错规则", environmentAction(&Environment::clearDictionaryEntries)},
        {"清空测速记录", "删除转写与润色耗时记录", environmentAction(&Environment::clearMetricsRecords)},
    }};
    for (int index = 0; index < int(rows.size()); ++index) {
        const double y = 60.0 * index;
        addRowTexts(card, QString::fromUtf8(rows[index].title), QString::fromUtf8(rows[index].description), y,
                    360, 440);
        // Buttons are centred as in the history card: 30 tall at y + 15.
        addDestructiveButton(card, QRectF(588, y + 15, 90, 30), rows[index].action);
        if (index + 1 < int(rows.size()))
            addSeparator(card, y);
    }
}
