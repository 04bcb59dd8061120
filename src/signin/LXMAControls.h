#pragma once

#include "kit/LXCCControl.h"
#include "kit/LXCCShadow.h"

#include <QFont>
#include <QStringList>

// The two-segment switch: an inset track with a white thumb under the selected half. A
// click selects the half it lands in (the exact middle belongs to the right one), the left
// and right arrows select the first and second segment; Return and Space do nothing. A
// change of selection sends the action.
class LXMASegmentedControl : public LXCCControl {
    Q_OBJECT
public:
    explicit LXMASegmentedControl(QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    QString label(int segment) const;
    // -1 (none) to 1; the drawing shows -1 as the first segment.
    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int segment);

    int accessibleSegmentCount() const override { return 2; }
    QString accessibleSegmentLabel(int segment) const override { return label(segment); }
    QRect accessibleSegmentRect(int segment) const override;
    bool accessibleSegmentSelected(int segment) const override { return selected_ == segment; }
    void accessibleSegmentPress(int segment) override { choose(segment); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(int segment);

    QStringList labels_;
    int selected_ = -1;
};

// Four thin bars that light up red, orange or green with the password's strength (0 to 4).
class LXMAPasswordStrengthView : public QWidget {
    Q_OBJECT
public:
    explicit LXMAPasswordStrengthView(QWidget *parent = nullptr);

    int score() const { return score_; }
    // Clamped to 0...4.
    void setScore(int score);
    // The colour of bar 0 to 3 at a score.
    static QColor barColor(int bar, int score);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int score_ = 0;
};

// What the primary and secondary buttons share: a title, hover and press states (the press
// lasts from the button going down to its release; a release inside sends the action).
class LXMAButton : public LXCCControl {
    Q_OBJECT
public:
    explicit LXMAButton(const QString &title, QWidget *parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString &title);
    bool lxmaHovered() const { return hovered_; }
    bool lxmaPressed() const { return pressed_; }
    QString accessibleDefaultName() const override { return title_; }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The press shrinks the button to 98 % about its centre.
    void applyPressScale(QPainter &painter) const;
    void drawTitle(QPainter &painter, const QColor &color) const;

private:
    QString title_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// The accent button of a step: white title on teal, a darker teal under the pointer, a
// faint accent shadow; disabled it shows its fill at 45 %, no shadow and a deep (light) or
// pale (dark) accent title.
class LXMAPrimaryButton : public LXMAButton, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXMAPrimaryButton(const QString &title, QWidget *parent = nullptr);
    LXCCShadowSpec shadowSpec() const override;
    QColor fillColor() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The quiet button: card-coloured with a border, inset-coloured under the pointer; disabled
// the whole button shows at 48 %.
class LXMASecondaryButton : public LXMAButton {
    Q_OBJECT
public:
    explicit LXMASecondaryButton(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The eye inside a password field that shows or hides the password. The pointer over it is
// always the arrow, also where it lies on the field. `label` is its tool tip and what
// assistive technologies read.
class LXMAVisibilityButton : public LXCCControl {
    Q_OBJECT
public:
    explicit LXMAVisibilityButton(QWidget *parent = nullptr);

    // "eye" or "eye.slash".
    QString symbolName() const { return symbol_; }
    void setSymbol(const QString &symbolName, const QString &label);
    bool lxmaHovered() const { return hovered_; }
    QString accessibleDefaultName() const override { return toolTip(); }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol_ = QStringLiteral("eye");
    bool hovered_ = false;
    bool pressed_ = false;
};

// A borderless text button in the accent colour.
class LXMALinkButton : public LXMAButton {
    Q_OBJECT
public:
    explicit LXMALinkButton(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
