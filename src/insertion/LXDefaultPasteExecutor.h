#pragma once

#include "insertion/LXCommandPasteSequence.h"
#include "insertion/LXPasteVerification.h"

#include "platform/Accessibility.h"
#include "platform/KeySynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <functional>

using LXPasteCompletion = std::function<void(LXPasteDeliveryResult result, const QString &verdict)>;
// Pastes the clipboard's contents into a process and calls the completion exactly once.
using LXPasteExecutor = std::function<void(qint32 processIdentifier, LXPasteCompletion completion)>;

// What the default executor works on: the desktop, or doubles in tests.
struct LXPasteExecutorSystem {
    platform::Workspace *workspace = nullptr;
    platform::Accessibility *accessibility = nullptr;
    platform::KeySynthesizer *keySynthesizer = nullptr;
    platform::Pasteboard *pasteboard = nullptr;
    LXSleeper sleeper;
    // The time after the keystroke before an inconclusive first look is repeated.
    double secondLookDelaySeconds = 0.2;

    static LXPasteExecutorSystem desktop();
};

// Refuses a target it cannot work with at once, on the calling thread; otherwise snapshots
// the focus, sends the paste chord, snapshots again and decides on a background queue, looks
// once more 0.2 s later when the first look is inconclusive, writes one paste-log record
// and reports on the main thread.
LXPasteExecutor LXMakeDefaultPasteExecutor(LXPasteExecutorSystem system);
