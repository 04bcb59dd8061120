#pragma once

#include "kit/LXCCControl.h"
#include "kit/LXCCShadow.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QWidget>

#include <optional>

// The shadow a classic layer casts, as the windows give it: offset in the windows'
// upward-growing y (a negative y falls below the view).
struct LXClassicShadow {
    QColor color = Qt::black;
    double opacity = 0;
    double radius = 0;
    double offsetY = 0;
};

// A rounded, filled panel with an optional border and a soft shadow: the shell around an
// input, a card, the frame of a text editor. Its parent paints the shadow (the classic
// content view does so for its children).
class LXClassicPanel : public QWidget, public LXCCShadowCaster {
public:
    struct Look {
        QColor fill = Qt::white;
        double cornerRadius = 7;
        std::optional<QColor> border;
        LXClassicShadow shadow;
    };

    explicit LXClassicPanel(const Look &look, QWidget *parent = nullptr);

    const Look &look() const { return look_; }
    void setLook(const Look &look);

    LXCCShadowSpec shadowSpec() const override;

    // The shell of an input: white, radius 7, the grey border and a faint shadow.
    static Look inputShellLook();
    // The same shell while its input holds the focus: accent border and glow.
    static Look focusedInputShellLook();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
};

// A borderless button drawn as a filled rounded rectangle with a centred title; its
// action is `triggered`.
class LXClassicButton : public LXCCControl, public LXCCShadowCaster {
    Q_OBJECT
public:
    struct Look {
        QColor fill = Qt::white;
        std::optional<QColor> border;
        QColor tint;
        QFont::Weight weight = QFont::Normal;
        double fontSize = 13;
        double cornerRadius = 7;
        LXClassicShadow shadow;
    };

    LXClassicButton(const QString &title, const Look &look, QWidget *parent = nullptr);

    QString title() const { return title_; }
    const Look &look() const { return look_; }
    void setLook(const Look &look);

    LXCCShadowSpec shadowSpec() const override;
    QString accessibleDefaultName() const override { return title_; }

    // "保存"-style: accent fill, white medium title, a blue glow below.
    static Look primaryLook();
    // "关闭"-style: white fill, grey border and title.
    static Look secondaryLook();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString title_;
    Look look_;
    bool pressed_ = false;
};

// A borderless pop-up menu (or combo box) inside an input shell: the shell draws the frame,
// the menu its text and a small chevron at its right edge.
class LXClassicPopupButton : public QComboBox {
public:
    explicit LXClassicPopupButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
