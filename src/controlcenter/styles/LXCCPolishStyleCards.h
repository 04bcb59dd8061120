#pragma once

#include "kit/LXCCActionView.h"
#include "kit/LXCCHoverControl.h"
#include "kit/LXCCShadow.h"

#include <QVariant>

class LXCCActionButtonsFade;
class LXCCDictionaryIconButton;

// The soft shadow shared by the style cards and the add tile: stronger in the dark appearance.
LXCCShadowSpec LXCCPolishStyleCardShadow(const QSizeF &size);

// The round mark at the top right of a style card: nothing while neither selected nor
// emphasised, a grey ring while only emphasised (hovered or focused), a filled accent circle
// with a white check while selected.
void LXCCDrawPolishStyleSelectionIndicator(QPainter &painter, bool selected, bool emphasised,
                                           const QRectF &rect);

// What the two style cards share: a radio-like choice drawn as a card with a title, a
// wrapped description and the selection mark. A click released inside, Return, Space, the
// keypad Enter or an assistive press sends the action; the card never selects itself (the
// page rebuilds with the new choice). The pointing hand shows over it.
class LXCCPolishStyleCard : public LXCCHoverControl, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXCCPolishStyleCard(double subtitleBoxHeight, QWidget *parent = nullptr);

    QString subtitleText() const { return m_subtitleText; }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool pressed() const { return m_pressed; }

    LXCCShadowSpec shadowSpec() const override;
    std::optional<bool> accessibleChecked() const override { return m_selected; }

    // The boxes the texts are drawn in, for the card's current width.
    QRectF titleBox() const;
    QRectF subtitleBox() const;
    static QRectF selectionIndicatorBox(double width) { return {width - 33, 24, 18, 18}; }

protected:
    // The text on the first line.
    virtual QString cardTitle() const = 0;
    void setSubtitleValue(const QString &text);
    // Draws the focus ring and counts as emphasised.
    virtual bool focusShown() const = 0;
    // Draws the hover fill.
    virtual bool hoverFillShown() const { return hovered(); }
    // Before a press is tracked, and after the release set the hover state.
    virtual void pressWillBegin() {}
    virtual void pressDidEnd() {}

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    virtual void appearanceDidChange();

private:
    void updateShadow(const LXCCShadowSpec &before);

    QString m_subtitleText;
    QVariant m_representedObject;
    double m_subtitleBoxHeight;
    bool m_selected = false;
    bool m_pressed = false;
};

// One preset style; its represented object is the level.
class LXCCPolishStylePresetCard : public LXCCPolishStyleCard {
    Q_OBJECT
public:
    explicit LXCCPolishStylePresetCard(QWidget *parent = nullptr);

    QString titleText() const { return m_titleText; }
    // Also the accessible name.
    void setTitleText(const QString &text);
    // Also the accessible description.
    void setSubtitleText(const QString &text);

protected:
    QString cardTitle() const override { return m_titleText; }
    bool focusShown() const override { return hasFocus(); }

private:
    QString m_titleText;
};

// One custom style; its represented object is the style id. Its edit and delete buttons fade
// in while the card is hovered or the keyboard focus is on it (or on one of them) and fade out
// otherwise; entering a card hides the buttons of every other custom card at once.
class LXCCPolishStyleCustomRow : public LXCCPolishStyleCard {
    Q_OBJECT
public:
    explicit LXCCPolishStyleCustomRow(QWidget *parent = nullptr);

    QString nameText() const { return m_nameText; }
    // Also the accessible name.
    void setNameText(const QString &text);
    // Also the tool tip.
    void setSubtitleText(const QString &text);
    bool keyboardFocused() const { return m_keyboardFocused; }
    quint64 actionVisibilityGeneration() const;
    LXCCDictionaryIconButton *editButton() const { return m_editButton; }
    LXCCDictionaryIconButton *deleteButton() const { return m_deleteButton; }
    // The buttons' current opacity, 0 to 1.
    double actionOpacity() const;

    // Shows or hides the buttons for the current state; with `animated` (and motion not
    // reduced, and the card in a shown window) they fade: 0.14 s in, 0.10 s out, and only the
    // latest fade-out hides them when it ends.
    void updateActionVisibility(bool animated);

protected:
    QString cardTitle() const override { return m_nameText; }
    bool focusShown() const override { return m_keyboardFocused; }
    bool hoverFillShown() const override { return hovered() || m_keyboardFocused; }
    void pressWillBegin() override { clearSiblingInteractionState(); }
    void pressDidEnd() override { updateActionVisibility(true); }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void appearanceDidChange() override;

private:
    void layoutActionButtons();
    void clearSiblingInteractionState();
    void updateKeyboardFocus();

    QString m_nameText;
    bool m_keyboardFocused = false;
    LXCCDictionaryIconButton *m_editButton = nullptr;
    LXCCDictionaryIconButton *m_deleteButton = nullptr;
    LXCCActionButtonsFade *m_actionFade = nullptr;
};

// The tile that ends the custom grid and adds a style; a button with the cards' shadow.
class LXCCPolishStyleAddActionView : public LXCCActionView {
    Q_OBJECT
public:
    explicit LXCCPolishStyleAddActionView(QWidget *parent = nullptr);

    LXCCShadowSpec shadowSpec() const override { return LXCCPolishStyleCardShadow(size()); }

protected:
    bool event(QEvent *event) override;
};
