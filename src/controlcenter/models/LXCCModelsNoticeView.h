#pragma once

#include "kit/LXCCRoundedView.h"

class LXCCTextLabel;

// A tinted card at the top of the models page that says in a sentence or two why the page
// wants attention and what to do. It lays out its own wrapped text and is as tall as that
// text needs for its width (heightForWidth), which the page's layout asks of it.
class LXCCModelsNoticeView : public LXCCRoundedView {
    Q_OBJECT
public:
    explicit LXCCModelsNoticeView(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LXCCTextLabel *label_;
};
