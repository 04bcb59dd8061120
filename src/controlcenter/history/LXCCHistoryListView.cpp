/*
 * A QListView that draws the history model through a private delegate and handles the mouse,
 * keyboard and focus itself instead of using Qt's defaults. It keeps its own state: the hovered
 * item, a pressed heart, whether the focus is on a row's heart, and whether the focus came from
 * the keyboard. The current index is the keyboard's place, while the selection mirrors the page's
 * selected record. Activations leave only as signals. Across a model reset, rememberFocus and
 * restoreFocus carry the current item over by record or section identifier, and scrolling is
 * handed to an enclosing QScrollArea.
 */
#include "controlcenter/history/LXCCHistoryListView.h"

#include "controlcenter/history/LXCCHistoryListModel.h"
#include "kit/LXCCControl.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QToolTip>

namespace {

// Draws the headers and rows; the view says what shows the hover heart and the focus.
class Delegate : public QAbstractItemDelegate {
public:
    explicit Delegate(LXCCHistoryListView *view) : QAbstractItemDelegate(view), view_(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const LXCCHistoryListModel &model = *view_->historyModel();
        const int item = index.row();
        const QRectF bounds(option.rect);
        const std::optional<LXCCHistoryRowContent> content = model.rowContent(item);
        // A missing row content marks a header, which is painted from its title and collapsed
        // state read through data().
        if (!content) {
            LXCCHistoryPaintSectionHeader(*painter, bounds, index.data(Qt::DisplayRole).toString(),
                                          index.data(LXCCHistoryListModel::CollapsedRole).toBool(),
                                          view_->showsKeyboardFocus(item, false));
            return;
        }
        LXCCHistoryPaintRow(*painter, bounds, *content, option.state.testFlag(QStyle::State_Selected),
                            view_->showsKeyboardFocus(item, false));
        if (view_->showsFavorite(item))
            LXCCHistoryPaintFavorite(*painter,
                                     LXCCHistoryFavoriteRect(bounds.width()).translated(bounds.topLeft()),
                                     index.data(LXCCHistoryListModel::FavoriteRole).toBool(),
                                     view_->showsKeyboardFocus(item, true));
    }

    // The view stretches every item to its width.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        const bool header = view_->historyModel()->kind(index.row()) == LXCCHistoryListModel::Header;
        return QSize(1, int(header ? LXCCHistoryListModel::headerHeight : LXCCHistoryListModel::rowHeight));
    }

private:
    LXCCHistoryListView *view_;
};

} // namespace

LXCCHistoryListView::LXCCHistoryListView(LXCCHistoryListModel *model, QWidget *parent)
    : QListView(parent), model_(model) {
    setFrameShape(QFrame::NoFrame);
    // The view has no scroll bars; an enclosing scroll area scrolls the list instead.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Mouse tracking on the viewport delivers move events without a pressed button, and these
    // drive the hover heart.
    viewport()->setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
    setTabKeyNavigation(false);
    // The view starts out of the Tab chain; restoreFocus gives it StrongFocus once the model has
    // items.
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(false);
    // SinglePass lays out all items at once, so visualRect holds for any item when scrollTo maps
    // it.
    setLayoutMode(QListView::SinglePass);
    setItemDelegate(new Delegate(this));
    // setModel creates the selection model, so the selection connection below must come after it.
    setModel(model);
    // After the view's own reset handling, which forgets the current item.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &LXCCHistoryListView::rememberFocus);
    connect(model, &QAbstractItemModel::modelReset, this, &LXCCHistoryListView::restoreFocus);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LXCCHistoryListView::selectionChangedElsewhere);
}

// Assistive technologies select and unselect items themselves: a row they select is activated
// like a click, and anything else puts the page's selection back.
void LXCCHistoryListView::selectionChangedElsewhere(const QItemSelection &selected,
                                                    const QItemSelection &deselected) {
    // Selections the view makes itself, through setSelectedRecord, are ignored, so they do not
    // come back as activations.
    if (applyingSelection_)
        return;
    const QModelIndexList chosen = selected.indexes();
    // Only rows carry a record identifier; a selected header yields an empty one and falls through
    // to restoring the selection.
    const QString record = chosen.isEmpty()
                               ? QString()
                               : chosen.first().data(LXCCHistoryListModel::RecordIdentifierRole).toString();
    if (!record.isEmpty()) {
        emit rowActivated(record);
        return;
    }
    const QModelIndexList dropped = deselected.indexes();
    // The record that was just deselected is selected again; when nothing was deselected, the
    // selection is cleared.
    setSelectedRecord(dropped.isEmpty()
                          ? QString()
                          : dropped.first().data(LXCCHistoryListModel::RecordIdentifierRole).toString());
}

void LXCCHistoryListView::setSelectedRecord(const QString &recordIdentifier) {
    // The rollback resets the flag on every return, so the selection signals raised below are
    // recognised as the view's own.
    const QScopedValueRollback applying(applyingSelection_, true);
    // An empty identifier and one that is not listed both clear the selection.
    const int item = recordIdentifier.isEmpty() ? -1 : model_->itemOfRecord(recordIdentifier);
    if (item < 0) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(model_->index(item), QItemSelectionModel::ClearAndSelect);
    // The keyboard starts from the selection when it has no place of its own in the list.
    if (!currentIndex().isValid()) {
        heartFocused_ = false;
        // NoUpdate moves the current index without touching the selection that was just set.
        selectionModel()->setCurrentIndex(model_->index(item), QItemSelectionModel::NoUpdate);
    }
}

QString LXCCHistoryListView::selectedRecord() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString()
                              : selected.first().data(LXCCHistoryListModel::RecordIdentifierRole).toString();
}

bool LXCCHistoryListView::showsFavorite(int item) const {
    if (model_->kind(item) != LXCCHistoryListModel::Row)
        return false;
    const QModelIndex index = model_->index(item);
    // Headers never show a heart.
    return item == hovered_ || index.data(LXCCHistoryListModel::FavoriteRole).toBool() ||
           selectionModel()->isSelected(index);
}

bool LXCCHistoryListView::showsKeyboardFocus(int item, bool heart) const {
    // At most one of a row and its heart shows the focus, because the heart flag must match the
    // part that is asked about. Focus from the mouse or a lost focus shows none.
    return keyboardFocus_ && hasFocus() && currentIndex().row() == item && heartFocused_ == heart;
}

void LXCCHistoryListView::clearTransientHover() {
    if (hovered_ < 0)
        return;
    const QModelIndex index = model_->index(hovered_);
    // The hover is kept on a favourite or selected row, whose heart shows either way.
    if (!index.data(LXCCHistoryListModel::FavoriteRole).toBool() && !selectionModel()->isSelected(index))
        setHovered(-1);
}

// Replaces QListView's own scrolling, and the hint is ignored. executeDelayedItemsLayout brings
// item geometry up to date. The first ancestor QScrollArea whose widget contains this view is then
// asked to show the item's centre with half its size as margins, which puts the whole item in
// view. Without such an ancestor nothing scrolls.
void LXCCHistoryListView::scrollTo(const QModelIndex &index, ScrollHint) {
    if (!index.isValid())
        return;
    executeDelayedItemsLayout();
    const QRect rect = visualRect(index);
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        // The point is mapped from the viewport into the scroll area's widget, the coordinates
        // ensureVisible works in.
        const QPoint topLeft = viewport()->mapTo(area->widget(), rect.topLeft());
        area->ensureVisible(topLeft.x() + rect.width() / 2, topLeft.y() + rect.height() / 2, rect.width() / 2,
                            rect.height() / 2);
        return;
    }
}

LXCCHistoryListView::FocusSlot LXCCHistoryListView::slotAt(const QPoint &position) const {
    const QModelIndex index = indexAt(position);
    // No item under the point gives the empty slot (-1, no heart).
    if (!index.isValid())
        return {};
    const QRect rect = visualRect(index);
    const bool heart = model_->kind(index.row()) == LXCCHistoryListModel::Row &&
                       LXCCHistoryFavoriteRect(rect.width()).translated(rect.topLeft()).contains(position);
    return {index.row(), heart};
}

void LXCCHistoryListView::updateItem(int item) {
    // -1 and out-of-range items are ignored, so callers can pass stale values such as the previous
    // hover.
    if (item >= 0 && item < model_->rowCount())
        update(model_->index(item));
}

void LXCCHistoryListView::setHovered(int item) {
    if (item == hovered_)
        return;
    const int before = hovered_;
    hovered_ = item;
    // Both the old and the new item are repainted, since each may gain or lose its heart.
    updateItem(before);
    updateItem(item);
}

void LXCCHistoryListView::setFocusSlot(FocusSlot slot, bool fromKeyboard) {
    // The row is taken before the change, so the item that was current is repainted without its
    // focus border.
    const int before = currentIndex().row();
    heartFocused_ = slot.heart;
    keyboardFocus_ = fromKeyboard;
    // NoUpdate moves the current index while the selection stays the page's.
    selectionModel()->setCurrentIndex(model_->index(slot.item), QItemSelectionModel::NoUpdate);
    updateItem(before);
    updateItem(slot.item);
}

void LXCCHistoryListView::activate(FocusSlot slot) {
    const QModelIndex index = model_->index(slot.item);
    if (!index.isValid())
        return;
    // Headers ignore the heart flag; for a row it chooses between the favourite and the row
    // activation.
    if (model_->kind(slot.item) == LXCCHistoryListModel::Header)
        emit sectionActivated(index.data(LXCCHistoryListModel::SectionIdentifierRole).toString());
    else if (slot.heart)
        emit favoriteActivated(index.data(LXCCHistoryListModel::RecordIdentifierRole).toString());
    else
        emit rowActivated(index.data(LXCCHistoryListModel::RecordIdentifierRole).toString());
}

int LXCCHistoryListView::neighbourRow(int item, int step) const {
    // Steps from the next item by `step`, skipping headers. Example: for items H, R, R, H, R, item
    // 2 with step 1 returns 4.
    for (int i = item + step; i >= 0 && i < model_->rowCount(); i += step) {
        if (model_->kind(i) == LXCCHistoryListModel::Row)
            return i;
    }
    return -1;
}

void LXCCHistoryListView::rememberFocus() {
    const QModelIndex current = currentIndex();
    // For a header the record role is empty, and for a row the section is left empty, so at most
    // one of the two is set.
    focusedRecord_ = current.data(LXCCHistoryListModel::RecordIdentifierRole).toString();
    focusedSection_ = current.isValid() && model_->kind(current.row()) == LXCCHistoryListModel::Header
                          ? current.data(LXCCHistoryListModel::SectionIdentifierRole).toString()
                          : QString();
}

void LXCCHistoryListView::restoreFocus() {
    // An empty list is not a stop of the Tab key.
    setFocusPolicy(model_->rowCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    // The hover and the pressed heart were indexes into the old items, so they are cleared; the
    // hover is found again from the cursor when it is over the viewport.
    hovered_ = -1;
    pressedHeart_ = -1;
    if (viewport()->underMouse())
        hovered_ = indexAt(viewport()->mapFromGlobal(QCursor::pos())).row();
    int item = -1;
    if (!focusedRecord_.isEmpty()) {
        item = model_->itemOfRecord(focusedRecord_);
    } else if (!focusedSection_.isEmpty()) {
        // The first header with the remembered section identifier wins.
        for (int i = 0; i < model_->rowCount() && item < 0; ++i) {
            if (model_->kind(i) == LXCCHistoryListModel::Header &&
                model_->index(i).data(LXCCHistoryListModel::SectionIdentifierRole).toString() ==
                    focusedSection_)
                item = i;
        }
    }
    if (item < 0)
        heartFocused_ = false;
    else
        heartFocused_ = heartFocused_ && showsFavorite(item);
    // For -1 the model gives an invalid index, which leaves no current item.
    selectionModel()->setCurrentIndex(model_->index(item), QItemSelectionModel::NoUpdate);
}

bool LXCCHistoryListView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Leave) {
        // Leaving the viewport drops the hover.
        setHovered(-1);
    } else if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const FocusSlot slot = slotAt(help->pos());
        // Tooltips over a shown heart are answered here, with one of two texts chosen by the
        // favourite mark; all other tooltips go on to QListView.
        if (slot.heart && showsFavorite(slot.item)) {
            const bool favorite = model_->index(slot.item).data(LXCCHistoryListModel::FavoriteRole).toBool();
            QToolTip::showText(help->globalPos(),
                               favorite ? QStringLiteral("取消收藏") : QStringLiteral("收藏"), viewport());
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

void LXCCHistoryListView::mousePressEvent(QMouseEvent *event) {
    // The press is handled here in full, so QListView's own press handling (selection, current
    // index) never runs.
    event->accept();
    const FocusSlot slot = slotAt(event->position().toPoint());
    setHovered(slot.item);
    if (slot.item < 0)
        return;
    // The heart takes its own clicks, on release, and leaves the focus where it was.
    if (slot.heart) {
        // Only remembered here; mouseReleaseEvent activates it if the release lands on the same
        // row's heart.
        pressedHeart_ = slot.item;
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The mouse places the focus without a focus border, because fromKeyboard is false.
    setFocusSlot(slot, false);
    activate(slot);
}

void LXCCHistoryListView::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    const int pressed = pressedHeart_;
    pressedHeart_ = -1;
    const FocusSlot slot = slotAt(event->position().toPoint());
    if (pressed >= 0 && slot.heart && slot.item == pressed)
        activate(slot);
}

void LXCCHistoryListView::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    setHovered(indexAt(event->position().toPoint()).row());
}

void LXCCHistoryListView::mouseDoubleClickEvent(QMouseEvent *event) {
    // A double click is handled as one more press, so each click of it activates.
    mousePressEvent(event);
}

// The list does not scroll itself: the wheel goes on to the column's scroll view.
void LXCCHistoryListView::wheelEvent(QWheelEvent *event) {
    event->ignore();
}

void LXCCHistoryListView::keyPressEvent(QKeyEvent *event) {
    const int current = currentIndex().row();
    const bool onRow = current >= 0 && model_->kind(current) == LXCCHistoryListModel::Row;
    if (onRow && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        const int next = neighbourRow(current, event->key() == Qt::Key_Up ? -1 : 1);
        // At either end there is no neighbour; the key is still accepted, so the focus stays in
        // the list.
        if (next < 0)
            return;
        setFocusSlot({next, false}, false);
        // The row that is reached is activated as a click would.
        activate({next, false});
        // After the selection's own layout pass, which may move the column.
        scrollTo(currentIndex());
        return;
    }
    // Activation keys also work on headers, and on the heart when it has the focus.
    if (current >= 0 && LXCCControl::isActivationKey(event)) {
        event->accept();
        activate({current, heartFocused_});
        return;
    }
    // Other keys, including Up and Down on a header, are ignored and go to the parent widget
    // rather than to QListView's navigation.
    event->ignore();
}

void LXCCHistoryListView::focusInEvent(QFocusEvent *event) {
    QListView::focusInEvent(event);
    const int count = model_->rowCount();
    // Tab enters at the first item; Shift-Tab enters at the last item, on its heart when the heart
    // shows. Both show the keyboard focus.
    if (count > 0 && event->reason() == Qt::TabFocusReason) {
        setFocusSlot({0, false}, true);
    } else if (count > 0 && event->reason() == Qt::BacktabFocusReason) {
        setFocusSlot({count - 1, showsFavorite(count - 1)}, true);
    } else {
        // For other reasons the current item stays; only the focus border follows the reason.
        keyboardFocus_ = LXCCIsKeyboardFocusReason(event->reason());
        updateItem(currentIndex().row());
    }
    // A click shows what it clicked; only the keyboard brings its place into view.
    if (currentIndex().isValid() && LXCCIsKeyboardFocusReason(event->reason()))
        scrollTo(currentIndex());
}

void LXCCHistoryListView::focusOutEvent(QFocusEvent *event) {
    QListView::focusOutEvent(event);
    // Repaints the current item so its focus border goes away, because showsKeyboardFocus needs
    // hasFocus.
    updateItem(currentIndex().row());
}

bool LXCCHistoryListView::focusNextPrevChild(bool next) {
    const int current = currentIndex().row();
    // Forward goes from an item to its shown heart and then to the next item; backward goes from a
    // heart to its item, or to the previous item's heart when it shows. At either end the focus
    // leaves through QWidget.
    if (hasFocus() && current >= 0) {
        FocusSlot target;
        if (next) {
            if (!heartFocused_ && showsFavorite(current))
                target = {current, true};
            else if (current + 1 < model_->rowCount())
                target = {current + 1, false};
        } else if (heartFocused_) {
            target = {current, false};
        } else if (current > 0) {
            target = {current - 1, showsFavorite(current - 1)};
        }
        if (target.item >= 0) {
            setFocusSlot(target, true);
            scrollTo(model_->index(target.item));
            return true;
        }
    }
    // With no focus or no current item, the normal focus chain is used.
    return QWidget::focusNextPrevChild(next);
}
