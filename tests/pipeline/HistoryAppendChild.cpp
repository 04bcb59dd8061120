// Appends COUNT records to the history at HISTORY_PATH while the store's first load runs, and
// writes the identifier of each record the store reports as stored to standard output, one
// a line, as the report comes. It never ends by itself: the history store's kill probe ends
// it with SIGKILL once it has read the reports.
//
//   history_append_child HISTORY_PATH COUNT

#include "pipeline/LXHistoryStore.h"
#include "platform/Runtime.h"

#include <QCoreApplication>

#include <future>
#include <unistd.h>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    platform::Runtime runtime;

    // The load reads the clock to clean what it read; it waits there until every append was
    // made, so that all of them are kept aside for it.
    std::promise<void> appended;
    const std::shared_future<void> allAppended = appended.get_future().share();
    LXHistoryStore::Environment environment;
    environment.now = [allAppended] {
        allAppended.wait();
        return QDateTime::currentDateTimeUtc();
    };
    LXHistoryStore store(QString::fromLocal8Bit(argv[1]), platform::Defaults::standard(), environment,
                         LXStoreAccess::ReadWrite, LXHistoryStore::Loading::InBackground);

    const int count = QByteArray(argv[2]).toInt();
    for (int i = 0; i < count; ++i) {
        LXHistoryRecordFields fields;
        fields.identifier = QStringLiteral("child-%1").arg(i);
        fields.sessionIdentifier = QStringLiteral("child-session-%1").arg(i);
        fields.createdAt = QDateTime::currentDateTimeUtc();
        fields.finalText = QStringLiteral("dictation %1").arg(i);
        const QByteArray line = fields.identifier.toUtf8() + '\n';
        store.appendRecordInBackground(
            *LXHistoryRecord::make(fields), [line](bool stored, const platform::Error &) {
                if (stored)
                    (void)!::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
            });
    }
    appended.set_value();
    for (;;)
        ::pause();
}
