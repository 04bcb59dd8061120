/*
 * Builds the speed-record page from the metrics records, and lays it out for the window's size.
 * buildPage loads the records once and feeds that one list to the three figures, both filter menus
 * and the table rows. It keeps QPointers to the parts, so layoutForPageSize, the accessors and
 * figureTexts reach the latest build and see null once a part is destroyed. Choosing a filter only
 * stores it and asks the environment for a rebuild, which reads the filter in the next buildPage.
 * Copying and clearing read the metrics file again. Clearing writes an empty list after a
 * confirmation and rebuilds whether the write succeeded or failed.
 */
#include "controlcenter/speedtest/LXCCSpeedtestPage.h"

#include "controlcenter/speedtest/LXCCMetricTableViews.h"
#include "controlcenter/speedtest/LXCCSpeedtestRecords.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCButtonFeedback.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLabel.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPageParts.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCRoundedView.h"
#include "kit/LXCCScrollView.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCSeparatorView.h"
#include "pipeline/LXMetricsCSV.h"
#include "pipeline/LXMetricsFile.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

const QString metricsIdentifier = QStringLiteral("speedtest-metrics");
const QString tableIdentifier = QStringLiteral("speedtest-table");
// A third of the 696-point card at the smallest page width.
constexpr double figureWidth = 232;

void addFigures(QWidget *card, const LXCCSpeedtestSummary &summary) {
    const struct {
        const char *title;
        QString value;
        LXCCColor colour;
    } figures[] = {{"最近样本", summary.samples, LXCCPrimaryText()},
                   {"平均总耗时", summary.averageTotal, LXCCAccentText()},
                   {"服务失败", summary.failures, LXCCRedText()}};
    // Hairlines go only before the second and third figures, at x = 232 and x = 464.
    for (int i = 0; i < 3; ++i) {
        const double x = figureWidth * i;
        if (i > 0) {
            auto *line = new LXCCSeparatorView(card);
            LXCCSetFrame(line, {x, 10, 0.5, 40});
        }
        LXCCAddLabel(card, QString::fromUtf8(figures[i].title), {x, 10, figureWidth, 14}, 11, QFont::Normal,
                     LXCCSecondaryText())
            ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        LXCCTextLabel *value = LXCCAddLabel(card, figures[i].value, {x, 28, figureWidth, 24}, 18,
                                            QFont::DemiBold, figures[i].colour);
        value->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // figureTexts finds the figures by these names (speedtest-figure-0 to 2).
        value->setObjectName(QStringLiteral("speedtest-figure-%1").arg(i));
    }
}

} // namespace

LXCCSpeedtestPage::LXCCSpeedtestPage(Environment environment, QObject *parent)
    : QObject(parent), environment_(std::move(environment)) {}

LXCCFlippedView *LXCCSpeedtestPage::buildPage() {
    auto *page = new LXCCFlippedView;
    page->setObjectName(QStringLiteral("speedtest"));
    LXCCSetFrame(page, {0, 0, 756, 614});
    LXCCLayer(page, LXCCColor::fixed(Qt::transparent), 0, LXCCColor(), 0);
    LXCCAddLabel(page, QStringLiteral("测速记录"), {30, 30, 560, 29}, 24, QFont::DemiBold, LXCCPrimaryText());

    LXCCRoundedView *metrics = LXCCMakeCard(page, {30, 83, 696, 60});
    metrics->setObjectName(metricsIdentifier);
    const QVariantList records = LXCCLoadMetricsRecords();
    addFigures(metrics, LXCCSummarizeMetricsRecords(records));

    const auto makeSelect = [&](const QString &filter, const QString &all, bool transcribe, double x) {
        auto *select = new LXCCSelectView(page);
        LXCCSetFrame(select, {x, 153, 150, 27});
        // A filter that was never chosen is null and shows the menu's "all" entry.
        select->setText(filter.isEmpty() ? all : filter);
        select->setOptions(LXCCSpeedFilterOptions(transcribe, records));
        return select;
    };
    transcribeSelect_ = makeSelect(transcribeFilter_, LXCCAllTranscribeModels, true, 30);
    // The handler holds a QPointer, so a selection arriving after this object is destroyed does
    // nothing.
    transcribeSelect_->setSelectionHandler([page = QPointer<LXCCSpeedtestPage>(this)](const QString &option) {
        if (page)
            page->chooseTranscribeFilter(option);
    });
    polishSelect_ = makeSelect(polishFilter_, LXCCAllPolishModels, false, 190);
    polishSelect_->setSelectionHandler([page = QPointer<LXCCSpeedtestPage>(this)](const QString &option) {
        if (page)
            page->choosePolishFilter(option);
    });

    copyButton_ = LXCCMakeButton(page, QStringLiteral("复制为 CSV"), {616, 151.5, 110, 30}, false);
    copyButton_->setObjectName(QStringLiteral("speedtest-copy-csv"));
    connect(copyButton_, &LXCCActionView::triggered, this, [this] { copyMetricsCSV(copyButton_); });

    LXCCRoundedView *table = LXCCMakeCard(page, {30, 191, 696, 392});
    table->setObjectName(tableIdentifier);
    auto *header = new LXCCMetricTableHeaderView(table);
    LXCCSetFrame(header, {0, 0, 696, 32});
    auto *scroll = new LXCCScrollView(table);
    LXCCApplyStandardScrollBehavior(scroll, true);
    LXCCSetFrame(scroll, {0, 32, 696, 360});
    tableView_ = new LXCCMetricTableView;
    // The stored filters pick the rows; the figures above are computed from every loaded record,
    // not from the filtered rows.
    const QList<LXCCMetricRow> rows = LXCCSpeedRows(records, transcribeFilter_, polishFilter_);
    tableView_->setRows(rows);
    // No records at all and records that are all filtered out get different explanations.
    tableView_->setEmptyText(records.isEmpty() ? QStringLiteral("暂无测速记录，完成一次听写后会显示在这里")
                                               : QStringLiteral("没有符合所选模型的记录"));
    // At least the scroll view's 360 points, and 44 per row otherwise. Eight rows (352) fit
    // without scrolling; nine rows (396) scroll.
    LXCCSetFrame(tableView_, {0, 0, 696, std::max(44.0 * double(rows.size()), 360.0)});
    scroll->setDocumentView(tableView_);

    // The selects' lists open over the table.
    transcribeSelect_->raise();
    polishSelect_->raise();
    // Stored last, so layoutForPageSize finds nothing to place until a build has finished.
    page_ = page;
    return page;
}

void LXCCSpeedtestPage::layoutForPageSize(double width, double height) {
    if (!page_)
        return;
    // The page never shrinks below 756 x 614. The cards keep a 30-point margin on each side.
    const double pageWidth = std::max(width, 756.0);
    const double cardWidth = pageWidth - 60;
    LXCCSetFrame(page_, {double(page_->x()), double(page_->y()), pageWidth, std::max(height, 614.0)});
    if (auto *metrics = page_->findChild<QWidget *>(metricsIdentifier, Qt::FindDirectChildrenOnly)) {
        LXCCSetFrame(metrics, {30, 83, cardWidth, 60});
        // Each figure keeps its third of the card, the hairlines on the boundaries.
        const double third = cardWidth / 3;
        for (QWidget *part : metrics->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<LXCCSeparatorView *>(part)) {
                // The hairline's slot is recovered from its current x. At the first layout the
                // third is 232, so x = 232 gives 1 and x = 464 gives 2. The clamp keeps the slot
                // between 1 and 2.
                const int boundary = std::clamp(int(std::lround(part->x() / third)), 1, 2);
                LXCCSetFrame(part, {std::floor(third * boundary), 10, 0.5, 40});
                continue;
            }
            // Labels are placed by the column their centre falls in, which stays stable over
            // repeated layouts. At a card width of 840 the third is 280. A label at x = 280 and
            // 280 wide has its centre at 420, and 420 / 280 = 1.5, so it stays in column 1.
            const int column = std::clamp(int((part->x() + part->width() / 2.0) / third), 0, 2);
            LXCCSetFrame(part, {std::floor(third * column), double(part->y()), std::ceil(third),
                                double(part->height())});
        }
    }
    LXCCSetFrame(copyButton_, {pageWidth - 140, 151.5, 110, 30});
    if (auto *table = page_->findChild<QWidget *>(tableIdentifier, Qt::FindDirectChildrenOnly)) {
        // 191 is the table card's top and 31 the margin below it. A height of 614 gives 392, the
        // size the card is built at.
        const double tableHeight = std::max(height - 191 - 31, 392.0);
        LXCCSetFrame(table, {30, 191, cardWidth, tableHeight});
        if (auto *header = table->findChild<LXCCMetricTableHeaderView *>())
            LXCCSetFrame(header, {0, 0, cardWidth, 32});
        if (auto *scroll = table->findChild<LXCCScrollView *>()) {
            LXCCSetFrame(scroll, {0, 32, cardWidth, tableHeight - 32});
            LXCCSetFrame(tableView_, {0, 0, cardWidth,
                                      std::max(44.0 * double(tableView_->rows().size()), tableHeight - 32)});
        }
    }
}

QStringList LXCCSpeedtestPage::figureTexts() const {
    QStringList texts;
    // Stops once the page is gone, and skips any missing figure, so the list can hold fewer than
    // three texts.
    for (int i = 0; i < 3 && page_; ++i) {
        if (auto *label = page_->findChild<LXCCTextLabel *>(QStringLiteral("speedtest-figure-%1").arg(i)))
            texts.append(label->text());
    }
    return texts;
}

void LXCCSpeedtestPage::rebuild() {
    // Without a rebuild callback, a filter choice only takes effect at the next build.
    if (environment_.rebuildPage)
        environment_.rebuildPage();
}

void LXCCSpeedtestPage::chooseTranscribeFilter(const QString &option) {
    transcribeFilter_ = option;
    rebuild();
}

void LXCCSpeedtestPage::choosePolishFilter(const QString &option) {
    polishFilter_ = option;
    rebuild();
}

void LXCCSpeedtestPage::copyMetricsCSV(QObject *sender) {
    // Copies every loaded record, whatever the table's filters.
    const QString csv = LXMetricsCSVForRecords(LXCCLoadMetricsRecords());
    if (environment_.copyText)
        environment_.copyText(csv);
    else
        QGuiApplication::clipboard()->setText(csv);
    LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已复制"));
}

void LXCCSpeedtestPage::clearMetricsRecords(QObject *sender) {
    const qsizetype count = LXCCLoadMetricsRecords().size();
    if (count == 0) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("暂无记录"));
        return;
    }
    QWidget *window = environment_.window ? environment_.window() : nullptr;
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        QStringLiteral("清空测速记录？"),
        QStringLiteral("将永久删除 %1 条转写与润色测速记录，删除后无法恢复。").arg(count),
        QStringLiteral("清空"));
    // The confirmation answers later, so the sender, this page and the window are held by
    // QPointer. A destroyed page ends the handler early; a destroyed sender or window is passed on
    // as null.
    QPointer<QObject> feedbackTarget = sender;
    QPointer<LXCCSpeedtestPage> page = this;
    QPointer<QWidget> owner = window;
    alert->beginSheetModalForWindow(window, [page, feedbackTarget, owner](int response) {
        // Any button other than the first leaves the file as it was.
        if (!page || response != LXCCAlertFirstButtonReturn)
            return;
        platform::Error error;
        // Saving an empty list is the clearing itself. Any error details go into `error` for the
        // failure alert below.
        const bool cleared = LXSaveMetricsRecords({}, &error);
        // The new build shows what is stored now: nothing, or the rows the write kept.
        page->rebuild();
        if (cleared) {
            LXCCShowTemporaryButtonFeedback(feedbackTarget, QStringLiteral("已清空"));
            return;
        }
        LXCCShowTemporaryButtonFeedback(feedbackTarget, QStringLiteral("清空失败"));
        auto *failure = new LXCCAlert;
        failure->setMessageText(QStringLiteral("测速记录未能清空"));
        failure->setInformativeText(error.message.isEmpty()
                                        ? QStringLiteral("写入测速记录文件失败，原有记录仍然保留。")
                                        : error.message + QStringLiteral(" 原有记录仍然保留。"));
        failure->addButtonWithTitle(QStringLiteral("好"));
        // An alert with only an acknowledgement button and no handler, attached to the window if
        // it still exists.
        failure->beginSheetModalForWindow(owner, {});
    });
}
