#pragma once

#include <QString>

#include <functional>

enum class LXCommandPasteSequenceOutcome : int {
    InvalidArguments = 0,
    TargetChangedBeforeCommand = 1,
    EventPostingFailed = 2,
    TargetChangedBeforePaste = 3,
    Delivered = 4,
    DeliveredTargetChangedAfterPaste = 5,
};

// The paste keystroke in the platform-neutral key numbering: the paste modifier (Command,
// which the X11 key poster turns into Control, or Control+Shift for terminals) and V.
inline constexpr quint16 LXCommandKeyCode = 55;
inline constexpr quint16 LXVKeyCode = 9;
inline constexpr quint64 LXCommandModifierFlag = 0x100000;

using LXFrontmostCheck = std::function<bool(qint32 processIdentifier)>;
using LXKeyPoster = std::function<bool(quint16 keyCode, bool keyDown, quint64 flags)>;
using LXSleeper = std::function<void(double seconds)>;

// Command down, V down, V up, Command up, checking that the target stays in front. Blocks
// the calling thread about 95 ms; never call it on the main thread.
LXCommandPasteSequenceOutcome LXExecuteCommandPasteSequenceWithOutcome(qint32 processIdentifier,
                                                                       const LXFrontmostCheck &frontmostCheck,
                                                                       const LXKeyPoster &keyPoster,
                                                                       const LXSleeper &sleeper);
bool LXExecuteCommandPasteSequence(qint32 processIdentifier, const LXFrontmostCheck &frontmostCheck,
                                   const LXKeyPoster &keyPoster, const LXSleeper &sleeper);
// Command up, tried a second time when the first post fails.
bool LXPostCommandUpWithRetry(const LXKeyPoster &keyPoster);
QString LXCommandPasteSequenceOutcomeIdentifier(LXCommandPasteSequenceOutcome outcome);
