/*
 * Keeps a select's value in step with an embedded pop-up list. Every change of value or options
 * rebuilds the list from LXCCSelectPopupTitles and selects the value's item. A pick by the user
 * stores that item's title and calls the selection handler. In the placeholder case the stored
 * value stays empty whatever is shown.
 */
#include "kit/LXCCSelectView.h"

#include "kit/LXCCFormBox.h"
#include "kit/LXCCPopupButton.h"

#include <QMouseEvent>
#include <QPainter>

QString LXCCSelectPlaceholderTitle() {
    return QStringLiteral("—");
}

QStringList LXCCSelectPopupTitles(const QStringList &options, const QString &current) {
    QStringList titles;
    // The current value is added last, so it joins the list only when absent: options A, B, A with
    // current C give A, B, C.
    for (const QString &option : options + QStringList{current})
        if (!option.isEmpty() && !titles.contains(option))
            titles.append(option);
    if (titles.isEmpty())
        titles.append(LXCCSelectPlaceholderTitle());
    return titles;
}

LXCCSelectView::LXCCSelectView(QWidget *parent) : LXCCFlippedView(parent) {
    m_popupButton = new LXCCPopupButton(this);
    m_popupButton->setGeometry(rect());
    // activated fires only for a user's pick, not for the index changes made while syncing.
    connect(m_popupButton, &QComboBox::activated, this, &LXCCSelectView::popupSelectionChanged);
    // With no options and no text yet, the list starts as the placeholder.
    syncPopupItems();
}

void LXCCSelectView::setText(const QString &text) {
    // A null text is stored as an empty, non-null string.
    m_text = text.isNull() ? QString(QLatin1String("")) : text;
    syncPopupItems();
    update();
}

void LXCCSelectView::setOptions(const QStringList &options) {
    m_options = options;
    syncPopupItems();
    update();
}

void LXCCSelectView::syncPopupItems() {
    const QStringList titles = LXCCSelectPopupTitles(m_options, m_text);
    // The placeholder is shown but is no value: an owner must never store it.
    m_showsPlaceholder = titles == QStringList{LXCCSelectPlaceholderTitle()} &&
                         !m_options.contains(LXCCSelectPlaceholderTitle());
    // Clearing and refilling move the current index; blocking the button's signals keeps those
    // moves from reaching listeners.
    const QSignalBlocker quiet(m_popupButton);
    m_popupButton->clear();
    m_popupButton->addItems(titles);
    if (m_showsPlaceholder) {
        m_popupButton->setCurrentIndex(0);
        // A text of "—" with no options also ends here and is cleared to empty.
        m_text = QString(QLatin1String(""));
        return;
    }
    if (!m_text.isEmpty()) {
        m_popupButton->setCurrentIndex(int(titles.indexOf(m_text)));
        return;
    }
    // An empty value takes on the first option without calling the handler: options A and B make
    // the value A.
    m_popupButton->setCurrentIndex(0);
    m_text = titles[0];
}

void LXCCSelectView::popupSelectionChanged(int index) {
    const QString title = m_popupButton->itemText(index);
    // Picking the placeholder keeps the value empty, but the handler still runs.
    m_text = m_showsPlaceholder ? QString(QLatin1String("")) : title;
    update();
    if (m_selectionHandler)
        m_selectionHandler(m_text);
}

void LXCCSelectView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    m_popupButton->setGeometry(rect());
}

// A press that reaches the box itself opens the list; a disabled list swallows it.
void LXCCSelectView::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!m_popupButton->isEnabled())
        return;
    // The window is activated and raised first, so the list opens over the front window; giving
    // the button focus makes the box draw as focused.
    window()->activateWindow();
    window()->raise();
    m_popupButton->setFocus(Qt::MouseFocusReason);
    m_popupButton->showPopup();
}

bool LXCCSelectView::isFocused() const {
    return m_popupButton->hasFocus();
}

void LXCCSelectView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LXCCDrawFormBox(painter, rect(), isFocused());
}
