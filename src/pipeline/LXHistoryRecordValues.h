#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Value helpers shared by the history record, its JSON form and the history store.

// A string trimmed of white space and line breaks at both ends; any value that is not a
// string (an invalid QVariant included) gives the empty, non-null text.
QString LXHTrimmedString(const QVariant &value);

// LXHTrimmedString, cut to at most `maximumLength` UTF-16 code units (one fewer where the
// cut would split a surrogate pair) and trimmed again; null when empty.
QString LXHOptionalTrimmedString(const QVariant &value, qsizetype maximumLength);

// Finite and >= 0; negative zero passes.
bool LXHDurationIsValid(double seconds);

bool LXHObjectIsString(const QVariant &value);
// Numbers of any width and booleans.
bool LXHObjectIsNumber(const QVariant &value);

// Whether the date can be written in the stored form: valid, and in the years 1 to 9999
// once it is in UTC (an offset can push a date near either end outside them).
bool LXHDateIsStorable(const QDateTime &date);
// "2026-12-16T06:48:53.123Z": UTC with a millisecond fraction.
QString LXHFormatDate(const QDateTime &date);
// Only the form with a fraction of a second and a time-zone designator ("Z" or an
// offset); an invalid QDateTime for anything else.
QDateTime LXHParseDate(const QString &text);
