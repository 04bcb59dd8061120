#pragma once

#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class LXHistoryStore;
namespace platform {
class Defaults;
}

inline const QString LXCCHistoryFavoritesDefaultsKey = QStringLiteral("historyFavoriteRecordIdentifiersV1");

// What the list shows: 0 every record, 1 those with a saved recording, 2 favourites.
enum LXCCHistoryFilterKind {
    LXCCHistoryFilterAll = 0,
    LXCCHistoryFilterWithRecording = 1,
    LXCCHistoryFilterFavorites = 2
};

// The list as it is drawn: the visible day groups with their rows, the empty state's texts
// when nothing is listed, and the record whose detail shows.
struct LXCCHistoryListPlan {
    struct Section {
        QString identifier;
        QString title;
        bool collapsed = false;
        // Empty for a collapsed group and for an empty group shown before a later one.
        QList<LXHistoryRecord> rows;
    };
    QList<Section> sections;
    QString emptyTitle;
    QString emptySubtitle;
    std::optional<LXHistoryRecord> selected;
};

// The history page's working state: the search text, the filter, the listed records and the
// selection, the collapsed day groups (this run only) and the favourite records (kept in the
// settings as a sorted list of identifiers). Main thread.
class LXCCHistoryPageState {
public:
    explicit LXCCHistoryPageState(platform::Defaults &defaults);

    QString query;
    int filterKind = LXCCHistoryFilterAll;
    // The listed records, search and filter applied, newest first.
    QList<LXHistoryRecord> records;
    // Null when nothing is selected.
    QString selectedIdentifier;

    // A segment outside 0 to 2 is "all".
    static int normalizedFilterKind(int segment);
    bool isNarrowed() const;

    // Favourites, read from the settings at first use; damaged entries are dropped.
    const QSet<QString> &favoriteIdentifiers();
    bool isFavorite(const QString &identifier);
    // The new mark; nothing changes for an empty identifier (nullopt).
    std::optional<bool> toggleFavorite(const QString &identifier);
    void removeFavorite(const QString &identifier);
    void clearFavorites();
    // Keeps only favourites among the records; writes only when some were dropped.
    void pruneFavorites(const QList<LXHistoryRecord> &existing);

    const QSet<QString> &collapsedSections() const { return collapsed_; }
    // False for an empty identifier, which changes nothing.
    bool toggleSection(const QString &sectionIdentifier);

    // The store's records matching the query, kept by the filter, newest first.
    // `recordingBaseNames` are the archive's recording names without extension (filter 1).
    QList<LXHistoryRecord> filteredRecords(const LXHistoryStore &store,
                                           const QSet<QString> &recordingBaseNames);
    // When `records` were listed for `listedQuery` and the query only narrows it (its folded
    // text contains the one of `listedQuery`), the listed records that match the query: the
    // same records, in the same order, as searching the store again. nullopt otherwise.
    std::optional<QList<LXHistoryRecord>> recordsNarrowedFrom(const QString &listedQuery) const;
    std::optional<LXHistoryRecord> selectedRecord() const;

    // Groups, rows and empty texts for `records` at `now`; moves the selection to a visible
    // record when the selected one is not shown, and clears it when nothing is.
    LXCCHistoryListPlan planList(const QDateTime &now);
    // The hint of the detail column when no record is shown.
    QString emptyDetailHint() const;

private:
    void persistFavorites();

    platform::Defaults &defaults_;
    std::optional<QSet<QString>> favorites_;
    QSet<QString> collapsed_;
};

// The recording names (without extension) in the archive now.
QSet<QString> LXCCHistoryRecordingBaseNames();
