#pragma once

#include "platform/SpeechRecognizer.h"
#include "settings/LXCredentialStore.h"

#include <QString>

#include <functional>

using LXCredentialLookup =
    std::function<QString(const QString &provider, LXProviderCredentialPurpose purpose)>;

// Whether the selected providers still lack what a dictation needs: a transcription key
// (for a recognizer that needs one), an on-device recognizer for the chosen language (this
// machine's recognizer serves few languages, and the registered "zh" is not among them),
// the APP ID of a legacy Volcengine token, or, unless only raw transcripts are wanted, a
// chat key for the stored chat provider (its registered value when none is stored).
bool LXProviderSetupIncomplete(
    const QString &transcribeProvider, bool rawTranscriptOnly,
    const LXCredentialLookup &credential = LXProviderCredential,
    const platform::SpeechRecognizerFactory &onDeviceRecognizer = platform::makeOnDeviceSpeechRecognizer);

// The language the on-device recognizer is set to listen for ("zh-CN" on a fresh install)
// when this machine has no recognizer for it; empty when it has one. The models page says so
// while the on-device recognizer is chosen.
QString LXOnDeviceRecognizerUnservedLocale(
    const platform::SpeechRecognizerFactory &onDeviceRecognizer = platform::makeOnDeviceSpeechRecognizer);

enum class LXFirstWindow { None, ControlCenterModels, ControlCenterOverview };

// The window the user sees when the program starts.
LXFirstWindow LXFirstWindowAtLaunch(bool memberMode, bool setupIncomplete, bool showsApplicationInDock);
