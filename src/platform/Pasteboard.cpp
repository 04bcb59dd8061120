#include "platform/Pasteboard.h"

#include "platform/Queues.h"
#include "platform/Runtime.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace platform {
namespace {

// Targets that belong to the X11 selection protocol, or that Qt synthesises from others:
// copying them back as data would offer nonsense to the next reader.
bool isProtocolTarget(const QString &type) {
    static const QStringList targets = {
        "TARGETS", "MULTIPLE",         "TIMESTAMP",       "SAVE_TARGETS",
        "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY", "application/x-qt-image"};
    return targets.contains(type);
}

template <typename Work> auto onMainThread(Work work) -> decltype(work()) {
    decltype(work()) result{};
    MainQueue::sync([&] { result = work(); });
    return result;
}

// QClipboard, used on the main thread only. The change count grows on every write of ours
// and on every change Qt reports (another owner on X11), and also as soon as our last write
// is found no longer on the clipboard, even before Qt delivered that change.
class QtPasteboard final : public Pasteboard {
public:
    QtPasteboard() = default;
    // The clipboard belongs to the application object and outlives this one.
    ~QtPasteboard() override { QObject::disconnect(changed_); }
    QtPasteboard(const QtPasteboard &) = delete;
    QtPasteboard &operator=(const QtPasteboard &) = delete;

    qint64 changeCount() override {
        return onMainThread([this] {
            QClipboard *board = attachedClipboard();
            if (lastWrite_ && board && board->mimeData(QClipboard::Clipboard) != lastWrite_) {
                lastWrite_ = nullptr;
                ++count_;
            }
            return count_;
        });
    }

    QList<PasteboardItem> items() override {
        return onMainThread([this] {
            QList<PasteboardItem> result;
            QClipboard *board = attachedClipboard();
            const QMimeData *data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
            if (!data)
                return result;
            PasteboardItem item;
            for (const QString &type : data->formats()) {
                if (isProtocolTarget(type))
                    continue;
                item.types.append(type);
                item.values.append(data->hasFormat(type) ? data->data(type) : QByteArray());
            }
            if (!item.types.isEmpty())
                result.append(item);
            return result;
        });
    }

    void clearContents() override {
        onMainThread([this] {
            if (QClipboard *board = attachedClipboard()) {
                board->clear(QClipboard::Clipboard);
                lastWrite_ = nullptr;
                ++count_;
            }
            return 0;
        });
    }

    bool writeItems(const QList<PasteboardItem> &items) override {
        return onMainThread([this, &items] {
            QClipboard *board = attachedClipboard();
            if (!board)
                return false;
            // X11 holds one item; further items have nowhere to go.
            auto *data = new QMimeData;
            if (!items.isEmpty()) {
                const PasteboardItem &item = items.first();
                for (qsizetype i = 0; i < std::min(item.types.size(), item.values.size()); ++i)
                    data->setData(item.types[i], item.values[i]);
            }
            board->setMimeData(data, QClipboard::Clipboard);
            ++count_;
            const bool written = board->mimeData(QClipboard::Clipboard) == data;
            lastWrite_ = written ? data : nullptr;
            return written;
        });
    }

    QString string() override {
        return onMainThread([this] {
            QClipboard *board = attachedClipboard();
            const QMimeData *data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
            if (!data || !data->hasText())
                return QString();
            return data->text();
        });
    }

private:
    QClipboard *attachedClipboard() {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return nullptr;
        QClipboard *board = QGuiApplication::clipboard();
        if (!attached_) {
            attached_ = true;
            // Any change counts, ours included (Qt reports those inside setMimeData): the
            // count only has to differ after every change, not to count them one by one.
            changed_ = QObject::connect(board, &QClipboard::changed, board, [this](QClipboard::Mode mode) {
                if (mode == QClipboard::Clipboard)
                    ++count_;
            });
        }
        return board;
    }

    qint64 count_ = 0;
    QPointer<QMimeData> lastWrite_;
    bool attached_ = false;
    QMetaObject::Connection changed_;
};

} // namespace

Pasteboard &Pasteboard::general() {
    return Runtime::current().object<QtPasteboard>();
}

} // namespace platform
