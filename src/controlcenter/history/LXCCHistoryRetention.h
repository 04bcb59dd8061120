#pragma once

#include "pipeline/LXHistoryRetentionImpact.h"

#include <QString>
#include <QStringList>

#include <limits>

// The retention select's titles, in menu order.
QStringList LXCCHistoryRetentionTitles();
// The days a title stands for: 0 keeps records without an age limit, the largest integer
// ("永不" and anything unknown) turns history off.
inline constexpr qint64 LXCCHistoryRetentionOff = std::numeric_limits<qint64>::max();
qint64 LXCCHistoryRetentionDaysForTitle(const QString &title);
// The title of a stored state; a value between two options shows the longer one.
QString LXCCHistoryRetentionTitle(bool enabled, qint64 days);

// The texts of the confirmation of a retention change that deletes records.
struct LXCCHistoryRetentionConfirmationText {
    QString message;
    QString informative;
};
// `exportedFileName` is the name of the package exported first, empty when none was.
LXCCHistoryRetentionConfirmationText LXCCHistoryRetentionConfirmation(qint64 days, qint64 maxEntries,
                                                                      const LXHistoryRetentionImpact &impact,
                                                                      const QString &exportedFileName);
