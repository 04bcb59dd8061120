#include "capsule/LXHUDControls.h"

#include "platform/UiFont.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

QColor LXHUDTextColor() {
    return QColor(234, 234, 234, qRound(0.92 * 255));
}

LXHUDButton::LXHUDButton(const QString &title, bool primary, Shape shape, QWidget *parent)
    : QAbstractButton(parent), primary_(primary), shape_(shape) {
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void LXHUDButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    if (shape_ == Shape::Round) {
        painter.setBrush(primary_ ? QColor(255, 255, 255, 56) : QColor(255, 255, 255, 26));
        painter.drawEllipse(bounds);
        painter.setFont(platform::uiFont(17, QFont::Medium));
    } else {
        painter.setBrush(QColor(255, 255, 255, qRound(0.12 * 255)));
        painter.drawRoundedRect(bounds, 8, 8);
        painter.setFont(platform::uiFont(12.5, QFont::DemiBold));
    }
    painter.setPen(isEnabled() ? LXHUDTextColor() : QColor(234, 234, 234, 90));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

LXWaveView::LXWaveView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXWaveView::setLevel(double level) {
    level_ = std::clamp(level, 0.05, 1.1);
    update();
}

void LXWaveView::paintEvent(QPaintEvent *) {
    // Five bars, the middle ones tallest, all following the level.
    static constexpr double shape[] = {0.45, 0.75, 1.0, 0.75, 0.45};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LXHUDTextColor());
    const double barWidth = 4;
    const double gap = 6;
    const double total = 5 * barWidth + 4 * gap;
    double x = (width() - total) / 2;
    for (const double weight : shape) {
        const double h = std::max(4.0, height() * std::min(level_, 1.0) * weight);
        painter.drawRoundedRect(QRectF(x, (height() - h) / 2, barWidth, h), barWidth / 2, barWidth / 2);
        x += barWidth + gap;
    }
}

LXHUDTextLabel::LXHUDTextLabel(const QFont &font, int maximumLines, QWidget *parent)
    : QWidget(parent), font_(font), maximumLines_(maximumLines) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXHUDTextLabel::setText(const QString &text) {
    text_ = text;
    update();
}

void LXHUDTextLabel::setMaximumLines(int lines) {
    maximumLines_ = lines;
    update();
}

void LXHUDTextLabel::setLabelFont(const QFont &font) {
    font_ = font;
    update();
}

void LXHUDTextLabel::paintEvent(QPaintEvent *) {
    QString laidOut = text_;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font_);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(maximumLines_ == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        if ((maximumLines_ > 0 && lines == maximumLines_) ||
            (lines > 0 && height + line.height() > this->height())) {
            break;
        }
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(LXHUDTextColor());
    painter.setFont(font_);
    const double top = (this->height() - height) / 2;
    const QFontMetricsF metrics(font_);
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool cut = i == lines - 1 && line.textStart() + line.textLength() < laidOut.size();
        if (!cut && line.naturalTextWidth() <= width()) {
            line.draw(&painter, QPointF(0, top));
            continue;
        }
        // The last visible line of a text that goes on is elided.
        const QString rest = laidOut.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
        painter.drawText(QRectF(0, top + line.y(), width(), line.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(rest, Qt::ElideRight, width()));
    }
}
