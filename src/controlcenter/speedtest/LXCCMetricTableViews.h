#pragma once

#include "controlcenter/speedtest/LXCCSpeedtestRecords.h"

#include <QList>
#include <QWidget>

// The seven column widths for a table of width `width`: the time as wide as a time of the
// form "12-31 23:59:59" needs on one line (at least 94), 56, 56, 56, 64, and two model columns
// that share the rest but are never narrower than 180.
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
// inside a 34-point box; no selection, clicks pass through. Without rows it says why there are
// none, in the middle of the view.
class LXCCMetricTableView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCMetricTableView(QWidget *parent = nullptr);

    QList<LXCCMetricRow> rows() const { return m_rows; }
    void setRows(const QList<LXCCMetricRow> &rows);
    QString emptyText() const { return m_emptyText; }
    void setEmptyText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<LXCCMetricRow> m_rows;
    QString m_emptyText;
};
