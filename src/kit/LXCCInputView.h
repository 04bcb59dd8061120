#pragma once

#include "kit/LXCCColor.h"
#include "kit/LXCCFlippedView.h"

#include <QFont>
#include <QPointer>
#include <QTextEdit>

#include <functional>

class LXCCCenteredTextField;
class LXCCCenteredSecureTextField;
class LXCCTransparentButton;
class QLineEdit;

// The single-line input of the Control Center: a drawn box around a plain and a masked field
// of which exactly one is shown, with an optional magnifier at the left and, for masked
// entries, an eye at the right that reveals the text. Both fields always hold the same value
// after the view's own operations.
class LXCCInputView : public LXCCFlippedView {
    Q_OBJECT
public:
    explicit LXCCInputView(QWidget *parent = nullptr);

    // The shown field's live text, never null.
    QString text() const;
    void setText(const QString &text);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    bool secureDisplay() const { return m_secureDisplay; }
    void setSecureDisplay(bool secure);
    bool revealsSecureText() const { return m_revealsSecureText; }
    void setRevealsSecureText(bool reveals);
    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    bool showsSearchIcon() const { return m_showsSearchIcon; }
    void setShowsSearchIcon(bool shows);
    bool eyeHovered() const { return m_eyeHovered; }
    void setEditingEndedHandler(std::function<void(const QString &)> handler) {
        m_editingEndedHandler = std::move(handler);
    }

    LXCCCenteredTextField *plainField() const { return m_plainField; }
    LXCCCenteredSecureTextField *secureField() const { return m_secureField; }
    LXCCTransparentButton *eyeButton() const { return m_eyeButton; }
    // The field the user sees and types into.
    QLineEdit *activeField() const;
    bool isFocused() const;

    // The eye button's action: reveal or mask, and keep typing in the field now shown.
    void toggleReveal();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncFieldValuesFrom(QLineEdit *field);
    void updateFieldVisibility();
    void fieldEditingEnded(QLineEdit *field);
    void setEyeHovered(bool hovered);

    QString m_placeholder;
    bool m_secureDisplay = false;
    bool m_revealsSecureText = false;
    bool m_editable = true;
    bool m_showsSearchIcon = false;
    bool m_eyeHovered = false;
    LXCCCenteredTextField *m_plainField = nullptr;
    LXCCCenteredSecureTextField *m_secureField = nullptr;
    LXCCTransparentButton *m_eyeButton = nullptr;
    std::function<void(const QString &)> m_editingEndedHandler;
};

// A label that clicks pass through, drawing one string at its top left in the input font and
// placeholder colour unless others are set.
class LXCCInputPlaceholderView : public LXCCFlippedView {
    Q_OBJECT
public:
    explicit LXCCInputPlaceholderView(QWidget *parent = nullptr);

    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString &value);
    void setFont(const QFont &font);
    void setTextColor(const LXCCColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_stringValue;
    QFont m_font;
    bool m_hasFont = false;
    LXCCColor m_textColor;
};

// A text editor in primary text, resolved again on every change of appearance, that repaints
// the view drawing its focus border when it gains or loses the focus.
class LXCCInputTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit LXCCInputTextView(QWidget *parent = nullptr);

    QWidget *focusAppearanceView() const { return m_focusAppearanceView; }
    // Space between the box and the text, left and right, top and bottom.
    void setTextInsets(int horizontal, int vertical) {
        setViewportMargins(horizontal, vertical, horizontal, vertical);
    }
    void setFocusAppearanceView(QWidget *view) { m_focusAppearanceView = view; }

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyColors();

    QPointer<QWidget> m_focusAppearanceView;
};
