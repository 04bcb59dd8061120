/*
 * Tests how a parsed response frame becomes transcript text, a definite flag and an end-of-stream
 * flag.
 */
#include "providers/LXVolcengineRealtimeResult.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Builds a JSON response frame of type 9; the defaults, flags 1 and sequence 2, do not end the
// stream.
LXVolcengineRealtimeServerFrame responseFrame(const QJsonValue &payload, quint8 flags = 1,
                                              std::optional<qint32> sequence = 2) {
    LXVolcengineRealtimeServerFrame frame;
    frame.messageType = 9;
    frame.flags = flags;
    frame.serialization = 1;
    frame.sequence = sequence;
    frame.payload = payload;
    return frame;
}

QJsonObject withResult(const QJsonValue &result) {
    return QJsonObject{{"result", result}};
}

// Only the last utterance's flag varies while the first is always true, so the cases show that the
// last one decides.
QJsonObject definiteLast(const QJsonValue &definite) {
    return QJsonObject{
        {"text", " 你好\n"},
        {"utterances", QJsonArray{QJsonObject{{"definite", true}}, QJsonObject{{"definite", definite}}}}};
}

TEST(VolcengineRealtimeResult, ReadsTextAndTheLastUtterancesDefiniteFlag) {
    struct Case {
        const char *name;
        LXVolcengineRealtimeServerFrame frame;
        QString text;
        bool definite;
        bool isFinal;
    };
    // Text is trimmed, and a non-string text or a non-object result reads as empty. A definite
    // flag given as the number 2 or the text " +0Yes" counts as true, and "no" as false. The
    // stream is final when flags are 3 or the sequence is negative, but not when there is no
    // sequence.
    const Case cases[] = {
        {"trimmed text, last utterance decides", responseFrame(withResult(definiteLast(false))), "你好",
         false, false},
        {"definite as a number", responseFrame(withResult(definiteLast(2))), "你好", true, false},
        {"definite as text", responseFrame(withResult(definiteLast(" +0Yes"))), "你好", true, false},
        {"definite text that reads false", responseFrame(withResult(definiteLast("no"))), "你好", false,
         false},
        {"no utterances", responseFrame(withResult(QJsonObject{{"text", "a"}})), "a", false, false},
        {"text that is not text", responseFrame(withResult(QJsonObject{{"text", 5}})), "", false, false},
        {"result not an object", responseFrame(withResult(QJsonArray{1})), "", false, false},
        {"payload an array", responseFrame(QJsonArray{}), "", false, false},
        {"flags 3 end the stream", responseFrame(withResult(QJsonObject{{"text", "a"}}), 3, 5), "a", false,
         true},
        {"so does a negative sequence", responseFrame(QJsonObject{}, 1, -4), "", false, true},
        {"no sequence is not final", responseFrame(QJsonObject{}, 0, std::nullopt), "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LXVolcengineRealtimeResult result = LXVolcengineRealtimeReadResult(c.frame);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.definite, c.definite);
        EXPECT_EQ(result.isFinal, c.isFinal);
    }
}

} // namespace
