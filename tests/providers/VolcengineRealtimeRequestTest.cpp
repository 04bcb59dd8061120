/*
 * Tests the JSON sent as the stream's full request and the handshake headers. The payload has
 * fixed user, audio and request sections; the audio section switches from raw PCM to Ogg Opus on
 * request, and hot words and corrections, when any survive filtering, are packed as a JSON string
 * under request.corpus.context. The resource ID follows the model name, and the credential's form
 * decides which header set carries it.
 */
#include "providers/LXVolcengineRealtimeRequest.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The context object the request carries as text, or an empty object when it has none.
QJsonObject contextOf(const QJsonObject &payload) {
    const QJsonObject request = payload.value("request").toObject();
    if (!request.contains("corpus"))
        return {};
    // The context arrives as a JSON string, so it is parsed a second time before its fields are
    // compared.
    return QJsonDocument::fromJson(request.value("corpus").toObject().value("context").toString().toUtf8())
        .object();
}

QStringList hotwordsOf(const QJsonObject &context) {
    QStringList words;
    for (const QJsonValue &entry : context.value("hotwords").toArray())
        words.append(entry.toObject().value("word").toString());
    return words;
}

TEST(VolcengineRequest, PlainRequestForEachTransport) {
    const QJsonObject request{
        {"model_name", "bigmodel"}, {"enable_itn", true},      {"enable_punc", true},   {"enable_ddc", false},
        {"enable_nonstream", true}, {"show_utterances", true}, {"result_type", "full"},
    };
    const auto expected = [&](const char *format, const char *codec) {
        return QJsonObject{
            {"user", QJsonObject{{"uid", "brindlecove"}}},
            {"audio",
             QJsonObject{
                 {"format", format}, {"codec", codec}, {"rate", 16000}, {"bits", 16}, {"channel", 1}}},
            {"request", request},
        };
    };
    EXPECT_EQ(LXVolcengineRealtimeRequestPayload({}), expected("pcm", "raw"));
    // Blank hot words and a correction with an empty wrong form are dropped, and with nothing left
    // the request carries no corpus at all.
    EXPECT_EQ(LXVolcengineRealtimeRequestPayloadWithHints({" \n", ""}, {{"", "x"}}), expected("pcm", "raw"));
    // Passing true as the transport flag changes only the audio format and codec, to ogg and opus.
    EXPECT_EQ(LXVolcengineRealtimeRequestPayloadWithHintsAndTransport({}, {}, true), expected("ogg", "opus"));
}

TEST(VolcengineRequest, HintsShareOneBudgetCorrectionsFirst) {
    // "forty" holds 39 characters, so with a one-letter prefix each wrong form below is 40 long.
    const QString forty(39, 'w');
    const QString eighty(80, 'r');
    QMap<QString, QString> thirtyTwo;
    for (int i = 0; i < 32; ++i)
        thirtyTwo.insert(QString("w%1").arg(i, 2, 10, QChar('0')), "r");
    struct Case {
        const char *name;
        QStringList hotwords;
        QMap<QString, QString> corrections;
        QStringList expectedHotwords;
        QJsonObject expectedCorrections;
    };
    // Corrections are packed before hot words and both are trimmed. The map holds "B…" before "a…"
    // by code point, yet "a…" is kept, so wrong forms are ranked case-insensitively; of "Teh" and
    // "teh", equal that way, only the first in map order survives. An entry that is too long is
    // skipped and a later shorter one is still tried, and of Word, WORD and word only the first is
    // kept.
    const Case cases[] = {
        {"trimmed, and a hot word equal to a wrong form is taken",
         {" 飞书 ", "teh"},
         {{" teh \n", " the "}},
         {"飞书", "teh"},
         {{"teh", "the"}}},
        {"32 corrections leave no room for a hot word",
         {"late"},
         thirtyTwo,
         {},
         [&] {
             QJsonObject all;
             for (auto it = thirtyTwo.begin(); it != thirtyTwo.end(); ++it)
                 all.insert(it.key(), it.value());
             return all;
         }()},
        {"exactly 240 characters fit, one more does not",
         {QString(79, 'a'), QString(80, 'b'), QString(79, 'c')},
         {{QString(80, 'x'), QString(1, 'y')}},
         {QString(79, 'a'), QString(79, 'c')},
         {{QString(80, 'x'), "y"}}},
        {"too long is skipped whole, a later short one still fits",
         {QString(81, 'l'), "Word", "WORD", "word"},
         {{"long", QString(81, 'r')}, {"ok", eighty}},
         {"Word"},
         {{"ok", eighty}}},
        {"wrong forms taken in case-insensitive order",
         {},
         {{"B" + forty, eighty}, {"a" + forty, eighty}},
         {},
         {{"a" + forty, eighty}}},
        {"a wrong form differing only in case is dropped",
         {},
         {{"Teh", "the"}, {"teh", "The"}},
         {},
         {{"Teh", "the"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject context =
            contextOf(LXVolcengineRealtimeRequestPayloadWithHints(c.hotwords, c.corrections));
        EXPECT_EQ(hotwordsOf(context), c.expectedHotwords);
        EXPECT_EQ(context.value("correct_words").toObject(), c.expectedCorrections);
        EXPECT_EQ(context.contains("hotwords"), !c.expectedHotwords.isEmpty());
        EXPECT_EQ(context.contains("correct_words"), !c.expectedCorrections.isEmpty());
    }
}

TEST(VolcengineRequest, ResourceIDFollowsTheModel) {
    // In these cases a name starting with volc. is used trimmed and lowercased, bigmodel and
    // doubao-asr-1.0 map to the bigasr resource, and every other name, empty or null included,
    // maps to the seedasr one.
    const std::pair<QString, QString> cases[] = {
        {" Volc.Custom \n", "volc.custom"},
        {"bigmodel", "volc.bigasr.sauc.duration"},
        {"doubao-asr-1.0", "volc.bigasr.sauc.duration"},
        {"seed-asr-streaming-2.0", "volc.seedasr.sauc.duration"},
        {"", "volc.seedasr.sauc.duration"},
        {QString(), "volc.seedasr.sauc.duration"},
    };
    for (const auto &[model, expected] : cases)
        EXPECT_EQ(LXVolcengineResourceIDForModel(model), expected) << model.toStdString();
}

TEST(VolcengineRequest, HandshakeHeadersFollowTheCredentialKind) {
    const QString key = "123e4567-e89b-42d3-a456-426614174000";
    QString withoutHyphens = key;
    withoutHyphens.remove('-');
    using Headers = QMap<QString, QString>;
    struct Case {
        const char *name;
        QString appID, credential;
        Headers expected;
    };
    // A hyphenated UUID counts as a new-style key and is sent alone as X-Api-Key, untrimmed;
    // without hyphens the same digits go as a legacy Access-Key beside the APP ID, and absent
    // values still produce empty legacy headers.
    const Case cases[] = {
        {"new-style key with blanks, no APP ID",
         "",
         " " + key + "\n",
         {{"X-Api-Resource-Id", "volc.seedasr.sauc.duration"},
          {"X-Api-Connect-Id", "CONN"},
          {"X-Api-Key", " " + key + "\n"}}},
        {"the same UUID without hyphens is a legacy token",
         "app",
         withoutHyphens,
         {{"X-Api-Resource-Id", "volc.seedasr.sauc.duration"},
          {"X-Api-Connect-Id", "CONN"},
          {"X-Api-App-Key", "app"},
          {"X-Api-Access-Key", withoutHyphens}}},
        {"absent values are empty",
         QString(),
         QString(),
         {{"X-Api-Resource-Id", "volc.seedasr.sauc.duration"},
          {"X-Api-Connect-Id", "CONN"},
          {"X-Api-App-Key", ""},
          {"X-Api-Access-Key", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXVolcengineHandshakeHeaders(c.appID, c.credential, "seed-asr-streaming-2.0", "CONN"),
                  c.expected);
    }
    // A null connection id becomes an empty header, and an empty model name still yields headers.
    EXPECT_EQ(LXVolcengineHandshakeHeaders("", key, "", QString()).value("X-Api-Connect-Id"), "");
}

} // namespace
