#pragma once

#include "kit/LXCCHoverControl.h"

#include <QVariant>

class QPainter;

// Where the white knob of a switch filling `rect` sits.
QRectF LXCCToggleSwitchKnobRect(bool on, const QRectF &rect);
// A capsule track (accent when on, grey when off) with a white knob; 38 by 23 is the
// standard size.
void LXCCDrawToggleSwitch(QPainter &painter, bool on, const QRectF &rect);

// A stand-alone switch. Only an interactive switch reacts: a click (or Return, Space, keypad
// Enter) flips it first and then sends the action, on the press.
class LXCCSwitchView : public LXCCHoverControl {
    Q_OBJECT
public:
    explicit LXCCSwitchView(QWidget *parent = nullptr);

    bool on() const { return m_on; }
    void setOn(bool on);
    bool interactive() const { return m_interactive; }
    void setInteractive(bool interactive);
    // The opacity the whole switch is drawn with, 1 unless set.
    double alphaValue() const { return m_alphaValue; }
    void setAlphaValue(double alpha);
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }

    std::optional<bool> accessibleChecked() const override { return m_on; }

protected:
    void activateFromKeyboard() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void toggleFromUser();

    bool m_on = false;
    bool m_interactive = false;
    double m_alphaValue = 1;
    QVariant m_representedObject;
};
