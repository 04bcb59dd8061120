#pragma once

#include "controlcenter/speedtest/LXCCMetricTableViews.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCSelectView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The 测速记录 page: three figures over the newest 100 speed records, a transcription and a
// polishing model filter, "复制为 CSV" and the table of the records newest first. The page
// is never changed in place: a filter change or clearing asks for a new build, and the
// window builds it again whenever the page is shown or the metrics change while it is on
// screen. The filters live as long as this object. Main thread.
class LXCCSpeedtestPage : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Replaces the registered page view with a fresh build (the window keeps it hidden
        // when the old one was).
        std::function<void()> rebuildPage;
        // The window the clearing confirmation belongs to.
        std::function<QWidget *()> window;
        // Puts text on the clipboard; the system clipboard when unset.
        std::function<void(const QString &)> copyText;
    };

    explicit LXCCSpeedtestPage(Environment environment, QObject *parent = nullptr);

    // A new page view, 756 x 614 with its title, from the metrics file as it is now.
    LXCCFlippedView *buildPage();
    // Places the page's parts for a page of this size.
    void layoutForPageSize(double width, double height);

    // Null means the filter's "all" entry.
    QString transcribeFilter() const { return transcribeFilter_; }
    QString polishFilter() const { return polishFilter_; }
    void chooseTranscribeFilter(const QString &option);
    void choosePolishFilter(const QString &option);

    void copyMetricsCSV(QObject *sender);
    // The settings page's "清空测速记录": asks first; a failed write is reported and the
    // stored rows stay on screen.
    void clearMetricsRecords(QObject *sender);

    // The parts of the last build, for tests.
    LXCCFlippedView *pageView() const { return page_; }
    LXCCSelectView *transcribeSelect() const { return transcribeSelect_; }
    LXCCSelectView *polishSelect() const { return polishSelect_; }
    LXCCActionView *copyButton() const { return copyButton_; }
    LXCCMetricTableView *tableView() const { return tableView_; }
    // The three figure texts of the last build.
    QStringList figureTexts() const;

private:
    void rebuild();

    Environment environment_;
    QString transcribeFilter_;
    QString polishFilter_;
    QPointer<LXCCFlippedView> page_;
    QPointer<LXCCSelectView> transcribeSelect_;
    QPointer<LXCCSelectView> polishSelect_;
    QPointer<LXCCActionView> copyButton_;
    QPointer<LXCCMetricTableView> tableView_;
};
