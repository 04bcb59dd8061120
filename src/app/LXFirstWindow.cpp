#include "app/LXFirstWindow.h"

#include "app/LXRegisteredDefaults.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXSettingsAccess.h"

bool LXProviderSetupIncomplete(const QString &transcribeProvider, bool rawTranscriptOnly,
                               const LXCredentialLookup &credential) {
    if (LXTranscribeProviderNeedsAPIKey(transcribeProvider) &&
        credential(transcribeProvider, LXProviderCredentialPurposeTranscribe).isEmpty())
        return true;
    if (LXProviderIsVolcengineDoubao(transcribeProvider) &&
        LXVolcengineLegacyAppIDMissing(credential(transcribeProvider, LXProviderCredentialPurposeTranscribe)))
        return true;
    if (rawTranscriptOnly)
        return false;
    // Launch itself retires relay providers, so an empty setting is judged on the
    // provider the program really uses: the registered one.
    const QString chatProvider =
        LXDefault(LXChatProviderDefaultsKey, LXRegisteredDefaultString(LXChatProviderDefaultsKey));
    return credential(chatProvider, LXProviderCredentialPurposeChat).isEmpty();
}

LXFirstWindow LXFirstWindowAtLaunch(bool memberMode, bool setupIncomplete, bool showsApplicationInDock) {
    if (setupIncomplete && !memberMode)
        return LXFirstWindow::ControlCenterModels;
    return showsApplicationInDock ? LXFirstWindow::ControlCenterOverview : LXFirstWindow::None;
}
