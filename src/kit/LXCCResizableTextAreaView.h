#pragma once

#include "kit/LXCCFlippedView.h"

#include <functional>

class LXCCForwardingScrollView;
class LXCCInputPlaceholderView;
class LXCCInputTextView;

// The height a grip drag gives: the starting height plus how far the pointer moved down,
// raised to the minimum and then lowered to the maximum (bounds of 0 or less mean 80 and 260).
double LXCCTextAreaDragHeight(double startHeight, double pointerMovedDown, double minimumHeight,
                              double maximumHeight);

// The multi-line editor of the Control Center: a drawn box around a scrolling text editor,
// a placeholder while it is empty, and a grip in the bottom-right corner that drags the box
// taller or shorter. The editor grows with its text inside a forwarding scroll view, so the
// page keeps scrolling over a short or fully scrolled text.
class LXCCResizableTextAreaView : public LXCCFlippedView {
    Q_OBJECT
public:
    explicit LXCCResizableTextAreaView(QWidget *parent = nullptr);

    QString text() const;
    // Text made only of white space becomes empty; other text is kept as given.
    void setText(const QString &text);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    double minimumHeight() const { return m_minimumHeight; }
    void setMinimumHeight(double height) { m_minimumHeight = height; }
    double maximumHeight() const { return m_maximumHeight; }
    void setMaximumHeight(double height) { m_maximumHeight = height; }
    void setResizeHandler(std::function<void(double)> handler) { m_resizeHandler = std::move(handler); }
    void setTextChangedHandler(std::function<void(const QString &)> handler) {
        m_textChangedHandler = std::move(handler);
    }
    void setEditingEndedHandler(std::function<void(const QString &)> handler) {
        m_editingEndedHandler = std::move(handler);
    }

    LXCCForwardingScrollView *scrollView() const { return m_scrollView; }
    LXCCInputTextView *textView() const { return m_textView; }
    LXCCInputPlaceholderView *placeholderLabel() const { return m_placeholderLabel; }
    QRectF resizeHandleRect() const;
    bool isFocused() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildTextView();
    void layoutContents();
    void fitTextViewToText();
    void updatePlaceholderVisibility();
    void dragTo(double globalY);

    QString m_placeholder;
    double m_minimumHeight = 0;
    double m_maximumHeight = 0;
    std::function<void(double)> m_resizeHandler;
    std::function<void(const QString &)> m_textChangedHandler;
    std::function<void(const QString &)> m_editingEndedHandler;
    LXCCForwardingScrollView *m_scrollView = nullptr;
    LXCCInputTextView *m_textView = nullptr;
    LXCCInputPlaceholderView *m_placeholderLabel = nullptr;
    QWidget *m_grip = nullptr;
    double m_dragStartY = 0;
    double m_dragStartHeight = 0;
    bool m_dragging = false;
};
