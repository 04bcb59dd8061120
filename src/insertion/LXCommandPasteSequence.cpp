/*
 * Posts the paste chord to a process through injected callbacks and reports how far it got. The
 * order is modifier down, a pause, V down and up, then modifier up. The target is checked to be in
 * front before the modifier, before V and once at the end. Every path that may have pressed the
 * modifier also posts its release, so a failure does not leave the modifier held by this sequence.
 */
#include "insertion/LXCommandPasteSequence.h"

bool LXPostCommandUpWithRetry(const LXKeyPoster &keyPoster) {
    // Release posts carry no flags, and the second post runs only when the first reports failure.
    return keyPoster(LXCommandKeyCode, false, 0) || keyPoster(LXCommandKeyCode, false, 0);
}

LXCommandPasteSequenceOutcome LXExecuteCommandPasteSequenceWithOutcome(qint32 processIdentifier,
                                                                       const LXFrontmostCheck &frontmostCheck,
                                                                       const LXKeyPoster &keyPoster,
                                                                       const LXSleeper &sleeper) {
    using Outcome = LXCommandPasteSequenceOutcome;
    // Missing callbacks or a non-positive process identifier stop the sequence before any key is
    // posted.
    if (processIdentifier <= 0 || !frontmostCheck || !keyPoster || !sleeper)
        return Outcome::InvalidArguments;
    if (!frontmostCheck(processIdentifier))
        return Outcome::TargetChangedBeforeCommand;
    if (!keyPoster(LXCommandKeyCode, true, LXCommandModifierFlag)) {
        LXPostCommandUpWithRetry(keyPoster);
        return Outcome::EventPostingFailed;
    }
    // The 25 ms pause and the two 35 ms pauses add up to the 95 ms that a full sequence blocks.
    sleeper(0.025);
    if (!frontmostCheck(processIdentifier)) {
        LXPostCommandUpWithRetry(keyPoster);
        return Outcome::TargetChangedBeforePaste;
    }
    // V down, V up and the release are all posted even when an earlier post fails; the results are
    // judged only afterwards.
    const bool vDown = keyPoster(LXVKeyCode, true, LXCommandModifierFlag);
    sleeper(0.035);
    const bool vUp = keyPoster(LXVKeyCode, false, LXCommandModifierFlag);
    sleeper(0.035);
    const bool commandUp = LXPostCommandUpWithRetry(keyPoster);
    if (!vDown || !vUp || !commandUp)
        return Outcome::EventPostingFailed;
    // The keys were delivered in both cases; this last check only tells whether the target was
    // still in front.
    return frontmostCheck(processIdentifier) ? Outcome::Delivered : Outcome::DeliveredTargetChangedAfterPaste;
}

bool LXExecuteCommandPasteSequence(qint32 processIdentifier, const LXFrontmostCheck &frontmostCheck,
                                   const LXKeyPoster &keyPoster, const LXSleeper &sleeper) {
    return LXExecuteCommandPasteSequenceWithOutcome(processIdentifier, frontmostCheck, keyPoster, sleeper) ==
           LXCommandPasteSequenceOutcome::Delivered;
}

QString LXCommandPasteSequenceOutcomeIdentifier(LXCommandPasteSequenceOutcome outcome) {
    switch (outcome) {
    case LXCommandPasteSequenceOutcome::TargetChangedBeforeCommand:
        return QStringLiteral("target-changed-before-command");
    case LXCommandPasteSequenceOutcome::EventPostingFailed:
        return QStringLiteral("event-posting-failed");
    case LXCommandPasteSequenceOutcome::TargetChangedBeforePaste:
        return QStringLiteral("target-changed-before-paste");
    case LXCommandPasteSequenceOutcome::Delivered:
        return QStringLiteral("delivered");
    case LXCommandPasteSequenceOutcome::DeliveredTargetChangedAfterPaste:
        return QStringLiteral("delivered-target-changed-after-paste");
    // Covers InvalidArguments and any value outside the enum.
    default:
        return QStringLiteral("invalid-arguments");
    }
}
