/*
 * Reads one server frame of the streaming recognizer into a transcript result. The result says
 * whether the frame is the last response, gives the trimmed text of "payload"."result", and gives
 * the "definite" mark of its last utterance. A loose boolean reader lets that mark arrive as a
 * JSON boolean, a number or a text.
 */
#include "providers/LXVolcengineRealtimeResult.h"

#include "platform/Text.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Skips leading white space, one sign and any run of zeros, then decides on the first character
// left. For example, " -007" reaches '7' and is true, "000" and "" run out of characters and are
// false, and "0x1" stops at 'x' and is false.
bool textAsBoolean(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i == text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

} // namespace

// Arrays, objects, null and undefined all read as false.
bool LXVolcengineLooseBoolean(const QJsonValue &value) {
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString())
        return textAsBoolean(value.toString());
    return false;
}

LXVolcengineRealtimeResult LXVolcengineRealtimeReadResult(const LXVolcengineRealtimeServerFrame &frame) {
    LXVolcengineRealtimeResult result;
    result.isFinal =
        frame.flags == LXVolcengineFlagsLastWithSequence || (frame.sequence && *frame.sequence < 0);

    // A missing or non-object payload, or a missing or non-object "result", leaves text empty and
    // definite false. isFinal is still set, so a final frame without a body can still end the
    // stream.
    const QJsonValue resultValue = frame.payload && frame.payload->isObject()
                                       ? frame.payload->toObject().value(QStringLiteral("result"))
                                       : QJsonValue();
    if (!resultValue.isObject())
        return result;
    const QJsonObject body = resultValue.toObject();
    const QJsonValue text = body.value(QStringLiteral("text"));
    result.text = text.isString() ? platform::trimmed(text.toString()) : QStringLiteral("");
    const QJsonValue utterances = body.value(QStringLiteral("utterances"));
    if (utterances.isArray() && !utterances.toArray().isEmpty()) {
        const QJsonValue last = utterances.toArray().last();
        if (last.isObject())
            result.definite = LXVolcengineLooseBoolean(last.toObject().value(QStringLiteral("definite")));
    }
    return result;
}
