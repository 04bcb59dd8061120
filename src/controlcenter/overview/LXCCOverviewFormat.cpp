/*
 * Turns durations and counts into the overview's Chinese display texts.
 */
#include "controlcenter/overview/LXCCOverviewFormat.h"

#include <QLocale>

#include <cmath>

QString LXCCOverviewDurationDisplay(double seconds) {
    // Rounds to whole minutes and clamps negatives to zero: 89.5 s is 1.49 minutes and gives 1,
    // while 90 s gives 2.
    const long long minutes = std::max(0LL, std::llround(seconds / 60));
    if (seconds > 0 && minutes == 0)
        return QStringLiteral("不到1分钟");
    const long long hours = minutes / 60;
    const long long rest = minutes % 60;
    if (hours > 0 && rest > 0)
        return QStringLiteral("%1小时%2分钟").arg(hours).arg(rest);
    if (hours > 0)
        return QStringLiteral("%1小时").arg(hours);
    return QStringLiteral("%1分钟").arg(rest);
}

QString LXCCOverviewCompactIntegerDisplay(double value) {
    if (value >= 10000) {
        const double tenThousands = value / 10000;
        // A value within 0.05 of a whole number drops the decimal: 19,980 gives 1.998 and "2万",
        // while 19,400 gives 1.94 and "1.9万".
        if (std::fabs(tenThousands - std::round(tenThousands)) < 0.05)
            return QString::asprintf("%.0f万", tenThousands);
        return QString::asprintf("%.1f万", tenThousands);
    }
    if (value >= 1000)
        return QString::asprintf("%.1fk", value / 1000);
    return QString::asprintf("%.0f", value);
}

QString LXCCOverviewIntegerDisplay(quint64 value) {
    const QString text = QLocale().toString(value);
    return text.isEmpty() ? QString::number(value) : text;
}
