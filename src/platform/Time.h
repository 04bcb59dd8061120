#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// "2026-12-16T06:48:53.123Z": UTC with milliseconds, the form every stored date uses.
QString iso8601UtcMillis(const QDateTime &time);
// Accepts the form above and ISO 8601 without milliseconds or with an offset; an
// invalid QDateTime when the text is not such a date.
QDateTime parseIso8601(const QString &text);

// Seconds on a clock that never goes backwards, for measuring durations.
double monotonicSeconds();

} // namespace platform
