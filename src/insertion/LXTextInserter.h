#pragma once

#include "insertion/LXClipboardManager.h"
#include "insertion/LXDefaultPasteExecutor.h"
#include "insertion/LXTextInsertionTarget.h"

#include <functional>
#include <memory>

enum class LXTextInsertionStatus : int {
    CopiedOnly = 0,
    PastedAndRestored = 1,
    PastedWithoutRestore = 2,
    PasteFailed = 3,
    ClipboardChangedBeforePaste = 4,
    PastedClipboardChangedMeanwhile = 5,
    PastedSupersededByNewerInsertion = 6,
    PastedRestoreFailedTextWrittenBack = 7,
    PastedRestoreFailed = 8,
    EmptyText = 9,
    ClipboardWriteFailed = 10,
};

using LXDelayScheduler = std::function<void(double seconds, std::function<void()> work)>;
using LXPasteStarter =
    std::function<void(const LXClipboardTransactionRef &transaction, LXPasteCompletion completion)>;
using LXPasteHandoff = std::function<void(LXPasteDeliveryResult result, const QString &verdict)>;
using LXTextInsertionCompletion = std::function<void(LXTextInsertionStatus status)>;

// Puts a dictation result into the application the user was working in: the text goes to
// the clipboard as a reversible write, the target is brought to the front, the executor
// pastes and verifies, the caller hears of the delivery at once, and 0.75 s later the
// previous clipboard comes back when asked for and when the clipboard still holds exactly
// our write. Call on the main thread; every callback arrives there.
class LXTextInserter : public std::enable_shared_from_this<LXTextInserter> {
public:
    static std::shared_ptr<LXTextInserter> create();
    static std::shared_ptr<LXTextInserter> create(std::shared_ptr<LXClipboardManager> clipboardManager,
                                                  LXPasteExecutor pasteExecutor,
                                                  LXDelayScheduler delayScheduler);
    static LXPasteExecutor defaultPasteExecutor();

    void performInsertionOfText(const QString &text, bool automaticPaste, bool restoreClipboard,
                                LXPasteStarter pasteStarter, LXPasteHandoff pasteHandoff,
                                LXTextInsertionCompletion completion);
    // Pastes straight into a process: no preparation and no ownership check before the paste.
    void insertText(const QString &text, qint32 targetProcessIdentifier, bool automaticPaste,
                    bool restoreClipboard, LXTextInsertionCompletion completion);
    void insertText(const QString &text, std::shared_ptr<LXTextInsertionTarget> target, bool automaticPaste,
                    bool restoreClipboard, LXTextInsertionCompletion completion);
    void insertText(const QString &text, std::shared_ptr<LXTextInsertionTarget> target, bool automaticPaste,
                    bool restoreClipboard, LXPasteHandoff pasteHandoff, LXTextInsertionCompletion completion);

    const std::shared_ptr<LXClipboardManager> &clipboardManager() const { return clipboardManager_; }
    const LXPasteExecutor &pasteExecutor() const { return pasteExecutor_; }
    const LXDelayScheduler &delayScheduler() const { return delayScheduler_; }

    LXTextInserter(std::shared_ptr<LXClipboardManager> clipboardManager, LXPasteExecutor pasteExecutor,
                   LXDelayScheduler delayScheduler);

private:
    void handlePasteResult(const LXClipboardTransactionRef &transaction, bool restoreClipboard,
                           LXPasteDeliveryResult result, const QString &verdict,
                           const LXPasteHandoff &pasteHandoff, const LXTextInsertionCompletion &completion);

    std::shared_ptr<LXClipboardManager> clipboardManager_;
    LXPasteExecutor pasteExecutor_;
    LXDelayScheduler delayScheduler_;
};
