/*
 * Every reading and every step of arithmetic first converts the instant into the calendar's zone,
 * so days, hours and added days or months follow that zone's wall clock rather than the instant's
 * own. Week and month starts take the instant's local date, move it back to Monday or to the 1st,
 * and ask for that date's first instant.
 */
#include "controlcenter/overview/LXCCOverviewCalendar.h"

LXCCOverviewCalendar::LXCCOverviewCalendar() : m_zone(QTimeZone::systemTimeZone()) {}

LXCCOverviewCalendar::LXCCOverviewCalendar(const QTimeZone &zone) : m_zone(zone) {}

QDate LXCCOverviewCalendar::day(const QDateTime &instant) const {
    return instant.toTimeZone(m_zone).date();
}

int LXCCOverviewCalendar::hour(const QDateTime &instant) const {
    return instant.toTimeZone(m_zone).time().hour();
}

QDateTime LXCCOverviewCalendar::startOfDay(const QDate &day) const {
    // A midnight that a daylight-saving jump skips starts the day at the first instant after it.
    return day.startOfDay(m_zone);
}

QDateTime LXCCOverviewCalendar::startOfWeek(const QDateTime &instant) const {
    const QDate today = day(instant);
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday): a Thursday steps back 3 days, and a Monday
    // stays where it is.
    return startOfDay(today.addDays(1 - today.dayOfWeek()));
}

QDateTime LXCCOverviewCalendar::startOfMonth(const QDateTime &instant) const {
    const QDate today = day(instant);
    return startOfDay(QDate(today.year(), today.month(), 1));
}

QDateTime LXCCOverviewCalendar::addingDays(const QDateTime &instant, int days) const {
    return instant.toTimeZone(m_zone).addDays(days);
}

QDateTime LXCCOverviewCalendar::addingMonths(const QDateTime &instant, int months) const {
    return instant.toTimeZone(m_zone).addMonths(months);
}
