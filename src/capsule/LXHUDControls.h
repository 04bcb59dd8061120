#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

// The capsule's small controls, drawn with plain shapes. None of them takes the keyboard
// focus: the capsule never moves it away from the application being typed into.

// The capsule's text colour.
QColor LXHUDTextColor();

// A round button with a one-character title ("×", "✓"), or, for an action message, a text
// button with rounded corners.
class LXHUDButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Shape { Round, Text };
    LXHUDButton(const QString &title, bool primary, Shape shape, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool primary_;
    Shape shape_;
};

// The level meter of the recording presentation.
class LXWaveView : public QWidget {
    Q_OBJECT
public:
    explicit LXWaveView(QWidget *parent = nullptr);
    // Limited to 0.05 ... 1.1.
    void setLevel(double level);
    double level() const { return level_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double level_ = 0.05;
};

// Text centred vertically in its frame, wrapped at word boundaries and inside words that do
// not fit (as the message sizing measures it), on at most `maximumLines` lines (0 = no
// limit), the last visible line elided.
class LXHUDTextLabel : public QWidget {
    Q_OBJECT
public:
    LXHUDTextLabel(const QFont &font, int maximumLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    void setMaximumLines(int lines);
    int maximumLines() const { return maximumLines_; }
    void setLabelFont(const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QFont font_;
    int maximumLines_;
};
