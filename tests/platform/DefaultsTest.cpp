/*
 * Tests the preferences store reached through Defaults::standard() and Defaults::domain(). It
 * covers typed reads of JSON values, stored values winning over registered ones, persistence and
 * private file mode across a reload, recovery from a damaged file or a pipe, refusal of values
 * JSON cannot hold, concurrent writers, change notifications and a linked Preferences folder. The
 * tests write, stat or replace the domain's JSON file under configurationDirectory()/Preferences
 * directly, so they check what lands on disk as well as what the API returns. resetAllForTesting()
 * forces the next call to load from disk, which separates persisted state from in-memory state.
 */
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using platform::Defaults;

namespace {

// Path of the file behind Defaults::standard(). The tests write, stat and mkfifo at this path to
// control what the store loads.
QString standardFile() {
    return platform::configurationDirectory() + QStringLiteral("/Preferences/com.quolmar.brindlecove.json");
}

void writeStandardFile(const QByteArray &bytes) {
    // The Preferences folder may not exist before the store's first use, so it is created before
    // writing. A failing ASSERT inside this void helper returns only from the helper, and the
    // calling test continues.
    QDir().mkpath(platform::configurationDirectory() + QStringLiteral("/Preferences"));
    QFile file(standardFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(Defaults, TypedReadsOfEachStoredKind) {
    // Written before the first standard() call in this test so that the load sees it. Some strings
    // look like booleans or numbers, to test how the typed readers convert text.
    writeStandardFile(R"({"text":"hello","int":42,"real":1.5,"yes":true,"list":["a","b"],"mixed":["a",1],
                          "map":{"k":"v"},"textYes":"YES","textNo":"no","textNumber":" 12abc"})");
    Defaults &d = Defaults::standard();

    // Expected results of string(), boolean() and integer() for one key. A default QString() means
    // string() must return a null string, and nullopt means the reader must report no value at
    // all.
    struct Row {
        const char *key;
        QString string;
        std::optional<bool> boolean;
        std::optional<qint64> integer;
    };
    // Worked cases: "real" 1.5 reads as integer 1, dropping the fraction. " 12abc" reads as 12 and
    // as true. "YES" reads as true with integer 0. The boolean true has no string form. Lists,
    // objects and missing keys give nothing from any of the three readers.
    const Row rows[] = {
        {"text", "hello", false, 0},
        {"int", "42", true, 42},
        {"real", "1.5", true, 1},
        {"yes", QString(), true, 1},
        {"textYes", "YES", true, 0},
        {"textNo", "no", false, 0},
        {"textNumber", " 12abc", true, 12},
        {"list", QString(), std::nullopt, std::nullopt},
        {"map", QString(), std::nullopt, std::nullopt},
        {"missing", QString(), std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(d.string(QString::fromLatin1(row.key)), row.string);
        // EXPECT_EQ on QString treats null and empty strings as equal, so nullness is checked
        // separately.
        EXPECT_EQ(d.string(QString::fromLatin1(row.key)).isNull(), row.string.isNull());
        EXPECT_EQ(d.boolean(QString::fromLatin1(row.key)), row.boolean);
        EXPECT_EQ(d.integer(QString::fromLatin1(row.key)), row.integer);
    }
    EXPECT_EQ(d.stringList(QStringLiteral("list")), QStringList({"a", "b"}));
    // A list holding a non-string element yields nullopt, not a partial list.
    EXPECT_EQ(d.stringList(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(d.map(QStringLiteral("map"))->value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    // number() keeps the fraction that integer() dropped for the same key.
    EXPECT_EQ(d.number(QStringLiteral("real")), 1.5);
}

TEST(Defaults, StoredValuesWinOverRegisteredOnes) {
    Defaults &d = Defaults::standard();
    // Registered values act only as a fallback layer: they are neither stored nor saved.
    d.registerDefaults(
        {{QStringLiteral("level"), 2}, {QStringLiteral("name"), QStringLiteral("registered")}});
    d.set(QStringLiteral("name"), QStringLiteral("stored"));

    EXPECT_EQ(d.integer(QStringLiteral("level")), 2);
    EXPECT_EQ(d.string(QStringLiteral("name")), QStringLiteral("stored"));
    // hasStoredValue() and storedKeys() see only what set() stored, while
    // dictionaryRepresentation() merges both layers into 2 entries.
    EXPECT_FALSE(d.hasStoredValue(QStringLiteral("level")));
    EXPECT_TRUE(d.hasStoredValue(QStringLiteral("name")));
    EXPECT_EQ(d.storedKeys(), QStringList{QStringLiteral("name")});
    EXPECT_EQ(d.dictionaryRepresentation().size(), 2);

    // Removing the stored value uncovers the registered one rather than leaving the key empty.
    d.remove(QStringLiteral("name"));
    EXPECT_EQ(d.string(QStringLiteral("name")), QStringLiteral("registered"));
}

TEST(Defaults, ValuesSurviveAReloadAndTheFileIsPrivate) {
    Defaults::standard().set(QStringLiteral("count"), 7);
    Defaults::standard().set(QStringLiteral("flag"), true);
    Defaults::domain(QStringLiteral("com.quolmar.brindlecove.other"))
        .set(QStringLiteral("x"), QStringLiteral("y"));

    // After the reload, the integer comes back as LongLong and the flag as Bool, not as doubles or
    // strings. A key set in the other domain must not appear in the standard one.
    Defaults::resetAllForTesting();
    EXPECT_EQ(Defaults::standard().object(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(Defaults::standard().integer(QStringLiteral("count")), 7);
    EXPECT_EQ(Defaults::standard().object(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    EXPECT_FALSE(Defaults::standard().hasStoredValue(QStringLiteral("x")));
    EXPECT_EQ(Defaults::domain(QStringLiteral("com.quolmar.brindlecove.other")).string(QStringLiteral("x")),
              QStringLiteral("y"));

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(standardFile()).constData(), &status), 0);
    // Permission bits 0600 let only the owner read or write the preferences file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(Defaults, DamagedFileIsMovedAsideAndKept) {
    // JSON cut off inside a string, so the load cannot parse it.
    const QByteArray damaged = "{\"name\": \"half";
    writeStandardFile(damaged);
    Defaults &d = Defaults::standard();

    EXPECT_TRUE(d.string(QStringLiteral("name")).isNull());
    // loadProblem() reports where the damaged file was moved. The path differs from the standard
    // file, and the file there keeps the original bytes.
    const QString aside = d.loadProblem();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_NE(aside, standardFile());
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    // A later save writes a new standard file and leaves the moved-aside copy byte for byte as it
    // was. seek(0) rereads it through the handle already open.
    d.set(QStringLiteral("name"), QStringLiteral("fresh"));
    kept.seek(0);
    EXPECT_EQ(kept.readAll(), damaged);
    Defaults::resetAllForTesting();
    EXPECT_EQ(Defaults::standard().string(QStringLiteral("name")), QStringLiteral("fresh"));
}

TEST(Defaults, RefusesValuesJsonCannotHold) {
    // QByteArray has no JSON form, so set() must drop the value instead of storing it.
    Defaults::standard().set(QStringLiteral("blob"), QByteArray("\x01\x02"));
    EXPECT_FALSE(Defaults::standard().hasStoredValue(QStringLiteral("blob")));
}

// Two threads each set 50 keys with distinct prefixes, a0 to a49 and b0 to b49. After the reload
// all 100 must be on disk, so no save may lose the other thread's keys.
TEST(Defaults, TwoThreadsWritingKeepEveryValue) {
    auto writer = [](const QString &prefix) {
        for (int i = 0; i < 50; ++i)
            Defaults::standard().set(prefix + QString::number(i), i);
    };
    std::thread a(writer, QStringLiteral("a")), b(writer, QStringLiteral("b"));
    a.join();
    b.join();
    Defaults::resetAllForTesting();
    EXPECT_EQ(Defaults::standard().storedKeys().size(), 100);
    EXPECT_EQ(Defaults::standard().integer(QStringLiteral("b49")), 49);
}

TEST(Defaults, ChangesArePostedWithTheKey) {
    QObject owner;
    QStringList keys;
    // Observes only notifications sent by the standard instance. The handler collects the "key"
    // entry of each notification's userInfo.
    platform::NotificationCenter::defaultCenter().addObserver(
        Defaults::didChangeNotification(), &Defaults::standard(), &owner,
        [&keys](const platform::Notification &n) {
            keys << n.userInfo.value(QStringLiteral("key")).toString();
        });
    Defaults::standard().set(QStringLiteral("a"), 1);
    Defaults::standard().remove(QStringLiteral("a"));
    // Removing a key that was never stored must post nothing, so the expected list holds just the
    // set and the first remove.
    Defaults::standard().remove(QStringLiteral("never-stored"));
    EXPECT_EQ(keys, QStringList({"a", "a"}));
}

TEST(Defaults, ALinkedPreferencesFolderIsNeitherReadNorWrittenThrough) {
    const QString elsewhere = platform::configurationDirectory() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    const QString victim = elsewhere + QStringLiteral("/com.quolmar.brindlecove.json");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"planted":"value"})");
    }
    // The link target is relative and resolves beside the link, to
    // configurationDirectory()/elsewhere. That makes Preferences lead to the folder holding the
    // planted file.
    ASSERT_EQ(::symlink("elsewhere",
                        QFile::encodeName(platform::configurationDirectory() + QStringLiteral("/Preferences"))
                            .constData()),
              0);
    Defaults &d = Defaults::standard();
    // The planted value must not load through the link, and the load reports a problem instead.
    EXPECT_TRUE(d.string(QStringLiteral("planted")).isNull());
    EXPECT_FALSE(d.loadProblem().isEmpty());
    d.set(QStringLiteral("name"), QStringLiteral("value"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), R"({"planted":"value"})");
    // The set() must not have written through the link either: the planted file is unchanged, and
    // no temporary or new file was left beside it.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Defaults, APipeAtTheFileIsMovedAsideWithoutWaiting) {
    QDir().mkpath(platform::configurationDirectory() + QStringLiteral("/Preferences"));
    // A FIFO at the file's path: a plain blocking open for reading would wait until some writer
    // appeared. The load must return, move the pipe aside, and let a later save create a regular
    // file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(standardFile()).constData(), 0600), 0);
    Defaults &d = Defaults::standard();
    EXPECT_TRUE(d.string(QStringLiteral("name")).isNull());
    EXPECT_NE(d.loadProblem(), standardFile());
    d.set(QStringLiteral("name"), QStringLiteral("fresh"));
    Defaults::resetAllForTesting();
    EXPECT_EQ(Defaults::standard().string(QStringLiteral("name")), QStringLiteral("fresh"));
}

TEST(Defaults, TemporaryFilesOfAnInterruptedSaveAreRemovedAtLoad) {
    writeStandardFile(R"({"name":"saved"})");
    const QString folder = platform::configurationDirectory() + QStringLiteral("/Preferences/");
    // Leftover temporaries of an interrupted save are named "." + file name + ".tmp-" + suffix.
    // One belongs to this domain and one to another domain.
    const QString stale = folder + QStringLiteral(".com.quolmar.brindlecove.json.tmp-Q1w2E3");
    const QString otherDomain = folder + QStringLiteral(".com.quolmar.brindlecove.other.json.tmp-Q1w2E3");
    for (const QString &path : {stale, otherDomain}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"name":"half)");
    }
    EXPECT_EQ(Defaults::standard().string(QStringLiteral("name")), QStringLiteral("saved"));
    // Loading the standard domain removes only its own stale temporary and still reads the saved
    // file.
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(otherDomain));
}
