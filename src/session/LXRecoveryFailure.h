#pragma once

#include "pipeline/LXRecoveryTask.h"
#include "platform/Error.h"

#include <QString>

#include <optional>

// Errors of the recovery retry.
inline const QString LXRecoveryErrorDomain = QStringLiteral("Brindlecove.Recovery");
inline constexpr qint64 LXRecoveryErrorNoSpeech = 1;
inline constexpr qint64 LXRecoveryErrorAudioMissing = 404;

// Whether a failure may pass by itself, so the dictation is worth retrying later: a
// transfer that timed out or lost its connection, a server error (5xx in any domain), or a
// message that speaks of the network, a time-out or a passing interruption. Client errors
// (4xx), missing keys and cancellations are not.
bool LXRecoveryErrorIsTransient(const std::optional<platform::Error> &error);

// The capsule text beside "重试": what went wrong in which step ("转写" for a failed
// transcription, "润色" for anything else).
QString LXRecoveryCauseMessage(const platform::Error &error, LXRecoveryStage stage);
