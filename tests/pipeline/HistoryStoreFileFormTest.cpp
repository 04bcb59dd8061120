#include "HistoryStoreFixture.h"

#include "pipeline/LXHistoryRecordText.h"
#include "platform/SecretRedaction.h"

namespace {

const QString kKey = QStringLiteral("sk-live-Q7pW2xR9tB4m");
const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

// A history file laid out as the store writes it, with these lines as its records.
QByteArray writtenLayout(const QList<QByteArray> &lines) {
    QByteArray bytes = "{\n    \"schemaVersion\": 1,\n    \"records\": [";
    for (const QByteArray &line : lines)
        bytes += (&line == lines.constData() ? "" : ",") + QByteArray("\n        ") + line;
    return bytes + "\n    ]\n}\n";
}

class HistoryStoreFileFormTest : public HistoryStoreFixture {
protected:
    void SetUp() override { platform::forgetSecretsForTesting(); }
    void TearDown() override {
        platform::forgetSecretsForTesting();
        LXHistorySetDeflateAllocationsFailForTesting(false);
    }

    // A record holding the key in its texts, made while the key is not yet known.
    LXHistoryRecord recordWithKey(const QString &identifier, double ageSeconds) const {
        LXHistoryRecordFields fields;
        fields.identifier = identifier;
        fields.sessionIdentifier = QStringLiteral("S-") + identifier;
        fields.createdAt = now.addSecs(-qint64(ageSeconds));
        fields.finalText = QStringLiteral("the key is ") + kKey;
        fields.errorMessage = QStringLiteral("rejected ") + kKey;
        return *LXHistoryRecord::make(fields);
    }

    bool quarantinedFilesAreNone() const { return quarantined().isEmpty(); }
    QStringList quarantined() const {
        return QDir(folder()).entryList({QStringLiteral("history-corrupt-*.json")}, QDir::Files | QDir::Dirs);
    }

    static QStringList finalTexts(const QList<LXHistoryRecord> &records) {
        QStringList texts;
        for (const LXHistoryRecord &r : records)
            texts << r.finalText();
        return texts;
    }

    // The file parses as one standard JSON document and holds the records in the store's layout.
    void expectStandardFileWithout(const QByteArray &forbidden) const {
        const QByteArray bytes = readAll(historyPath());
        EXPECT_FALSE(bytes.contains(forbidden));
        QJsonParseError error;
        QJsonDocument::fromJson(bytes, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(bytes.startsWith("{\n    \"schemaVersion\": 1,\n    \"records\": [\n        {"));
    }
};

// A key written by an earlier version, or known only after the load, reaches neither the
// next file nor memory.
TEST_F(HistoryStoreFileFormTest, AKeyKnownAtTheLoadIsRewrittenOutOfTheFile) {
    const LXHistoryRecord stored = recordWithKey(QStringLiteral("A"), 10);
    writeHistory(writtenLayout({stored.storedText()}));
    platform::rememberSecret(kKey);

    auto store = makeStore();
    EXPECT_FALSE(store->lastLoadError());
    EXPECT_EQ(finalTexts(store->records()), QStringList{QStringLiteral("the key is [REDACTED]")});
    // The rewrite runs on the history queue.
    store->waitForWrites();
    expectStandardFileWithout(kKey.toUtf8());
    EXPECT_TRUE(readAll(historyPath()).contains("\"errorMessage\":\"rejected [REDACTED]\""));
    EXPECT_TRUE(quarantinedFilesAreNone());
}

// Whichever write comes next: an append changes memory before its write, a deletion
// writes before it changes memory.
TEST_F(HistoryStoreFileFormTest, AKeyKnownOnlyAfterTheLoadLeavesFileAndMemoryWithTheNextWrite) {
    const struct {
        const char *name;
        std::function<bool(LXHistoryStore &)> write;
        QStringList identifiers;
    } writes[] = {
        {"an append",
         [this](LXHistoryStore &store) {
             return store.appendRecord(record(QStringLiteral("N"), QStringLiteral("SN")));
         },
         {QStringLiteral("N"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {"a deletion",
         [](LXHistoryStore &store) { return store.deleteRecord(QStringLiteral("C")); },
         {QStringLiteral("A"), QStringLiteral("B")}},
    };
    for (const auto &next : writes) {
        SCOPED_TRACE(next.name);
        testsupport::resetHome();
        platform::forgetSecretsForTesting();
        writeHistory(writtenLayout({recordWithKey(QStringLiteral("A"), 10).storedText(),
                                    recordWithKey(QStringLiteral("B"), 20).storedText(),
                                    record(QStringLiteral("C"), QStringLiteral("SC"), 30).storedText()}));
        auto store = makeStore();
        ASSERT_EQ(store->records().size(), 3);

        // The keyring is unlocked after the launch.
        platform::rememberSecret(kKey);
        ASSERT_TRUE(next.write(*store));
        expectStandardFileWithout(kKey.toUtf8());
        EXPECT_EQ(identifiers(store->records()), next.identifiers);
        for (const LXHistoryRecord &r : store->records()) {
            EXPECT_FALSE(r.finalText().contains(kKey)) << r.identifier().toStdString();
            EXPECT_FALSE(r.storedText().contains(kKey.toUtf8())) << r.identifier().toStdString();
        }
        EXPECT_EQ(identifiers(makeStore()->records()), next.identifiers);
    }
}

// A line that begins with a byte-order mark is read (the parser skips it) but is no line
// the writer would write: the record is written anew, so no mark lands inside the file
// and a standard reader, the store's own whole-document reader among them, still reads it.
TEST_F(HistoryStoreFileFormTest, ALineWithAByteOrderMarkIsWrittenAnewWithoutIt) {
    const QByteArray first = record(QStringLiteral("A"), QStringLiteral("SA"), 10).storedText();
    const QByteArray second = record(QStringLiteral("B"), QStringLiteral("SB"), 20).storedText();
    writeHistory(writtenLayout({first, kByteOrderMark + second}));
    auto store = makeStore();
    ASSERT_FALSE(store->lastLoadError());
    EXPECT_EQ(store->records().at(1).storedText(), second);

    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("N"), QStringLiteral("SN"))));
    store.reset();
    expectStandardFileWithout(kByteOrderMark);

    // A file that holds one record over two lines is read as one document: it still loads.
    QByteArray split = readAll(historyPath());
    split.replace(",\n        {\"createdAt\"", ",\n        {\n\"createdAt\"");
    ASSERT_NE(split, readAll(historyPath()));
    writeHistory(split);
    store = makeStore();
    EXPECT_FALSE(store->lastLoadError());
    EXPECT_EQ(identifiers(store->records()),
              QStringList({QStringLiteral("N"), QStringLiteral("A"), QStringLiteral("B")}));
}

// The same two faults together are a file no standard reader takes: it is damaged, and is
// kept aside as it was, never written over.
TEST_F(HistoryStoreFileFormTest, AFileWithAMarkInsideAndASplitRecordIsKeptAsideUnchanged) {
    const QByteArray first = record(QStringLiteral("A"), QStringLiteral("SA"), 10).storedText();
    QByteArray second = record(QStringLiteral("B"), QStringLiteral("SB"), 20).storedText();
    second.replace("{\"createdAt\"", "{\n\"createdAt\"");
    const QByteArray damaged = writtenLayout({first, kByteOrderMark + second});
    writeHistory(damaged);

    auto store = makeStore();
    ASSERT_TRUE(store->lastLoadError());
    EXPECT_TRUE(store->lastLoadError()->is(LXHistoryStoreErrorDomain, 2));
    const QStringList aside = quarantined();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(folder() + QLatin1Char('/') + aside.first()), damaged);
}

// Memory that runs out while the records are deflated is the program's failure, not damage
// of the file: the file stays where it is, unchanged, nothing is written over it, and a
// later load reads every record.
TEST_F(HistoryStoreFileFormTest, MemoryRunningOutDuringTheLoadLeavesTheFileInPlace) {
    const QByteArray healthy =
        writtenLayout({record(QStringLiteral("A"), QStringLiteral("SA"), 10).storedText(),
                       record(QStringLiteral("B"), QStringLiteral("SB"), 20).storedText()});
    writeHistory(healthy);
    const LXHistoryRecord appended = record(QStringLiteral("N"), QStringLiteral("SN"));

    LXHistorySetDeflateAllocationsFailForTesting(true);
    auto store = makeStore();
    LXHistorySetDeflateAllocationsFailForTesting(false);
    ASSERT_TRUE(store->lastLoadError());
    EXPECT_TRUE(store->lastLoadError()->is(LXHistoryStoreErrorDomain, 4));
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_TRUE(quarantinedFilesAreNone());
    EXPECT_EQ(readAll(historyPath()), healthy);

    platform::Error error;
    EXPECT_FALSE(store->appendRecord(appended, &error)) << "a write would replace the unread records";
    EXPECT_EQ(readAll(historyPath()), healthy);

    ASSERT_TRUE(store->reload());
    EXPECT_EQ(identifiers(store->records()),
              QStringList({QStringLiteral("N"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(storedIdentifiers(), identifiers(store->records()));
}

} // namespace
