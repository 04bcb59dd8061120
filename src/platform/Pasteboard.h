#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// One item on the clipboard: the types its owner offers, in the owner's order, with the
// data of each. A type whose data could not be read has a null entry.
struct PasteboardItem {
    QStringList types;
    QList<QByteArray> values;
};

// The system clipboard as the insertion code sees it. X11 has no change count of its own,
// so the backend keeps one: it grows whenever the clipboard is written or its owner changes.
class Pasteboard {
public:
    // The plain-text type: what setString writes and string() reads.
    static QString plainTextType() { return QStringLiteral("text/plain"); }
    // Marks data for clipboard managers as not worth keeping in their history.
    static QString transientHintType() { return QStringLiteral("x-kde-passwordManagerHint"); }

    virtual ~Pasteboard() = default;

    virtual qint64 changeCount() = 0;
    virtual QList<PasteboardItem> items() = 0;
    virtual void clearContents() = 0;
    // Writes the items in place of the current contents; false when the platform refused.
    virtual bool writeItems(const QList<PasteboardItem> &items) = 0;
    // The plain text of the first item that has one; null when there is none.
    virtual QString string() = 0;

    // The desktop's clipboard, owned by the current Runtime. Safe to call from any thread:
    // calls from other threads are carried out on the main thread, which must be running its
    // event loop.
    static Pasteboard &general();
};

} // namespace platform
