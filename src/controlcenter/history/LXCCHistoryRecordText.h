#pragma once

#include "kit/LXCCProviderNames.h"
#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Day groups of the history list, in list order.
inline const QString LXCCHistorySectionToday = QStringLiteral("today");
inline const QString LXCCHistorySectionYesterday = QStringLiteral("yesterday");
inline const QString LXCCHistorySectionDayBeforeYesterday = QStringLiteral("day-before-yesterday");
inline const QString LXCCHistorySectionEarlier = QStringLiteral("earlier");
const QList<QString> &LXCCHistorySectionOrder();

// The day groups of creation times seen at `now` (local calendar); no date, and dates after
// today, are "earlier". The days' bounds are worked out once, and each record is placed by
// comparing instants, with no calendar conversion of its own.
class LXCCHistoryDayGroups {
public:
    explicit LXCCHistoryDayGroups(const QDateTime &now);
    // The group's place in LXCCHistorySectionOrder.
    qsizetype sectionIndex(const QDateTime &createdAt) const;

private:
    // Starts of the day before yesterday, yesterday, today and tomorrow, in ms since the epoch.
    qint64 starts_[4];
};
QString LXCCHistorySectionTitle(const QString &sectionIdentifier);
// The time a row shows ("14:07", "昨天 09:05", "3月7日 08:15", "2024年12月30日 23:59").
QString LXCCHistoryListTimeText(const QDateTime &createdAt, const QString &sectionIdentifier,
                                const QDateTime &now);

// Both non-empty and the text contains the query, ignoring case and accents.
bool LXCCHistoryTextMatchesQuery(const QString &text, const QString &query);
// Where the trimmed query occurs in the text, ignoring case and accents, as ranges of the
// original text (start, length), from `from` on; occurrences do not overlap.
QList<std::pair<qsizetype, qsizetype>> LXCCHistoryQueryRanges(const QString &text, const QString &query,
                                                              qsizetype from = 0);
// The text on one line: line breaks become spaces, the ends trimmed.
QString LXCCHistoryNormalizedPreviewText(const QString &text);

// A row's one-line text: the final text (else the raw transcript), or, for a query, the first
// field that holds it behind a prefix naming that field ("原始转写 · ", "App · "...).
struct LXCCHistoryPreview {
    QString text;
    qsizetype prefixLength = 0;
};
LXCCHistoryPreview LXCCHistorySearchAwarePreview(const std::optional<LXHistoryRecord> &record,
                                                 const QString &query);

// A record without text that is no failure (no speech, cancelled, nothing generated).
bool LXCCHistoryRecordIsNeutralNoText(const std::optional<LXHistoryRecord> &record);
// The record failed for a reason of the system (network, service, keys) or without text.
bool LXCCHistoryRecordShowsSystemWarning(const std::optional<LXHistoryRecord> &record);

// "provider · model", one of them when the other is missing or equal, "已跳过" for a
// skipped step, "—" when there is nothing.
QString LXCCHistoryModelWithProvider(const QString &provider, const QString &model, bool transcription);
// The style label in today's words ("润色风格2", "自定义风格").
QString LXCCHistoryPolishLevelDisplay(const QString &level);
// The explanation under the detail: the status of a neutral record or the error text.
QString LXCCHistoryResultMessage(const std::optional<LXHistoryRecord> &record);
