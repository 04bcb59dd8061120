#pragma once

#include <QWidget>

class LXCCFlippedView;

// The small transient panel the dictionary page edits and deletes in: it opens under its
// anchor, centred on it (above when the screen has no room below), closes when the user
// clicks elsewhere or presses Escape, and lays its parts out in flipped points on
// `contentView`.
class LXCCDictionaryPopover : public QWidget {
    Q_OBJECT
public:
    LXCCDictionaryPopover(const QSizeF &size, QWidget *parent = nullptr);

    LXCCFlippedView *contentView() const { return m_content; }
    void showBelow(QWidget *anchor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LXCCFlippedView *m_content;
};
