#pragma once

#include <QByteArray>

// A history.json of `count` records of the program's own shape, newest first: Chinese
// and English dictations with every developer diagnostic filled, about 2.4 kB a record.
QByteArray LXBenchHistoryFile(int count);
