/*
 * Draws the label's two text runs itself, while the QLabel keeps the whole line as its text for
 * layout and accessibility. The constructor formats the count suffix once. paintEvent draws the
 * title in the title font and then, only if the title fit whole, draws the suffix in the smaller
 * font right after it. Both runs are cut with an ellipsis to the width that is left.
 */
#include "controlcenter/dictionary/LXCCDictionaryCountLabel.h"

#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("当前收录");
// Labels keep a small padding before the text, as the kit's labels do.
constexpr double kPadding = 2;

QFont titleFont() {
    return platform::uiFont(13.5, QFont::Medium);
}

QFont countFont() {
    return platform::uiFont(11.5, QFont::Normal);
}

} // namespace

LXCCDictionaryCountLabel::LXCCDictionaryCountLabel(qsizetype count, QWidget *parent)
    : QLabel(parent), m_count(QStringLiteral("（%1 个词条）").arg(count)) {
    setText(kTitle + m_count);
    setAccessibleName(text());
    setFont(titleFont());
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCDictionaryCountLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF countMetrics(countFont());
    // Both runs use the title font's ascent as their baseline, so the smaller suffix sits on the
    // same line.
    const double baseline = titleMetrics.ascent();
    const double right = width() - kPadding;
    double x = kPadding;

    const QString title = titleMetrics.elidedText(kTitle, Qt::ElideRight, std::max(0.0, right - x));
    painter.setFont(titleFont());
    painter.setPen(LXCCPrimaryText().resolved());
    painter.drawText(QPointF(x, baseline), title);
    // If the title itself had to be cut, the suffix is left out because no room remains.
    if (title != kTitle)
        return;
    x += titleMetrics.horizontalAdvance(kTitle);
    painter.setFont(countFont());
    painter.setPen(LXCCSecondaryText().resolved());
    painter.drawText(QPointF(x, baseline),
                     countMetrics.elidedText(m_count, Qt::ElideRight, std::max(0.0, right - x)));
}
