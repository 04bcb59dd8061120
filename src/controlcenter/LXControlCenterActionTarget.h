#pragma once

#include "platform/Error.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// What the Control Center (and the classic windows) may ask of the application. The
// window controller holds one action target, which may be null (the snapshot modes); it
// asks for each capability with LXControlCenterCapability<T>() and disables the action
// when the target does not offer it. Each group of actions is one small interface here,
// added by the part that implements it.
class LXControlCenterActionTarget {
public:
    virtual ~LXControlCenterActionTarget() = default;
};

// The settings page's permission row.
class LXControlCenterAccessibilityActions {
public:
    virtual ~LXControlCenterAccessibilityActions() = default;
    // Turns the accessibility switch on whatever its state, and says how when it cannot.
    virtual void openAccessibilitySettingsDirectly() = 0;
};

// The account page's actions. Completions run on the main thread with the account client's
// reply (empty on failure) and its error (empty on success).
class LXControlCenterAccountActions {
public:
    using Completion = std::function<void(const std::optional<QJsonObject> &result,
                                          const std::optional<platform::Error> &error)>;
    virtual ~LXControlCenterAccountActions() = default;

    // The account client's state: "loggedIn", "email", "membershipStatus",
    // "membershipExpiresAt", "activeMode", "deviceIdentifier", "devices", "usage"; empty
    // when there is no client.
    virtual QVariantMap membershipState() = 0;
    virtual void showMembershipAuthentication() = 0;
    virtual void sendMembershipCodeToEmail(const QString &email, Completion completion) = 0;
    virtual void loginMembershipWithCode(const QString &email, const QString &code,
                                         Completion completion) = 0;
    virtual void registerMembership(const QString &email, const QString &password, const QString &code,
                                    Completion completion) = 0;
    virtual void loginMembershipWithPassword(const QString &email, const QString &password,
                                             Completion completion) = 0;
    // The membership, then the device list.
    virtual void refreshMembershipAccount(Completion completion) = 0;
    virtual void logoutMembership(Completion completion) = 0;
    virtual void revokeMembershipDevice(const QString &deviceIdentifier, Completion completion) = 0;
    // "member" needs a sign-in; anything else is free mode and always succeeds.
    virtual bool setMembershipModeIdentifier(const QString &identifier, platform::Error *error) = 0;
};

template <typename Capability> Capability *LXControlCenterCapability(LXControlCenterActionTarget *target) {
    return dynamic_cast<Capability *>(target);
}
