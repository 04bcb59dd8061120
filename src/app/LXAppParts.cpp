/*
 * Supplies the default behaviour of the shortcut, presence and account interfaces, and assembles
 * the running application's parts. The shortcut part names the stored shortcut, presence reads the
 * stored setting and drives the login item, and the account base answers every action as
 * unavailable. LXAppParts::standard builds each part and wires the parts together with lambdas
 * that capture the delegate. Those lambdas look up other parts only when they are called.
 */
#include "app/LXAppParts.h"

#include "account/LXMembershipErrors.h"
#include "app/AppDelegate.h"
#include "app/LXAccountPart.h"
#include "app/LXClassicWindowsPart.h"
#include "app/LXControlCenterWindowPart.h"
#include "app/LXDictationSessionPart.h"
#include "app/LXGlobalShortcuts.h"
#include "app/LXLoginItemSetting.h"
#include "app/LXManagedLocalEngines.h"
#include "app/LXRegisteredDefaults.h"
#include "app/LXReleaseControl.h"
#include "app/LXStatusItemMenu.h"
#include "app/LXTaskbarPresence.h"
#include "capsule/LXHUDWindow.h"
#include "platform/Browser.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "settings/LXAppVersion.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

// Reads the stored shortcut identifier, falling back to the registered default for the same key,
// and turns it into the name the menu shows.
QString LXShortcuts::shortcutDisplayName() const {
    return LXShortcutDisplayNameForIdentifier(
        LXDefault(LXShortcutPreferenceKey, LXRegisteredDefaultString(LXShortcutPreferenceKey)));
}

bool LXApplicationPresence::showsApplicationInDock() {
    // A missing value reads as false.
    return platform::Defaults::standard().boolean(LXShowApplicationInDockDefaultsKey).value_or(false);
}

void LXApplicationPresence::configureLaunchAtLogin() {
    LXConfigureLaunchAtLogin(platform::LoginItem());
}

bool LXApplicationPresence::launchesAtLogin() {
    return LXLaunchesAtLogin();
}

bool LXApplicationPresence::setLaunchesAtLogin(bool enable, platform::Error *error) {
    return LXSetLaunchesAtLogin(enable, platform::LoginItem(), error);
}

namespace {

// Answers with no account and a service-unavailable error carrying 404; a null completion is
// skipped, so a caller may pass none.
void answerUnavailable(const LXControlCenterAccountActions::Completion &completion) {
    if (completion)
        completion(std::nullopt, LXMembershipError(LXMembershipStatusServiceUnavailable,
                                                   LXMembershipServiceUnavailableMessage, 404));
}

} // namespace

void LXAccountIntegration::sendMembershipCodeToEmail(const QString &, Completion completion) {
    answerUnavailable(completion);
}

void LXAccountIntegration::loginMembershipWithCode(const QString &, const QString &, Completion completion) {
    answerUnavailable(completion);
}

void LXAccountIntegration::registerMembership(const QString &, const QString &, const QString &,
                                              Completion completion) {
    answerUnavailable(completion);
}

void LXAccountIntegration::loginMembershipWithPassword(const QString &, const QString &,
                                                       Completion completion) {
    answerUnavailable(completion);
}

void LXAccountIntegration::refreshMembershipAccount(Completion completion) {
    answerUnavailable(completion);
}

void LXAccountIntegration::logoutMembership(Completion completion) {
    answerUnavailable(completion);
}

void LXAccountIntegration::revokeMembershipDevice(const QString &, Completion completion) {
    answerUnavailable(completion);
}

// Any mode other than "member" is accepted and nothing is stored; "member" fails with the
// token-invalid status, the sign-in-first message and 401.
bool LXAccountIntegration::setMembershipModeIdentifier(const QString &identifier, platform::Error *error) {
    if (identifier != QLatin1String("member"))
        return true;
    platform::setError(
        error, LXMembershipError(LXMembershipStatusTokenInvalid, LXMembershipSignInFirstMessage, 401));
    return false;
}

LXAppParts LXAppParts::standard(AppDelegate &delegate) {
    LXAppParts parts;
    // The lambdas capture this pointer and reach other parts through shell->parts() only when
    // called, not here, so they may name parts made further down, such as releaseStatus and
    // shortcuts.
    AppDelegate *shell = &delegate;
    parts.session = std::make_unique<LXDictationSessionPart>(delegate);
    parts.controlCenter = std::make_unique<LXControlCenterWindowPart>(delegate);
    // The environment's callbacks are positional; the empty entry leaves that one callback unset.
    parts.statusMenu = std::make_unique<LXStatusItemMenu>(
        LXStatusItemMenu::Environment{[shell] { shell->toggleRecording(); },
                                      [shell] { return shell->parts().shortcuts->shortcutDisplayName(); },
                                      [shell] { return shell->parts().releaseStatus->forceUpdateRequired(); },
                                      [shell](const QString &message) {
                                          // The HUD may not exist yet; without one the message is
                                          // dropped.
                                          if (shell->hud())
                                              shell->hud()->showResult(message);
                                      },
                                      [shell] { return shell->parts().controlCenter.get(); },
                                      [shell] { return shell->credentialStoreError(); },
                                      [shell] { return shell->isAccessibilityBusEnabled(); },
                                      [shell](bool force) { shell->presentAccessibilityGuideForce(force); },
                                      [shell] { shell->quit(); },
                                      {},
                                      [shell] { return shell->parts().classicWindows->settingsWindow(); }});
    // The shortcut toggles and cancels through the session part directly, while the status menu
    // toggles through the delegate.
    parts.shortcuts = std::make_unique<LXGlobalShortcuts>(
        platform::GlobalHotKeys::shared(),
        LXGlobalShortcuts::Actions{[shell] { shell->parts().session->toggleRecording(); },
                                   [shell] { shell->parts().session->cancelCurrentTask(); },
                                   [shell] { return shell->parts().releaseStatus->forceUpdateRequired(); },
                                   [shell](const QString &message) {
                                       if (shell->hud())
                                           shell->hud()->showResult(message);
                                   },
                                   [shell] { shell->parts().statusMenu->refreshRecordingMenuItemState(); }});
    // Only the Control Center's window is supplied; the first and third entries stay empty, and
    // the window is null until the Control Center first makes it.
    parts.presence = std::make_unique<LXTaskbarPresence>(LXTaskbarPresence::Environment{
        nullptr, [shell] { return shell->parts().controlCenter->window(); }, {}});
    // The account part owns its environment, which holds the delegate by reference.
    parts.account = std::make_unique<LXAccountPart>(std::make_unique<LXDelegateAccountEnvironment>(delegate));
    parts.localEngines = std::make_unique<LXManagedLocalEngines>(delegate);
    // The hooks register or unregister the recording shortcut and refresh the first menu item; a
    // download page that cannot be opened is only logged.
    parts.releaseStatus = std::make_unique<LXReleaseControl>(
        LXReleaseControlConfiguration::builtIn(), LXAppVersion(),
        LXReleaseControl::Hooks{[shell] { shell->parts().shortcuts->setupShortcut(); },
                                [shell] { shell->parts().shortcuts->unregisterShortcut(); },
                                [shell] { shell->parts().statusMenu->refreshRecordingMenuItemState(); },
                                [](const QUrl &url) {
                                    if (!platform::openInBrowser(url))
                                        platform::log(
                                            QStringLiteral("Brindlecove download page could not be opened"));
                                }});
    // Replaces the struct's default, whose methods do nothing.
    parts.classicWindows = std::make_unique<LXClassicWindowsPart>();
    return parts;
}
