/*
 * Holds the history page's query, filter, selection, collapsed day groups and favourites, and
 * turns the store's records into what the list shows. filteredRecords applies the query and the
 * filter. recordsNarrowedFrom re-matches only the records already listed. planList groups the
 * records by day, decides which headers and rows show, and settles the selection. Favourites are
 * read from the defaults on first use and written back sorted after each change. Collapsed groups
 * live only in memory.
 */
#include "controlcenter/history/LXCCHistoryPageState.h"

#include "audio/LXRecordingArchive.h"
#include "controlcenter/history/LXCCHistoryRecordText.h"
#include "pipeline/LXHistorySearch.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QVariantList>

#include <algorithm>

LXCCHistoryPageState::LXCCHistoryPageState(platform::Defaults &defaults) : defaults_(defaults) {}

// Segments 0, 1 and 2 are used as they are. Any other value, e.g. -1 or 3, means all.
int LXCCHistoryPageState::normalizedFilterKind(int segment) {
    return segment < 0 || segment > 2 ? LXCCHistoryFilterAll : segment;
}

bool LXCCHistoryPageState::isNarrowed() const {
    return !platform::isBlank(query) || filterKind != LXCCHistoryFilterAll;
}

// Loaded once. Only non-empty string entries of a stored list are taken, so a stored value of
// another type gives an empty set. Later changes edit favorites_ directly.
const QSet<QString> &LXCCHistoryPageState::favoriteIdentifiers() {
    if (!favorites_) {
        QSet<QString> loaded;
        const QVariant stored = defaults_.object(LXCCHistoryFavoritesDefaultsKey);
        if (stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList) {
            for (const QVariant &entry : stored.toList()) {
                if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty())
                    loaded.insert(entry.toString());
            }
        }
        favorites_ = loaded;
    }
    return *favorites_;
}

bool LXCCHistoryPageState::isFavorite(const QString &identifier) {
    return favoriteIdentifiers().contains(identifier);
}

std::optional<bool> LXCCHistoryPageState::toggleFavorite(const QString &identifier) {
    if (identifier.isEmpty())
        return std::nullopt;
    // Makes sure favorites_ is loaded before it is dereferenced. The answer is the record's new
    // state.
    favoriteIdentifiers();
    const bool becomes = !favorites_->contains(identifier);
    if (becomes)
        favorites_->insert(identifier);
    else
        favorites_->remove(identifier);
    persistFavorites();
    return becomes;
}

void LXCCHistoryPageState::removeFavorite(const QString &identifier) {
    favoriteIdentifiers();
    favorites_->remove(identifier);
    persistFavorites();
}

void LXCCHistoryPageState::clearFavorites() {
    favorites_ = QSet<QString>();
    persistFavorites();
}

// Keeps only the favourites that still name a record. Since the intersection can only shrink,
// equal sizes mean nothing was dropped, and the defaults are then not written.
void LXCCHistoryPageState::pruneFavorites(const QList<LXHistoryRecord> &existing) {
    QSet<QString> identifiers;
    for (const LXHistoryRecord &record : existing) {
        if (!record.identifier().isEmpty())
            identifiers.insert(record.identifier());
    }
    const QSet<QString> kept = favoriteIdentifiers() & identifiers;
    if (kept.size() == favorites_->size())
        return;
    favorites_ = kept;
    persistFavorites();
}

void LXCCHistoryPageState::persistFavorites() {
    // Sorted so the stored list has a fixed order whatever the set's iteration order.
    QStringList sorted(favorites_->cbegin(), favorites_->cend());
    std::sort(sorted.begin(), sorted.end());
    defaults_.set(LXCCHistoryFavoritesDefaultsKey, QVariant(sorted).toList());
}

bool LXCCHistoryPageState::toggleSection(const QString &sectionIdentifier) {
    if (sectionIdentifier.isEmpty())
        return false;
    // QSet::remove reports whether the identifier was there. When it was not, the group becomes
    // collapsed.
    if (!collapsed_.remove(sectionIdentifier))
        collapsed_.insert(sectionIdentifier);
    return true;
}

QList<LXHistoryRecord> LXCCHistoryPageState::filteredRecords(const LXHistoryStore &store,
                                                             const QSet<QString> &recordingBaseNames) {
    QList<LXHistoryRecord> kept;
    // A null query is passed to the store as an empty string.
    for (const LXHistoryRecord &record : store.recordsMatchingQuery(query.isNull() ? QString("") : query)) {
        if (filterKind == LXCCHistoryFilterWithRecording) {
            // A record is kept only if it has a session identifier and that identifier, passed
            // through LXRASafeSessionIdentifier, is the base name of an archived recording file.
            if (record.sessionIdentifier().isEmpty() ||
                !recordingBaseNames.contains(LXRASafeSessionIdentifier(record.sessionIdentifier())))
                continue;
        } else if (filterKind == LXCCHistoryFilterFavorites) {
            if (!isFavorite(record.identifier()))
                continue;
        }
        kept.append(record);
    }
    // Undated records count as the oldest; equal times keep the store's order. The store keeps
    // its records newest first, so the sort has nothing to do unless a clock went back.
    const auto newer = [](const LXHistoryRecord &a, const LXHistoryRecord &b) {
        // A record sorts before another here only when it is dated and the other is not. Two
        // undated records compare equal.
        if (!a.createdAt().isValid() || !b.createdAt().isValid())
            return a.createdAt().isValid() && !b.createdAt().isValid();
        return a.createdAt() > b.createdAt();
    };
    // The is_sorted check skips the sort in the usual case.
    if (!std::is_sorted(kept.cbegin(), kept.cend(), newer))
        std::stable_sort(kept.begin(), kept.end(), newer);
    return kept;
}

std::optional<QList<LXHistoryRecord>>
LXCCHistoryPageState::recordsNarrowedFrom(const QString &listedQuery) const {
    // Both queries are trimmed and folded first. Going from "meet" to "mee" answers none. An
    // unchanged folded query, e.g. after adding a trailing space, reuses the records as they are.
    const QString before = LXHistorySearchFolded(platform::trimmed(listedQuery));
    const QString after = LXHistorySearchFolded(platform::trimmed(query));
    if (!after.contains(before))
        return std::nullopt;
    return after == before ? records : LXHistoryRecordsMatchingFoldedQuery(records, after);
}

std::optional<LXHistoryRecord> LXCCHistoryPageState::selectedRecord() const {
    if (selectedIdentifier.isNull())
        return std::nullopt;
    for (const LXHistoryRecord &record : records) {
        if (record.identifier() == selectedIdentifier)
            return record;
    }
    return std::nullopt;
}

LXCCHistoryListPlan LXCCHistoryPageState::planList(const QDateTime &now) {
    LXCCHistoryListPlan plan;
    const QList<QString> &order = LXCCHistorySectionOrder();
    const LXCCHistoryDayGroups days(now);
    QList<QList<LXHistoryRecord>> groups(order.size());
    QList<qsizetype> groupOfRecord;
    groupOfRecord.reserve(records.size());
    for (const LXHistoryRecord &record : records) {
        // groupOfRecord keeps each record's group by position, for the visibility test below.
        const qsizetype group = days.sectionIndex(record.createdAt());
        groups[group].append(record);
        groupOfRecord.append(group);
    }

    // Unnarrowed, every group up to the last one with records shows its header, so older
    // records never appear right under "今天" without saying so.
    qsizetype lastFilled = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (!groups.at(i).isEmpty())
            lastFilled = i;
    }
    QList<bool> expanded(order.size(), false);
    QList<bool> shown(order.size(), false);
    // Groups after the last filled one never show. When narrowed, only groups with records show.
    // Unnarrowed, with records only in group 2, the headers of groups 0, 1 and 2 all show.
    for (qsizetype i = 0; i <= lastFilled; ++i) {
        shown[i] = !isNarrowed() || !groups.at(i).isEmpty();
        expanded[i] = shown.at(i) && !collapsed_.contains(order.at(i));
    }
    const auto visible = [&](qsizetype index) { return expanded.at(groupOfRecord.at(index)); };

    qsizetype selectedIndex = -1;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!selectedIdentifier.isNull() && records.at(i).identifier() == selectedIdentifier) {
            selectedIndex = i;
            break;
        }
    }
    // A missing or hidden selection moves to the next visible record after it, then to the first
    // visible one from the top. With selectedIndex -1 the first loop starts at 0. When every group
    // is collapsed, nothing is selected.
    if (selectedIndex < 0 || !visible(selectedIndex)) {
        qsizetype next = -1;
        for (qsizetype i = selectedIndex + 1; i < records.size() && next < 0; ++i) {
            if (visible(i))
                next = i;
        }
        for (qsizetype i = 0; i < records.size() && next < 0; ++i) {
            if (visible(i))
                next = i;
        }
        selectedIndex = next;
        selectedIdentifier = next < 0 ? QString() : records.at(next).identifier();
    }
    if (selectedIndex >= 0)
        plan.selected = records.at(selectedIndex);

    for (qsizetype i = 0; i < order.size(); ++i) {
        if (!shown.at(i))
            continue;
        LXCCHistoryListPlan::Section section;
        section.identifier = order.at(i);
        section.title = LXCCHistorySectionTitle(section.identifier);
        section.collapsed = !expanded.at(i);
        // Collapsed sections carry a header and no rows.
        if (!section.collapsed)
            section.rows = std::move(groups[i]);
        plan.sections.append(std::move(section));
    }

    if (records.isEmpty()) {
        selectedIdentifier = QString();
        // A query made only of spaces counts here, so it gets the no-match message.
        if (!query.isEmpty()) {
            plan.emptyTitle = QStringLiteral("没有匹配的记录");
            plan.emptySubtitle = QStringLiteral("调整关键词或筛选条件后再试");
        } else if (filterKind == LXCCHistoryFilterWithRecording) {
            plan.emptyTitle = QStringLiteral("没有带录音的记录");
            plan.emptySubtitle = QStringLiteral("开启录音保存后，新记录会显示在这里");
        } else if (filterKind == LXCCHistoryFilterFavorites) {
            plan.emptyTitle = QStringLiteral("没有已收藏的记录");
            plan.emptySubtitle = QStringLiteral("点击记录右侧的收藏图标后会显示在这里");
        } else {
            plan.emptyTitle = QStringLiteral("还没有历史记录");
            plan.emptySubtitle = QStringLiteral("完成一次语音输入后会显示在这里");
        }
    }
    return plan;
}

QString LXCCHistoryPageState::emptyDetailHint() const {
    if (!records.isEmpty())
        return QStringLiteral("选择左侧的一条记录查看详细内容");
    if (isNarrowed())
        return QStringLiteral("当前条件下没有可查看的记录");
    return QStringLiteral("完成一次语音输入后，可在这里查看文本对照");
}

// Base names without the last suffix (completeBaseName), compared against safe session identifiers
// in filteredRecords.
QSet<QString> LXCCHistoryRecordingBaseNames() {
    QSet<QString> names;
    for (const QString &path : LXRecordingArchive::recordingFiles())
        names.insert(QFileInfo(path).completeBaseName());
    return names;
}
