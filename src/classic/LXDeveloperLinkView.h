#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class LXClassicButton;

// The developer's pill link in a classic window's footer. Hovering the view darkens the
// pill and shows the address in a small label that hangs below the view (the label lives
// in the view's parent, which the view needs from construction); a click opens the address
// in the desktop's browser.
class LXDeveloperLinkView : public QWidget {
    Q_OBJECT
public:
    explicit LXDeveloperLinkView(QWidget *parent);
    ~LXDeveloperLinkView() override;

    LXClassicButton *button() const { return button_; }
    QLabel *urlLabel() const { return urlLabel_; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLabel();
    void setHovered(bool hovered);

    LXClassicButton *button_;
    QPointer<QLabel> urlLabel_;
};
