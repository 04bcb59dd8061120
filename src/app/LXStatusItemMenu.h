#pragma once

#include "app/LXAppParts.h"
#include "app/LXStatusMenuModel.h"
#include "platform/Error.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu: start and stop a dictation, open the Control Center on its
// pages, switch the polish style, quit. The icon is a StatusNotifierItem where the desktop
// offers one and an XEmbed tray icon otherwise (Qt picks); it is drawn by us and tinted for
// the desktop's light or dark panels. The actions behind the items also serve the Control
// Center. Main thread only.
class LXStatusItemMenu : public QObject, public LXStatusMenu {
    Q_OBJECT
public:
    // What the menu reaches outside itself.
    struct Environment {
        std::function<void()> toggleRecording;
        std::function<QString()> shortcutDisplayName;
        std::function<bool()> forceUpdateRequired;
        // The capsule's transient result.
        std::function<void(const QString &)> showMessage;
        std::function<LXControlCenterWindows *()> controlCenter;
        // The error of the launch-time move of API keys into the keyring.
        std::function<std::optional<platform::Error>()> credentialStoreError;
        // Whether the desktop's accessibility bus is on; a paste switched on while it is off
        // brings the guide up.
        std::function<bool()> accessibilityBusEnabled;
        std::function<void(bool force)> presentAccessibilityGuide;
        std::function<void()> quit;
        // A warning shown on the parent window without blocking; null: message boxes.
        std::function<void(QWidget *parent, const QString &message, const QString &informativeText,
                           const QString &buttonTitle)>
            presentAlert;
        // The classic settings window, where the keyring alert goes without a Control Center.
        std::function<QWidget *()> classicSettingsWindow;
    };

    explicit LXStatusItemMenu(Environment environment);
    ~LXStatusItemMenu() override;

    void setupStatusItem() override;
    void showControlCenter() override;
    void showControlCenterModels() override;
    void showControlCenterModelsField(LXModelsPageField field) override;
    void showControlCenterPageIdentifier(const QString &identifier) override;
    void refreshRecordingMenuItemTitle() override;
    void refreshRecordingMenuItemState() override;
    void refreshLevelMenu() override;
    void refreshOutputModeMenuStates() override;
    void applyFixedStatusItemAppearance() override;
    void selectLevel(int tag) override;
    void selectCustomPolishStyle(const QVariant &identifier) override;
    void togglePaste() override;
    void toggleRawOnly() override;

    void addCustomPolishStyleFromMenu();
    // The alert about API keys left outside the keyring, once per run, and only on a
    // visible Control Center (or, before there is one, a visible classic settings window).
    void presentCredentialStoreErrorIfNeeded();
    // What a chosen menu item does.
    void perform(const LXStatusMenuEntry &entry);

    // Null before setupStatusItem.
    QMenu *menu() const { return menu_.get(); }
    QSystemTrayIcon *statusItem() const { return statusItem_.get(); }
    // The menu as it should read now.
    QList<LXStatusMenuEntry> currentEntries() const;

private:
    void rebuildMenu();
    void applyIconTint();
    void showMessage(const QString &text);

    Environment environment_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    bool credentialStoreErrorPresented_ = false;
};
