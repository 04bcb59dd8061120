/*
 * Formats and parses ISO 8601 dates, always giving UTC, and reads a monotonic clock.
 */
#include "platform/Time.h"

#include <ctime>

namespace platform {

QString iso8601UtcMillis(const QDateTime &time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseIso8601(const QString &text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text without milliseconds fails the first parse and is tried again in the plain form.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, tv_sec 5 and tv_nsec 250000000 give 5.25.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace platform
