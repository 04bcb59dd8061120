/*
 * Maps the history retention select between titles and day counts, and builds the texts of the
 * confirmation shown before a change deletes records.
 */
#include "controlcenter/history/LXCCHistoryRetention.h"

QStringList LXCCHistoryRetentionTitles() {
    return {QStringLiteral("永不"),   QStringLiteral("24小时"), QStringLiteral("一周"),
            QStringLiteral("一个月"), QStringLiteral("365天"),  QStringLiteral("永久")};
}

qint64 LXCCHistoryRetentionDaysForTitle(const QString &title) {
    // "一天" and "一年" are accepted alongside the menu titles. Anything unmatched, including "永不",
    // yields LXCCHistoryRetentionOff.
    if (title == QStringLiteral("24小时") || title == QStringLiteral("一天"))
        return 1;
    if (title == QStringLiteral("一周"))
        return 7;
    if (title == QStringLiteral("一个月"))
        return 30;
    if (title == QStringLiteral("365天") || title == QStringLiteral("一年"))
        return 365;
    if (title == QStringLiteral("永久"))
        return 0;
    return LXCCHistoryRetentionOff;
}

QString LXCCHistoryRetentionTitle(bool enabled, qint64 days) {
    if (!enabled)
        return QStringLiteral("永不");
    // Days of 0 or less, or over 365, show as permanent. Other values round up to the next option:
    // 10 days shows "一个月" and 100 shows "365天".
    if (days <= 0 || days > 365)
        return QStringLiteral("永久");
    if (days == 1)
        return QStringLiteral("24小时");
    if (days <= 7)
        return QStringLiteral("一周");
    if (days <= 30)
        return QStringLiteral("一个月");
    return QStringLiteral("365天");
}

LXCCHistoryRetentionConfirmationText LXCCHistoryRetentionConfirmation(qint64 days, qint64 maxEntries,
                                                                      const LXHistoryRetentionImpact &impact,
                                                                      const QString &exportedFileName) {
    LXCCHistoryRetentionConfirmationText text;
    text.message = exportedFileName.isEmpty() ? QStringLiteral("修改后会删除部分历史记录")
                                              : QStringLiteral("历史记录已导出，确认修改？");
    // This clause fills %4, directly after the removed count.
    const QString recordings =
        impact.removedRecordingCount > 0
            ? QStringLiteral("，其中 %1 条带有本地录音").arg(impact.removedRecordingCount)
            : QStringLiteral("，没有对应的本地录音");
    // Each arg call fills the lowest remaining placeholder, so the calls must stay in this order:
    // title, limit, removed count, recordings clause, retained count.
    text.informative = QStringLiteral("新设置为“%1、最多 %2 条”。将立即删除 %3 条历史记录%4，并保留最新 %5 "
                                      "条。删除后无法在 App 内恢复。")
                           .arg(LXCCHistoryRetentionTitle(true, days))
                           .arg(maxEntries)
                           .arg(impact.removedRecordCount)
                           .arg(recordings)
                           .arg(impact.retainedRecordCount);
    if (!exportedFileName.isEmpty())
        text.informative += QStringLiteral("\n\n已先导出：%1").arg(exportedFileName);
    return text;
}
