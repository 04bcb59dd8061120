#pragma once

#include <QLabel>

// The list card's title: "当前收录" in the title font followed by "（N 个词条）" in a smaller
// secondary text, on one baseline, cut with an ellipsis at the end when the width runs out. Its
// text is the whole line, so the card's layout and assistive tools see one label.
class LXCCDictionaryCountLabel : public QLabel {
    Q_OBJECT
public:
    explicit LXCCDictionaryCountLabel(qsizetype count, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_count;
};
