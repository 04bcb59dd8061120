/*
 * Decides at launch whether provider setup is complete and which window opens first.
 * LXProviderSetupIncomplete runs its checks in turn and returns at the first missing piece. It
 * probes the on-device recognizer through an injected factory, so a test can pass its own in place
 * of the platform's. LXFirstWindowAtLaunch then combines that verdict with member mode and the
 * dock setting to pick a window.
 */
#include "app/LXFirstWindow.h"

#include "app/LXRegisteredDefaults.h"
#include "providers/LXRecognizerPredicates.h"
#include "session/LXOnDeviceDictation.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"

namespace {

// The first dictation would end at once with "not supported" or "unavailable".
bool onDeviceCannotServe(const platform::SpeechRecognizerFactory &onDeviceRecognizer) {
    // Builds a recognizer for the current speech locale. A factory that returns null means no
    // recognizer exists for that locale, which counts the same as one that reports itself
    // unavailable.
    const std::unique_ptr<platform::SpeechRecognizer> recognizer =
        onDeviceRecognizer(LXSpeechLocaleIdentifier());
    return !recognizer || !recognizer->isAvailable();
}

} // namespace

bool LXProviderSetupIncomplete(const QString &transcribeProvider, bool rawTranscriptOnly,
                               const LXCredentialLookup &credential,
                               const platform::SpeechRecognizerFactory &onDeviceRecognizer) {
    if (LXTranscribeProviderNeedsAPIKey(transcribeProvider) &&
        credential(transcribeProvider, LXProviderCredentialPurposeTranscribe).isEmpty())
        return true;
    // The comparison uses the canonical identifier, so any alias that maps to the on-device
    // provider is probed as well.
    if (LXCanonicalTranscribeProviderIdentifier(transcribeProvider) == QLatin1String("apple-speech") &&
        onDeviceCannotServe(onDeviceRecognizer))
        return true;
    if (LXProviderIsVolcengineDoubao(transcribeProvider) &&
        LXVolcengineLegacyAppIDMissing(credential(transcribeProvider, LXProviderCredentialPurposeTranscribe)))
        return true;
    // When only raw transcripts are wanted, the chat key is never consulted.
    if (rawTranscriptOnly)
        return false;
    // Launch itself retires relay providers, so an empty setting is judged on the
    // provider the program really uses: the registered one.
    const QString chatProvider =
        LXDefault(LXChatProviderDefaultsKey, LXRegisteredDefaultString(LXChatProviderDefaultsKey));
    return credential(chatProvider, LXProviderCredentialPurposeChat).isEmpty();
}

QString LXOnDeviceRecognizerUnservedLocale(const platform::SpeechRecognizerFactory &onDeviceRecognizer) {
    const QString locale = LXSpeechLocaleIdentifier();
    // Unlike the check above, only whether a recognizer exists matters here, not whether it is
    // available right now.
    return onDeviceRecognizer(locale) ? QString() : locale;
}

LXFirstWindow LXFirstWindowAtLaunch(bool memberMode, bool setupIncomplete, bool showsApplicationInDock) {
    // Member mode never opens the models page. For example, memberMode false with setupIncomplete
    // true gives ControlCenterModels whatever the dock setting, while memberMode true falls
    // through to the dock choice.
    if (setupIncomplete && !memberMode)
        return LXFirstWindow::ControlCenterModels;
    return showsApplicationInDock ? LXFirstWindow::ControlCenterOverview : LXFirstWindow::None;
}
