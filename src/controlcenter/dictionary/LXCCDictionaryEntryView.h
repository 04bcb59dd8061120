#pragma once

#include "kit/LXCCFlippedView.h"

class LXCCActionButtonsFade;
class LXCCDictionaryIconButton;

// How wide the wrong form of a rule may be drawn on a text line of width `lineWidth`, with
// the arrow (`arrowWidth`, 5 points either side) after it and the right form after that. The
// arrow sits in the middle while both forms fit their halves; otherwise the form that needs
// less than its half gives the rest to the other, so a short side never leaves room empty
// while the long one is cut. Each side keeps at least 20 points.
double LXCCDictionaryRuleLeftWidth(double lineWidth, double arrowWidth, double leftTextWidth,
                                   double rightTextWidth);

// One row of the dictionary list: a rounded cell showing a term, or a rule as wrong form,
// arrow and right form. Its edit and delete buttons fade in while the pointer is over the
// row or the row has the keyboard focus, and out otherwise; entering a row takes that state
// from every sibling row at once, so buttons show on one row at most. Return (or keypad
// Enter) edits and Delete (or Backspace) deletes the focused row.
class LXCCDictionaryEntryView : public LXCCFlippedView {
    Q_OBJECT
    // Read by the list card's layout, which sorts the rows into terms and rules.
    Q_PROPERTY(bool correction READ correction)
public:
    explicit LXCCDictionaryEntryView(QWidget *parent = nullptr);

    QString canonicalEntry() const { return m_canonicalEntry; }
    void setCanonicalEntry(const QString &entry);
    QString displayTitle() const { return m_displayTitle; }
    void setDisplayTitle(const QString &title);
    bool correction() const { return m_correction; }
    bool hovered() const { return m_hovered; }
    bool keyboardFocused() const { return m_keyboardFocused; }
    LXCCDictionaryIconButton *editButton() const { return m_editButton; }
    LXCCDictionaryIconButton *deleteButton() const { return m_deleteButton; }
    // Places the row and its buttons at once, shown or not.
    void setFrame(const QRectF &frame);
    // The buttons' current opacity, 0 to 1.
    double actionOpacity() const;

    // Shows or hides the buttons for the current state; with `animated` (and motion not
    // reduced, and the row in a shown window) they fade: 0.14 s in, 0.10 s out.
    void updateActionVisibility(bool animated);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void clearSiblingInteractionState();
    void layoutActionButtons();

    QString m_canonicalEntry;
    QString m_displayTitle;
    bool m_correction = false;
    bool m_hovered = false;
    bool m_keyboardFocused = false;
    LXCCDictionaryIconButton *m_editButton = nullptr;
    LXCCDictionaryIconButton *m_deleteButton = nullptr;
    LXCCActionButtonsFade *m_actionFade = nullptr;
};
