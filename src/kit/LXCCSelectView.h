#pragma once

#include "kit/LXCCFlippedView.h"

#include <QStringList>

#include <functional>

class LXCCPopupButton;

// The titles a select offers: the options in order, then the current value when it is not
// among them, each once and never empty. With nothing to offer the list is the single
// placeholder "—", which is no value.
QStringList LXCCSelectPopupTitles(const QStringList &options, const QString &current);
QString LXCCSelectPlaceholderTitle();

// Chooses one text from a list through an embedded borderless pop-up list inside the drawn
// box. An empty value shows the first option; with no options the placeholder "—" is shown
// and the value stays empty, also when the user picks it.
class LXCCSelectView : public LXCCFlippedView {
    Q_OBJECT
public:
    explicit LXCCSelectView(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QStringList options() const { return m_options; }
    void setOptions(const QStringList &options);
    void setSelectionHandler(std::function<void(const QString &)> handler) {
        m_selectionHandler = std::move(handler);
    }
    LXCCPopupButton *popupButton() const { return m_popupButton; }

    // The pop-up's action after the user picked the item at `index`.
    void popupSelectionChanged(int index);
    bool isFocused() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncPopupItems();

    QString m_text;
    QStringList m_options;
    bool m_showsPlaceholder = false;
    LXCCPopupButton *m_popupButton = nullptr;
    std::function<void(const QString &)> m_selectionHandler;
};
