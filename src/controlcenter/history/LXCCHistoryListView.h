#pragma once

#include <QListView>

class LXCCHistoryListModel;

// The history list: the model's day headers and record rows drawn by a delegate, only those
// that show. The view does not scroll itself: it is as tall as its items and lies in the list
// column's scroll view, which it asks to show the item the keyboard moves to.
//
// A press on a header sends `sectionActivated` at once; a press on a row sends `rowActivated`,
// one on its heart `favoriteActivated` when released over it. The heart shows on a favourite,
// a hovered or a selected row. Up and Down move to the neighbouring row, skipping headers, and
// activate it; Return, Space and keypad Enter activate the item (or heart) that has the focus;
// Tab and Shift-Tab walk headers, rows and shown hearts before leaving the list. The
// selection is the page's: it is set with setSelectedRecord; a row that assistive
// technologies select is activated instead. They see each item with the model's accessible
// text.
class LXCCHistoryListView : public QListView {
    Q_OBJECT
public:
    explicit LXCCHistoryListView(LXCCHistoryListModel *model, QWidget *parent = nullptr);

    LXCCHistoryListModel *historyModel() const { return model_; }

    // Selects the record's row, or nothing for an identifier that is not listed; the row also
    // becomes the keyboard's place in the list when it had none.
    void setSelectedRecord(const QString &recordIdentifier);
    QString selectedRecord() const;

    bool showsFavorite(int item) const;
    // Whether the item (its heart when `heart`) shows the focus the keyboard gave it.
    bool showsKeyboardFocus(int item, bool heart) const;
    // Forgets the hover of a row the scrolling moved from under the pointer, unless its heart
    // stays for a favourite or the selection.
    void clearTransientHover();

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void rowActivated(const QString &recordIdentifier);
    void sectionActivated(const QString &sectionIdentifier);
    void favoriteActivated(const QString &recordIdentifier);

protected:
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A place the keyboard focus can be: an item, or the heart of a row.
    struct FocusSlot {
        int item = -1;
        bool heart = false;
    };
    // The item under `position` and whether that is the row's heart.
    FocusSlot slotAt(const QPoint &position) const;
    void setHovered(int item);
    void setFocusSlot(FocusSlot slot, bool fromKeyboard);
    void activate(FocusSlot slot);
    // The neighbouring row above or below; -1 when there is none.
    int neighbourRow(int item, int step) const;
    void updateItem(int item);
    void selectionChangedElsewhere(const QItemSelection &selected, const QItemSelection &deselected);
    // Across a model reset the focus stays on the same record or group.
    void rememberFocus();
    void restoreFocus();

    LXCCHistoryListModel *model_;
    int hovered_ = -1;
    int pressedHeart_ = -1;
    bool heartFocused_ = false;
    bool keyboardFocus_ = false;
    bool applyingSelection_ = false;
    QString focusedRecord_;
    QString focusedSection_;
};
