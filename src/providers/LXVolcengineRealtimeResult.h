#pragma once

#include "providers/LXVolcengineRealtimeFrames.h"

#include <QJsonValue>
#include <QString>

// What one response of the Volcengine streaming recognizer says about the transcript.
struct LXVolcengineRealtimeResult {
    // "payload"."result"."text" trimmed of white space and line breaks; empty when absent or
    // not text.
    QString text;
    // "definite" of the last utterance: a boolean, a number (not 0) or a text read as a
    // boolean; false when absent.
    bool definite = false;
    // The server's last response: flags 3, or a negative sequence.
    bool isFinal = false;
};

LXVolcengineRealtimeResult LXVolcengineRealtimeReadResult(const LXVolcengineRealtimeServerFrame &frame);

// A loose boolean: true, a number other than 0, or a text that begins (after blanks, a sign
// and leading zeros) with Y, y, T, t or a digit 1-9.
bool LXVolcengineLooseBoolean(const QJsonValue &value);
