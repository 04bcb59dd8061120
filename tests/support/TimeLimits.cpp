/*
 * Computes the factor by which tests stretch their upper time bounds, taken from an environment
 * override or the current load.
 */
#include "support/TimeLimits.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace testsupport {

double timeFactor() {
    bool set = false;
    const double chosen = qEnvironmentVariable("BRINDLECOVE_TEST_TIME_FACTOR").toDouble(&set);
    // A factor below 1, or a value that is not a number, falls back to the load.
    if (set && chosen >= 1)
        return chosen;
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (!loadAverage.open(QIODevice::ReadOnly))
        return 1;
    const double load = loadAverage.readAll().split(' ').value(0).toDouble();
    // Load 6 on 4 processors gives 1 + 6/4 = 2.5.
    return 1 + std::max(0.0, load) / std::max(1u, std::thread::hardware_concurrency());
}

int stretchedMs(int milliseconds) {
    // Rounded up, so 100 ms at factor 1.234 gives 124.
    return static_cast<int>(std::ceil(milliseconds * timeFactor()));
}

} // namespace testsupport
