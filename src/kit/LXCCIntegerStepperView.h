#pragma once

#include "kit/LXCCControl.h"
#include "kit/LXCCFlippedView.h"

#include <functional>
#include <optional>

class LXCCCenteredTextField;

// A whole number typed into a field: white space around it is ignored, an optional sign and
// digits, nothing else; numbers beyond the 64-bit range saturate.
std::optional<qint64> LXCCParseInteger(const QString &text);

// The up and down arrows of a stepper: a click on the upper half adds the increment, on the
// lower half subtracts it, within the bounds and without wrapping; Up and Down keys do the
// same. Sends its action after every click, changed or not.
class LXCCStepper : public LXCCControl {
    Q_OBJECT
public:
    explicit LXCCStepper(QWidget *parent = nullptr);

    qint64 integerValue() const { return m_value; }
    void setIntegerValue(qint64 value);
    qint64 minimumValue() const { return m_minimum; }
    void setMinimumValue(qint64 value) { m_minimum = value; }
    qint64 maximumValue() const { return m_maximum; }
    void setMaximumValue(qint64 value) { m_maximum = value; }
    // One step up (+1) or down (-1), then the action.
    void stepBy(int direction);

    QString accessibleValueText() const override { return QString::number(m_value); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_value = 0;
    qint64 m_minimum = 0;
    qint64 m_maximum = 100;
};

// Edits a whole number within bounds through a field and stepper arrows inside the drawn
// box. The handler hears only user changes that changed the stored value. Disabled (the
// widget's own enabled state), it keeps its value and draws at half opacity.
class LXCCIntegerStepperView : public LXCCFlippedView {
    Q_OBJECT
public:
    explicit LXCCIntegerStepperView(QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    void setValue(qint64 value);
    qint64 minimumValue() const { return m_minimum; }
    void setMinimumValue(qint64 value);
    qint64 maximumValue() const { return m_maximum; }
    void setMaximumValue(qint64 value);
    void setValueChangedHandler(std::function<void(qint64)> handler) {
        m_valueChangedHandler = std::move(handler);
    }

    LXCCCenteredTextField *textField() const { return m_textField; }
    LXCCStepper *stepper() const { return m_stepper; }

    qint64 boundedValue(qint64 value) const;
    void setValue(qint64 value, bool notify);
    // Return in the field, or the end of its editing: a valid number is stored (clamped), an
    // invalid entry puts the stored value back.
    void commitTextField();
    bool isFocused() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutInternalControls();
    void syncControls();

    qint64 m_value = 1;
    qint64 m_minimum = 1;
    qint64 m_maximum = 5000;
    LXCCCenteredTextField *m_textField = nullptr;
    LXCCStepper *m_stepper = nullptr;
    std::function<void(qint64)> m_valueChangedHandler;
};
