#pragma once

#include "kit/LXCCShadow.h"

#include <QLineEdit>

// Where a field shows, edits and selects its text: 12 points in from the left and
// `trailingInset` from the right (never a negative width), the text's natural height (at
// most the field's) centred with the top floored.
QRectF LXMATextRect(const QRectF &bounds, double trailingInset, double naturalHeight);

// The sign-in window's input: a rounded white box with a grey border that turns accent with
// a sharp 3-point halo while the field is being edited. The halo lies outside the field, so
// the card paints it (LXCCShadowCaster). Colours are resolved when it paints.
class LXMATextField : public QLineEdit, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXMATextField(QWidget *parent = nullptr);

    bool lxmaEditing() const { return editing_; }
    void setLxmaEditing(bool editing);
    // Active: being edited or holding the keyboard focus.
    bool lxmaActive() const { return editing_ || hasFocus(); }
    double trailingInset() const { return trailingInset_; }
    void setTrailingInset(double inset);
    QRectF lxmaTextRect() const;

    LXCCShadowSpec shadowSpec() const override;

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLook();
    void placeText();

    bool editing_ = false;
    double trailingInset_ = 12;
};

// The same input with its text masked and 42 points kept free on the right for the eye
// button. It offers no completion of saved passwords.
class LXMASecureTextField : public LXMATextField {
    Q_OBJECT
public:
    explicit LXMASecureTextField(QWidget *parent = nullptr);
};
