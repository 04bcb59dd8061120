/*
 * Provides two detail widgets for a history record and the fixed colours they use. The first is a
 * rounded, bordered box around selectable wrapped text. The second is a bar that splits its width
 * between two durations. The text box builds its label text with spacedHtml, and the static
 * heightForText lays out the same HTML in an off-screen document. A caller can therefore size the
 * box before it exists, with the same font and line spacing the label will use. The timeline only
 * stores its two durations and computes the segment widths at paint time.
 */
#include "controlcenter/history/LXCCHistoryDetailViews.h"

#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Extra pixels added on top of the font's own line height for every wrapped line.
constexpr double kLineSpacing = 3;

// An empty text becomes an em dash, so neither the box nor its accessible name is ever blank.
QString shownText(const QString &text) {
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// The text as HTML with the line spacing the box uses; plain text escaped, breaks kept.
QString spacedHtml(const QString &text, const QColor &color) {
    // The line height is the 13-point font height plus kLineSpacing. For example, a font height of
    // 16 gives 19px. Escaping keeps the text from being read as markup, and pre-wrap keeps its
    // newlines and runs of spaces. The colour is written as #AARRGGBB.
    return QStringLiteral("<div style=\"line-height:%1px; color:%2; white-space:pre-wrap;\">%3</div>")
        .arg(QFontMetricsF(platform::uiFont(13)).height() + kLineSpacing)
        .arg(color.name(QColor::HexArgb), shownText(text).toHtmlEscaped());
}

} // namespace

// A null text colour falls back to the primary text colour, and a null fill falls back to the card
// colour. The stroke always starts as the history border colour.
LXCCHistoryTextBlockView::LXCCHistoryTextBlockView(const QString &text, const LXCCColor &textColor,
                                                   const LXCCColor &fill, QWidget *parent)
    : LXCCFlippedView(parent), m_text(text), m_textColor(textColor.isNull() ? LXCCPrimaryText() : textColor),
      m_fill(fill.isNull() ? LXCCCardColor() : fill), m_stroke(LXCCHistoryBorder()) {
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setFont(platform::uiFont(13));
    m_label->setAccessibleName(shownText(text));
    applyText();
}

// Returns the box height for a given box width. For example, a layout height of 57.3 at width 300
// gives ceil(57.3) + 22 = 80, unless `minimum` is larger.
double LXCCHistoryTextBlockView::heightForText(const QString &text, double width, double minimum) {
    QTextDocument document;
    document.setDefaultFont(platform::uiFont(13));
    document.setDocumentMargin(0);
    // The colour has no effect on layout, so black is used here.
    document.setHtml(spacedHtml(text, Qt::black));
    // This matches the label's 12-pixel side insets. Very narrow boxes are laid out at 40 so the
    // document never gets a tiny or negative width.
    document.setTextWidth(std::max(40.0, width - 24));
    return std::max(std::ceil(document.size().height()) + 22, minimum);
}

void LXCCHistoryTextBlockView::applyText() {
    m_label->setText(spacedHtml(m_text, m_textColor.resolved()));
}

// The resolved text colour is baked into the HTML string, so the label text must be rebuilt
// whenever the appearance changes.
void LXCCHistoryTextBlockView::appearanceDidChange() {
    LXCCFlippedView::appearanceDidChange();
    applyText();
}

void LXCCHistoryTextBlockView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    // Insets the label by 12 on each side and 9 at the top and bottom. The clamp to 1 keeps the
    // frame positive when the widget is smaller than its insets.
    LXCCSetFrame(m_label, QRectF(12, 9, std::max(width() - 24.0, 1.0), std::max(height() - 18.0, 1.0)));
}

void LXCCHistoryTextBlockView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 0.5-wide stroke inside the widget. The corner radius is 9.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(path, m_fill.resolved());
    painter.strokePath(path, QPen(m_stroke.resolved(), 0.5));
    LXCCFlippedView::paintEvent(event);
}

LXCCHistoryTimelineView::LXCCHistoryTimelineView(QWidget *parent) : QWidget(parent) {
    // The bar is display-only, so clicks fall through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCHistoryTimelineView::setSeconds(double transcribe, double polish) {
    m_transcribeSeconds = transcribe;
    m_polishSeconds = polish;
    update();
}

std::pair<double, double> LXCCHistoryTimelineView::segmentWidths(double transcribe, double polish,
                                                                 double width) {
    const double t = std::max(0.0, transcribe);
    const double p = std::max(0.0, polish);
    // When both durations are zero, dividing by 1 avoids division by zero and gives two zero-width
    // segments. For example, 3 s and 1 s in a width of 200 give 150 and 50, and a duration of -2
    // counts as 0.
    const double total = t + p > 0 ? t + p : 1;
    return {width * t / total, width * p / total};
}

void LXCCHistoryTimelineView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // Clipping to a 3-pixel rounded rect gives the square segment fills rounded ends.
    clip.addRoundedRect(QRectF(rect()), 3, 3);
    painter.setClipPath(clip);
    painter.fillRect(rect(), LXCCRGB(229, 229, 234, 1));
    const auto [transcribe, polish] = segmentWidths(m_transcribeSeconds, m_polishSeconds, width());
    painter.fillRect(QRectF(0, 0, transcribe, height()), LXCCHistoryTranscribeColor());
    // The polish segment starts where the transcription segment ends, so the two together never
    // exceed the width.
    painter.fillRect(QRectF(transcribe, 0, polish, height()), LXCCHistoryPolishColor());
}

// These colours are constants and do not change with the appearance.
QColor LXCCHistoryTranscribeColor() {
    return LXCCRGB(167, 243, 208, 1);
}

QColor LXCCHistoryPolishColor() {
    return LXCCRGB(45, 212, 191, 1);
}

QColor LXCCHistoryRecordingColor() {
    return LXCCRGB(125, 191, 235, 1);
}
