#pragma once

#include "kit/LXCCHoverControl.h"

// One entry of the sidebar. It paints only its background (selection or hover fill); the
// owner adds the icon and title and recolours them. A click sends the action at once, on
// the press, and the click takes the keyboard focus without showing it.
class LXCCNavItemView : public LXCCHoverControl {
    Q_OBJECT
public:
    explicit LXCCNavItemView(QWidget *parent = nullptr);

    QString pageIdentifier() const { return m_pageIdentifier; }
    void setPageIdentifier(const QString &identifier) { m_pageIdentifier = identifier; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    int iconKind() const { return m_iconKind; }
    void setIconKind(int kind) { m_iconKind = kind; }
    bool active() const { return m_active; }
    void setActive(bool active);

    QString accessibleDefaultName() const override { return m_title; }
    std::optional<bool> accessibleChecked() const override { return m_active; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_pageIdentifier;
    QString m_title;
    int m_iconKind = 0;
    bool m_active = false;
};
