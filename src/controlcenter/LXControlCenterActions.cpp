/*
 * These are the Control Center's actions: accessibility, polish style, models-field and
 * history-settings navigation, and the paste-or-raw output mode. Each application action asks the
 * action target for one capability interface and runs it only if offered; the polish style choice
 * falls back to the settings helpers. Output-mode changes write the defaults, announce them and
 * refresh the features page.
 */
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/layout/LXCCAdaptiveLayout.h"
#include "controlcenter/models/LXCCModelsControlCenterPage.h"
#include "controlcenter/styles/LXCCPolishStylesPage.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QScrollBar>
#include <QTimer>

#include <algorithm>

void LXControlCenterWindowController::openFunctionalAccessibility() {
    performAppAction<LXControlCenterAccessibilityActions>(
        [](LXControlCenterAccessibilityActions &target) { target.openAccessibilitySettingsDirectly(); });
}

void LXControlCenterWindowController::showAccessibilityGuide() {
    performAppAction<LXControlCenterAccessibilityActions>(
        [](LXControlCenterAccessibilityActions &target) { target.presentAccessibilityGuide(); });
}

// When the target is null or lacks the capability, dynamic_cast yields null and the preset is
// applied directly through the settings helper.
void LXControlCenterWindowController::selectPresetPolishStyle(int level) {
    if (auto *styles = LXControlCenterCapability<LXControlCenterPolishStyleActions>(appActionTarget()))
        styles->selectPolishLevel(level);
    else
        LXSelectPresetPolishStyle(level);
}

void LXControlCenterWindowController::selectCustomPolishStyle(const QString &styleIdentifier) {
    if (auto *styles = LXControlCenterCapability<LXControlCenterPolishStyleActions>(appActionTarget()))
        styles->selectCustomPolishStyle(styleIdentifier);
    else
        LXSelectCustomPolishStyle(styleIdentifier);
}

// Nothing happens if the polish styles page object is not an LXCCPolishStylesPage.
void LXControlCenterWindowController::showAddCustomPolishStyleEditor() {
    if (auto *styles = dynamic_cast<LXCCPolishStylesPage *>(pageObject(LXCCPagePolishStyles)))
        styles->showAddCustomPolishStyleEditor();
}

void LXControlCenterWindowController::showModelsField(LXModelsPageField field) {
    // The models page is made current before showField so the field is looked up on the page being
    // shown.
    showPage(LXCCPageModels);
    if (auto *models = dynamic_cast<LXCCModelsControlCenterPage *>(pageObject(LXCCPageModels)))
        models->showField(field);
}

void LXControlCenterWindowController::writeOutputMode(bool paste) {
    // The two keys are always written as opposites (paste true stores PasteAfterCopy true and
    // RawTranscriptOnly false), and the notification goes out only after both are set.
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.set(LXPasteAfterCopyDefaultsKey, paste);
    defaults.set(LXRawTranscriptOnlyDefaultsKey, !paste);
    platform::NotificationCenter::defaultCenter().post(LXSettingsChangedNotification);
    refreshFeaturesOutputModeUI();
}

void LXControlCenterWindowController::featurePasteModeChanged() {
    writeOutputMode(true);
}

void LXControlCenterWindowController::featureRawModeChanged() {
    writeOutputMode(false);
}

void LXControlCenterWindowController::refreshFeaturesOutputModeUI() {
    // The features page is rebuilt from the new defaults before being revealed.
    refreshDynamicPage(LXCCPageFeatures);
    reveal(LXCCPageFeatures);
}

void LXControlCenterWindowController::showHistorySettings() {
    showPage(LXCCPageFeatures);
    // On the next turn, once the page shown has been laid out for the window.
    QTimer::singleShot(0, this, [this] {
        QScrollArea *scrollView = featuresScrollView_;
        QWidget *document = scrollView ? scrollView->widget() : nullptr;
        QWidget *card = LXCCSubviewWithIdentifier(document, QStringLiteral("feature-history-settings-card"));
        // If the history card cannot be found the scroll position is left alone.
        if (!card)
            return;
        // Laying out first makes the card's y and the document height match the current window
        // width.
        layoutAdaptiveDescendants(document);
        // The farthest scroll offset: document 1200 high in a 600 viewport gives 600, and a card
        // at y 400 scrolls to 374, leaving 26 above it; a card at y 10 clamps to 0.
        const int bottomMost = std::max(document->height() - scrollView->maximumViewportSize().height(), 0);
        scrollView->verticalScrollBar()->setValue(std::clamp(card->y() - 26, 0, bottomMost));
    });
}
