#pragma once

#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QTimeZone>

#include <ostream>

// Failing comparisons of texts print the text.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace overviewtest {

// A wall-clock time in a named zone.
inline QDateTime at(const char *zone, int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(zone));
}

// The zone and the clock of the overview's tests: Wednesday 16 December 2026, 15:00 in
// Shanghai.
inline const char *const kZone = "Asia/Shanghai";
inline QDateTime fixedNow() {
    return at(kZone, 2026, 12, 16, 15);
}

// A history record with the fields the overview reads.
inline LXHistoryRecord record(const QDateTime &createdAt, const QString &finalText = QStringLiteral("字"),
                              double recordingSeconds = 0, double totalSeconds = 0,
                              const QString &targetApp = QString()) {
    static int serial = 0;
    LXHistoryRecordFields fields;
    fields.identifier = QStringLiteral("record-%1").arg(++serial);
    fields.sessionIdentifier = fields.identifier;
    fields.createdAt = createdAt;
    fields.finalText = finalText;
    fields.recordingSeconds = recordingSeconds;
    fields.totalSeconds = totalSeconds;
    fields.targetApp = targetApp;
    return *LXHistoryRecord::make(fields);
}

// `count` characters of Chinese text.
inline QString characters(int count) {
    return QString(count, QChar(0x5b57));
}

} // namespace overviewtest
