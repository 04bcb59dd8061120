/*
 * Turns a list plan into one flat list of items for a Qt list view: one header item per section,
 * then one item per record of that section. Each item holds its section index and, for a row, an
 * index into one flat record list. A row's texts are built by content() only when first asked for,
 * and kept by record index until the next setSections. Favourite marks are read from the shared
 * page state on every call, so a flipped mark needs only a dataChanged. All lookups by identifier
 * scan the items in order.
 */
#include "controlcenter/history/LXCCHistoryListModel.h"

#include "controlcenter/history/LXCCHistoryRecordText.h"

LXCCHistoryListModel::LXCCHistoryListModel(LXCCHistoryPageState &state, QObject *parent)
    : QAbstractListModel(parent), state_(state) {}

// A full reset replaces the items, records and made contents, so model indexes held across this
// call no longer hold. The query is read from the page state here and stays fixed until the next
// call.
void LXCCHistoryListModel::setSections(QList<LXCCHistoryListPlan::Section> sections, const QDateTime &now) {
    beginResetModel();
    sections_.clear();
    records_.clear();
    items_.clear();
    qsizetype rows = 0;
    // Counting the rows first lets the lists reserve once: the records get one slot per row, and
    // the items one more per section for its header.
    for (const LXCCHistoryListPlan::Section &section : sections)
        rows += section.rows.size();
    records_.reserve(rows);
    items_.reserve(rows + sections.size());
    for (LXCCHistoryListPlan::Section &section : sections) {
        const int sectionIndex = int(sections_.size());
        sections_.append({section.identifier, section.title, section.collapsed});
        items_.append({sectionIndex, -1});
        // Record indexes run across sections, offset by the records already appended. Example:
        // sections of 2 and 3 rows give items H0, (0,0), (0,1), H1, (1,2), (1,3), (1,4).
        for (qsizetype i = 0; i < section.rows.size(); ++i)
            items_.append({sectionIndex, int(records_.size() + i)});
        records_.append(std::move(section.rows));
    }
    now_ = now;
    // A null query becomes an empty text, so the rows always get a non-null query text.
    query_ = state_.query.isNull() ? QStringLiteral("") : state_.query;
    // The made contents belong to the old records, query and `now`, so they are dropped inside the
    // reset.
    contents_.clear();
    endResetModel();
}

void LXCCHistoryListModel::favoriteDidChange(const QString &recordIdentifier) {
    // A record that is not listed changes nothing.
    const int item = itemOfRecord(recordIdentifier);
    if (item < 0)
        return;
    const QModelIndex changed = index(item);
    emit dataChanged(changed, changed);
}

int LXCCHistoryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

LXCCHistoryListModel::Kind LXCCHistoryListModel::kind(int item) const {
    // Items out of range count as headers, so callers that need a row must test for Row.
    return item >= 0 && item < items_.size() && items_.at(item).record >= 0 ? Row : Header;
}

LXCCHistoryRowContent LXCCHistoryListModel::content(const Item &item) const {
    // The cache can be trusted only because setSections clears it whenever the records, the query
    // or `now` change.
    if (const auto cached = contents_.constFind(item.record); cached != contents_.cend())
        return *cached;
    const LXHistoryRecord &record = records_.at(item.record);
    const LXCCHistoryPreview preview = LXCCHistorySearchAwarePreview(record, query_);
    LXCCHistoryRowContent made;
    made.snippetText = preview.text;
    made.timeText = LXCCHistoryListTimeText(record.createdAt(), sections_.at(item.section).identifier, now_);
    made.queryText = query_;
    // A provenance prefix, when the preview has one, starts the snippet at 0; -1 tells
    // LXCCHistoryRowPrepareDrawing to add no provenance range.
    made.provenanceStart = preview.prefixLength > 0 ? 0 : -1;
    made.provenanceLength = preview.prefixLength;
    // A record without final text counts as failed; its snippet is drawn in the secondary colour.
    made.failedRecord = record.finalText().isEmpty();
    made.systemIssueRecord = LXCCHistoryRecordShowsSystemWarning(record);
    // Builds the drawn text and styled ranges once, so painting only reads them from the cache.
    LXCCHistoryRowPrepareDrawing(made);
    contents_.insert(item.record, made);
    return made;
}

std::optional<LXCCHistoryRowContent> LXCCHistoryListModel::rowContent(int item) const {
    if (kind(item) != Row)
        return std::nullopt;
    return content(items_.at(item));
}

QString LXCCHistoryListModel::accessibleRowText(const Item &item) const {
    const LXCCHistoryRowContent row = content(item);
    const bool favorite = state_.isFavorite(records_.at(item.record).identifier());
    // The read-out joins the time, the favourite state, an optional attention text (which carries
    // its own separator) and the snippet.
    return QStringLiteral("%1，%2，%3%4")
        .arg(row.timeText, favorite ? QStringLiteral("已收藏") : QStringLiteral("未收藏"),
             row.systemIssueRecord ? QStringLiteral("需要注意，") : QString(), row.snippetText);
}

QVariant LXCCHistoryListModel::data(const QModelIndex &index, int role) const {
    // Checking the row against the item count guards against indexes that outlived a reset.
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const Item &item = items_.at(index.row());
    const Section &section = sections_.at(item.section);
    // The section identifier is answered for headers and rows alike.
    if (role == SectionIdentifierRole)
        return section.identifier;
    // Headers answer only display, accessible text, accessible description and the collapsed
    // state; any other role gives an empty variant.
    if (item.record < 0) {
        switch (role) {
        case Qt::DisplayRole:
            return section.title;
        case Qt::AccessibleTextRole:
            return QStringLiteral("历史记录分组：%1").arg(section.title);
        case Qt::AccessibleDescriptionRole:
            return QStringLiteral("点击%1%2的历史记录")
                .arg(section.collapsed ? QStringLiteral("展开") : QStringLiteral("收起"), section.title);
        case CollapsedRole:
            return section.collapsed;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return content(item).snippetText;
    case Qt::AccessibleTextRole:
        return accessibleRowText(item);
    case RecordIdentifierRole:
        return records_.at(item.record).identifier();
    case FavoriteRole:
        return state_.isFavorite(records_.at(item.record).identifier());
    default:
        return {};
    }
}

Qt::ItemFlags LXCCHistoryListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers are enabled but not selectable, so a selection can only hold rows.
    return kind(index.row()) == Row ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

int LXCCHistoryListModel::itemOfRecord(const QString &recordIdentifier) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const Item &item = items_.at(i);
        if (item.record >= 0 && records_.at(item.record).identifier() == recordIdentifier)
            return int(i);
    }
    return -1;
}

QStringList LXCCHistoryListModel::recordIdentifiers() const {
    QStringList identifiers;
    identifiers.reserve(records_.size());
    for (const LXHistoryRecord &record : records_)
        identifiers.append(record.identifier());
    return identifiers;
}

double LXCCHistoryListModel::contentHeight() const {
    // These are the same heights the delegate's size hints use, so this is the list's full height
    // with every item laid out.
    return double(sections_.size()) * headerHeight + double(records_.size()) * rowHeight;
}
