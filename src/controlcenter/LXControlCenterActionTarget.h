#pragma once

#include "platform/Error.h"
#include "providers/LXPolishComparison.h"
#include "providers/LXRecognitionComparison.h"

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
    // The accessibility guide's alert while the switch is off; the capsule says it is on
    // otherwise.
    virtual void presentAccessibilityGuide() = 0;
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

// The settings page's shortcut recorder: the recording shortcut is suspended while a
// combination is typed and re-armed afterwards (the status menu then shows its name).
class LXControlCenterShortcutActions {
public:
    virtual ~LXControlCenterShortcutActions() = default;
    virtual void beginShortcutCapture() = 0;
    virtual void endShortcutCapture() = 0;
    // Whether another program holds the combination (virtual key code, recorded modifier
    // bits); nothing stays grabbed.
    virtual bool canRegisterShortcut(quint32 keyCode, quint32 modifiers) = 0;
};

// The settings page's taskbar and login-item switches.
class LXControlCenterPresenceActions {
public:
    virtual ~LXControlCenterPresenceActions() = default;
    // "showApplicationInDock": the program's windows in the taskbar.
    virtual bool showsApplicationInDock() = 0;
    virtual void setShowsApplicationInDock(bool show) = 0;
    virtual bool launchesAtLogin() = 0;
    // On failure the setting is unchanged and the error says why.
    virtual bool setLaunchesAtLogin(bool enable, platform::Error *error) = 0;
};

// The style choice of the overview and polish-styles pages, as the status menu makes it.
class LXControlCenterPolishStyleActions {
public:
    virtual ~LXControlCenterPolishStyleActions() = default;
    virtual void selectPolishLevel(int level) = 0;
    // Nothing happens for an empty identifier.
    virtual void selectCustomPolishStyle(const QString &identifier) = 0;
};

// The sidebar's developer item.
class LXControlCenterDeveloperLinkActions {
public:
    virtual ~LXControlCenterDeveloperLinkActions() = default;
    virtual void openDeveloperLink() = 0;
};

// The models page's connection-test buttons. Both block: call them on a worker thread,
// never on the main thread. The answer is exactly that of the provider connection tests.
class LXControlCenterConnectionTestActions {
public:
    virtual ~LXControlCenterConnectionTestActions() = default;
    virtual bool testTranscribeConnectionWithProvider(const QString &provider, const QString &apiKey,
                                                      const QString &baseURL, const QString &model,
                                                      platform::Error *error) = 0;
    virtual bool testChatConnectionWithProvider(const QString &provider, const QString &apiKey,
                                                const QString &baseURL, const QString &model,
                                                platform::Error *error) = 0;
};

// The polish and recognition comparison tools. Each returns at once; the work runs on a
// worker thread and every callback comes on the main thread (see LXPolishComparison.h and
// LXRecognitionComparison.h for what they report).
class LXControlCenterComparisonActions {
public:
    virtual ~LXControlCenterComparisonActions() = default;
    // The one raw transcript of the test recording, made by local engine B.
    virtual void transcribePolishComparisonAudioURL(const QString &audioPath,
                                                    LXPolishComparisonTranscriptCompletion completion) = 0;
    // One polish module's run; several may run at once.
    virtual void runPolishComparisonWithTranscript(const QString &transcript, const QString &provider,
                                                   const QString &model, const QString &styleIdentifier,
                                                   double temperature,
                                                   LXPolishComparisonCompletion completion) = 0;
    // The four hint variants of one provider on the test recording, with the scene of the
    // last application the user worked in.
    virtual void runRecognitionComparisonWithProvider(const QString &provider, const QString &audioPath,
                                                      LXRecognitionComparisonProgress progress,
                                                      LXRecognitionComparisonCompletion completion) = 0;
};

template <typename Capability> Capability *LXControlCenterCapability(LXControlCenterActionTarget *target) {
    return dynamic_cast<Capability *>(target);
}
