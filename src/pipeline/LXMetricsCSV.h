#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The text of one metrics value as every speed-record view and the CSV show it: missing or
// null gives the empty text, a text is unchanged, a number gives its shortest decimal text
// (a boolean 1 or 0), a list or map its compact JSON.
QString LXMetricsValue(const QVariantMap &record, const QString &key);

// The speed records as CSV: the 15 column headers, then one line a record in the order
// given, cells quoted as LXMetricsCSVCell does, lines joined by a line feed with none after
// the last. Elements that are not rows (JSON objects) are left out.
QString LXMetricsCSVForRecords(const QVariantList &records);
