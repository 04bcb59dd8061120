#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

// The calendar every overview number is counted in: Gregorian, weeks from Monday, in one time
// zone (the system's local one unless a caller names another). Day and month arithmetic keeps
// the wall-clock time, so a day across a daylight-saving change lasts 23 or 25 hours.
class LXCCOverviewCalendar {
public:
    LXCCOverviewCalendar();
    explicit LXCCOverviewCalendar(const QTimeZone &zone);

    QTimeZone timeZone() const { return m_zone; }

    // The calendar day and the hour (0 to 23) of an instant.
    QDate day(const QDateTime &instant) const;
    int hour(const QDateTime &instant) const;

    // The first instant of a day, of the week (Monday) and of the month holding an instant.
    QDateTime startOfDay(const QDate &day) const;
    QDateTime startOfWeek(const QDateTime &instant) const;
    QDateTime startOfMonth(const QDateTime &instant) const;

    QDateTime addingDays(const QDateTime &instant, int days) const;
    QDateTime addingMonths(const QDateTime &instant, int months) const;

private:
    QTimeZone m_zone;
};
