#pragma once

#include <QDateTime>
#include <QString>

// Which step of a dictation failed; the store keeps whatever integer it is given.
using LXRecoveryStage = qint64;
inline constexpr LXRecoveryStage LXRecoveryStageAudioStaged = 0;
inline constexpr LXRecoveryStage LXRecoveryStageTranscriptionFailed = 1;
inline constexpr LXRecoveryStage LXRecoveryStagePolishFailed = 2;

// A failed dictation that can be retried, keyed by the session identifier. The store only
// hands out copies, so changing one changes nothing stored. A null text is absent.
struct LXRecoveryTask {
    QString sessionIdentifier;
    LXRecoveryStage stage = LXRecoveryStageAudioStaged;
    QString rawTranscript;
    // Absolute path of the staged recording inside the recovery folder; empty when none.
    QString audioPath;
    QString sceneLabel;
    QString causeMessage;
    bool rawMode = false;
    bool capsuleRetryUsed = false;
    // When the task was first created; invalid until then.
    QDateTime createdAt;
};
