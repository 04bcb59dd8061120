#pragma once

#include <QString>

// How the overview writes its numbers.

// Whole minutes, halves rounded up: "1小时30分钟", "2小时", "9分钟", "不到1分钟" for a
// positive time under half a minute, "0分钟" for none.
QString LXCCOverviewDurationDisplay(double seconds);

// "999", "1.2k", "1.2万", "2万".
QString LXCCOverviewCompactIntegerDisplay(double value);

// The integer with the thousands grouped as the user's locale groups them.
QString LXCCOverviewIntegerDisplay(quint64 value);
