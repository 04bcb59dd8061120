/*
 * Saves the clipboard, writes dictated text over it and later puts the saved contents back, but
 * only while the clipboard still holds exactly that write. writeTextCapturingPreviousClipboard
 * snapshots the current items, writes the text and records a transaction holding the pasteboard's
 * change count, the text and the snapshot. attemptRestoreTransactionIfClipboardIsUnchanged
 * compares that transaction with the clipboard before writing the snapshot back. A mutex guards
 * the generation counter and the single active transaction; each new write replaces that
 * transaction, and a restore or abandon clears it, so a transaction is restored at most once.
 */
#include "insertion/LXClipboardManager.h"

#include "platform/Defaults.h"

LXClipboardManager::LXClipboardManager() : LXClipboardManager(platform::Pasteboard::general()) {}

// The pasteboard is held by reference, so the object behind it must outlive the manager.
LXClipboardManager::LXClipboardManager(platform::Pasteboard &pasteboard) : pasteboard_(pasteboard) {}

LXClipboardSnapshot LXClipboardManager::snapshotClipboard() {
    LXClipboardSnapshot snapshot;
    for (const platform::PasteboardItem &item : pasteboard_.items()) {
        LXClipboardItemSnapshot saved;
        // Types are walked by index and paired with values at the same index. value() yields a
        // null array when values is shorter, so a type with no data, or with null data, is
        // dropped. Example: types [a, b, c] with values [x, null] keep only type a with value x.
        for (qsizetype i = 0; i < item.types.size(); ++i) {
            const QByteArray data = item.values.value(i);
            if (data.isNull())
                continue;
            saved.types.append(item.types[i]);
            saved.values.append(data);
        }
        // An item left with no readable type is not saved, so a clipboard holding only such items
        // snapshots as empty.
        if (!saved.types.isEmpty())
            snapshot.items.append(saved);
    }
    return snapshot;
}

bool LXClipboardManager::clipboardStillContainsTransaction(const LXClipboardTransactionRef &transaction) {
    // A null transaction, or any write to the clipboard since ours (which moves the change count),
    // means the clipboard is no longer ours.
    if (!transaction || pasteboard_.changeCount() != transaction->writtenChangeCount)
        return false;
    // The count alone is not enough: the text must still read back equal to what was written, and
    // a clipboard with no string fails.
    const QString current = pasteboard_.string();
    return !current.isNull() && current == transaction->insertedText;
}

bool LXClipboardManager::writePlainTextWithoutCapturingSnapshot(const QString &text) {
    // Empty text is refused before anything is cleared, so the clipboard stays untouched.
    if (text.isEmpty())
        return false;
    // Clipboard managers that honour the hint keep dictated text out of their history.
    platform::PasteboardItem item{
        {platform::Pasteboard::plainTextType(), platform::Pasteboard::transientHintType()},
        {text.toUtf8(), QByteArrayLiteral("secret")}};
    // Clearing first leaves the new item alone on the clipboard, so older types cannot sit beside
    // the dictated text.
    pasteboard_.clearContents();
    return pasteboard_.writeItems({item});
}

QString LXClipboardManager::plainTextFromSnapshot(const LXClipboardSnapshot &snapshot) {
    for (const platform::PasteboardItem &item : pasteboardItemsFromSnapshot(snapshot)) {
        // Uses the same type/value pairing as a restore and returns the first item's plain-text
        // data decoded as UTF-8; a null string means no item carried plain text.
        const qsizetype index = item.types.indexOf(platform::Pasteboard::plainTextType());
        if (index >= 0)
            return QString::fromUtf8(item.values[index]);
    }
    return {};
}

LXClipboardTransactionRef LXClipboardManager::writeTextCapturingPreviousClipboard(const QString &text) {
    // No text means no write and no transaction, and the generation and active transaction are
    // left as they were.
    if (text.isEmpty())
        return nullptr;
    std::lock_guard lock(mutex_);
    // While our earlier write is still there, the user's contents are the ones saved before
    // it: the earlier dictation must never be taken for the user's clipboard.
    const LXClipboardSnapshot previous = clipboardStillContainsTransaction(activeTransaction_)
                                             ? activeTransaction_->previousSnapshot
                                             : snapshotClipboard();
    // The generation moves on even when the write below fails, so every older transaction is now
    // reported as superseded.
    ++generation_;
    if (writePlainTextWithoutCapturingSnapshot(text)) {
        auto transaction = std::make_shared<LXClipboardTransaction>();
        transaction->generation = generation_;
        // Read after the write, so this is the count the clipboard shows while the write is still
        // on it; any later change makes it differ.
        transaction->writtenChangeCount = pasteboard_.changeCount();
        transaction->insertedText = text;
        // When chained from a still-present earlier write, this is the snapshot saved before that
        // write, not the earlier dictation.
        transaction->previousSnapshot = previous;
        // Replaces any earlier active transaction, which can from now on only be reported as
        // superseded.
        activeTransaction_ = transaction;
        return transaction;
    }
    // After a failed write, the saved contents are written back, with one retry. If both attempts
    // fail, at least the saved plain text, if there is any, is put back.
    if (!restoreSnapshotUnconditionally(previous) && !restoreSnapshotUnconditionally(previous)) {
        const QString plain = plainTextFromSnapshot(previous);
        if (!plain.isNull())
            writePlainTextWithoutCapturingSnapshot(plain);
    }
    // No transaction owns the clipboard after a failed write.
    activeTransaction_.reset();
    return nullptr;
}

bool LXClipboardManager::transactionStillOwnsClipboard(const LXClipboardTransactionRef &transaction) {
    std::lock_guard lock(mutex_);
    // Ownership needs all four conditions: a transaction, still the active one, of the current
    // generation, with its write still on the clipboard.
    return transaction && transaction == activeTransaction_ && transaction->generation == generation_ &&
           clipboardStillContainsTransaction(transaction);
}

QList<platform::PasteboardItem>
LXClipboardManager::pasteboardItemsFromSnapshot(const LXClipboardSnapshot &snapshot) {
    QList<platform::PasteboardItem> items;
    for (const LXClipboardItemSnapshot &saved : snapshot.items) {
        platform::PasteboardItem item;
        // Uneven lists are cut to the shorter one, so three types with two values give two pairs;
        // an item with no pair is skipped.
        const qsizetype pairs = std::min(saved.types.size(), saved.values.size());
        for (qsizetype i = 0; i < pairs; ++i) {
            item.types.append(saved.types[i]);
            item.values.append(saved.values[i]);
        }
        if (!item.types.isEmpty())
            items.append(item);
    }
    return items;
}

bool LXClipboardManager::restoreSnapshotUnconditionally(const LXClipboardSnapshot &snapshot) {
    const QList<platform::PasteboardItem> items = pasteboardItemsFromSnapshot(snapshot);
    // The clipboard is cleared even for an empty snapshot, which then counts as restored, so an
    // empty clipboard comes back empty.
    pasteboard_.clearContents();
    return items.isEmpty() || pasteboard_.writeItems(items);
}

bool LXClipboardManager::restoreTransactionIfClipboardIsUnchanged(
    const LXClipboardTransactionRef &transaction) {
    // Only a full restore counts as true; writing the text back as a fallback is reported as
    // false.
    return attemptRestoreTransactionIfClipboardIsUnchanged(transaction) == LXClipboardRestoreResult::Restored;
}

LXClipboardRestoreResult LXClipboardManager::attemptRestoreTransactionIfClipboardIsUnchanged(
    const LXClipboardTransactionRef &transaction) {
    std::lock_guard lock(mutex_);
    // A transaction that is null, no longer active or of another generation is left alone.
    if (!transaction || transaction != activeTransaction_ || transaction->generation != generation_) {
        // An older generation means a later write replaced the transaction. Anything else, such as
        // an abandoned transaction of the current generation, is NotRestored.
        return transaction && transaction->generation < generation_ ? LXClipboardRestoreResult::Superseded
                                                                    : LXClipboardRestoreResult::NotRestored;
    }
    // The transaction is cleared before the clipboard check, so it cannot be restored twice
    // whatever follows.
    activeTransaction_.reset();
    if (!clipboardStillContainsTransaction(transaction))
        return LXClipboardRestoreResult::NotRestored;
    if (restoreSnapshotUnconditionally(transaction->previousSnapshot))
        return LXClipboardRestoreResult::Restored;
    // A failed restore has already cleared the clipboard, so the inserted text is written again
    // rather than leaving the clipboard empty.
    return writePlainTextWithoutCapturingSnapshot(transaction->insertedText)
               ? LXClipboardRestoreResult::RestoreFailedTextWrittenBack
               : LXClipboardRestoreResult::RestoreFailed;
}

void LXClipboardManager::abandonTransaction(const LXClipboardTransactionRef &transaction) {
    std::lock_guard lock(mutex_);
    // Only the active transaction is dropped and the generation stays, so a later restore of this
    // transaction reports NotRestored, not Superseded.
    if (transaction && transaction == activeTransaction_)
        activeTransaction_.reset();
}

quint64 LXClipboardManager::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

LXClipboardTransactionRef LXClipboardManager::activeTransaction() const {
    std::lock_guard lock(mutex_);
    return activeTransaction_;
}

void LXClipboardManager::registerDefaultPreferences() {
    platform::Defaults::standard().registerDefaults({{LXRestoreClipboardAfterPasteDefaultsKey, true}});
}
