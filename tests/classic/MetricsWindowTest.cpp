/*
 * Drives LXMetricsWindowController over the metrics file written by LXSaveMetricsRecords. The
 * cases cover default and clicked-column sorting, the text each cell shows, and how the model
 * filters narrow the table, the summary and the CSV copy. They also cover clearing, and a file
 * that is not valid JSON. Each test writes the file before building the controller, and the
 * controller shows those records as soon as it is constructed.
 */
#include "ClassicTestSupport.h"

#include "classic/LXMetricsWindowController.h"
#include "pipeline/LXMetricsFile.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using Controller = LXMetricsWindowController;

// The total is a QVariant, so cases can store a double, an int, a string or nothing at all.
QVariantMap row(const char *time, QVariant total, const char *transcribeModel = "whisper-1",
                const char *polishModel = "qwen-plus", const char *status = "完成") {
    return {{QStringLiteral("time"), QString::fromUtf8(time)},
            {QStringLiteral("totalSeconds"), total},
            {QStringLiteral("transcribeModel"), QString::fromUtf8(transcribeModel)},
            {QStringLiteral("polishModel"), QString::fromUtf8(polishModel)},
            {QStringLiteral("status"), QString::fromUtf8(status)}};
}

void storeRows(const QVariantList &rows) {
    ASSERT_TRUE(LXSaveMetricsRecords(rows));
}

// Reads the controller's current record order, which already has its filters and sort applied.
QStringList column(const Controller &controller, const char *key) {
    QStringList values;
    for (const QVariant &record : controller.records())
        values.append(record.toMap().value(QString::fromUtf8(key)).toString());
    return values;
}

TEST(ClassicMetrics, SortsByTimeAndSecondsColumns) {
    storeRows({row("01-02 09:00:00", 2.5), row("01-02 10:00:00", QVariant()), row("12-31 23:59:59", 11.0),
               row("01-02 9:30:00", "7.25"), row("01-10 08:00:00", 3)});
    Controller controller;
    // Before any click the records appear in the reverse of the order they were written.
    EXPECT_EQ(column(controller, "time"), QStringList({"01-10 08:00:00", "01-02 9:30:00", "12-31 23:59:59",
                                                       "01-02 10:00:00", "01-02 09:00:00"}));
    // A first click on a column sorts ascending, and a second click on the same column flips it.
    // Clicking status leaves both the order and the direction from the last sortable click.
    const struct {
        const char *click;
        bool ascending;
        QStringList times;
    } steps[] = {
        // Digit runs compare as numbers: 9:30 comes before 10:00, 01-10 after 01-02.
        {"time",
         true,
         {"01-02 09:00:00", "01-02 9:30:00", "01-02 10:00:00", "01-10 08:00:00", "12-31 23:59:59"}},
        {"time",
         false,
         {"12-31 23:59:59", "01-10 08:00:00", "01-02 10:00:00", "01-02 9:30:00", "01-02 09:00:00"}},
        // A missing total sorts as 0, a text total as the number it starts with.
        {"totalSeconds",
         true,
         {"01-02 10:00:00", "01-02 09:00:00", "01-10 08:00:00", "01-02 9:30:00", "12-31 23:59:59"}},
        {"totalSeconds",
         false,
         {"12-31 23:59:59", "01-02 9:30:00", "01-10 08:00:00", "01-02 09:00:00", "01-02 10:00:00"}},
        // Columns that are not sortable change nothing.
        {"status",
         false,
         {"12-31 23:59:59", "01-02 9:30:00", "01-10 08:00:00", "01-02 09:00:00", "01-02 10:00:00"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.click);
        // Each step clicks on the order left by the step before, so the steps depend on running in
        // sequence.
        controller.columnClicked(QString::fromUtf8(step.click));
        EXPECT_EQ(controller.sortAscending(), step.ascending);
        EXPECT_EQ(column(controller, "time"), step.times);
    }
}

// Numeric seconds show with two decimals, so 3.456 gives 3.46s and 2 gives 2.00s. Seconds stored
// as text, or missing, show nothing. A length shows as a plain number. A null pasteSuccess shows
// "-", and a missing one reads the same as false.
TEST(ClassicMetrics, CellsShowSecondsPasteOutcomeAndText) {
    const QVariantMap record = {{QStringLiteral("recordingSeconds"), 3.456},
                                {QStringLiteral("transcribeSeconds"), QStringLiteral("1.2")},
                                {QStringLiteral("polishSeconds"), 2},
                                {QStringLiteral("rawLength"), 12},
                                {QStringLiteral("error"), QStringLiteral("超时, 请重试")}};
    const struct {
        const char *key;
        QVariant paste;
        const char *text;
    } cases[] = {
        {"recordingSeconds", {}, "3.46s"},
        {"transcribeSeconds", {}, ""}, // seconds stored as text show nothing
        {"polishSeconds", {}, "2.00s"},
        {"totalSeconds", {}, ""},
        {"rawLength", {}, "12"},
        {"error", {}, "超时, 请重试"},
        {"pasteSuccess", QVariant::fromValue(nullptr), "-"},
        {"pasteSuccess", true, "是"},
        {"pasteSuccess", false, "否"},
        {"pasteSuccess", {}, "否"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        QVariantMap withPaste = record;
        // An invalid paste leaves the key out of the map. QVariant::fromValue(nullptr) is valid,
        // so the null case is inserted.
        if (c.paste.isValid())
            withPaste.insert(QStringLiteral("pasteSuccess"), c.paste);
        EXPECT_EQ(Controller::cellText(withPaste, QString::fromUtf8(c.key)), QString::fromUtf8(c.text));
    }
}

// The string entry is not a map and is skipped, so 3 records remain. A zero total is left out of
// the average: (2 + 4) / 2 = 3.00 for all rows, and 2 / 1 = 2.00 once the filter leaves 2.0 and 0.
TEST(ClassicMetrics, AModelFilterNarrowsTableSummaryAndCSV) {
    storeRows({row("01-01 10:00:00", 2.0, "whisper-1", "qwen-plus", "完成"),
               row("01-01 10:01:00", 4.0, "paraformer", "qwen-plus", "失败"),
               row("01-01 10:02:00", 0, "whisper-1", "deepseek-chat", "失败"), QStringLiteral("not a row")});
    Controller controller;
    EXPECT_EQ(controller.summaryLabel()->text(),
              QStringLiteral("最近 3 次    平均总耗时 3.00s    失败 2 次"));
    QStringList options;
    for (int i = 0; i < controller.transcribeModelFilter()->count(); ++i)
        options.append(controller.transcribeModelFilter()->itemText(i));
    // The first item means no filter; after it the models are listed once each, in sorted order,
    // so index 2 is whisper-1.
    EXPECT_EQ(options, QStringList({"全部转写模型", "paraformer", "whisper-1"}));
    controller.transcribeModelFilter()->setCurrentIndex(2);
    // Run after setCurrentIndex, so the new choice reaches the table, the summary and the records.
    controller.applyFiltersAndSort();
    EXPECT_EQ(controller.tableView()->rowCount(), 2);
    EXPECT_EQ(controller.summaryLabel()->text(),
              QStringLiteral("最近 2 次    平均总耗时 2.00s    失败 1 次"));
    controller.copyCSV();
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    // One header line plus one line per filtered row, newest first, with no trailing empty line.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("01-01 10:02:00,")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("01-01 10:00:00,")));
    // The selection survives a reload while its model is still there.
    controller.reloadRecords();
    EXPECT_EQ(controller.transcribeModelFilter()->currentText(), QStringLiteral("whisper-1"));
}

TEST(ClassicMetrics, ClearingEmptiesTheFileAndResetsTheFilters) {
    storeRows({row("01-01 10:00:00", 2.0, "whisper-1", "qwen-plus")});
    Controller controller;
    controller.transcribeModelFilter()->setCurrentIndex(1);
    controller.polishModelFilter()->setCurrentIndex(1);
    controller.clearRecords();
    EXPECT_TRUE(LXLoadMetricsRecords().isEmpty());
    // After clearing, only the no-filter item is left in the menu.
    EXPECT_EQ(controller.transcribeModelFilter()->count(), 1);
    EXPECT_EQ(controller.transcribeModelFilter()->currentIndex(), 0);
    EXPECT_EQ(controller.polishModelFilter()->currentIndex(), 0);
    // With no records the average shows "-" instead of a number.
    EXPECT_EQ(controller.summaryLabel()->text(), QStringLiteral("最近 0 次    平均总耗时 -    失败 0 次"));
}

TEST(ClassicMetrics, ADamagedFileShowsAnEmptyTableAndIsLeftAlone) {
    // Writing an empty list first makes sure the file exists at LXMetricsFileURL before it is
    // overwritten with broken JSON.
    storeRows({});
    const QString path = LXMetricsFileURL();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    Controller controller;
    EXPECT_EQ(controller.tableView()->rowCount(), 0);
    EXPECT_EQ(controller.summaryLabel()->text(), QStringLiteral("最近 0 次    平均总耗时 -    失败 0 次"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Loading the broken file neither rewrote nor truncated it.
    EXPECT_EQ(file.readAll(), QByteArray("{ not json"));
}

} // namespace
