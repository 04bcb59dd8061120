#pragma once

#include "kit/LXCCColor.h"
#include "kit/LXCCFlippedView.h"

#include <QWidget>

class QLabel;

// A rounded box with a hairline border around a selectable wrapping text (13 points, line
// spacing 3); an empty text shows "—".
class LXCCHistoryTextBlockView : public LXCCFlippedView {
    Q_OBJECT
public:
    LXCCHistoryTextBlockView(const QString &text, const LXCCColor &textColor, const LXCCColor &fill,
                             QWidget *parent = nullptr);

    LXCCColor historyFillColor() const { return m_fill; }
    LXCCColor historyStrokeColor() const { return m_stroke; }
    void setHistoryStrokeColor(const LXCCColor &color) { m_stroke = color; }
    QLabel *selectableLabel() const { return m_label; }

    // The box height for a text at a box width: the wrapped text plus 22, at least `minimum`.
    static double heightForText(const QString &text, double width, double minimum);

protected:
    void appearanceDidChange() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyText();

    QString m_text;
    LXCCColor m_textColor;
    LXCCColor m_fill;
    LXCCColor m_stroke;
    QLabel *m_label = nullptr;
};

// The time bar: transcription then polishing, in proportion, over a grey track.
class LXCCHistoryTimelineView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCHistoryTimelineView(QWidget *parent = nullptr);
    double transcribeSeconds() const { return m_transcribeSeconds; }
    double polishSeconds() const { return m_polishSeconds; }
    void setSeconds(double transcribe, double polish);
    // The two segments' widths in a bar `width` wide; negative durations count as zero.
    static std::pair<double, double> segmentWidths(double transcribe, double polish, double width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_transcribeSeconds = 0;
    double m_polishSeconds = 0;
};

// The fixed colours of the timing card, the same in both appearances.
QColor LXCCHistoryTranscribeColor();
QColor LXCCHistoryPolishColor();
QColor LXCCHistoryRecordingColor();
