#include "kit/LXCCLabel.h"

#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QPainter>

namespace {
// Labels keep a small padding before the text, as the platform's label fields do.
constexpr int textPadding = 2;
} // namespace

LXCCTextLabel::LXCCTextLabel(const QString &text, QWidget *parent)
    : QLabel(text.isNull() ? QString(QLatin1String("")) : text, parent), m_textColor(LXCCPrimaryText()) {
    // Labels show texts from servers, providers and users: as written, never as markup. The
    // painting below draws plain text; the label's own sizing and accessibility agree with it.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCTextLabel::setTextColor(const LXCCColor &color) {
    m_textColor = color;
    update();
}

void LXCCTextLabel::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    update();
}

void LXCCTextLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_textColor.resolved());
    const QRectF area = QRectF(rect()).adjusted(textPadding, 0, -textPadding, 0);
    if (wordWrap()) {
        painter.drawText(area, int(alignment()) | Qt::TextWordWrap, text());
        return;
    }
    const QString shown = QFontMetricsF(font()).elidedText(text(), m_elideMode, area.width());
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

LXCCTextLabel *LXCCLabel(const QString &text, const QRectF &frame, double fontSize, QFont::Weight fontWeight,
                         const LXCCColor &textColor) {
    auto *label = new LXCCTextLabel(text);
    LXCCSetFrame(label, frame);
    label->setFont(platform::uiFont(fontSize, fontWeight));
    label->setTextColor(textColor);
    return label;
}

LXCCTextLabel *LXCCAddLabel(QWidget *parent, const QString &text, const QRectF &frame, double fontSize,
                            QFont::Weight fontWeight, const LXCCColor &textColor) {
    LXCCTextLabel *label = LXCCLabel(text, frame, fontSize, fontWeight, textColor);
    label->setParent(parent);
    return label;
}
