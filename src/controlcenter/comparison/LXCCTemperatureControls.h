#pragma once

#include "kit/LXCCControl.h"
#include "kit/LXCCFlippedView.h"

#include <functional>

class LXCCCenteredTextField;

// A horizontal slider that only stops on its tick marks (0 to `tickCount` - 1 steps between
// the minimum and the maximum), drawn in the toolkit's colours: a track filled in the accent
// up to a round knob, the marks below it. A click or drag moves the knob to the nearest mark
// and sends the action when the value changed; Left/Down and Right/Up step.
class LXCCTickSlider : public LXCCControl {
    Q_OBJECT
public:
    explicit LXCCTickSlider(QWidget *parent = nullptr);

    void setRange(double minimum, double maximum, int tickCount);
    double doubleValue() const;
    // Goes to the nearest mark; no action.
    void setDoubleValue(double value);
    int step() const { return m_step; }

    QString accessibleValueText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF trackRect() const;
    double tickX(int step) const;
    void moveToStep(int step, bool sendAction);

    double m_minimum = 0;
    double m_maximum = 1;
    int m_tickCount = 11;
    int m_step = 0;
};

// A one-line number field in the toolkit's form box (accent border while it has the focus),
// its text centred. The handler hears the text when editing ends (Return or leaving it).
class LXCCNumberFieldView : public LXCCFlippedView {
    Q_OBJECT
public:
    explicit LXCCNumberFieldView(QWidget *parent = nullptr);

    LXCCCenteredTextField *textField() const { return m_textField; }
    void setCommitHandler(std::function<void(const QString &)> handler) {
        m_commitHandler = std::move(handler);
    }
    // Whether the user is typing in it.
    bool isEditing() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    LXCCCenteredTextField *m_textField = nullptr;
    std::function<void(const QString &)> m_commitHandler;
};
