/*
 * Drives the speed-test page through its metrics file, with a fixture that stands in for the
 * window. build() gives the page callbacks for its window, the clipboard and a rebuild. A rebuild
 * runs place(), which swaps in a fresh view, lays it out and counts the rebuild in `builds`. Each
 * test writes records with LXSaveMetricsRecords before or after building, then reads figures,
 * table columns, copied text and alert answers.
 */
#include "audio/FileSizeLimit.h"
#include "controlcenter/speedtest/LXCCMetricTableViews.h"
#include "controlcenter/speedtest/LXCCSpeedtestPage.h"
#include "controlcenter/speedtest/LXCCSpeedtestRecords.h"
#include "kit/KitTestSupport.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCHoverButton.h"
#include "kit/LXCCSelectView.h"
#include "kit/LXCCWindow.h"
#include "pipeline/LXMetricsFile.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

// Time is "12-DD 10:MM:00" with day 1 + i % 28 and minute i % 60; only a failure status gets an
// error message.
QVariantMap record(int i, const char *transcribeProvider, const char *transcribeModel,
                   const char *chatProvider, const char *polishModel, const char *status = "完成") {
    return {
        {"time",
         u("12-%1 10:%2:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))},
        {"transcribeProvider", u(transcribeProvider)},
        {"transcribeModel", u(transcribeModel)},
        {"chatProvider", u(chatProvider)},
        {"polishModel", u(polishModel)},
        {"recordingSeconds", 3.5 + i % 4},
        {"transcribeSeconds", 0.8 + 0.1 * (i % 5)},
        {"finalWaitSeconds", 0},
        {"polishSeconds", 1.2 + 0.3 * (i % 3)},
        {"totalSeconds", 2.0 + 0.1 * (i % 5) + 0.3 * (i % 3)},
        {"rawLength", 20 + i},
        {"finalLength", 18 + i},
        {"pasteSuccess", i % 4 != 0},
        {"status", u(status)},
        {"error", status == std::string("失败") ? u("连接超时, 请重试") : u("")}};
}

QVariantList sampleRecords() {
    return {record(1, "openai", "whisper-1", "deepseek", "deepseek-chat"),
            record(2, "aliyun-qwen", "paraformer-realtime-v2", "deepseek", "deepseek-chat"),
            record(3, "openai", "whisper-1", "已跳过", "已跳过"),
            record(4, "volcengine-doubao", "bigmodel", "openrouter",
                   "anthropic/claude-3.5-sonnet-20241022-long-name", "失败"),
            record(5, "apple-speech", "", "aliyun-qwen", "qwen-plus", "取消")};
}

class SpeedtestPageTest : public testing::Test {
protected:
    // The page goes before the window it was given, and the light appearance is restored for later
    // tests.
    void TearDown() override {
        page.reset();
        window.reset();
        LXCCSetAppearanceMode(platform::AppearanceMode::Light);
    }

    void build(double width = 756, double height = 614) {
        window = std::make_unique<LXCCWindow>();
        window->resize(int(width), int(height));
        LXCCSpeedtestPage::Environment environment;
        environment.window = [this] { return window.get(); };
        environment.copyText = [this](const QString &text) { copied.append(text); };
        environment.rebuildPage = [this] { place(); };
        page = std::make_unique<LXCCSpeedtestPage>(environment);
        size = {width, height};
        place();
        window->show();
    }

    // What the window does on a rebuild: the old view goes, a new one takes its place.
    void place() {
        // The QPointer is null on the first call, or once the view was destroyed elsewhere, and
        // the delete then does nothing.
        delete view;
        view = page->buildPage();
        view->setParent(window.get());
        page->layoutForPageSize(size.width(), size.height());
        view->show();
        ++builds;
    }

    QStringList tableColumn(int column) const {
        QStringList texts;
        for (const LXCCMetricRow &row : page->tableView()->rows())
            texts.append(row.value(column));
        return texts;
    }

    // Button 0 confirms and button 1 cancels; processEvents lets the click take effect. Returns
    // false when no alert is visible.
    bool answerAlert(bool confirm) {
        for (auto *alert : window->findChildren<LXCCAlert *>()) {
            if (alert->isVisible()) {
                alert->buttons().value(confirm ? 0 : 1)->click();
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    QImage render(const QString &name, bool dark) {
        return kittest::renderWindow(window.get(), u("speedtest"), name, dark);
    }

    std::unique_ptr<LXCCWindow> window;
    std::unique_ptr<LXCCSpeedtestPage> page;
    QPointer<LXCCFlippedView> view;
    QSizeF size;
    QStringList copied;
    int builds = 0;
};

TEST_F(SpeedtestPageTest, FiguresFiltersAndTableFromTheFile) {
    ASSERT_TRUE(LXSaveMetricsRecords(sampleRecords()));
    build();
    // 2.56 s is the mean total of all five records (2.4, 2.8, 2.3, 2.7 and 2.6), failed and
    // cancelled runs included.
    EXPECT_EQ(page->figureTexts(), (QStringList{u("5 次"), u("2.56 s"), u("1 次")}));
    EXPECT_EQ(page->transcribeSelect()->text(), u("全部转写模型"));
    EXPECT_EQ(page->transcribeSelect()->options(),
              (QStringList{u("全部转写模型"), u("whisper-1 (ope)"), u("paraformer-realtime-v2 (通义)"),
                           u("bigmodel (火山)"), u("本机语音识别 (本机)")}));
    EXPECT_EQ(tableColumn(0).size(), 5);
    // The table lists the file's last record first: the fifth sample, with an empty model, heads
    // column 5.
    EXPECT_EQ(tableColumn(5).first(), u("本机语音识别 (本机)"));

    page->chooseTranscribeFilter(u("whisper-1 (ope)"));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(page->transcribeSelect()->text(), u("whisper-1 (ope)"));
    // The whisper-1 rows are samples 3 and 1, newest first. The polish filter narrows within them,
    // and a model matching neither leaves the filtered message.
    EXPECT_EQ(tableColumn(6), (QStringList{u("已跳过 (已跳)"), u("deepseek-chat (dee)")}));
    page->choosePolishFilter(u("deepseek-chat (dee)"));
    EXPECT_EQ(tableColumn(6), QStringList{u("deepseek-chat (dee)")});
    page->choosePolishFilter(u("qwen-plus (通义)"));
    EXPECT_TRUE(page->tableView()->rows().isEmpty());
    EXPECT_EQ(page->tableView()->emptyText(), u("没有符合所选模型的记录"));
    // The figures ignore the filters.
    EXPECT_EQ(page->figureTexts().first(), u("5 次"));
}

TEST_F(SpeedtestPageTest, CopiesTheCsvOfTheStoredRows) {
    build();
    // With no records, the copy is the header alone without a newline, and the sender is retitled.
    page->copyMetricsCSV(page->copyButton());
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied.first().count(u'\n'), 0);
    EXPECT_TRUE(copied.first().startsWith(u("时间,转写服务,转写模型")));
    EXPECT_EQ(page->copyButton()->title(), u("已复制"));

    ASSERT_TRUE(LXSaveMetricsRecords(sampleRecords()));
    page->copyMetricsCSV(nullptr);
    const QStringList lines = copied.last().split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], copied.first());
    const QVariantMap odd = {{"time", u("12-05 10:04:00")}, {"transcribeProvider", u("openrouter")},
                             {"transcribeModel", u("a,b")}, {"recordingSeconds", 0.1 + 0.2},
                             {"totalSeconds", 3},           {"pasteSuccess", true},
                             {"status", u("失败")},         {"error", u("说 \"超时\"\r\n重试")}};
    ASSERT_TRUE(LXSaveMetricsRecords({odd}));
    page->copyMetricsCSV(nullptr);
    // Fields with a comma, quote or line break are quoted, with inner quotes doubled. The raw CR
    // LF leaves this split line ending in \r. Doubles print at full precision, absent fields are
    // empty and true is 1.
    EXPECT_EQ(copied.last().split(u'\n').value(1),
              u("12-05 10:04:00,openrouter,\"a,b\",,,0.30000000000000004,,,,3,,,1,失败,\"说 \"\"超时\"\"\r"));
    EXPECT_FALSE(copied.last().endsWith(u'\n'));
}

TEST_F(SpeedtestPageTest, ClearingAsksFirstAndSaysSoOnlyWhenTheFileWasEmptied) {
    build();
    LXCCActionView *sender = page->copyButton();
    // With nothing stored, clearing only retitles the sender and opens no alert.
    page->clearMetricsRecords(sender);
    EXPECT_EQ(sender->title(), u("暂无记录"));
    EXPECT_FALSE(answerAlert(true));

    ASSERT_TRUE(LXSaveMetricsRecords(sampleRecords()));
    auto button = std::make_unique<LXCCActionView>();
    page->clearMetricsRecords(button.get());
    ASSERT_TRUE(answerAlert(false));
    EXPECT_EQ(LXLoadMetricsRecords().size(), 5);

    // The disk takes no more bytes: the file keeps its rows and the page keeps showing them.
    {
        // A one-byte file size limit makes the write fail inside this scope; a second alert then
        // explains the failure.
        ScopedFileSizeLimit full(1);
        page->clearMetricsRecords(button.get());
        ASSERT_TRUE(answerAlert(true));
    }
    EXPECT_EQ(button->title(), u("清空失败"));
    EXPECT_EQ(LXLoadMetricsRecords().size(), 5);
    EXPECT_EQ(page->figureTexts().first(), u("5 次"));
    EXPECT_EQ(tableColumn(0).size(), 5);
    EXPECT_TRUE(answerAlert(true)) << "the failure is explained";

    page->clearMetricsRecords(button.get());
    ASSERT_TRUE(answerAlert(true));
    EXPECT_EQ(button->title(), u("已清空"));
    EXPECT_TRUE(LXLoadMetricsRecords().isEmpty());
    EXPECT_EQ(page->figureTexts(), (QStringList{u("0 次"), u("—"), u("0 次")}));
    EXPECT_TRUE(page->tableView()->rows().isEmpty());
    EXPECT_EQ(page->tableView()->emptyText(), u("暂无测速记录，完成一次听写后会显示在这里"));
}

// The page empty, filled and filtered, at the base size and wide, light and dark; with
// BRINDLECOVE_RENDER_DIR set the images are written there for a person to look at.
TEST_F(SpeedtestPageTest, RendersEmptyAndFilledLightAndDark) {
    build();
    for (bool dark : {false, true})
        EXPECT_FALSE(render(u("empty"), dark).isNull());

    QVariantList records;
    for (int i = 0; i < 30; ++i)
        records.append(sampleRecords().value(i % 5));
    ASSERT_TRUE(LXSaveMetricsRecords(records));
    // As in the first test, choosing a filter rebuilds the page, now with the 30 records in the
    // file.
    page->chooseTranscribeFilter({});
    for (bool dark : {false, true})
        render(u("filled"), dark);

    // place() lays out a fresh view at the wide size, as a rebuild would.
    window->resize(1180, 760);
    size = {1180, 760};
    place();
    for (bool dark : {false, true})
        render(u("wide"), dark);
}

} // namespace
