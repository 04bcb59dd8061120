#pragma once

#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/LXControlCenterWindowController.h"

#include <QStringList>

#include <memory>

namespace cctest {

// An application side that answers every Control Center capability and records the calls.
class RecordingTarget : public LXControlCenterActionTarget,
                        public LXControlCenterAccessibilityActions,
                        public LXControlCenterPolishStyleActions,
                        public LXControlCenterDeveloperLinkActions,
                        public LXControlCenterAccountActions {
public:
    void openAccessibilitySettingsDirectly() override { calls << QStringLiteral("accessibility"); }
    void presentAccessibilityGuide() override { calls << QStringLiteral("guide"); }
    void selectPolishLevel(int level) override { calls << QStringLiteral("level %1").arg(level); }
    void selectCustomPolishStyle(const QString &id) override { calls << QStringLiteral("custom ") + id; }
    void openDeveloperLink() override { calls << QStringLiteral("developer"); }
    QVariantMap membershipState() override { return state; }
    void showMembershipAuthentication() override { calls << QStringLiteral("sign-in"); }
    void sendMembershipCodeToEmail(const QString &, Completion) override {}
    void loginMembershipWithCode(const QString &, const QString &, Completion) override {}
    void registerMembership(const QString &, const QString &, const QString &, Completion) override {}
    void loginMembershipWithPassword(const QString &, const QString &, Completion) override {}
    void refreshMembershipAccount(Completion completion) override {
        calls << QStringLiteral("refresh");
        completion(QJsonObject(), refreshError);
    }
    void logoutMembership(Completion) override {}
    void revokeMembershipDevice(const QString &, Completion) override {}
    bool setMembershipModeIdentifier(const QString &identifier, platform::Error *error) override {
        calls << QStringLiteral("mode ") + identifier;
        if (modeError) {
            *error = *modeError;
            return false;
        }
        state[QStringLiteral("activeMode")] = identifier;
        return true;
    }

    QStringList calls;
    QVariantMap state;
    std::optional<platform::Error> refreshError;
    std::optional<platform::Error> modeError;
};

// A target that offers nothing.
class BareTarget : public LXControlCenterActionTarget {};

// A controller whose clock, beep and link opening the test controls; never on screen. The
// process arguments it sees are `arguments` (none of the member preview's by default).
struct Harness {
    explicit Harness(LXControlCenterActionTarget *target = nullptr,
                     const QStringList &arguments = {QStringLiteral("controlcenter_tests")});

    double clock = 1000;
    int beeps = 0;
    QStringList openedUrls;
    // What the application answers for the on-device recognizer's language.
    QString onDeviceUnservedLocale;
    std::unique_ptr<LXControlCenterWindowController> controller;
};

} // namespace cctest
