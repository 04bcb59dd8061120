#pragma once

#include "../ControlCenterTestSupport.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/features/LXCCFeaturesPage.h"
#include "platform/AccessibilityBus.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace featurestest {

// Stores ⌃⌥K as the one recorded combination and makes it the recording shortcut.
inline void useRecordedShortcut() {
    LXShortcutSaveCustomRecords(
        QVariantList{QVariantMap{{QStringLiteral("identifier"), QStringLiteral("custom-40-6144")},
                                 {QStringLiteral("title"), QStringLiteral("⌃⌥K")},
                                 {QStringLiteral("keyCode"), 40},
                                 {QStringLiteral("modifiers"), 6144}}});
    platform::Defaults::standard().set(LXShortcutPreferenceKey, QStringLiteral("custom-40-6144"));
}

// The application side of the settings page: the shortcut recorder's suspend, probe and
// re-arm, the taskbar and login switches and the accessibility button, each call recorded.
class SettingsTarget : public LXControlCenterActionTarget,
                       public LXControlCenterShortcutActions,
                       public LXControlCenterPresenceActions,
                       public LXControlCenterAccessibilityActions {
public:
    void beginShortcutCapture() override { calls << QStringLiteral("begin"); }
    void endShortcutCapture() override { calls << QStringLiteral("end"); }
    bool canRegisterShortcut(quint32 keyCode, quint32 modifiers) override {
        calls << QStringLiteral("probe %1 %2").arg(keyCode).arg(modifiers);
        return !taken.contains(QStringLiteral("%1 %2").arg(keyCode).arg(modifiers));
    }
    bool showsApplicationInDock() override { return inDock; }
    void setShowsApplicationInDock(bool show) override {
        calls << QStringLiteral("dock %1").arg(show);
        inDock = show;
    }
    bool launchesAtLogin() override { return atLogin; }
    bool setLaunchesAtLogin(bool enable, platform::Error *error) override {
        calls << QStringLiteral("login %1").arg(enable);
        if (loginError) {
            *error = *loginError;
            return false;
        }
        atLogin = enable;
        return true;
    }
    // Turns the bus on, and announces it as the application does, when `busTurnsOn`.
    void openAccessibilitySettingsDirectly() override {
        calls << QStringLiteral("accessibility");
        if (!busTurnsOn)
            return;
        busEnabled = true;
        platform::NotificationCenter::defaultCenter().post(platform::AccessibilityBusDidEnableNotification);
    }
    void presentAccessibilityGuide() override { calls << QStringLiteral("guide"); }

    QStringList calls;
    // "keyCode modifiers" of combinations another program holds.
    QSet<QString> taken;
    bool busEnabled = false;
    bool busTurnsOn = false;
    bool inDock = true;
    bool atLogin = true;
    std::optional<platform::Error> loginError;
};

// The Control Center with the settings page, on a target or without one, and a count of the
// settings-changed notices.
class FeaturesFixture : public testing::Test {
protected:
    void SetUp() override {
        platform::NotificationCenter::defaultCenter().addObserver(
            LXSettingsChangedNotification, {}, &owner,
            [this](const platform::Notification &) { ++announced; });
    }

    void make(LXControlCenterActionTarget *target) {
        harness = std::make_unique<cctest::Harness>(target);
        harness->controller->showPage(LXCCPageFeatures);
        announced = 0;
    }
    void make() { make(&target); }

    LXCCFeaturesPage &page() const {
        return *dynamic_cast<LXCCFeaturesPage *>(harness->controller->pageObject(LXCCPageFeatures));
    }
    // A fresh build, as every show of the page makes.
    void rebuild() const { harness->controller->showPage(LXCCPageFeatures); }

    SettingsTarget target;
    std::unique_ptr<cctest::Harness> harness;
    QObject owner;
    int announced = 0;
};

} // namespace featurestest
