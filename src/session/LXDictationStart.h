#pragma once

#include "settings/LXModelsPageField.h"

#include <QString>

// The stored object under `key` when it answers a boolean value, otherwise the fallback;
// an absent key therefore gives the fallback.
bool LXBoolDefault(const QString &key, bool fallback);

// Whether the selected transcription provider and model record through a realtime
// recognizer.
bool LXShouldUseRealtimeStreaming();

// The capture a dictation takes once its keys are in order.
enum class LXDictationCapturePath { File, OnDevice, Streaming };

// What the prepared start sees of the settings and the keychain.
struct LXDictationStartInputs {
    bool memberSession = false;
    QString transcribeProvider;
    QString chatProvider;
    bool rawMode = false;
    QString transcribeKey;
    QString chatKey;
    bool usesOnDeviceRecognizer = false;
    bool streaming = false;
};

struct LXDictationStartDecision {
    // Empty when the start may go on.
    QString refusalMessage;
    // The API key a refusal asks for (the Volcengine APP ID goes with the recognizer's key).
    LXModelsPageField missingKey = LXModelsPageField::TranscribeAPIKey;
    LXDictationCapturePath path = LXDictationCapturePath::File;
};

// The key checks and the choice of capture path of a prepared start.
LXDictationStartDecision LXDecideDictationStart(const LXDictationStartInputs &inputs);

// The inputs as the settings and the keychain hold them now.
LXDictationStartInputs LXCurrentDictationStartInputs(bool memberSession, bool rawMode);

inline const QString LXDictationErrorDomain = QStringLiteral("Brindlecove");
