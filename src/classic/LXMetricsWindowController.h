#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QComboBox;
class QLabel;
class QTableWidget;
class QWidget;

// The classic speed-record window: a summary line, two model filters and a table of every
// row of the metrics file (newest first, or sorted by a clicked time or seconds column),
// with "复制全部 CSV", "清空记录" and "关闭".
class LXMetricsWindowController : public QObject {
    Q_OBJECT
public:
    LXMetricsWindowController();
    ~LXMetricsWindowController() override;

    QWidget *window() const { return window_.get(); }
    QTableWidget *tableView() const { return tableView_; }
    QLabel *summaryLabel() const { return summaryLabel_; }
    QComboBox *transcribeModelFilter() const { return transcribeModelFilter_; }
    QComboBox *polishModelFilter() const { return polishModelFilter_; }
    const QVariantList &records() const { return records_; }
    QString sortKey() const { return sortKey_; }
    bool sortAscending() const { return sortAscending_; }

    static QStringList sortableColumnIdentifiers();
    static QStringList columnIdentifiers();
    // What a table cell shows for a record's value.
    static QString cellText(const QVariantMap &record, const QString &identifier);
    // The order of two records by a sortable column, ascending: negative, 0 or positive.
    static int compareRecords(const QVariantMap &left, const QVariantMap &right, const QString &key);

    void reloadRecords();
    void applyFiltersAndSort();
    // A header click: the sort column, or its direction when it already is one.
    void columnClicked(const QString &identifier);

    void copyCSV();
    void clearRecords();
    void closeWindow();

private:
    void buildUI();
    void refreshFilterMenus();

    std::unique_ptr<QWidget> window_;
    QTableWidget *tableView_ = nullptr;
    QLabel *summaryLabel_ = nullptr;
    QComboBox *transcribeModelFilter_ = nullptr;
    QComboBox *polishModelFilter_ = nullptr;
    QVariantList allRecords_;
    QVariantList records_;
    QString sortKey_;
    bool sortAscending_ = true;
};
