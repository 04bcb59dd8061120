/*
 * Covers how the store loads its file, recovers from damage, keeps writes durable, migrates its
 * preferences, and reports changes across threads. A damaged file is moved aside as
 * history-corrupt-*.json and the store starts empty with error code 2 and the underlying cause. A
 * failed rewrite at load, or damage that cannot be moved aside, blocks writes while the records
 * stay visible in memory until a load succeeds or the file is gone. Writes go through a hidden
 * temporary file that is renamed into place. Changes made on other threads are delivered on the
 * main thread, and appends made during a background load are stored in one write once it ends.
 */
#include "HistoryStoreFixture.h"

#include "platform/Files.h"
#include "support/FileAccess.h"

#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

QStringList quarantinedFiles(const QString &folder) {
    // Folders are listed too, because the "unreadable" case puts a folder at the history path and
    // that folder is what gets moved aside.
    return QDir(folder).entryList({QStringLiteral("history-corrupt-*.json")}, QDir::Files | QDir::Dirs);
}

} // namespace

using HistoryStoreTest = HistoryStoreFixture;

TEST_F(HistoryStoreTest, DamagedFilesAreMovedAsideAndTheHistoryStartsEmpty) {
    const QByteArray valid = historyBytes({record(QStringLiteral("R1"), QStringLiteral("S1"))});
    QByteArray oneBadRecord = valid;
    // Qt's indented output writes "status": "" with a space; a number there makes just one record
    // invalid inside an otherwise valid document.
    oneBadRecord.replace("\"status\": \"\"", "\"status\": 5");
    const struct {
        const char *name;
        QByteArray content;
        const char *underlyingDomain; // nullptr: no underlying error
        qint64 underlyingCode;
    } cases[] = {
        {"empty file", "", "com.quolmar.brindlecove.json", QJsonParseError::IllegalValue},
        {"cut-off JSON", "{\"schemaVersion\": 1, \"rec", "com.quolmar.brindlecove.json", -1},
        {"array root", "[]", nullptr, 0},
        {"extra root key", R"({"schemaVersion":1,"records":[],"apiKey":"sk"})",
         "com.quolmar.brindlecove.history-store", 3},
        {"schema 2", R"({"schemaVersion":2,"records":[]})", "com.quolmar.brindlecove.history-store", 3},
        {"records not an array", R"({"schemaVersion":1,"records":{}})",
         "com.quolmar.brindlecove.history-store", 3},
        {"one invalid record", oneBadRecord, "com.quolmar.brindlecove.history-store", 3},
        {"unreadable", QByteArray(), "com.quolmar.brindlecove.files", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        if (std::string(c.name) == "unreadable")
            QDir().mkpath(historyPath()); // a folder where the file should be cannot be read
        else
            writeHistory(c.content);

        auto store = makeStore();
        EXPECT_TRUE(store->records().isEmpty());
        const auto error = store->lastLoadError();
        ASSERT_TRUE(error);
        // Every kind of damage surfaces as code 2 of the store domain with the same message; only
        // the underlying error differs.
        EXPECT_TRUE(error->is(LXHistoryStoreErrorDomain, 2));
        EXPECT_EQ(error->message, QStringLiteral("历史记录文件已损坏，已隔离并从空记录继续。"));
        if (c.underlyingDomain) {
            ASSERT_TRUE(error->underlying);
            EXPECT_EQ(error->underlying->domain, QString::fromLatin1(c.underlyingDomain));
            if (c.underlyingCode >= 0) {
                EXPECT_EQ(error->underlying->code, c.underlyingCode);
            }
        } else {
            EXPECT_FALSE(error->underlying);
        }
        const QStringList moved = quarantinedFiles(folder());
        ASSERT_EQ(moved.size(), 1);
        // backupURL in userInfo names the quarantined copy in the history folder.
        EXPECT_EQ(error->userInfo.value(QStringLiteral("backupURL")).toUrl().toLocalFile(),
                  folder() + QLatin1Char('/') + moved.first());
        if (std::string(c.name) != "unreadable") {
            // The quarantined copy keeps the original bytes exactly.
            EXPECT_EQ(readAll(folder() + QLatin1Char('/') + moved.first()), c.content);
        }

        // The damaged copy is safe, so writing goes on.
        EXPECT_TRUE(store->appendRecord(record(QStringLiteral("N"), QStringLiteral("SN"))));
        // Only N is written; nothing from the damaged file comes back.
        EXPECT_EQ(storedIdentifiers(), QStringList{QStringLiteral("N")});
    }
}

TEST_F(HistoryStoreTest, CleanOrMissingFilesLoadWithoutAWrite) {
    auto store = makeStore();
    EXPECT_FALSE(store->lastLoadError());
    // A missing file is not an error, and loading does not create one.
    EXPECT_FALSE(QFile::exists(historyPath()));

    const QByteArray clean = historyBytes({record(QStringLiteral("B"), QStringLiteral("SB"), 10),
                                           record(QStringLiteral("A"), QStringLiteral("SA"), 20)});
    writeHistory(clean);
    ASSERT_TRUE(store->reload());
    EXPECT_EQ(identifiers(store->records()), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    // The file is already ordered and clean, so reload leaves its bytes untouched while still
    // posting "reload".
    EXPECT_EQ(readAll(historyPath()), clean);
    EXPECT_EQ(deliveredReasons(), QStringList{QStringLiteral("reload")});
}

// A file in the store's own layout is read a line at a time; whatever it holds, the outcome
// is that of reading the whole document.
TEST_F(HistoryStoreTest, FilesInTheStoresOwnLayoutLoadAsAWholeDocumentWould) {
    {
        // The writer is destroyed at the end of this scope, before its file is read back.
        auto writer = makeStore();
        ASSERT_TRUE(writer->appendRecord(record(QStringLiteral("A"), QStringLiteral("SA"), 20)));
        ASSERT_TRUE(writer->appendRecord(record(QStringLiteral("B"), QStringLiteral("SB"), 10,
                                                QStringLiteral("two\nlines, {\"quoted\"}"))));
    }
    const QByteArray written = readAll(historyPath());
    // The store's own layout: four-space indentation, with each record on one line that starts
    // with eight spaces.
    ASSERT_TRUE(written.startsWith("{\n    \"schemaVersion\": 1,\n    \"records\": [\n        {"));
    // indexOf finds the comma that ends the first record line, so secondLine is the offset of the
    // newline right after it.
    const qsizetype secondLine = written.indexOf(",\n        {") + 1;
    QByteArray badRecordThenBadJson = written;
    // The store writes records compactly, as "status":"". A trailing comma before the closing
    // bracket then also breaks the JSON itself.
    badRecordThenBadJson.replace("\"status\":\"\"", "\"status\":5");
    badRecordThenBadJson.insert(badRecordThenBadJson.lastIndexOf("}\n    ]"), ",");
    QByteArray twoOnOneLine = written;
    // Removing 9 bytes removes the newline and eight spaces, so the second record follows the
    // first on the same line.
    twoOnOneLine.remove(secondLine, 9);

    const struct {
        const char *name;
        QByteArray content;
        QStringList identifiers;
        const char *underlyingDomain; // of the damage; nullptr: the file loads
        qint64 underlyingCode;
    } cases[] = {
        {"as written", written, {QStringLiteral("B"), QStringLiteral("A")}, nullptr, 0},
        {"no records", "{\n    \"schemaVersion\": 1,\n    \"records\": [\n    ]\n}\n", {}, nullptr, 0},
        {"two records on one line", twoOnOneLine, {QStringLiteral("B"), QStringLiteral("A")}, nullptr, 0},
        // The document's syntax is judged before any record.
        {"an invalid record, then broken JSON", badRecordThenBadJson, {}, "com.quolmar.brindlecove.json", -1},
        {"a line cut off",
         written.left(secondLine - 3) + written.mid(secondLine - 1),
         {},
         "com.quolmar.brindlecove.json",
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        writeHistory(c.content);
        auto store = makeStore();
        EXPECT_EQ(identifiers(store->records()), c.identifiers);
        const auto error = store->lastLoadError();
        if (!c.underlyingDomain) {
            EXPECT_FALSE(error);
            // A file that loads leaves no quarantined copy behind.
            EXPECT_TRUE(quarantinedFiles(folder()).isEmpty());
            continue;
        }
        ASSERT_TRUE(error && error->underlying);
        EXPECT_EQ(error->underlying->domain, QString::fromLatin1(c.underlyingDomain));
        EXPECT_EQ(quarantinedFiles(folder()).size(), 1);
    }
    {
        SCOPED_TRACE("line breaks kept");
        testsupport::resetHome();
        writeHistory(written);
        auto store = makeStore();
        ASSERT_EQ(store->records().size(), 2);
        // B is the newer record, at 10 seconds, so it comes first; its newline and quotes survive
        // the line-by-line read.
        EXPECT_EQ(store->records().first().finalText(), QStringLiteral("two\nlines, {\"quoted\"}"));
    }
    {
        SCOPED_TRACE("a line not in normal form is not kept as it is");
        testsupport::resetHome();
        QByteArray padded = written;
        // The padded value " 2 " is trimmed at load. storedText then holds the normalised form,
        // not the file's bytes.
        padded.replace("\"polishLevel\":\"\"", "\"polishLevel\":\" 2 \"");
        writeHistory(padded);
        auto store = makeStore();
        ASSERT_EQ(store->records().size(), 2);
        EXPECT_EQ(store->records().first().polishLevel(), QStringLiteral("2"));
        EXPECT_TRUE(store->records().first().storedText().contains("\"polishLevel\":\"2\""));
    }
}

// A long file in the store's own layout is parsed in runs side by side: the records keep the
// file's order, and a bad record in a late run still makes the whole file damaged.
TEST_F(HistoryStoreTest, ALongHistoryInTheStoresOwnLayoutLoadsInTheFilesOrder) {
    QList<LXHistoryRecord> stored;
    for (int i = 0; i < 1200; ++i)
        stored << record(QStringLiteral("R%1").arg(i), QStringLiteral("S%1").arg(i), 60.0 * i);
    // 1201 records in all. "gone", at 100000 seconds old, is still inside 7 days and is removed
    // only by the deletion below. An existing file without a stored maximum migrates to 5000
    // entries, so all the records fit.
    writeHistory(historyBytes(stored + QList{record(QStringLiteral("gone"), QStringLiteral("S-gone"), 1e5)}));
    // A deletion writes the file in the store's own layout.
    ASSERT_TRUE(makeStore()->deleteRecord(QStringLiteral("gone")));
    const QByteArray written = readAll(historyPath());
    ASSERT_TRUE(written.startsWith("{\n    \"schemaVersion\": 1,\n    \"records\": [\n        {"));

    auto store = makeStore();
    EXPECT_FALSE(store->lastLoadError());
    EXPECT_EQ(identifiers(store->records()), identifiers(stored));

    QByteArray lateBadRecord = written;
    // The last occurrence belongs to the last record in the file, in the final parallel run.
    const qsizetype last = lateBadRecord.lastIndexOf("\"status\":\"\"");
    ASSERT_GT(last, 0);
    // The 11 bytes are exactly "status":"" with its quotes, replaced by a number.
    lateBadRecord.replace(last, 11, "\"status\":5");
    testsupport::resetHome();
    writeHistory(lateBadRecord);
    store = makeStore();
    ASSERT_TRUE(store->lastLoadError());
    EXPECT_TRUE(store->lastLoadError()->is(LXHistoryStoreErrorDomain, 2));
    EXPECT_TRUE(store->records().isEmpty());
}

TEST_F(HistoryStoreTest, AReloadOfADamagedFileEmptiesTheHistoryAndSaysSo) {
    auto store = makeStore();
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("A"), QStringLiteral("SA"))));
    // Overwrites the store's file behind its back with truncated JSON.
    writeHistory("{\"schemaVersion\": 1, \"records\": [");

    platform::Error error;
    EXPECT_FALSE(store->reload(&error));
    EXPECT_TRUE(error.is(LXHistoryStoreErrorDomain, 2));
    EXPECT_TRUE(store->lastLoadError() && store->lastLoadError()->is(LXHistoryStoreErrorDomain, 2));
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_EQ(quarantinedFiles(folder()).size(), 1);
    // The append posts first. The failed reload then posts "recovered-corruption" with a count of
    // 0.
    EXPECT_EQ(deliveredReasons(),
              QStringList({QStringLiteral("append"), QStringLiteral("recovered-corruption")}));
    EXPECT_EQ(counts.last(), 0u);
}

TEST_F(HistoryStoreTest, LoadingRewritesAnUncleanFileAndDeletesOnlyExpiredRecordings) {
    // Out of order, two records of one session, one older than the 7-day default.
    writeHistory(historyBytes({
        record(QStringLiteral("old"), QStringLiteral("S-old"), 8 * 86400),
        record(QStringLiteral("dup"), QStringLiteral("S1"), 50),
        record(QStringLiteral("new"), QStringLiteral("S1"), 10),
        record(QStringLiteral("mid"), QStringLiteral("S2"), 30),
    }));
    // S1's recording stays because the surviving record "new" still uses S1. Only S-old's
    // recording goes with its expired record.
    recordings = {QStringLiteral("S-old"), QStringLiteral("S1"), QStringLiteral("S2")};
    auto store = makeStore();
    EXPECT_FALSE(store->lastLoadError());
    // "old" is 8 days old and expires, and "dup" loses its session to the newer "new". The rest
    // are sorted newest first, which makes the file unclean and forces a rewrite.
    EXPECT_EQ(identifiers(store->records()), QStringList({QStringLiteral("new"), QStringLiteral("mid")}));
    EXPECT_EQ(storedIdentifiers(), QStringList({QStringLiteral("new"), QStringLiteral("mid")}));
    EXPECT_EQ(deletedRecordings, QStringList{QStringLiteral("S-old")});
    // 0x0077 covers Qt's group and other permission bits, so the rewritten file is accessible only
    // to its owner.
    EXPECT_EQ(QFile(historyPath()).permissions() & 0x0077, 0);
}

TEST_F(HistoryStoreTest, AFailedRewriteAtLoadKeepsTheRecordsAndNeverShrinksTheFile) {
    // A, older, comes before B, so the load must rewrite the file to sort it.
    const QByteArray unordered = historyBytes({record(QStringLiteral("A"), QStringLiteral("SA"), 20),
                                               record(QStringLiteral("B"), QStringLiteral("SB"), 10)});
    writeHistory(unordered);
    std::unique_ptr<LXHistoryStore> store;
    platform::Error appendError;
    {
        // A limit of one byte makes the rewrite at load fail: code 1, with the records kept in
        // memory, already sorted.
        FileSizeLimit noWrites(1);
        store = makeStore();
        ASSERT_TRUE(store->lastLoadError());
        EXPECT_TRUE(store->lastLoadError()->is(LXHistoryStoreErrorDomain, 1));
        EXPECT_EQ(identifiers(store->records()), QStringList({QStringLiteral("B"), QStringLiteral("A")}));

        // Writing would now replace an intact history: refused, but the dictation stays visible.
        EXPECT_FALSE(store->appendRecord(record(QStringLiteral("C"), QStringLiteral("SC")), &appendError));
        EXPECT_TRUE(appendError.is(LXHistoryStoreErrorDomain, 1));
        EXPECT_EQ(identifiers(store->records()),
                  QStringList({QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
        // Clearing is refused as well, since it would also replace the intact file.
        EXPECT_FALSE(store->clear());
    }
    // Even with writing possible again, only a load lifts the block.
    EXPECT_FALSE(store->deleteRecord(QStringLiteral("A")));
    // The file still holds its original, unsorted bytes.
    EXPECT_EQ(readAll(historyPath()), unordered);
    // The reload lifts the block and writes C, which was kept in memory, together with the file's
    // records.
    ASSERT_TRUE(store->reload());
    EXPECT_EQ(storedIdentifiers(),
              QStringList({QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
}

TEST_F(HistoryStoreTest, AnUnmovableDamagedFileBlocksEveryWriteUntilItIsGone) {
    // Inside this folder history.json and its temporary file fit the path limit, the
    // quarantine name does not: the move fails and the damaged file stays in place.
    const QString path = testsupport::folderOfLength(4030) + QStringLiteral("/history.json");
    writeHistory("{damaged", path);
    auto store = makeStore(path);
    ASSERT_TRUE(store->lastLoadError());
    const QVariant backupError = store->lastLoadError()->userInfo.value(QStringLiteral("backupError"));
    ASSERT_TRUE(backupError.canConvert<platform::Error>());
    EXPECT_TRUE(backupError.value<platform::Error>().is(platform::kFilesErrorDomain, ENAMETOOLONG));
    // With no successful move there is no backupURL, only backupError.
    EXPECT_FALSE(store->lastLoadError()->userInfo.contains(QStringLiteral("backupURL")));

    platform::Error error;
    EXPECT_FALSE(store->appendRecord(record(QStringLiteral("A"), QStringLiteral("SA")), &error));
    EXPECT_EQ(error.message,
              QStringLiteral("损坏的历史文件尚未成功备份；为避免覆盖唯一恢复副本，本次写入已停止。"));
    EXPECT_FALSE(store->clear());
    EXPECT_EQ(readAll(path), "{damaged");
    // The refused record stays in memory, waiting for the next write.
    EXPECT_EQ(identifiers(store->records()), QStringList{QStringLiteral("A")});

    // The user moved the file away: the next write succeeds and keeps the waiting record.
    QFile::rename(path, path + QStringLiteral(".saved"));
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("B"), QStringLiteral("SB"), 1)));
    // B is one second older than A, so A comes first in the file.
    EXPECT_EQ(storedIdentifiers(path), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(HistoryStoreTest, WritesThroughATemporaryFileNamedWithAnUpperCaseUuid) {
    auto store = makeStore();
    QStringList duringWrite;
    // The hook runs while the temporary file exists and before it replaces history.json. No
    // history file exists yet, so the only file seen is the temporary one.
    platform::setAtomicWriteInterruptionForTesting(
        [&] { duringWrite = QDir(folder()).entryList(QDir::Files | QDir::Hidden); });
    const bool appended = store->appendRecord(record(QStringLiteral("A"), QStringLiteral("SA")));
    platform::setAtomicWriteInterruptionForTesting({});
    ASSERT_TRUE(appended);
    ASSERT_EQ(duringWrite.size(), 1);
    // The leading dot hides the temporary file, which is why QDir::Hidden is needed to list it.
    const QRegularExpression form(QStringLiteral(
        R"(^\.history\.json\.tmp-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$)"));
    EXPECT_TRUE(form.match(duringWrite.first()).hasMatch()) << duringWrite.first().toStdString();
    // After the rename only history.json remains.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("history.json")});
}

TEST_F(HistoryStoreTest, FailedWritesLeaveTheOldFileAndKeepTheRecordForTheNextWrite) {
    auto store = makeStore();
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("A"), QStringLiteral("SA"), 5)));

    platform::Error error;
    {
        FileSizeLimit noWrites(1);
        // With writes limited to one byte, the temporary file cannot be written and A's file stays
        // as it was.
        EXPECT_FALSE(store->appendRecord(record(QStringLiteral("B"), QStringLiteral("SB")), &error));
    }
    EXPECT_EQ(error.message, QStringLiteral("无法写入历史记录临时文件。"));

    // A folder in the file's place makes the rename fail.
    QFile::remove(historyPath());
    // A folder at the history path makes the final rename fail with EISDIR.
    QDir().mkpath(historyPath() + QStringLiteral("/occupied"));
    EXPECT_FALSE(store->appendRecord(record(QStringLiteral("C"), QStringLiteral("SC")), &error));
    EXPECT_EQ(error.message, QStringLiteral("无法原子替换历史记录文件。"));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->code, EISDIR);

    // Neither write left a temporary file, and the history path now holds a folder, which is not
    // listed.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // The dictations whose writes failed are still shown, and the next write that succeeds
    // stores them.
    auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    EXPECT_EQ(sorted(identifiers(store->records())),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Once the folder is gone, D's write stores every record that is still pending.
    platform::removeTree(historyPath());
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("D"), QStringLiteral("SD"))));
    EXPECT_EQ(
        sorted(storedIdentifiers(historyPath())),
        QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
}

TEST_F(HistoryStoreTest, AKillBetweenWriteAndRenameLeavesEveryEarlierRecord) {
    {
        auto store = makeStore();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(store->appendRecord(
                record(QStringLiteral("R%1").arg(i), QStringLiteral("S%1").arg(i), 10 - i)));
    }
    // The child has none of the parent's threads, so it changes the history with a write of
    // its own thread.
    const pid_t child = ::fork();
    if (child == 0) {
        // In the child, the write is killed after the temporary file is complete but before the
        // rename.
        platform::setAtomicWriteInterruptionForTesting([] { ::raise(SIGKILL); });
        auto store = makeStore();
        store->deleteRecord(QStringLiteral("R4"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The parent confirms that the child died of SIGKILL and not of a normal exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    auto store = makeStore();
    EXPECT_FALSE(store->lastLoadError());
    // The interrupted deletion never reached history.json, so R4 and every earlier record load
    // without damage.
    EXPECT_EQ(identifiers(store->records()),
              QStringList({QStringLiteral("R4"), QStringLiteral("R3"), QStringLiteral("R2"),
                           QStringLiteral("R1"), QStringLiteral("R0")}));
}

TEST_F(HistoryStoreTest, PreferenceMigrationsRunOnce) {
    const struct {
        bool fileExists;
        std::optional<qint64> storedMax;
        qint64 expectedMax;
    } maxCases[] = {
        {true, std::nullopt, 5000}, {true, 150, 5000}, {true, 300, 300}, {true, 9000, 5000},
        {false, std::nullopt, 200}, {false, 50, 50},   {false, -3, 200}, {false, 9000, 5000},
    };
    platform::Defaults &defaults = platform::Defaults::standard();
    for (const auto &c : maxCases) {
        SCOPED_TRACE(testing::Message() << c.fileExists << " " << c.storedMax.value_or(-1));
        testsupport::resetHome();
        if (c.fileExists)
            writeHistory(historyBytes({}));
        if (c.storedMax)
            defaults.set(LXHistoryMaxEntriesDefaultsKey, *c.storedMax);
        auto store = makeStore();
        EXPECT_EQ(defaults.integer(LXHistoryMaxEntriesDefaultsKey), c.expectedMax);
    }

    const struct {
        std::optional<qint64> stored;
        qint64 expected;
    } dayCases[] = {{std::nullopt, 7}, {-2, 0}, {1, 1}, {3, 7}, {14, 30}, {100, 365}, {365, 365}, {400, 0}};
    for (const auto &c : dayCases) {
        SCOPED_TRACE(c.stored.value_or(-100));
        testsupport::resetHome();
        if (c.stored)
            defaults.set(LXHistoryRetentionDaysDefaultsKey, *c.stored);
        auto store = makeStore();
        EXPECT_EQ(defaults.integer(LXHistoryRetentionDaysDefaultsKey), c.expected);
    }

    // Later choices of the user are never migrated again.
    defaults.set(LXHistoryMaxEntriesDefaultsKey, 100);
    defaults.set(LXHistoryRetentionDaysDefaultsKey, 3);
    auto store = makeStore();
    EXPECT_EQ(defaults.integer(LXHistoryMaxEntriesDefaultsKey), 100);
    EXPECT_EQ(defaults.integer(LXHistoryRetentionDaysDefaultsKey), 3);
}

TEST_F(HistoryStoreTest, ChangesFromBackgroundThreadsArriveOnTheMainThreadWithTheCountOfThatMoment) {
    auto store = makeStore();
    QThread *deliveredOn = nullptr;
    // A second observer records which thread each notification is delivered on.
    platform::NotificationCenter::defaultCenter().addObserver(
        LXHistoryStoreDidChangeNotification, store.get(), &owner,
        [&](const platform::Notification &) { deliveredOn = QThread::currentThread(); });
    // The background thread's notification is queued to the main thread, so it is not delivered
    // until events are processed.
    std::thread([&] { store->appendRecord(record(QStringLiteral("A"), QStringLiteral("SA"))); }).join();
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("B"), QStringLiteral("SB"))));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(reasons, QStringList{QStringLiteral("append")}); // the main-thread one, at once
    EXPECT_EQ(deliveredReasons(), QStringList({QStringLiteral("append"), QStringLiteral("append")}));
    // Each notification carries the count from the moment it was posted. The queued one from the
    // first append says 1 and arrives after the main thread's 2.
    EXPECT_EQ(counts, QList<quint64>({2, 1}));
}

TEST_F(HistoryStoreTest, ABackgroundLoadShowsNothingUntilItEndsThenStoresWhatWasAppendedInOneWrite) {
    writeHistory(historyBytes({record(QStringLiteral("B"), QStringLiteral("SB"), 60),
                               record(QStringLiteral("A"), QStringLiteral("SA"), 120)}));
    // The load reads the clock to clean the records; it waits there until released.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> loading = false;
    // The load blocks inside its first clock read until released, which keeps the store not yet
    // loaded for as long as the test needs.
    clockRead = [&] {
        loading = true;
        released.wait();
    };
    auto store = makeStore(QString(), LXStoreAccess::ReadWrite, LXHistoryStore::Loading::InBackground);
    // Waits until the background load has actually reached the clock.
    while (!loading)
        QThread::msleep(1);

    EXPECT_FALSE(store->isLoaded());
    EXPECT_TRUE(store->records().isEmpty());
    // None waits for the load, nor reports before its record is on disk; the second
    // replaces the first's session, the third B's.
    std::atomic<int> writes = 0;
    // Counts each atomic write, so the test can show that all three appends share one.
    platform::setAtomicWriteInterruptionForTesting([&] { ++writes; });
    std::mutex outcomesMutex;
    QStringList outcomes;
    for (const auto &[identifier, session, age] :
         {std::tuple{"C", "SC", 3}, {"D", "SC", 2}, {"E", "SB", 1}}) {
        store->appendRecordInBackground(
            record(QString::fromLatin1(identifier), QString::fromLatin1(session), age),
            [&, identifier = identifier](bool stored, const platform::Error &) {
                std::lock_guard lock(outcomesMutex);
                outcomes << QStringLiteral("%1 %2").arg(QLatin1String(identifier),
                                                        QLatin1String(stored ? "stored" : "failed"));
            });
    }
    // While the load is blocked, the file is unchanged and no callback has run.
    EXPECT_EQ(storedIdentifiers(), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_TRUE(outcomes.isEmpty());

    release.set_value();
    store->waitForWrites();
    platform::setAtomicWriteInterruptionForTesting({});
    EXPECT_TRUE(store->isLoaded());
    const QStringList expected{QStringLiteral("E"), QStringLiteral("D"), QStringLiteral("A")};
    // D replaces C in session SC and E replaces B in session SB, giving E, D, A.
    EXPECT_EQ(identifiers(store->records()), expected);
    EXPECT_EQ(storedIdentifiers(), expected);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(outcomes, QStringList({"C stored", "D stored", "E stored"}));
    // Polls for up to about five seconds until the queued "load" notification has been delivered.
    for (int i = 0; i < 500 && !reasons.contains(QStringLiteral("load")); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(reasons.last(), QStringLiteral("load"));
    // The load's notification counts the three records that remain after the queued appends.
    EXPECT_EQ(counts.last(), 3u);
}

// Its records are set while records() may read them.
TEST_F(HistoryStoreTest, AReadOnlyStoreLoadsInTheBackgroundWhileItsRecordsAreRead) {
    QList<LXHistoryRecord> stored;
    for (int i = 0; i < 50; ++i)
        stored << record(QStringLiteral("R%1").arg(i), QStringLiteral("S%1").arg(i), 60.0 * i);
    writeHistory(historyBytes(stored));
    auto store = makeStore(QString(), LXStoreAccess::ReadOnly, LXHistoryStore::Loading::InBackground);
    // Reads run concurrently with the background load; the list never shows more than the file's
    // 50 records.
    while (!store->isLoaded())
        EXPECT_LE(store->records().size(), 50);
    EXPECT_EQ(store->records().size(), 50);
    EXPECT_FALSE(store->lastLoadError());
}
