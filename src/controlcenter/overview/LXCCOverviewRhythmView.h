#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <optional>

// The rhythm chart: characters per bucket as a smoothed area with nodes, texts under the axis,
// and a hover line with a tooltip for the bucket nearest the pointer. The page hands it the
// trend; it reads nothing else.
class LXCCOverviewRhythmView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCOverviewRhythmView(QWidget *parent = nullptr);

    QList<quint64> values() const { return m_values; }
    QStringList labels() const { return m_labels; }
    QStringList axisLabels() const { return m_axisLabels; }
    // Setting values or labels drops the hover.
    void setValues(const QList<quint64> &values);
    void setLabels(const QStringList &labels);
    // An empty text means no text and no grid line for that bucket.
    void setAxisLabels(const QStringList &axisLabels);

    // The bucket under the pointer, -1 for none.
    int hoveredIndex() const { return m_hoveredIndex; }
    // Hovers the point nearest to `position` (view coordinates) when it is close enough.
    void updateHoveredIndexForPosition(const QPointF &position);

    // One point per plotted bucket (as many as there are both values and labels), for the
    // view's current size.
    QList<QPointF> plotPoints() const;
    // Whether the point gets a node: all of them in a week, else the last, the peak and the
    // hovered one.
    bool drawsNodeAt(int index) const;

    struct AxisText {
        int index;
        QString text;
        QPointF origin; // top left
    };
    // The axis texts drawn: each centred under its point inside the view, an earlier one left
    // out when it would end less than 16 points before the next begins; the last always stays.
    QList<AxisText> axisTexts() const;

    struct Tooltip {
        QString text;
        QRectF bubble;
        QPointF textOrigin; // top left
    };
    // The hovered bucket's bubble, above its point or below when there is no room.
    std::optional<Tooltip> tooltip() const;

    // "label value字" per bucket, joined with full-width commas.
    QString accessibilityValue() const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void dataDidChange();
    int pointCount() const;
    double baseline() const;
    QStringList axisTextSource() const;

    QList<quint64> m_values;
    QStringList m_labels;
    QStringList m_axisLabels;
    int m_hoveredIndex = -1;
};
