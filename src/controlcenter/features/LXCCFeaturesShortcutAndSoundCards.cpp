// The shortcut, cue sound, recording aid and streaming cards of the features page.
#include "audio/LXSystemVolumeController.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/features/LXCCFeaturesPage.h"
#include "controlcenter/features/LXCCFeaturesSettings.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCSoundOptionView.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXRecordingSoundOptions.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QVariantList>

namespace {

// What the recorder's label says while the shortcut in use is not a recorded combination.
QString noShortcutText() {
    // customShortcutsChanged compares the label's text with this string to tell the placeholder
    // from a shown shortcut name, so both uses must return the same text.
    return QStringLiteral("未使用自定义组合键");
}

// Shared by both streaming rows; each row keeps its own defaults key.
QString streamingSubtitle() {
    return QStringLiteral("录音时实时发送音频并接收结果；关闭后在录音结束后再转写");
}

void storeAndAnnounce(const QString &key, const QString &value) {
    // The value is stored before the notice is posted, so listeners that re-read the defaults see
    // the new value.
    platform::Defaults::standard().set(key, value);
    platform::NotificationCenter::defaultCenter().post(LXSettingsChangedNotification);
}

} // namespace

// --- Recording shortcut ---

void LXCCFeaturesPage::buildShortcutCard(LXCCRoundedView *card) {
    // Rows are 60 points apart; each row's title sits 21 points below its top and its control in
    // the right column at x 520.5, 157.5 wide.
    LXCCLabel(QStringLiteral("录音控制（开始 / 停止）"), QRectF(18, 21, 360, 18), 13, QFont::Medium,
              LXCCPrimaryText())
        ->setParent(card);
    // The select keeps its handlers, so they check the guarded page pointer and do nothing once
    // the page object is gone.
    const QPointer<LXCCFeaturesPage> self(this);
    shortcutSelect_ = controller().modelSelect(QString(), QRectF(520.5, 14.5, 157.5, 31));
    LXCCModelSelectView *select = shortcutSelect_;
    select->setParent(card);
    // Typing and the add action are off, so the select offers only the listed titles, and new
    // combinations come only through the recorder row below.
    select->setAllowsDirectEntry(false);
    select->setShowsAddAction(false);
    select->setCustomItemNoun(QStringLiteral("快捷键"));
    select->setBuiltInModels(LXShortcutBuiltInTitles());
    // Custom titles are read from the stored records at each build, so a combination recorded
    // since the last build appears here.
    select->setCustomModels(LXCCCustomShortcutTitles());
    select->setText(LXCCShortcutDisplayName());
    select->setSelectionHandler([self](const QString &title) {
        if (self)
            self->shortcutSelected(title);
    });
    // Removing entries from the select's custom list reaches customShortcutsChanged, which
    // rewrites the stored records to match.
    select->setCustomModelsChangedHandler([self](const QStringList &remaining) {
        if (self)
            self->customShortcutsChanged(remaining);
    });
    addSeparator(card, 0);

    LXCCLabel(QStringLiteral("录制快捷键"), QRectF(18, 81, 180, 18), 13, QFont::Medium, LXCCPrimaryText())
        ->setParent(card);
    // The recorder label shows the current name only for a recorded combination; a built-in
    // shortcut shows the placeholder.
    const bool recorded = LXCCCurrentShortcutIsRecorded();
    shortcutCaptureLabel_ = LXCCLabel(recorded ? LXCCShortcutDisplayName() : noShortcutText(),
                                      QRectF(244, 81, 256, 18), 12, QFont::Normal, LXCCSecondaryText());
    shortcutCaptureLabel_->setParent(card);
    // The recorder's state belongs to its button: it ends beside it however wide the row.
    shortcutCaptureLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    shortcutCaptureLabel_->setElideMode(Qt::ElideMiddle);
    // The button toggles the capture: it starts one when idle and cancels the running one.
    shortcutCaptureButton_ =
        controller().buttonWithTitle(QStringLiteral("录制"), QRectF(520.5, 76, 157.5, 30), false,
                                     [this] { shortcutCapture_.recordShortcutAction(); });
    shortcutCaptureButton_->setParent(card);
    addSeparator(card, 60);
    // The Esc row is display only: a fixed label in a pill, with no handler.
    addShortcutRow(card, QStringLiteral("取消当前录音或处理任务"), QStringLiteral("Esc"), 120);
    // Called after the label, button and select exist; the capture keeps weak pointers to this
    // build's views, replacing those of any earlier build.
    shortcutCapture_.attach(shortcutCaptureLabel_, shortcutCaptureButton_, select);
}

// `y` is the row's top edge: for y = 120 the title sits at 141 and the pill at 136, with its value
// label centred 7 points down inside it.
void LXCCFeaturesPage::addShortcutRow(QWidget *card, const QString &title, const QString &value, double y) {
    LXCCLabel(title, QRectF(18, y + 21, 360, 18), 13, QFont::Medium, LXCCPrimaryText())->setParent(card);
    LXCCRoundedView *pill = controller().roundedViewWithFrame(QRectF(520.5, y + 16, 157.5, 30),
                                                              LXCCInsetColor(), 9, LXCCBorderStrong());
    pill->setParent(card);
    LXCCTextLabel *valueLabel =
        LXCCLabel(value, QRectF(0, 7, 157.5, 16), 12, QFont::Medium, LXCCPrimaryText());
    valueLabel->setParent(pill);
    valueLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void LXCCFeaturesPage::shortcutSelected(const QString &title) {
    // A title with no identifier stores nothing and posts no notice.
    const QString identifier = LXCCShortcutIdentifierForTitle(title);
    if (!identifier.isEmpty())
        storeAndAnnounce(LXShortcutPreferenceKey, identifier);
}

void LXCCFeaturesPage::customShortcutsChanged(const QStringList &remainingTitles) {
    QVariantList kept;
    // Records are kept by display title only, not by the stored "title" field that identifier
    // lookup also accepts; kept records keep their stored order.
    for (const LXShortcutRecord &record : LXShortcutCustomRecords())
        if (remainingTitles.contains(LXShortcutDisplayTitle(record)))
            kept.append(record);
    LXShortcutSaveCustomRecords(kept);
    // Without a recorder label on this build only the stored records change.
    if (!shortcutCaptureLabel_)
        return;
    const QString shown = shortcutCaptureLabel_->text();
    // An empty label or the placeholder is left alone; a shown name that was removed from the list
    // is replaced by the placeholder in the secondary colour.
    if (!shown.isEmpty() && shown != noShortcutText() && !remainingTitles.contains(shown)) {
        shortcutCaptureLabel_->setText(noShortcutText());
        shortcutCaptureLabel_->setTextColor(LXCCSecondaryText());
    }
}

// --- Cue sounds, recording aid and streaming ---

LXCCSoundOptionView *LXCCFeaturesPage::addSoundOptionRow(QWidget *card, const QString &title,
                                                         const QString &subtitle, const QString &defaultsKey,
                                                         double y, bool separator) {
    // Each row is parented to its card and spans the full 696-point card width at 60 points high,
    // so rows sit at y 0, 60 and 120.
    auto *row = new LXCCSoundOptionView(card);
    LXCCSetFrame(row, QRectF(0, y, 696, 60));
    row->setTitle(title);
    row->setSubtitle(subtitle);
    row->setDefaultsKey(defaultsKey);
    row->setDrawsSeparator(separator);
    // Only the row's switch reacts; clicks elsewhere on the row do nothing.
    row->setSwitchOnlyInteraction(true);
    connect(row, &LXCCSoundOptionView::triggered, this, [this, row] { soundOptionClicked(row); });
    // Rows from every card go into one list, so refreshSoundOptionRows updates the cue, ducking
    // and streaming rows together.
    soundOptionRows_.append(row);
    return row;
}

void LXCCFeaturesPage::buildCueSoundCard(LXCCRoundedView *card) {
    // A 32-point inset tile at the card's left holds an 18-point bell icon centred 7 points in.
    LXCCRoundedView *tile =
        controller().roundedViewWithFrame(QRectF(18, 14, 32, 32), LXCCInsetColor(), 8, LXCCColor());
    tile->setParent(card);
    auto *bell = new LXCCIconView(tile);
    LXCCSetFrame(bell, QRectF(7, 7, 18, 18));
    bell->setKind(LXCCIconBell);
    bell->setIconColor(LXCCSecondaryText());
    LXCCLabel(QStringLiteral("提示音方案"), QRectF(62, 21, 360, 18), 13, QFont::Medium, LXCCCardTitleText())
        ->setParent(card);

    const QPointer<LXCCFeaturesPage> self(this);
    recordingSoundSelect_ = controller().modelSelect(QString(), QRectF(520.5, 14.5, 157.5, 31));
    LXCCModelSelectView *select = recordingSoundSelect_;
    select->setParent(card);
    select->setAllowsDirectEntry(false);
    select->setShowsAddAction(false);
    select->setCustomItemNoun(QStringLiteral("提示音"));
    select->setBuiltInModels(LXRecordingSoundOptionTitles());
    // The sound select has no custom entries; only the built-in sound titles are offered.
    select->setCustomModels({});
    // The select shows the title of the stored sound identifier.
    select->setText(LXRecordingSoundTitleForIdentifier(LXRecordingSoundSelectedIdentifier()));
    select->setSelectionHandler([self](const QString &title) {
        if (self)
            self->recordingSoundSelected(title);
    });
    addSeparator(card, 0);

    // The start row draws a separator below it; the stop row, the card's last row, does not.
    addSoundOptionRow(card, QStringLiteral("开始录音提示音"), QStringLiteral("开始录音时播放所选提示音"),
                      LXRecordingStartSoundEnabledDefaultsKey, 60, true);
    addSoundOptionRow(card, QStringLiteral("结束录音提示音"), QStringLiteral("正常结束录音时播放所选提示音"),
                      LXRecordingStopSoundEnabledDefaultsKey, 120, false)
        ->setMutedSpeakerIcon(true);
}

void LXCCFeaturesPage::buildRecordingAidCard(LXCCRoundedView *card) {
    // A single row at the card's top, with no separator since nothing follows it.
    addSoundOptionRow(card, QStringLiteral("录音时降低系统音量"),
                      QStringLiteral("录音开始时临时降低系统输出音量，结束后自动恢复原音量"),
                      LXSystemVolumeDuckingEnabledDefaultsKey, 0, false)
        ->setStreamingIcon(true);
}

void LXCCFeaturesPage::buildStreamingCard(LXCCRoundedView *card) {
    // The first streaming row draws a separator above the second one at y 60.
    addSoundOptionRow(card, QStringLiteral("通义千问实时流式转写"), streamingSubtitle(),
                      LXAliyunStreamingTranscriptionEnabledDefaultsKey, 0, true)
        ->setStreamingIcon(true);
    addSoundOptionRow(card, QStringLiteral("火山引擎实时流式转写"), streamingSubtitle(),
                      LXVolcengineStreamingTranscriptionEnabledDefaultsKey, 60, false)
        ->setStreamingIcon(true);
}

void LXCCFeaturesPage::recordingSoundSelected(const QString &title) {
    const QString identifier = LXRecordingSoundIdentifierForTitle(title);
    // A title with no sound identifier stores nothing.
    if (!identifier.isEmpty())
        storeAndAnnounce(LXRecordingSoundSelectionDefaultsKey, identifier);
}

void LXCCFeaturesPage::soundOptionClicked(LXCCSoundOptionView *row) {
    // A row without a defaults key does nothing on click.
    if (row->defaultsKey().isEmpty())
        return;
    // The opposite of what the row shows is stored, then every row is re-read through the shared
    // rules: a row shown on stores false, and the refresh shows whatever LXCCSoundOptionEnabled
    // then reports for each key.
    platform::Defaults::standard().set(row->defaultsKey(), !row->selected());
    refreshSoundOptionRows();
}

void LXCCFeaturesPage::refreshSoundOptionRows() {
    for (LXCCSoundOptionView *row : soundOptionRows())
        row->setSelected(LXCCSoundOptionEnabled(row->defaultsKey()));
}
