#pragma once

#include "controlcenter/history/LXCCHistoryListViews.h"
#include "controlcenter/history/LXCCHistoryPageState.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>

#include <optional>

// The history list as items of a model: the header of each shown day group, followed by the
// rows of its records unless it is collapsed. A row's texts (preview, time, mark) are made the
// first time the row is asked for, so a list of thousands costs only what is shown of it.
// Favourites are read from the page state whenever a row is drawn or read out. Main thread.
class LXCCHistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RecordIdentifierRole = Qt::UserRole + 1,
        SectionIdentifierRole,
        CollapsedRole,
        FavoriteRole,
    };
    enum Kind { Header, Row };

    static constexpr double headerHeight = 30;
    static constexpr double rowHeight = 74;

    explicit LXCCHistoryListModel(LXCCHistoryPageState &state, QObject *parent = nullptr);

    // Shows the groups and rows of a plan, the rows' times seen at `now`.
    void setSections(QList<LXCCHistoryListPlan::Section> sections, const QDateTime &now);
    // The record's favourite mark changed: its row is drawn and read out again.
    void favoriteDidChange(const QString &recordIdentifier);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: a header's title, a row's snippet. Accessible text: what assistive technologies
    // read for the item; accessible description: what a header's press does.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Kind kind(int item) const;
    // The row's content; empty for a header or an item out of range.
    std::optional<LXCCHistoryRowContent> rowContent(int item) const;
    // The item showing the record; -1 when it is not listed.
    int itemOfRecord(const QString &recordIdentifier) const;
    // The identifiers of the rows, in list order.
    QStringList recordIdentifiers() const;
    // Headers and rows stacked.
    double contentHeight() const;

private:
    struct Section {
        QString identifier;
        QString title;
        bool collapsed = false;
    };
    // A header when `record` is negative.
    struct Item {
        int section;
        int record;
    };
    LXCCHistoryRowContent content(const Item &item) const;
    QString accessibleRowText(const Item &item) const;

    LXCCHistoryPageState &state_;
    QList<Section> sections_;
    QList<LXHistoryRecord> records_;
    QList<Item> items_;
    QDateTime now_;
    QString query_;
    // The rows' contents made so far, by record.
    mutable QHash<int, LXCCHistoryRowContent> contents_;
};
