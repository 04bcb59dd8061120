#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// One saved clipboard item: entry i of `values` is the data of type i of `types`.
struct LXClipboardItemSnapshot {
    QStringList types;
    QList<QByteArray> values;
};

// Everything the clipboard held, item by item; empty when it held nothing readable.
struct LXClipboardSnapshot {
    QList<LXClipboardItemSnapshot> items;
};

// One write of inserted text and what to put back afterwards.
struct LXClipboardTransaction {
    quint64 generation = 0;
    qint64 writtenChangeCount = 0;
    QString insertedText;
    LXClipboardSnapshot previousSnapshot;
};
using LXClipboardTransactionRef = std::shared_ptr<const LXClipboardTransaction>;

enum class LXClipboardRestoreResult : int {
    Restored = 0,
    // No transaction, not the active one, or the clipboard no longer holds exactly its write.
    NotRestored = 1,
    // A newer write replaced the transaction.
    Superseded = 2,
    RestoreFailedTextWrittenBack = 3,
    RestoreFailed = 4,
};

inline const QString LXRestoreClipboardAfterPasteDefaultsKey = QStringLiteral("restoreClipboardAfterPaste");

// Makes writing dictated text to the clipboard reversible: the previous contents are
// saved before the write and put back only while the clipboard still holds exactly that
// write, so nothing another program copied meanwhile is ever overwritten.
class LXClipboardManager {
public:
    LXClipboardManager();
    explicit LXClipboardManager(platform::Pasteboard &pasteboard);

    LXClipboardSnapshot snapshotClipboard();
    bool clipboardStillContainsTransaction(const LXClipboardTransactionRef &transaction);
    bool writePlainTextWithoutCapturingSnapshot(const QString &text);
    QString plainTextFromSnapshot(const LXClipboardSnapshot &snapshot);
    // None for an empty text or a failed write (the previous contents are put back then).
    LXClipboardTransactionRef writeTextCapturingPreviousClipboard(const QString &text);
    bool transactionStillOwnsClipboard(const LXClipboardTransactionRef &transaction);
    QList<platform::PasteboardItem> pasteboardItemsFromSnapshot(const LXClipboardSnapshot &snapshot);
    bool restoreSnapshotUnconditionally(const LXClipboardSnapshot &snapshot);
    bool restoreTransactionIfClipboardIsUnchanged(const LXClipboardTransactionRef &transaction);
    LXClipboardRestoreResult
    attemptRestoreTransactionIfClipboardIsUnchanged(const LXClipboardTransactionRef &transaction);
    void abandonTransaction(const LXClipboardTransactionRef &transaction);

    platform::Pasteboard &pasteboard() const { return pasteboard_; }
    quint64 generation() const;
    LXClipboardTransactionRef activeTransaction() const;

    // Registers "restoreClipboardAfterPaste" = YES in the standard defaults.
    static void registerDefaultPreferences();

private:
    platform::Pasteboard &pasteboard_;
    mutable std::mutex mutex_;
    quint64 generation_ = 0;
    LXClipboardTransactionRef activeTransaction_;
};
