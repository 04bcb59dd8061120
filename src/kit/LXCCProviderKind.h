#pragma once

#include "settings/LXCredentialStore.h"

#include <QString>

// The side of the models page a provider serves: speech recognition or polishing.
enum class LXCCProviderKind { Transcription, Chat };

// "transcribe" or "chat", the first word of the per-provider settings keys.
inline QString LXCCProviderKindWord(LXCCProviderKind kind) {
    return kind == LXCCProviderKind::Transcription ? QStringLiteral("transcribe") : QStringLiteral("chat");
}

inline LXProviderCredentialPurpose LXCCProviderKindPurpose(LXCCProviderKind kind) {
    return kind == LXCCProviderKind::Transcription ? LXProviderCredentialPurposeTranscribe
                                                   : LXProviderCredentialPurposeChat;
}
