/*
 * Builds the history records the page tests use: fixed local times, a field set with plain
 * defaults and shortcuts that turn the fields into a record. It also lets GoogleTest print QString
 * values.
 */
#pragma once

#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>

#include <ostream>

// GoogleTest uses this overload to show a QString in a failure message as quoted UTF-8 text.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace historytest {

// A local wall-clock time.
inline QDateTime local(int year, int month, int day, int hour = 12, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The fixed "now" of the tests: a Wednesday afternoon.
inline QDateTime now() {
    // A fixed local time makes any result that depends on the current time repeatable.
    return local(2026, 6, 10, 15, 30);
}

// A record with the given texts; every other field plain.
inline LXHistoryRecordFields fields(const QString &identifier, const QDateTime &createdAt,
                                    const QString &finalText = QStringLiteral("今天天气很好"),
                                    const QString &rawTranscript = QStringLiteral("今天 天气 很好")) {
    LXHistoryRecordFields f;
    f.identifier = identifier;
    // The session identifier follows the record's, so "r1" gets "session-r1".
    f.sessionIdentifier = QStringLiteral("session-") + identifier;
    f.createdAt = createdAt;
    f.finalText = finalText;
    f.rawTranscript = rawTranscript;
    f.transcribeProvider = QStringLiteral("aliyun-qwen");
    f.transcribeModel = QStringLiteral("qwen3-asr-flash");
    f.polishProvider = QStringLiteral("deepseek");
    f.polishModel = QStringLiteral("deepseek-chat");
    f.polishLevel = QStringLiteral("2");
    f.status = LXHistoryStatusCompleted;
    return f;
}

inline LXHistoryRecord make(const LXHistoryRecordFields &f) {
    // The result of LXHistoryRecord::make is unwrapped without a check, so the fields passed in
    // must be ones it accepts.
    return *LXHistoryRecord::make(f);
}

// Shortcut for a record whose raw transcript keeps its default.
inline LXHistoryRecord record(const QString &identifier, const QDateTime &createdAt,
                              const QString &finalText = QStringLiteral("今天天气很好")) {
    return make(fields(identifier, createdAt, finalText));
}

} // namespace historytest
