#pragma once

#include "controlcenter/LXControlCenterPage.h"
#include "controlcenter/features/LXCCFeaturesPageSection.h"
#include "controlcenter/features/LXCCShortcutCapture.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearanceSegmentedControl.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCIntegerStepperView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCSoundOptionView.h"
#include "kit/LXCCSwitchView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class LXCCHistoryPage;

// Where the page's own cards stand in the scrolling document: each heading 26 points above
// its card, each heading 26 points below what comes before it.
struct LXCCFeaturesCardPlacement {
    QString heading;
    double headingY = 0;
    QRectF card;
};
QList<LXCCFeaturesCardPlacement> LXCCFeaturesCardPlacements();
// The permissions card's button, below its card.
QRectF LXCCFeaturesAccessibilityButtonFrame();
// Where the first section below the page's own cards puts its heading.
double LXCCFeaturesSectionsTop();
// The document's height for the lowest view's bottom edge.
double LXCCFeaturesDocumentHeight(double lowestBottom);

// The 功能设置 page: one scrolling column of setting cards (appearance, recording shortcut,
// text output, cue sounds, recording aid, streaming, history, application behaviour,
// permissions, data), then the sections other modules add. Every control writes its setting
// at once; every build reads the settings afresh. The shortcut capture and the sections live
// as long as the page object. Main thread.
class LXCCFeaturesPage : public QObject, public LXControlCenterPage {
    Q_OBJECT
public:
    // Empty members take the desktop's accessibility bus as off, no history page and no
    // clearing actions; the Control Center's page gives the real ones.
    struct Environment {
        std::function<bool()> accessibilityBusEnabled;
        // The history page whose data actions the history card drives; its reloads keep the
        // card's controls in step with the store.
        std::function<LXCCHistoryPage *()> historyPage;
        std::function<void(QObject *sender)> clearDictionaryEntries;
        std::function<void(QObject *sender)> clearMetricsRecords;
    };

    LXCCFeaturesPage(LXControlCenterWindowController &controller, Environment environment);
    ~LXCCFeaturesPage() override;

    Environment &environment() { return environment_; }
    void addSection(std::unique_ptr<LXCCFeaturesPageSection> section);

    QWidget *buildPage() override;
    bool interruptsActivationRefresh() const override;
    void windowWillClose() override;

    // The controls of the current build, for the window and for tests.
    LXCCScrollView *scrollView() const { return scrollView_; }
    LXCCFlippedView *documentView() const { return documentView_; }
    LXCCAppearanceSegmentedControl *appearanceControl() const { return appearanceControl_; }
    LXCCSwitchView *pasteSwitch() const { return pasteSwitch_; }
    LXCCSwitchView *rawSwitch() const { return rawSwitch_; }
    LXCCRoundedView *historySettingsCard() const { return historySettingsCard_; }
    LXCCSelectView *historyRetentionSelect() const { return historyRetentionSelect_; }
    LXCCIntegerStepperView *historyMaxEntriesControl() const { return historyMaxEntriesControl_; }
    LXCCSwitchView *historySaveAudioSwitch() const { return historySaveAudioSwitch_; }
    LXCCSwitchView *launchAtLoginSwitch() const { return launchAtLoginSwitch_; }
    LXCCSwitchView *showInDockSwitch() const { return showInDockSwitch_; }
    LXCCSwitchView *accessibilitySwitch() const { return accessibilitySwitch_; }
    LXCCSwitchView *microphoneSwitch() const { return microphoneSwitch_; }
    LXCCModelSelectView *shortcutSelect() const { return shortcutSelect_; }
    LXCCTextLabel *shortcutCaptureLabel() const { return shortcutCaptureLabel_; }
    LXCCActionView *shortcutCaptureButton() const { return shortcutCaptureButton_; }
    LXCCModelSelectView *recordingSoundSelect() const { return recordingSoundSelect_; }
    QList<LXCCSoundOptionView *> soundOptionRows() const;
    LXCCShortcutCapture &shortcutCapture() { return shortcutCapture_; }

    // Handlers of the page's controls.
    void appearanceModeChanged(int segment);
    void showInDockChanged(bool show);
    void launchAtLoginChanged(bool enable);
    // The accessibility switch turned on by the user: asks the application to turn the bus
    // on, then shows the bus as it is.
    void accessibilitySwitchTurnedOn();
    void shortcutSelected(const QString &title);
    void customShortcutsChanged(const QStringList &remainingTitles);
    void recordingSoundSelected(const QString &title);
    void soundOptionClicked(LXCCSoundOptionView *row);
    void refreshSoundOptionRows();
    // The history card shows the store's state again.
    void syncHistorySettingsControls();

private:
    LXCCFlippedView *buildDocument();
    void buildAppearanceCard(LXCCRoundedView *card);
    void buildShortcutCard(LXCCRoundedView *card);
    void buildOutputCard(LXCCRoundedView *card);
    void buildCueSoundCard(LXCCRoundedView *card);
    void buildRecordingAidCard(LXCCRoundedView *card);
    void buildStreamingCard(LXCCRoundedView *card);
    void buildHistoryCard(LXCCRoundedView *card);
    void buildBehaviourCard(LXCCRoundedView *card);
    void buildPermissionsCard(LXCCRoundedView *card);
    void showAccessibilityBusState();
    void buildDataCard(LXCCRoundedView *card);

    void addRowTexts(QWidget *card, const QString &title, const QString &description, double y,
                     double titleWidth, double descriptionWidth);
    void addSeparator(QWidget *card, double y);
    void addShortcutRow(QWidget *card, const QString &title, const QString &value, double y);
    void addPermissionRow(QWidget *card, const QString &title, const QString &subtitle, int iconKind,
                          double y, bool enabled, bool separator, QPointer<LXCCSwitchView> *stored);
    LXCCSwitchView *addSwitch(QWidget *card, double y, bool on, bool interactive);
    LXCCSoundOptionView *addSoundOptionRow(QWidget *card, const QString &title, const QString &subtitle,
                                           const QString &defaultsKey, double y, bool separator);
    LXCCActionView *addDestructiveButton(QWidget *card, const QRectF &frame,
                                         std::function<void(QObject *)> action);
    LXCCHistoryPage *historyPage() const;

    Environment environment_;
    LXCCShortcutCapture shortcutCapture_;
    std::vector<std::unique_ptr<LXCCFeaturesPageSection>> sections_;

    QPointer<LXCCScrollView> scrollView_;
    QPointer<LXCCFlippedView> documentView_;
    QPointer<LXCCAppearanceSegmentedControl> appearanceControl_;
    QPointer<LXCCSwitchView> pasteSwitch_;
    QPointer<LXCCSwitchView> rawSwitch_;
    QPointer<LXCCRoundedView> historySettingsCard_;
    QPointer<LXCCSelectView> historyRetentionSelect_;
    QPointer<LXCCIntegerStepperView> historyMaxEntriesControl_;
    QPointer<LXCCSwitchView> historySaveAudioSwitch_;
    QPointer<LXCCSwitchView> launchAtLoginSwitch_;
    QPointer<LXCCSwitchView> showInDockSwitch_;
    QPointer<LXCCSwitchView> accessibilitySwitch_;
    QPointer<LXCCSwitchView> microphoneSwitch_;
    QPointer<LXCCModelSelectView> shortcutSelect_;
    QPointer<LXCCTextLabel> shortcutCaptureLabel_;
    QPointer<LXCCActionView> shortcutCaptureButton_;
    QPointer<LXCCModelSelectView> recordingSoundSelect_;
    QList<QPointer<LXCCSoundOptionView>> soundOptionRows_;
};

std::unique_ptr<LXControlCenterPage> LXMakeFeaturesPage(LXControlCenterWindowController &controller);
