#pragma once

#include "controlcenter/speedtest/LXCCSpeedtestRecords.h"

#include <QList>
#include <QWidget>

// The seven column widths for a table of width `width`: 94, 56, 56, 56, 64 and two model
// columns that share the rest but are never narrower than 185.
QList<double> LXCCMetricTableColumnWidths(double width);

// The column titles on the inset fill between two hairlines.
class LXCCMetricTableHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCMetricTableHeaderView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Every row drawn by the view itself, 44 points each, its texts wrapping onto a second line
// inside a 34-point box; no selection, clicks pass through.
class LXCCMetricTableView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCMetricTableView(QWidget *parent = nullptr);

    QList<LXCCMetricRow> rows() const { return m_rows; }
    void setRows(const QList<LXCCMetricRow> &rows);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<LXCCMetricRow> m_rows;
};
