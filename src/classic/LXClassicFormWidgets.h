#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

// The content view of a classic window: a plain fill on which a click ends any editing in
// progress (the window keeps no focused input) and is passed on to nothing. It paints the
// shadows of its classic panels and buttons, and runs the window's default action
// (the "保存" button) when Return reaches it.
class LXWindowContentView : public QWidget {
public:
    explicit LXWindowContentView(const QColor &fill, QWidget *parent = nullptr);

    void setDefaultAction(std::function<void()> action) { defaultAction_ = std::move(action); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor fill_;
    std::function<void()> defaultAction_;
};

// A view that only paints the shadows of its classic children (a classic form's container).
class LXClassicShadowHost : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A single-line input that remembers the rounded shell framing it.
class LXTextField : public QLineEdit {
public:
    explicit LXTextField(QWidget *parent = nullptr);

    QWidget *shellView() const { return shellView_; }
    void setShellView(QWidget *shell) { shellView_ = shell; }

private:
    QPointer<QWidget> shellView_;
};

// A plain-text editor that remembers the view framing it.
class LXTextView : public QPlainTextEdit {
public:
    explicit LXTextView(QWidget *parent = nullptr);

    QWidget *scrollView() const { return scrollView_; }
    void setScrollView(QWidget *view) { scrollView_ = view; }
    // Space between the frame and the text, left and right, top and bottom.
    void setTextInsets(int horizontal, int vertical) {
        setViewportMargins(horizontal, vertical, horizontal, vertical);
    }

private:
    QPointer<QWidget> scrollView_;
};

// The inputs' shared look: no frame or background of their own (their shell draws them),
// the given font size and text colour.
void LXClassicStyleInput(QWidget *input, double fontSize, const QColor &textColor);

// A classic window's label: the given font size and weight, drawn in the given colour.
QLabel *LXClassicMakeLabel(const QString &text, double size, QFont::Weight weight, const QColor &color,
                           QWidget *parent);
