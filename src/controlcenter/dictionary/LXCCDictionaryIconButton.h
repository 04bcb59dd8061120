#pragma once

#include <QAbstractButton>

// The small edit or delete button of a dictionary row (and of a custom style row): a drawn
// pencil or bin, a rounded fill in the accent (red when destructive) while the pointer is
// over it or it is held, and the pointing-hand cursor. `representedEntry` names the item the
// action works on. It clicks with the mouse and, when focused, with Return, keypad Enter and
// Space.
class LXCCDictionaryIconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Glyph { Pencil, Bin };

    explicit LXCCDictionaryIconButton(Glyph glyph, QWidget *parent = nullptr);

    QString representedEntry() const { return m_representedEntry; }
    void setRepresentedEntry(const QString &entry) { m_representedEntry = entry; }
    bool destructive() const { return m_destructive; }
    void setDestructive(bool destructive);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    Glyph glyph() const { return m_glyph; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
    QString m_representedEntry;
    bool m_destructive = false;
    bool m_hovered = false;
};
