/*
 * Builds the history page's widgets once into a given page view, then keeps the list and detail in
 * step with the shared LXCCHistoryPageState and the history store. The control handlers (search,
 * filter, row, section, heart) update the state, recompute the listed records when needed and call
 * refresh, which rebuilds the list and detail and asks the window for a layout pass. buildInto
 * must run before any handler. Until it has, reloadHistoryPage only applies the store state. While
 * building, the page fills the layout views so the window's layout can place the columns.
 */
#include "controlcenter/history/LXCCHistoryPage.h"

#include "controlcenter/history/LXCCHistoryListModel.h"
#include "controlcenter/history/LXCCHistoryListView.h"
#include "controlcenter/history/LXCCHistoryListViews.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHistoryFilterSegmentedControl.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCInputView.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCTextFields.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "platform/Text.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The card's height, and also the least height of the list and detail documents. The list document
// grows past it when its rows are taller.
constexpr double kBaseCardHeight = 393;

// The clear button of the search field: the filled circle with a cross, drawn by us.
class ClearSearchButton : public QPushButton {
public:
    explicit ClearSearchButton(QWidget *parent) : QPushButton(parent) {
        setFlat(true);
        setCursor(Qt::ArrowCursor);
        setToolTip(QStringLiteral("清除搜索"));
        setAccessibleName(QStringLiteral("清除历史记录搜索"));
    }

protected:
    // Centres an 11-point square icon in the button. For a 28 x 31 button the icon is drawn from
    // (8.5, 10).
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const double side = 11;
        painter.translate((width() - side) / 2, (height() - side) / 2);
        LXCCDrawIcon(painter, LXCCIconClearCircle, QSizeF(side, side), LXCCTertiaryText().resolved());
    }
};

// The scroll views are held by QPointer, so a view that is gone arrives here as null and is
// skipped.
void scrollToTop(QScrollArea *area) {
    if (area)
        area->verticalScrollBar()->setValue(0);
}

} // namespace

// views_ binds to *layoutViews at once, so the environment must supply it. The actions get a
// callback into reloadHistoryPage, so a data action can run the full reload path.
LXCCHistoryPage::LXCCHistoryPage(Environment environment, QObject *parent)
    : QObject(parent), environment_(std::move(environment)), views_(*environment_.layoutViews),
      state_(*environment_.defaults) {
    LXCCHistoryDataActions::Environment actionsEnvironment;
    actionsEnvironment.store = environment_.store;
    actionsEnvironment.recovery = environment_.recovery;
    actionsEnvironment.defaults = environment_.defaults;
    actionsEnvironment.window = environment_.window;
    actionsEnvironment.reloadPage = [this] { reloadHistoryPage(); };
    actions_ = std::make_unique<LXCCHistoryDataActions>(state_, actionsEnvironment, this);
}

LXCCHistoryPage::~LXCCHistoryPage() = default;

// An injected clock lets callers fix "now". Without one, the system time is used.
QDateTime LXCCHistoryPage::now() const {
    return environment_.now ? environment_.now() : QDateTime::currentDateTime();
}

void LXCCHistoryPage::buildInto(LXCCFlippedView *page) {
    page_ = page;
    settingsButton_ = new LXCCActionView(page);
    LXCCActionView *settings = settingsButton_;
    settings->setTitle(QStringLiteral("设置历史记录"));
    settings->setRadius(9);
    settings->setFontSize(13);
    settings->setFillColor(LXCCCardColor());
    settings->setTextColor(LXCCPrimaryText());
    settings->setBorderColor(LXCCBorderStrong());
    settings->setAccessibleName(QStringLiteral("在功能设置中设置历史记录"));
    settings->setToolTip(QStringLiteral("前往功能设置中的历史记录卡片"));
    LXCCSetFrame(settings, QRectF(606, 30, 120, 29));
    connect(settings, &LXCCActionView::triggered, this, [this] {
        if (environment_.openHistorySettings)
            environment_.openHistorySettings();
    });

    // The body scrolls as a whole, from y 83 down to the page's bottom at 614 (83 + 531).
    auto *bodyScrollView = new LXCCScrollView(page);
    LXCCApplyStandardScrollBehavior(bodyScrollView, true);
    LXCCSetFrame(bodyScrollView, QRectF(0, 83, 756, 531));
    bodyDocument_ = new LXCCFlippedView;
    LXCCSetFrame(bodyDocument_, QRectF(0, 0, 756, 440));
    bodyScrollView->setDocumentView(bodyDocument_);

    searchInput_ = new LXCCInputView(bodyDocument_);
    searchInput_->setPlaceholder(QStringLiteral("搜索原始转写、最终文本、App..."));
    searchInput_->setShowsSearchIcon(true);
    searchInput_->setText(state_.query);
    searchInput_->setAccessibleName(QStringLiteral("搜索历史记录"));
    LXCCSetFrame(searchInput_, QRectF(30, 0, 520, 31));
    // Every edit of the field runs a new search through searchChanged.
    connect(searchInput_->activeField(), &QLineEdit::textChanged, this, [this] { searchChanged(); });

    searchClearButton_ = new ClearSearchButton(bodyDocument_);
    LXCCSetFrame(searchClearButton_, QRectF(521, 0, 28, 31));
    // The clear button shows only while the query has non-blank text.
    searchClearButton_->setVisible(!platform::isBlank(state_.query));
    connect(searchClearButton_, &QPushButton::clicked, this, [this] { clearSearch(); });

    filterControl_ = new LXCCHistoryFilterSegmentedControl(bodyDocument_);
    filterControl_->setSegmentLabels(
        {QStringLiteral("全部"), QStringLiteral("有录音"), QStringLiteral("已收藏")});
    filterControl_->setSelectedSegment(state_.filterKind);
    filterControl_->setFont(platform::uiFont(11.5, QFont::Medium));
    filterControl_->setAccessibleName(QStringLiteral("筛选历史记录"));
    filterControl_->setAccessibleRole(QAccessible::Grouping);
    filterControl_->setToolTip(QStringLiteral("按全部、有录音或已收藏筛选当前历史记录"));
    // These frames are provisional. layoutSearchRow places the field, the filter, the count label
    // and the clear button again from the document's width.
    LXCCSetFrame(filterControl_, QRectF(484, 0, 174, 31));
    connect(filterControl_, &LXCCControl::triggered, this,
            [this] { filterChanged(filterControl_->selectedSegment()); });

    countLabel_ = LXCCLabel(QStringLiteral("0 条记录"), QRectF(566, 2, 160, 28), 11.5, QFont::Normal,
                            LXCCSecondaryText());
    countLabel_->setParent(bodyDocument_);
    countLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countLabel_->setAccessibleName(QStringLiteral("历史记录数量"));

    auto *contentCard = new LXCCRoundedView(bodyDocument_);
    contentCard->setFillColor(LXCCCardColor());
    contentCard->setRadius(14);
    contentCard->setElevated(true);
    LXCCSetFrame(contentCard, QRectF(30, 47, 696, kBaseCardHeight));

    listScrollView_ = new LXCCScrollView(contentCard);
    LXCCApplyStandardScrollBehavior(listScrollView_, true);
    LXCCSetFrame(listScrollView_, QRectF(0, 0, 254, kBaseCardHeight));
    listDocument_ = new LXCCFlippedView;
    LXCCSetFrame(listDocument_, QRectF(0, 0, 254, kBaseCardHeight));
    listScrollView_->setDocumentView(listDocument_);
    // The model reads the shared state_. The view draws from the model and reports activations
    // back as record or section identifiers.
    listModel_ = new LXCCHistoryListModel(state_, this);
    listView_ = new LXCCHistoryListView(listModel_, listDocument_);
    LXCCSetFrame(listView_, QRectF(0, 0, 254, kBaseCardHeight));
    connect(listView_, &LXCCHistoryListView::rowActivated, this, &LXCCHistoryPage::rowSelected);
    connect(listView_, &LXCCHistoryListView::sectionActivated, this, &LXCCHistoryPage::sectionToggled);
    connect(listView_, &LXCCHistoryListView::favoriteActivated, this, &LXCCHistoryPage::favoriteToggled);
    // Hearts shown by a hover the scrolling moved away from go with it.
    connect(listScrollView_->verticalScrollBar(), &QScrollBar::valueChanged, listView_,
            &LXCCHistoryListView::clearTransientHover);

    // A half-point hairline at x 254, between the 254-wide list column and the detail column,
    // which starts at x 255.
    auto *columnSeparator = new LXCCHistoryListSeparatorView(contentCard);
    LXCCSetFrame(columnSeparator, QRectF(254, 0, 0.5, kBaseCardHeight));

    detailScrollView_ = new LXCCScrollView(contentCard);
    LXCCApplyStandardScrollBehavior(detailScrollView_, true);
    LXCCSetFrame(detailScrollView_, QRectF(255, 0, 441, kBaseCardHeight));
    detailDocument_ = new LXCCFlippedView;
    LXCCSetFrame(detailDocument_, QRectF(0, 0, 441, kBaseCardHeight));
    detailScrollView_->setDocumentView(detailDocument_);

    // Hands the views to the window's layout. The callbacks let the layout re-place the search
    // row, ask whether a record is selected and rebuild the detail for the current selection.
    views_.body = bodyScrollView;
    views_.bodyDocument = bodyDocument_.data();
    views_.card = contentCard;
    views_.list = listScrollView_.data();
    views_.listDocument = listDocument_.data();
    views_.separator = columnSeparator;
    views_.detail = detailScrollView_.data();
    views_.detailDocument = detailDocument_.data();
    views_.listIntrinsicHeight = kBaseCardHeight;
    views_.detailIntrinsicHeight = kBaseCardHeight;
    views_.layoutSearchAndCount = [this] { layoutSearchRow(); };
    views_.hasSelectedRecord = [this] { return state_.selectedRecord().has_value(); };
    views_.rebuildDetailForSelectedRecord = [this] { rebuildDetail(state_.selectedRecord()); };
    // The first load runs only after listDocument_ exists, so it takes the full path rather than
    // the early return.
    reloadHistoryPage();
}

// --- Loading ---

void LXCCHistoryPage::applyStoreState() {
    // While history is off, the save-audio default is turned off. It is written only when it is
    // currently true.
    LXHistoryStore &store = *environment_.store;
    if (!store.isHistoryEnabled() &&
        environment_.defaults->boolean(LXHistorySaveAudioDefaultsKey).value_or(false))
        environment_.defaults->set(LXHistorySaveAudioDefaultsKey, false);
    emit storeStateApplied();
}

// Before buildInto, only the store state is applied, so the settings controls still follow the
// store.
void LXCCHistoryPage::reloadHistoryPage() {
    // Not built yet: the history card of the settings page still follows the store.
    if (!listDocument_) {
        applyStoreState();
        return;
    }
    // Set only when the reload or retention fails. It is presented after the listed records are
    // updated.
    std::optional<platform::Error> failure;
    LXHistoryStore &store = *environment_.store;
    // The store read its file once; it is read again only to get over a failed load. While
    // that first load runs, the page shows what the store has and fills in when it ends.
    if (!environment_.preview && store.isLoaded()) {
        platform::Error error;
        // A reload is tried only when the last load failed, and retention runs only if that reload
        // succeeded. Favourites are pruned against the store's records only when both steps
        // succeed.
        if ((store.lastLoadError() && !store.reload(&error)) || !store.applyRetentionPolicy(&error))
            failure = error;
        else
            state_.pruneFavorites(store.records());
    }
    applyStoreState();
    filterControl_->setSelectedSegment(state_.filterKind);
    // In a preview the list is emptied and listedQuery_ cleared, so the next keystroke searches
    // the store instead of narrowing an empty list.
    if (environment_.preview) {
        state_.records.clear();
        listedQuery_.reset();
    } else {
        state_.records = listedRecords();
    }
    if (failure)
        actions_->presentStoreError(*failure);
    refresh();
}

// Store changes are ignored in a preview. Before buildInto, only the store state is applied.
void LXCCHistoryPage::historyStoreDidChange() {
    if (environment_.preview)
        return;
    applyStoreState();
    if (!listDocument_)
        return;
    state_.pruneFavorites(environment_.store->records());
    state_.records = listedRecords();
    refresh();
}

// Only the detail is rebuilt and laid out here, and only while a record is selected.
void LXCCHistoryPage::recoveryTaskStoreDidChange() {
    if (const std::optional<LXHistoryRecord> record = state_.selectedRecord()) {
        rebuildDetail(record);
        layoutWindow(detailDocument_);
    }
}

void LXCCHistoryPage::refresh() {
    rebuildListAndDetail();
    layoutWindow(page_);
}

void LXCCHistoryPage::layoutWindow(QWidget *view) {
    if (view && environment_.layoutWindow)
        environment_.layoutWindow(view);
}

// --- Handlers ---

void LXCCHistoryPage::searchChanged() {
    state_.query = searchInput_->text();
    searchClearButton_->setVisible(!platform::isBlank(state_.query));
    // Typing on narrows what is listed: only the listed records are matched again.
    std::optional<QList<LXHistoryRecord>> narrowed =
        listedQuery_ ? state_.recordsNarrowedFrom(*listedQuery_) : std::nullopt;
    if (narrowed) {
        state_.records = std::move(*narrowed);
        listedQuery_ = state_.query;
    } else {
        state_.records = listedRecords();
    }
    // Any change of query drops the selection. planList then picks the first visible record.
    state_.selectedIdentifier = QString();
    refresh();
    scrollToTop(detailScrollView_);
}

void LXCCHistoryPage::clearSearch() {
    searchInput_->setText(QStringLiteral(""));
    state_.query = QStringLiteral("");
    searchClearButton_->hide();
    searchChanged();
    // Focus returns to the field after the list is rebuilt, so typing can go on.
    searchInput_->activeField()->setFocus(Qt::OtherFocusReason);
}

// Segments outside 0 to 2 fall back to all. Both columns scroll to the top because their contents
// are replaced.
void LXCCHistoryPage::filterChanged(int segment) {
    state_.filterKind = LXCCHistoryPageState::normalizedFilterKind(segment);
    state_.records = listedRecords();
    state_.selectedIdentifier = QString();
    refresh();
    scrollToTop(listScrollView_);
    scrollToTop(detailScrollView_);
}

// Selecting does not replan the list. Only the view's highlight and the detail change, so only the
// detail document is laid out.
void LXCCHistoryPage::rowSelected(const QString &recordIdentifier) {
    state_.selectedIdentifier = recordIdentifier;
    listView_->setSelectedRecord(recordIdentifier);
    rebuildDetail(state_.selectedRecord());
    layoutWindow(detailDocument_);
    scrollToTop(detailScrollView_);
}

// An empty identifier changes nothing and skips the refresh. Otherwise the group's collapsed state
// flips and the whole list is planned again.
void LXCCHistoryPage::sectionToggled(const QString &sectionIdentifier) {
    if (state_.toggleSection(sectionIdentifier))
        refresh();
}

// An empty identifier returns none and nothing happens. Outside the favourites filter, only the
// model is told, so the row's heart redraws without a rebuild.
void LXCCHistoryPage::favoriteToggled(const QString &recordIdentifier) {
    const std::optional<bool> favorite = state_.toggleFavorite(recordIdentifier);
    if (!favorite)
        return;
    // Under the favourites filter, removing a heart drops the record from the list. The list is
    // therefore recomputed, and the selection is cleared if it was that record.
    if (state_.filterKind == LXCCHistoryFilterFavorites) {
        state_.records = listedRecords();
        if (!*favorite && state_.selectedIdentifier == recordIdentifier)
            state_.selectedIdentifier = QString();
        refresh();
        return;
    }
    listModel_->favoriteDidChange(recordIdentifier);
}

LXCCHistoryListView *LXCCHistoryPage::listView() const {
    return listView_;
}

// listedQuery_ is recorded before the search, so later keystrokes can narrow from this result.
QList<LXHistoryRecord> LXCCHistoryPage::listedRecords() {
    listedQuery_ = state_.query;
    // Only the recordings filter needs the archive's listing.
    return state_.filteredRecords(*environment_.store, state_.filterKind == LXCCHistoryFilterWithRecording
                                                           ? LXCCHistoryRecordingBaseNames()
                                                           : QSet<QString>());
}

// --- The list ---

void LXCCHistoryPage::rebuildListAndDetail() {
    // Removes the previous empty-state labels, meaning every direct child except the list view.
    // setParent(nullptr) takes each out of the document at once, so the next findChildren and the
    // layout no longer see it. deleteLater frees it afterwards.
    for (QWidget *child : listDocument_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child == listView_)
            continue;
        child->hide();
        child->deleteLater();
        child->setParent(nullptr);
    }
    const double width = listWidth();
    // The count is of the listed records, after the search and the filter, not of the whole store.
    countLabel_->setText(QStringLiteral("%1 条记录").arg(state_.records.size()));
    layoutSearchRow();

    const QDateTime reference = now();
    // planList may move state_.selectedIdentifier to the first visible record, so the view's
    // selection is set only after planning.
    LXCCHistoryListPlan plan = state_.planList(reference);
    listModel_->setSections(std::move(plan.sections), reference);
    listView_->setSelectedRecord(state_.selectedIdentifier);
    // Height of the planned headers and rows. The empty-state labels go below it.
    const double y = listModel_->contentHeight();
    if (state_.records.isEmpty()) {
        // The title sits 22 below the rows but never above y 142. With nothing planned (y 0) it
        // goes to 142; with 200 of headers it goes to 222. Widths are kept at least 1 for very
        // narrow columns.
        LXCCTextLabel *title =
            LXCCLabel(plan.emptyTitle, QRectF(20, std::max(y + 22, 142.0), std::max(width - 40, 1.0), 20), 13,
                      QFont::Medium, LXCCPrimaryText());
        title->setObjectName(QStringLiteral("history-empty-title"));
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        title->setParent(listDocument_);
        LXCCTextLabel *subtitle =
            LXCCLabel(plan.emptySubtitle, QRectF(25, title->y() + 27, std::max(width - 50, 1.0), 42), 11.5,
                      QFont::Normal, LXCCSecondaryText());
        subtitle->setObjectName(QStringLiteral("history-empty-subtitle"));
        subtitle->setWordWrap(true);
        subtitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        subtitle->setParent(listDocument_);
        title->show();
        subtitle->show();
    }
    // The list document is at least the card's height, so the column is filled even when few rows
    // are planned.
    views_.listIntrinsicHeight = std::max(y, kBaseCardHeight);
    LXCCSetFrame(listDocument_, QRectF(0, 0, width, views_.listIntrinsicHeight));
    LXCCSetFrame(listView_, QRectF(0, 0, width, views_.listIntrinsicHeight));
    // plan.selected is the record planList settled on, or none when no record is visible.
    rebuildDetail(plan.selected);
}

// --- Layout ---

void LXCCHistoryPage::layoutSearchRow() {
    // Nothing to place until buildInto has created the controls.
    if (!searchInput_ || !filterControl_ || !countLabel_)
        return;
    // Wide enough for a four-digit count plus 4 of slack, so the row's layout does not shift as
    // the count changes.
    const double countWidth =
        std::ceil(QFontMetricsF(countLabel_->font()).horizontalAdvance(QStringLiteral("9999 条记录"))) + 4;
    const double width = bodyDocument_ ? bodyDocument_->width() : 756;
    // Placed right to left: a 30 margin, the count, a 16 gap, the 174-wide filter, a 12 gap, then
    // the search field from x 30. With width 756 and a count 70 wide: count at 656, filter at 466,
    // field 424 wide. The field keeps at least 240 even if that overlaps the filter.
    const double countX = width - 30 - countWidth;
    LXCCSetFrame(countLabel_, QRectF(countX, 2, countWidth, 28));
    const double filterX = countX - 16 - 174;
    LXCCSetFrame(filterControl_, QRectF(filterX, 0, 174, 31));
    const double searchWidth = std::max(filterX - 12 - 30, 240.0);
    LXCCSetFrame(searchInput_, QRectF(30, 0, searchWidth, 31));
    // The clear button sits over the end of the field: the text stops before it.
    searchInput_->plainField()->setTextMargins(0, 0, 24, 0);
    // The button's right edge is one point inside the field's. For a 424-wide field it starts at x
    // 425.
    LXCCSetFrame(searchClearButton_, QRectF(30 + searchWidth - 29, 0, 28, 31));
}

// The visible clip width of the list's scroll view, never below 1.
double LXCCHistoryPage::listWidth() const {
    return std::max(1.0, LXCCScrollClipSize(listScrollView_).width());
}
