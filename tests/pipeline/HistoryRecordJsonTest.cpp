/*
 * Checks how a history record moves to and from its JSON object: LXHistoryRecordFromDictionary
 * reads an object, can fill a platform::Error, and can take the raw line text, while
 * LXHistoryRecordDictionary writes a record back. LXHistoryTextIsInWrittenForm tells whether a raw
 * line is spelt byte for byte as the writer spells it. Every test starts from the full object that
 * storedRecord returns and changes one part of it. The tests check that a read and a write give
 * back the same object, that looser older forms still load, that malformed records fail with a
 * fixed domain, code and message, and that dates and capped texts stay the same over repeated
 * loads.
 */
#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryStoreErrorDomain.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Invalid JSON, or JSON that is not an object, gives a null document, so this returns an empty
// object; the callers here pass only fixed literals.
QJsonObject parse(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A stored record as history.json holds it, with every field present.
QJsonObject storedRecord() {
    // Every key the reader knows is present, so writing the parsed record must reproduce this
    // object exactly. The date is spelt as the writer spells it, with milliseconds and a Z zone.
    // The object has 21 keys.
    return parse(R"({
        "id": "R1", "sessionIdentifier": "S1", "generation": 7,
        "createdAt": "2026-03-01T08:09:10.123Z",
        "rawTranscript": " 嗯 原文 ", "finalText": "原文。",
        "transcribeProvider": "openai", "transcribeModel": "whisper-1",
        "polishProvider": "deepseek", "polishModel": "deepseek-chat", "polishLevel": "风格1 · 自然",
        "rawOnly": false, "recordingSeconds": 3.5, "transcribeSeconds": 1.25,
        "polishSeconds": 0.75, "totalSeconds": 2,
        "insertionStatus": "已插入", "status": "完成",
        "errorMessage": "网络超时", "targetApp": "Editor",
        "developerDiagnostics": {"retryCount": 2, "speechDetected": true, "archiveFormat": "ogg_opus"}
    })");
}

} // namespace

TEST(LXHistoryRecordJson, RoundTripsEveryField) {
    const auto record = LXHistoryRecordFromDictionary(storedRecord());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->generation(), 7u);
    // The ".123Z" suffix becomes a UTC time with 123 milliseconds.
    EXPECT_EQ(record->createdAt(), QDateTime(QDate(2026, 3, 1), QTime(8, 9, 10, 123), Qt::UTC));
    // The raw transcript keeps its surrounding spaces, unlike the identifier and label fields,
    // which are trimmed.
    EXPECT_EQ(record->rawTranscript(), QStringLiteral(" 嗯 原文 "));
    // totalSeconds is stored as the integer 2 and must read as 2.0.
    EXPECT_EQ(record->totalSeconds(), 2.0);
    // Whole-object equality: the writer adds no key and drops none of the 21.
    EXPECT_EQ(LXHistoryRecordDictionary(*record), storedRecord());
}

TEST(LXHistoryRecordJson, LeavesOutEmptyOptionalFields) {
    // This record is built from fields, not read from JSON, so only the writer's choice of keys is
    // tested.
    LXHistoryRecordFields f;
    f.identifier = QStringLiteral("R");
    f.sessionIdentifier = QStringLiteral("S");
    f.createdAt = QDateTime::currentDateTimeUtc();
    // A whitespace-only error message counts as absent, so no errorMessage key is written.
    f.errorMessage = QStringLiteral("  ");
    // A string is not a map, so sanitising leaves no diagnostics and developerDiagnostics is not
    // written.
    f.audioMetrics = QStringLiteral("not a map");
    const QJsonObject written = LXHistoryRecordDictionary(*LXHistoryRecord::make(f));
    EXPECT_FALSE(written.contains(QStringLiteral("errorMessage")));
    EXPECT_FALSE(written.contains(QStringLiteral("targetApp")));
    EXPECT_FALSE(written.contains(QStringLiteral("developerDiagnostics")));
    // The stored object's 21 keys minus errorMessage, targetApp and developerDiagnostics leave 18,
    // so required fields such as finalText and polishLevel are written even when they are empty.
    EXPECT_EQ(written.size(), 18);

    // The shorter object that the writer itself produces must load again.
    const auto readBack = LXHistoryRecordFromDictionary(written);
    ASSERT_TRUE(readBack);
    EXPECT_TRUE(readBack->developerDiagnostics().isEmpty());
    EXPECT_TRUE(readBack->audioMetrics().isEmpty());
}

TEST(LXHistoryRecordJson, ReadsOlderAndLooserForms) {
    QJsonObject object = storedRecord();
    object.remove(QStringLiteral("developerDiagnostics"));
    // audioMetrics is the older key for the diagnostics. Its apiKey entry is not on the allowed
    // list and is dropped, while retryCount is kept.
    object.insert(
        QStringLiteral("audioMetrics"),
        QJsonObject{{QStringLiteral("retryCount"), 1}, {QStringLiteral("apiKey"), QStringLiteral("k")}});
    // A numeric polish level is read as its decimal text, here "2".
    object.insert(QStringLiteral("polishLevel"), 2);
    // A JSON null error message reads as a null string, not as an empty one.
    object.insert(QStringLiteral("errorMessage"), QJsonValue::Null);
    // The looser forms coerce: rawOnly 1 reads as true, and generation true reads as 1.
    object.insert(QStringLiteral("rawOnly"), 1);
    object.insert(QStringLiteral("generation"), true);
    object.insert(QStringLiteral("id"), QStringLiteral("  R1 "));
    // The +02:00 offset is moved to UTC, so 10:09:10 becomes 08:09:10. The single fraction digit
    // ".5" means 500 ms.
    object.insert(QStringLiteral("createdAt"), QStringLiteral("2026-03-01T10:09:10.5+02:00"));

    const auto record = LXHistoryRecordFromDictionary(object);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->developerDiagnostics(), (QVariantMap{{QStringLiteral("retryCount"), 1}}));
    EXPECT_EQ(record->polishLevel(), QStringLiteral("2"));
    EXPECT_TRUE(record->errorMessage().isNull());
    EXPECT_TRUE(record->isRawOnly());
    EXPECT_EQ(record->generation(), 1u);
    EXPECT_EQ(record->identifier(), QStringLiteral("R1"));
    EXPECT_EQ(record->createdAt(), QDateTime(QDate(2026, 3, 1), QTime(8, 9, 10, 500), Qt::UTC));
}

// Each row changes one field of the full record and expects that exact failure. Faults of shape
// found while reading the JSON come as code 3 of the store domain. Faults found by the record's
// own checks come in the record domain: code 1 for identifiers, 3 for durations.
TEST(LXHistoryRecordJson, RejectsMalformedRecords) {
    const QString notAllowed =
        QStringLiteral("历史记录包含未允许的字段；凭据、请求头、音频和任意附加数据不会被载入。");
    const QString badField = QStringLiteral("历史记录字段类型或必填字段无效。");
    struct Row {
        const char *name;
        std::function<void(QJsonObject &)> change;
        QString domain;
        qint64 code;
        QString message;
    };
    // Returns a mutator that inserts the key, or overwrites it when it is already there.
    const auto set = [](const char *key, QJsonValue value) {
        return [key, value](QJsonObject &o) { o.insert(QLatin1String(key), value); };
    };
    const auto drop = [](const char *key) { return [key](QJsonObject &o) { o.remove(QLatin1String(key)); }; };
    const QString store = LXHistoryStoreErrorDomain;
    const QString record = LXHistoryRecordErrorDomain;
    // A date without a fraction or without a zone is refused as a shape fault in the store domain,
    // not as an invalid time in the record domain.
    const Row rows[] = {
        {"extra key", set("authorization", QStringLiteral("Bearer x")), store, 3, notAllowed},
        {"missing polishLevel", drop("polishLevel"), store, 3, badField},
        {"missing finalText", drop("finalText"), store, 3, badField},
        {"negative generation", set("generation", -1), store, 3, badField},
        {"date without fraction", set("createdAt", QStringLiteral("2026-03-01T08:09:10Z")), store, 3,
         badField},
        {"date without zone", set("createdAt", QStringLiteral("2026-03-01T08:09:10.123")), store, 3,
         badField},
        {"status as number", set("status", 1), store, 3, badField},
        {"duration as string", set("polishSeconds", QStringLiteral("1")), store, 3, badField},
        {"targetApp as number", set("targetApp", 5), store, 3, badField},
        {"diagnostics as array", set("developerDiagnostics", QJsonArray{1}), store, 3, badField},
        {"polishLevel as object", set("polishLevel", QJsonObject{}), store, 3, badField},
        {"blank id", set("id", QStringLiteral("   ")), record, 1,
         QStringLiteral("历史记录缺少有效的记录 ID 或会话 ID。")},
        {"negative duration", set("recordingSeconds", -2), record, 3,
         QStringLiteral("历史记录耗时必须是非负有限数值。")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject object = storedRecord();
        row.change(object);
        // Each row gets a fresh error, so a value left by an earlier row cannot satisfy the
        // checks.
        platform::Error error;
        EXPECT_FALSE(LXHistoryRecordFromDictionary(object, &error));
        EXPECT_EQ(error.domain, row.domain);
        EXPECT_EQ(error.code, row.code);
        EXPECT_EQ(error.message, row.message);
    }

    platform::Error error;
    // A JSON value that is not an object gets the same message as an unknown key.
    EXPECT_FALSE(LXHistoryRecordFromDictionary(QJsonValue(QStringLiteral("record")), &error));
    EXPECT_EQ(error.message, notAllowed);
}

// Whatever the reader accepts, the writer must write in a form the reader accepts again,
// or one odd date would send the whole history to quarantine at the next launch.
TEST(LXHistoryRecordJson, DatesAtTheEndsOfTheCalendarRoundTripOrAreRefused) {
    // The offset is applied and the UTC time must fall within years 1 to 9999. For example,
    // 0001-01-01T01:00+01:00 is exactly the first UTC instant and is kept, but 00:00+01:00 is in
    // year 0 and is refused. At the other end, 22:59:59.999-01:00 on 9999-12-31 is 23:59:59.999Z,
    // but 23:59:59-01:00 already lies in year 10000.
    struct Row {
        const char *stored;
        const char *written; // nullptr: refused at load
    };
    const Row rows[] = {
        {"0001-01-01T00:00:00.000Z", "0001-01-01T00:00:00.000Z"},
        {"0001-01-01T01:00:00.000+01:00", "0001-01-01T00:00:00.000Z"},
        {"0001-01-01T00:00:00.000+01:00", nullptr},
        {"0001-01-01T00:59:59.999+01:00", nullptr},
        {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
        {"9999-12-31T22:59:59.999-01:00", "9999-12-31T23:59:59.999Z"},
        {"9999-12-31T23:59:59.000-01:00", nullptr},
        {"9999-12-31T23:00:00.000-01:00", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        QJsonObject object = storedRecord();
        object.insert(QStringLiteral("createdAt"), QString::fromLatin1(row.stored));
        platform::Error error;
        const auto loaded = LXHistoryRecordFromDictionary(object, &error);
        if (!row.written) {
            EXPECT_FALSE(loaded);
            // Code 2 of the record domain is the invalid-time check; the store's shape code 3 is
            // not used here.
            EXPECT_TRUE(error.is(LXHistoryRecordErrorDomain, 2));
            continue;
        }
        ASSERT_TRUE(loaded);
        const QJsonObject written = LXHistoryRecordDictionary(*loaded);
        EXPECT_EQ(written.value(QStringLiteral("createdAt")).toString(), QString::fromLatin1(row.written));
        const auto reloaded = LXHistoryRecordFromDictionary(written);
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(reloaded->createdAt(), loaded->createdAt());
        // The second write equals the first, so the load and write cycle is stable after one pass.
        EXPECT_EQ(LXHistoryRecordDictionary(*reloaded), written);
    }
}

TEST(LXHistoryRecordJson, WritesRecordsWithEmojiCutAtTheirCaps) {
    LXHistoryRecordFields f;
    f.identifier = QStringLiteral("R");
    f.sessionIdentifier = QStringLiteral("S");
    f.createdAt = QDateTime::currentDateTimeUtc();
    // The error message is capped at 500 UTF-16 units. Here 499 plus two emoji come to 503 units,
    // and a cut at 500 would split the first pair, so that whole pair is dropped and 499 units
    // remain.
    f.errorMessage = QString(499, QLatin1Char('x')) + QStringLiteral("🎤🎤");
    const QJsonObject written = LXHistoryRecordDictionary(*LXHistoryRecord::make(f));
    // The record goes through real JSON bytes and back, so the capped text must survive encoding.
    const QByteArray bytes = QJsonDocument(written).toJson();
    const auto reread = LXHistoryRecordFromDictionary(QJsonDocument::fromJson(bytes).object());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->errorMessage(), QString(499, QLatin1Char('x')));
}

// A capped text must come back from the file as it was written, or every load would change
// the record again.
TEST(LXHistoryRecordJson, CappedTextsAreTheSameAfterEveryLoad) {
    // In each row the cap lands just after white space. make must trim again after cutting, or the
    // next load would trim and change the record.
    const struct {
        const char *name;
        QString errorMessage;
        QString targetApp;
    } rows[] = {
        {"space at the cut", QString(499, QLatin1Char('e')) + QStringLiteral(" tail"),
         QString(255, QLatin1Char('a')) + QStringLiteral(" tail")},
        {"line break at the cut", QString(498, QLatin1Char('e')) + QStringLiteral("\n\nend"),
         QString(255, QLatin1Char('a')) + QStringLiteral("\r\nend")},
        {"ideographic space at the cut", QString(499, QLatin1Char('e')) + QStringLiteral("\u3000尾"),
         QString(250, QLatin1Char('a')) + QStringLiteral("\u3000\u3000\u3000\u3000\u3000\u3000尾")},
        {"space before a pair the cut drops", QString(498, QLatin1Char('e')) + QStringLiteral(" 🎤"),
         QString(254, QLatin1Char('a')) + QStringLiteral(" 🎤")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LXHistoryRecordFields f;
        f.identifier = QStringLiteral("R");
        f.sessionIdentifier = QStringLiteral("S");
        f.createdAt = QDateTime::currentDateTimeUtc();
        f.errorMessage = row.errorMessage;
        f.targetApp = row.targetApp;
        const auto made = LXHistoryRecord::make(f);
        ASSERT_TRUE(made);
        // Neither capped text may end in white space, including the ideographic space U+3000.
        EXPECT_FALSE(made->errorMessage().back().isSpace());
        EXPECT_FALSE(made->targetApp().back().isSpace());

        const QJsonObject written = LXHistoryRecordDictionary(*made);
        const auto loaded = LXHistoryRecordFromDictionary(written);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->errorMessage(), made->errorMessage());
        EXPECT_EQ(loaded->targetApp(), made->targetApp());
        // Writing the loaded record gives the same object as the first write.
        EXPECT_EQ(LXHistoryRecordDictionary(*loaded), written);
    }
}

// developerDiagnostics wins over audioMetrics whenever it is present. An empty object still wins
// and gives an empty map; only a JSON null falls back to the older key.
TEST(LXHistoryRecordJson, PrefersTheCurrentDiagnosticsKeyUnlessItIsNull) {
    const QJsonObject older{{QStringLiteral("retryCount"), 1}};
    const QJsonObject current{{QStringLiteral("reconnectCount"), 2}};
    struct Row {
        const char *name;
        QJsonValue developerDiagnostics;
        QVariantMap expected;
    };
    const Row rows[] = {
        {"both present", current, {{QStringLiteral("reconnectCount"), 2}}},
        {"current one empty", QJsonObject{}, {}},
        {"current one null", QJsonValue::Null, {{QStringLiteral("retryCount"), 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject object = storedRecord();
        object.insert(QStringLiteral("audioMetrics"), older);
        object.insert(QStringLiteral("developerDiagnostics"), row.developerDiagnostics);
        const auto record = LXHistoryRecordFromDictionary(object);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->developerDiagnostics(), row.expected);
    }
}

// Only a line spelt as the writer spells it is kept as the record's text; any other
// spelling of the same object is written anew, so the file never repeats it.
TEST(LXHistoryRecordJson, ALineIsKeptOnlyInTheWritersSpelling) {
    // The compact QJsonDocument spelling of the stored object is taken as the writer's spelling of
    // one line.
    const QByteArray written = QJsonDocument(storedRecord()).toJson(QJsonDocument::Compact);
    ASSERT_TRUE(LXHistoryTextIsInWrittenForm(written));
    const struct {
        const char *name;
        QByteArray text;
    } others[] = {
        {"a byte-order mark first", "\xEF\xBB\xBF" + written},
        {"white space around", " " + written},
        {"a carriage return last", written + "\r"},
        {"white space between tokens", QByteArray(written).replace("\":", "\": ")},
        {"a \\u escape", QByteArray(written).replace("Editor", "Edit\\u006fr")},
        {"an escaped slash", QByteArray(written).replace("Editor", "Edi\\/tor")},
        {"not UTF-8", QByteArray(written).replace("Editor", "Edit\xFFor")},
        {"a raw control character", QByteArray(written).replace("Editor", "Edi\ttor")},
        {"cut inside a string", written.left(written.indexOf("Editor") + 3)},
        {"not an object", "[]"},
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.name);
        EXPECT_FALSE(LXHistoryTextIsInWrittenForm(other.text));
        // The raw text is passed in as the line's own text. A record made from it must carry a
        // newly written text instead, never the other spelling.
        const auto record =
            LXHistoryRecordFromDictionary(QJsonDocument::fromJson(other.text).object(), nullptr, other.text);
        // Texts that do not parse into a valid record give no record, and only the equality check
        // applies to them.
        if (record) {
            EXPECT_NE(record->storedText(), other.text);
            EXPECT_TRUE(LXHistoryTextIsInWrittenForm(record->storedText()));
        }
    }
    // Escapes the writer itself uses keep the line.
    EXPECT_TRUE(LXHistoryTextIsInWrittenForm(QByteArray(written).replace("Editor", "E\\\"d\\\\i\\ntor")));
}
