/*
 * Checks the pure helpers behind the realtime protocol: the run-task and finish-task builders, the
 * conversion of a JSON scalar to a string, the sentence accumulator, and the test for models that
 * accept recognition context. The builders are compared as compact JSON, whose keys Qt writes in
 * sorted order, so the expected strings are alphabetical rather than in insertion order.
 */
#include "providers/LXAliyunRealtimeMessages.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace {

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Leaves sentence_id out entirely when id is undefined, so a sentence without a number can be
// tested.
QJsonObject sentence(const QJsonValue &id, const QJsonValue &text, bool sentenceEnd = false) {
    QJsonObject object{{QStringLiteral("text"), text}, {QStringLiteral("sentence_end"), sentenceEnd}};
    if (!id.isUndefined())
        object.insert(QStringLiteral("sentence_id"), id);
    return object;
}

TEST(AliyunRealtimeMessages, RunTaskCarriesTheStreamingParametersAndContextOnlyForContextModels) {
    // Context is trimmed and wrapped as one user message with an input_text item; the streaming
    // parameters add heartbeat, zh and en hints, and turn semantic punctuation off.
    EXPECT_EQ(compact(LXAliyunRealtimeRunTaskPayloadWithContextAndFormat("T-1", "fun-asr-realtime", " 场景\n",
                                                                         "pcm")),
              R"({"header":{"action":"run-task","streaming":"duplex","task_id":"T-1"},)"
              R"("payload":{"function":"recognition","input":{"context":[{"content":[{"text":"场景",)"
              R"("type":"input_text"}],"role":"user"}]},"model":"fun-asr-realtime","parameters":)"
              R"({"format":"pcm","heartbeat":true,"language_hints":["zh","en"],"sample_rate":16000,)"
              R"("semantic_punctuation_enabled":false},"task":"asr","task_group":"audio"}})");

    // Context survives only for the context models and only when it is not blank. The model check
    // ignores case and surrounding blanks, yet the model is sent unchanged. An empty model is
    // replaced by fun-asr-realtime but still gets no context, since the check sees the empty name.
    // The format is lowercased, and an unknown one such as ogg becomes pcm.
    const struct {
        const char *model;
        const char *context;
        const char *format;
        bool hasContext;
        const char *sentModel;
        const char *sentFormat;
    } cases[] = {
        {"fun-asr", "词", "pcm", false, "fun-asr", "pcm"},
        {"  Fun-ASR-Realtime ", "词", "pcm", true, "  Fun-ASR-Realtime ", "pcm"},
        {"fun-asr-realtime-2025-11-07", "词", "pcm", true, "fun-asr-realtime-2025-11-07", "pcm"},
        {"fun-asr-realtime-2026-01-01", "词", "pcm", false, "fun-asr-realtime-2026-01-01", "pcm"},
        {"fun-asr-realtime", " \n ", "pcm", false, "fun-asr-realtime", "pcm"},
        {"", "词", "OPUS", false, "fun-asr-realtime", "opus"},
        {"fun-asr-realtime", "", "ogg", false, "fun-asr-realtime", "pcm"},
    };
    for (const auto &c : cases) {
        const QJsonObject payload =
            LXAliyunRealtimeRunTaskPayloadWithContextAndFormat("T", c.model, c.context, c.format)["payload"]
                .toObject();
        EXPECT_EQ(payload["input"].toObject().contains("context"), c.hasContext) << c.model;
        EXPECT_EQ(payload["model"].toString(), QString::fromUtf8(c.sentModel)) << c.model;
        EXPECT_EQ(payload["parameters"].toObject()["format"].toString(), QString::fromLatin1(c.sentFormat))
            << c.model;
    }
    // A model without context support drops a non-empty context.
    EXPECT_TRUE(LXAliyunRealtimeRunTaskPayloadWithContext("T", "fun-asr", "词")
                    .value("payload")
                    .toObject()
                    .value("input")
                    .toObject()
                    .isEmpty());
    // A null task id is written as an empty string.
    EXPECT_EQ(
        LXAliyunRealtimeRunTaskPayload(QString(), "m").value("header").toObject().value("task_id").toString(),
        QString(""));
}

TEST(AliyunRealtimeMessages, FinishTaskAndScalarText) {
    EXPECT_EQ(
        compact(LXAliyunRealtimeFinishTaskPayload("T-1")),
        R"({"header":{"action":"finish-task","streaming":"duplex","task_id":"T-1"},"payload":{"input":{}}})");
    EXPECT_EQ(
        compact(LXAliyunRealtimeFinishTaskPayload(QString())),
        R"({"header":{"action":"finish-task","streaming":"duplex","task_id":""},"payload":{"input":{}}})");

    // Strings pass through and numbers are formatted as text (42, 1.5); booleans, objects and
    // undefined give no value.
    EXPECT_EQ(LXAliyunRealtimeString(QJsonValue("abc")), QString("abc"));
    EXPECT_EQ(LXAliyunRealtimeString(QJsonValue(42)), QString("42"));
    EXPECT_EQ(LXAliyunRealtimeString(QJsonValue(1.5)), QString("1.5"));
    EXPECT_FALSE(LXAliyunRealtimeString(QJsonValue(true)));
    EXPECT_FALSE(LXAliyunRealtimeString(QJsonValue(QJsonObject())));
    EXPECT_FALSE(LXAliyunRealtimeString(QJsonValue()));
}

// applySentence returns the transcript after each step, and latestTranscript must agree with it.
// Unlike the one-shot call, sentences are ordered by number: id 2 "B" then id 1 "A" reads "AB". A
// final text is not overwritten by a later partial, and a blank text or a heartbeat object changes
// nothing. A textual id counts by its leading digits ("12abc" is 12), and a sentence with no id
// sorts ahead of 3.
TEST(AliyunRealtimeMessages, AccumulatorOrdersSentencesAndKeepsFinalTexts) {
    const QJsonValue none(QJsonValue::Undefined);
    const struct {
        const char *name;
        std::vector<QJsonValue> sentences;
        std::vector<const char *> transcripts; // after each sentence
    } cases[] = {
        {"later sentence first", {sentence(2, "B"), sentence(1, "A")}, {"B", "AB"}},
        {"final kept against partial, replaced by final",
         {sentence(1, "A", true), sentence(1, "B"), sentence(1, "C", true)},
         {"A", "A", "C"}},
        {"blank text and heartbeat change nothing",
         {sentence(1, "A"), sentence(2, "  \n"),
          QJsonObject{{"text", "X"}, {"sentence_id", 3}, {"heartbeat", true}}},
         {"A", "A", "A"}},
        {"numbered by text or missing",
         {sentence("3", "C"), sentence(3, "D"), sentence(none, "Z")},
         {"C", "D", "ZD"}},
        {"text with leading digits as number", {sentence("12abc", "L"), sentence(2, "S")}, {"L", "SL"}},
        {"numeric text and trimming", {sentence(1, QJsonValue(7)), sentence(2, " 好 ")}, {"7", "7好"}},
        {"not an object", {QJsonValue("text"), sentence(1, "A")}, {"", "A"}},
    };
    for (const auto &c : cases) {
        LXAliyunRealtimeTranscriptAccumulator accumulator;
        ASSERT_EQ(c.sentences.size(), c.transcripts.size()) << c.name;
        for (size_t i = 0; i < c.sentences.size(); ++i) {
            EXPECT_EQ(accumulator.applySentence(c.sentences[i]), QString::fromUtf8(c.transcripts[i]))
                << c.name << " step " << i;
            EXPECT_EQ(accumulator.latestTranscript(), QString::fromUtf8(c.transcripts[i])) << c.name;
        }
    }
}

// Only fun-asr-realtime and its 2025-11-07 snapshot qualify, compared after trimming and without
// regard to case; other snapshots and a null name do not.
TEST(AliyunRealtimeMessages, ContextModelsAreExactlyTheTwoNames) {
    EXPECT_TRUE(LXAliyunRealtimeModelSupportsRecognitionContext(" FUN-ASR-REALTIME\n"));
    EXPECT_TRUE(LXAliyunRealtimeModelSupportsRecognitionContext("fun-asr-realtime-2025-11-07"));
    EXPECT_FALSE(LXAliyunRealtimeModelSupportsRecognitionContext("fun-asr"));
    EXPECT_FALSE(LXAliyunRealtimeModelSupportsRecognitionContext("fun-asr-realtime-2025-12-01"));
    EXPECT_FALSE(LXAliyunRealtimeModelSupportsRecognitionContext(QString()));
}

} // namespace
