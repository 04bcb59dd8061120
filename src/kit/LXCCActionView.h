#pragma once

#include "kit/LXCCColor.h"
#include "kit/LXCCHoverControl.h"
#include "kit/LXCCShadow.h"

#include <QPointer>
#include <QVariant>

class QTimer;

// The picture left of a button's title.
enum LXCCActionAccessoryKind {
    LXCCActionAccessoryNone = 0,
    LXCCActionAccessoryLink = 1,
    LXCCActionAccessorySpinner = 2,
    LXCCActionAccessoryCheck = 3,
    LXCCActionAccessoryCross = 4,
    LXCCActionAccessoryPencil = 5,
};

// Where a button's accessory box and title go: the two centred together as one line.
struct LXCCActionContentLayout {
    QRectF accessory; // empty without an accessory
    QRectF title;
};
LXCCActionContentLayout LXCCActionViewContentLayout(const QSizeF &bounds, const QSizeF &titleSize,
                                                    int accessoryKind);

// The Control Center's button: primary (accent fill, coloured shadow) or secondary (card
// fill), with hover and press looks, an optional accessory and press tracking that sends the
// action only when the mouse is released inside. Disabled, a primary button fades (see
// LXCCDisabledPrimary.h) and a secondary one greys its title. Plain setters only store; whoever changes
// a visible button repaints it.
class LXCCActionView : public LXCCHoverControl, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXCCActionView(QWidget *parent = nullptr);
    ~LXCCActionView() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }
    LXCCColor fillColor() const { return m_fillColor; }
    void setFillColor(const LXCCColor &color) { m_fillColor = color; }
    LXCCColor textColor() const { return m_textColor; }
    void setTextColor(const LXCCColor &color) { m_textColor = color; }
    LXCCColor borderColor() const { return m_borderColor; }
    void setBorderColor(const LXCCColor &color) { m_borderColor = color; }
    LXCCColor interactionColor() const { return m_interactionColor; }
    void setInteractionColor(const LXCCColor &color) { m_interactionColor = color; }
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    bool pressed() const { return m_pressed; }
    void setPressed(bool pressed) { m_pressed = pressed; }
    bool primaryStyle() const { return m_primaryStyle; }
    void setPrimaryStyle(bool primary);
    bool allowsPrimaryShadow() const { return m_allowsPrimaryShadow; }
    void setAllowsPrimaryShadow(bool allows);
    bool showsInteractionBorder() const { return m_showsInteractionBorder; }
    void setShowsInteractionBorder(bool shows) { m_showsInteractionBorder = shows; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }
    int accessoryKind() const { return m_accessoryKind; }
    void setAccessoryKind(int kind);
    double spinnerPhase() const { return m_spinnerPhase; }
    void setSpinnerPhase(double phase) { m_spinnerPhase = phase; }
    bool spinnerRunning() const { return m_spinnerTimer != nullptr; }

    // The primary shadow as it is now.
    LXCCShadowSpec shadowSpec() const override;
    QString accessibleDefaultName() const override { return m_title; }

    // The title font: the UI font at `fontSize` (13 when 0 or less), medium.
    QFont titleFont() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updatePrimaryShadow(const LXCCShadowSpec &before);
    // The shadow in the enabled or disabled state (a disabled button casts none).
    LXCCShadowSpec primaryShadow(bool enabled) const;
    void startSpinner();
    void stopSpinner();
    void drawAccessory(QPainter &painter, const QRectF &box, const QColor &color) const;

    QString m_title;
    QVariant m_representedObject;
    LXCCColor m_fillColor;
    LXCCColor m_textColor;
    LXCCColor m_borderColor;
    LXCCColor m_interactionColor;
    double m_radius = 0;
    bool m_pressed = false;
    bool m_primaryStyle = false;
    bool m_allowsPrimaryShadow = true;
    bool m_showsInteractionBorder = false;
    double m_fontSize = 0;
    int m_accessoryKind = LXCCActionAccessoryNone;
    double m_spinnerPhase = 0;
    QTimer *m_spinnerTimer = nullptr;
};
