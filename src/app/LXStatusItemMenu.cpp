/*
 * Drives the tray icon and its menu. setupStatusItem creates both once, tints the icon for the
 * desktop's colour scheme and follows later changes, then fills the menu from the stored settings.
 * Each menu choice comes back through perform, which calls an Environment callback or changes
 * stored settings and rebuilds the menu. The callbacks used here are checked for emptiness before
 * each call, except presentAlert, which the constructor fills with a window-modal warning when
 * none was given. refreshOutputModeMenuStates keeps the paste and raw-only flags from both staying
 * on.
 */
#include "app/LXStatusItemMenu.h"

#include "app/LXStatusItemIcon.h"
#include "app/LXStatusMenuBuilder.h"
#include "platform/Defaults.h"
#include "platform/DesktopColorScheme.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXSettingsKeys.h"

#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

bool storedFlag(const QString &key) {
    // A key with no stored boolean value counts as off.
    return platform::Defaults::standard().boolean(key).value_or(false);
}

void storeFlag(const QString &key, bool value) {
    platform::Defaults::standard().set(key, value);
}

void presentWindowModalWarning(QWidget *parent, const QString &message, const QString &informativeText,
                               const QString &buttonTitle) {
    // Created on the heap with WA_DeleteOnClose and shown with open(), so the call returns at once
    // and the box deletes itself when closed; WindowModal blocks only the parent window.
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, parent);
    alert->setInformativeText(informativeText);
    alert->addButton(buttonTitle, QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

} // namespace

LXStatusItemMenu::LXStatusItemMenu(Environment environment) : environment_(std::move(environment)) {
    // Filled here so that presentCredentialStoreErrorIfNeeded can call presentAlert without
    // checking it.
    if (!environment_.presentAlert)
        environment_.presentAlert = presentWindowModalWarning;
}

LXStatusItemMenu::~LXStatusItemMenu() = default;

void LXStatusItemMenu::setupStatusItem() {
    // A second call does nothing, so one object never makes a second tray icon or menu.
    if (menu_)
        return;
    menu_ = std::make_unique<QMenu>(LXStatusMenuTitle);
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    statusItem_->setToolTip(QStringLiteral("Brindlecove"));
    // The tray icon uses the menu without owning it; menu_ keeps ownership.
    statusItem_->setContextMenu(menu_.get());
    // A click on the icon opens the menu too, as the secondary click does.
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is the primary click; the secondary click is already served by the
                // context menu set above.
                if (reason == QSystemTrayIcon::Trigger && menu_)
                    menu_->popup(QCursor::pos());
            });
    applyFixedStatusItemAppearance();
    // Each colour scheme change swaps in the light or dark icon, each built once per process by
    // LXFixedStatusItemIcon.
    platform::watchDesktopColorScheme(this, [this] { applyIconTint(); });
    statusItem_->show();
    rebuildMenu();
    // If the stored settings have both paste and raw-only on, this switches paste off.
    refreshOutputModeMenuStates();
}

void LXStatusItemMenu::applyFixedStatusItemAppearance() {
    // Does nothing until setupStatusItem has made the icon.
    if (!statusItem_)
        return;
    applyIconTint();
    statusItem_->setToolTip(QStringLiteral("Brindlecove"));
}

void LXStatusItemMenu::applyIconTint() {
    if (statusItem_)
        statusItem_->setIcon(LXFixedStatusItemIcon(platform::desktopPrefersDark()));
}

QList<LXStatusMenuEntry> LXStatusItemMenu::currentEntries() const {
    // A missing callback gives an empty shortcut name or no forced update.
    return LXStatusMenuEntries(LXStatusMenuState::stored(
        environment_.shortcutDisplayName ? environment_.shortcutDisplayName() : QString(),
        environment_.forceUpdateRequired && environment_.forceUpdateRequired()));
}

void LXStatusItemMenu::rebuildMenu() {
    if (!menu_)
        return;
    // Each entry's action is routed back to perform.
    LXFillStatusMenu(*menu_, currentEntries(), [this](const LXStatusMenuEntry &entry) { perform(entry); });
}

// The title, the enabled state and the style submenu all come from the stored settings,
// so each refresh makes the whole menu again.
void LXStatusItemMenu::refreshRecordingMenuItemTitle() {
    rebuildMenu();
}

void LXStatusItemMenu::refreshRecordingMenuItemState() {
    rebuildMenu();
}

void LXStatusItemMenu::refreshLevelMenu() {
    rebuildMenu();
}

void LXStatusItemMenu::refreshOutputModeMenuStates() {
    // Raw mode pastes the raw transcript itself; both on would leave the choice unclear.
    if (storedFlag(LXPasteAfterCopyDefaultsKey) && storedFlag(LXRawTranscriptOnlyDefaultsKey))
        storeFlag(LXPasteAfterCopyDefaultsKey, false);
}

void LXStatusItemMenu::perform(const LXStatusMenuEntry &entry) {
    // None does nothing, and an action whose callback is missing is ignored.
    switch (entry.action) {
    case LXStatusMenuAction::None:
        break;
    case LXStatusMenuAction::ToggleRecording:
        if (environment_.toggleRecording)
            environment_.toggleRecording();
        break;
    case LXStatusMenuAction::ShowControlCenter:
        showControlCenter();
        break;
    case LXStatusMenuAction::ShowControlCenterModels:
        showControlCenterModels();
        break;
    case LXStatusMenuAction::ShowControlCenterDictionary:
        showControlCenterPageIdentifier(QStringLiteral("dictionary"));
        break;
    case LXStatusMenuAction::ShowControlCenterHistory:
        showControlCenterPageIdentifier(QStringLiteral("history"));
        break;
    case LXStatusMenuAction::ShowControlCenterSpeedtest:
        showControlCenterPageIdentifier(QStringLiteral("speedtest"));
        break;
    case LXStatusMenuAction::ShowControlCenterFeatures:
        showControlCenterPageIdentifier(QStringLiteral("features"));
        break;
    case LXStatusMenuAction::SelectLevel:
        // A preset level arrives in the entry's tag; a custom style arrives as its identifier in
        // representedObject.
        selectLevel(entry.tag);
        break;
    case LXStatusMenuAction::SelectCustomPolishStyle:
        selectCustomPolishStyle(entry.representedObject);
        break;
    case LXStatusMenuAction::AddCustomPolishStyle:
        addCustomPolishStyleFromMenu();
        break;
    case LXStatusMenuAction::Quit:
        if (environment_.quit)
            environment_.quit();
        break;
    }
}

void LXStatusItemMenu::showControlCenter() {
    // The overview page is also used when showControlCenterPageIdentifier receives an empty
    // identifier.
    showControlCenterPageIdentifier(QStringLiteral("overview"));
}

void LXStatusItemMenu::showControlCenterModels() {
    showControlCenterPageIdentifier(QStringLiteral("models"));
    // Opening the models page may also raise the one-time credential store warning, as
    // showControlCenterModelsField does.
    presentCredentialStoreErrorIfNeeded();
}

void LXStatusItemMenu::showControlCenterModelsField(LXModelsPageField field) {
    // The Control Center is requested on each call and may be null; the field is then not shown,
    // but the credential warning is still considered.
    if (LXControlCenterWindows *controlCenter =
            environment_.controlCenter ? environment_.controlCenter() : nullptr)
        controlCenter->showModelsField(field);
    presentCredentialStoreErrorIfNeeded();
}

void LXStatusItemMenu::showControlCenterPageIdentifier(const QString &identifier) {
    if (LXControlCenterWindows *controlCenter =
            environment_.controlCenter ? environment_.controlCenter() : nullptr)
        controlCenter->showPage(identifier.isEmpty() ? QStringLiteral("overview") : identifier);
}

void LXStatusItemMenu::addCustomPolishStyleFromMenu() {
    if (LXControlCenterWindows *controlCenter =
            environment_.controlCenter ? environment_.controlCenter() : nullptr)
        controlCenter->showAddCustomPolishStyleEditor();
}

void LXStatusItemMenu::showMessage(const QString &text) {
    if (environment_.showMessage)
        environment_.showMessage(text);
}

void LXStatusItemMenu::selectLevel(int tag) {
    // The style is stored first; then the menu is rebuilt and an open Control Center is synced, so
    // both read the new level from the settings.
    LXSelectPresetPolishStyle(tag);
    refreshLevelMenu();
    if (LXControlCenterWindows *controlCenter =
            environment_.controlCenter ? environment_.controlCenter() : nullptr)
        controlCenter->syncPolishLevelFromPreferences();
    // The level actually stored: a call without a level (0) selects level 1.
    showMessage(QStringLiteral("已切换风格%1").arg(LXStoredPolishStyleLevel()));
}

void LXStatusItemMenu::selectCustomPolishStyle(const QVariant &identifier) {
    // Only a non-empty string identifier is accepted; anything else leaves the selection unchanged
    // and shows no message.
    if (identifier.typeId() != QMetaType::QString)
        return;
    const QString styleID = identifier.toString();
    if (styleID.isEmpty())
        return;
    LXSelectCustomPolishStyle(styleID);
    refreshLevelMenu();
    if (LXControlCenterWindows *controlCenter =
            environment_.controlCenter ? environment_.controlCenter() : nullptr)
        controlCenter->syncPolishLevelFromPreferences();
    const std::optional<LXCustomPolishStyle> style = LXSelectedCustomPolishStyle();
    // The name comes from the style selected after storing. When none is found, a generic custom
    // label is used, and either one passes through the HUD abbreviation.
    const QString name = style ? style->value(QStringLiteral("name")).toString() : QStringLiteral("自定义");
    showMessage(QStringLiteral("已切换自定义·%1").arg(LXCustomPolishStyleHUDAbbreviation(name)));
}

void LXStatusItemMenu::togglePaste() {
    const bool on = !storedFlag(LXPasteAfterCopyDefaultsKey);
    storeFlag(LXPasteAfterCopyDefaultsKey, on);
    // Turning paste on clears raw-only; turning it off leaves raw-only as it was.
    if (on)
        storeFlag(LXRawTranscriptOnlyDefaultsKey, false);
    refreshOutputModeMenuStates();
    // The accessibility guide is offered only when paste was just turned on and the bus reports
    // disabled. If either callback is missing, no guide is shown.
    if (on && environment_.accessibilityBusEnabled && !environment_.accessibilityBusEnabled() &&
        environment_.presentAccessibilityGuide)
        environment_.presentAccessibilityGuide(true);
}

void LXStatusItemMenu::toggleRawOnly() {
    const bool on = !storedFlag(LXRawTranscriptOnlyDefaultsKey);
    storeFlag(LXRawTranscriptOnlyDefaultsKey, on);
    // Turning raw-only on clears paste, which mirrors togglePaste.
    if (on)
        storeFlag(LXPasteAfterCopyDefaultsKey, false);
    refreshOutputModeMenuStates();
    if (on && environment_.accessibilityBusEnabled && !environment_.accessibilityBusEnabled() &&
        environment_.presentAccessibilityGuide)
        environment_.presentAccessibilityGuide(true);
    // Unlike togglePaste, this reports the new mode to the user.
    showMessage(on ? QStringLiteral("原始转写自动粘贴") : QStringLiteral("恢复润色"));
}

void LXStatusItemMenu::presentCredentialStoreErrorIfNeeded() {
    const std::optional<platform::Error> error =
        environment_.credentialStoreError ? environment_.credentialStoreError() : std::nullopt;
    if (!error || credentialStoreErrorPresented_)
        return;
    // The flag is set before the window checks, so a warning skipped for lack of a visible parent
    // is never retried for this object.
    credentialStoreErrorPresented_ = true;
    LXControlCenterWindows *controlCenter =
        environment_.controlCenter ? environment_.controlCenter() : nullptr;
    // The Control Center's window is preferred as the parent; the classic settings window is the
    // fallback.
    QWidget *parent = controlCenter ? controlCenter->window() : nullptr;
    if (!parent && environment_.classicSettingsWindow)
        parent = environment_.classicSettingsWindow();
    // Never on its own: without a visible window it is not shown in this run at all.
    if (!parent || !parent->isVisible())
        return;
    // An error without a message gets default text saying that the old key was kept and asking for
    // access to the login keyring before reopening the app.
    const QString informative = error->message.isEmpty()
                                    ? QStringLiteral("旧 API Key 已安全保留。请允许 Brindlecove "
                                                     "访问登录密钥环后重新打开应用。")
                                    : error->message;
    environment_.presentAlert(parent, QStringLiteral("API Key 暂未迁移到密钥环"), informative,
                              QStringLiteral("知道了"));
}
