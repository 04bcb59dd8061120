#pragma once

#include "HistoryRecords.h"

#include "audio/LXRecordingArchive.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace historytest {

// A real history store on a file in the test's home, with the recording archive's real
// folder, a fixed clock and no age limit.
struct StoreScope {
    StoreScope() {
        LXHistoryStore::Environment environment;
        environment.now = [] { return now(); };
        store =
            std::make_unique<LXHistoryStore>(testsupport::homeDirectory() + QStringLiteral("/history.json"),
                                             platform::Defaults::standard(), environment);
        // The registered week would drop older fixtures as they are added.
        store->setRetentionDays(0);
    }

    void add(const LXHistoryRecord &record) const { store->appendRecord(record); }

    // A saved recording for the session, as the archive names it.
    static QString addRecording(const QString &sessionIdentifier) {
        LXRecordingArchive::ensureRecordingsDirectory();
        const QString path =
            QDir(LXRecordingArchive::recordingsDirectoryPath())
                .filePath(LXRASafeSessionIdentifier(sessionIdentifier) + QStringLiteral(".ogg"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("OggS recording");
        return path;
    }

    std::unique_ptr<LXHistoryStore> store;
};

} // namespace historytest
