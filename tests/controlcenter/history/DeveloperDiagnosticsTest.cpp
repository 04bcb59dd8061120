/*
 * Tests how the history page turns diagnostic values into display text and builds the developer
 * diagnostics rows. The first two tests call the free formatting and merging functions directly.
 * The pane tests add a record to a real store, build the page and strip the detail document down
 * to the developer rows alone. They then read each value back through the label named after its
 * key.
 */
#include "PageFixture.h"

#include "controlcenter/history/LXCCHistoryDeveloperDiagnostics.h"
#include "kit/LXCCSeparatorView.h"

#include <QScrollBar>

using namespace historytest;

// The expected texts trace the formatting rules. A null or empty value, or -1 under an "Ms" key,
// shows as N/A. "Ms" keys get two decimals and flag keys get 是/否. The volume fractions become
// percentages with one decimal. Other keys, such as connectionReused, print the value as it is, so
// true shows as 1.
TEST(HistoryDeveloperDiagnostics, ValueTexts) {
    const struct {
        const char *key;
        QVariant value;
        const char *expected;
    } cases[] = {
        {"inputDeviceName", QVariant(), "N/A"},
        {"inputDeviceName", QString(), "N/A"},
        {"systemVolumeError", QStringLiteral("device busy"), "device busy"},
        {"firstSpeechDetectedAtMs", -1, "N/A"},
        {"firstSpeechDetectedAtMs", 0, "0.00 ms"},
        // The "Ms" rule comes before the "mono" flag rule.
        {"monoConvertMs", 12.5, "12.50 ms"},
        {"monoDownmixUsed", false, "否"},
        {"speechDetected", true, "是"},
        {"fallbackUsed", 1, "是"},
        {"systemVolumeChanged", 1, "是"},
        {"systemVolumeTarget", 0.2, "20.0%"},
        {"systemVolumeBeforeRecording", 0.35, "35.0%"},
        {"connectionReused", true, "1"},
        {"inputSampleRate", 48000, "48000"},
        {"compressionRatio", 0.5, "0.5"},
        {"generation", quint64(7), "7"},
    };
    // Each failure names its key, because many cases share a key.
    for (const auto &c : cases)
        EXPECT_EQ(LXCCAudioMetricDisplayValue(QString::fromUtf8(c.key), c.value),
                  QString::fromUtf8(c.expected))
            << c.key;
}

TEST(HistoryDeveloperDiagnostics, RecordValuesWinOverDiagnosticsOfTheSameKey) {
    LXHistoryRecordFields f = fields(QStringLiteral("r1"), now());
    f.generation = 3;
    f.recordingSeconds = 1.5;
    // recordingSeconds 1.5 becomes recordingMs 1500, and an unset targetApp already reads N/A
    // here, before any display formatting.
    const QVariantMap recordValues = LXCCHistoryDiagnosticRecordValues(make(f));
    EXPECT_EQ(recordValues.value(QStringLiteral("targetApp")).toString(), QStringLiteral("N/A"));
    EXPECT_EQ(recordValues.value(QStringLiteral("recordingMs")).toDouble(), 1500);
    // The record's generation 3 and recordingMs 1500 beat the diagnostics' 99 and 1. buildProfile
    // exists only in the diagnostics, so it passes through.
    const QVariantMap merged = LXCCMergedHistoryDiagnosticValues(
        recordValues, {{QStringLiteral("generation"), 99},
                       {QStringLiteral("recordingMs"), 1},
                       {QStringLiteral("buildProfile"), QStringLiteral("internal")}});
    EXPECT_EQ(merged.value(QStringLiteral("generation")).toULongLong(), 3u);
    EXPECT_EQ(merged.value(QStringLiteral("recordingMs")).toDouble(), 1500);
    EXPECT_EQ(merged.value(QStringLiteral("buildProfile")).toString(), QStringLiteral("internal"));
}

namespace {

// The developer rows of the record on an emptied detail, from `startY`.
class DeveloperDiagnosticsPaneTest : public PageFixture {
protected:
    // The direct children are deleted before the rebuild, so every label and separator counted
    // afterwards comes from the diagnostics rows alone.
    void showDiagnostics(const LXHistoryRecord &record, double startY) {
        scope->add(record);
        build();
        for (QWidget *child : page->detailDocument()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete child;
        page->rebuildHistoryDeveloperDiagnostics(record, startY);
    }

    // "<missing>" tells an absent row apart from one whose text is empty or N/A.
    QString value(const char *key) const {
        auto *label = page->detailDocument()->findChild<QLabel *>(QStringLiteral("history-diagnostic-") +
                                                                  QString::fromUtf8(key));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    // Counts separators at any depth, not only direct children.
    int separators() const { return int(page->detailDocument()->findChildren<LXCCSeparatorView *>().size()); }
};

} // namespace

TEST_F(DeveloperDiagnosticsPaneTest, RecordWithoutDiagnosticsShowsItsOwnValuesAndNAForTheRest) {
    LXHistoryRecordFields f = fields(QStringLiteral("rec-1"), now());
    f.generation = 4;
    f.recordingSeconds = 2;
    showDiagnostics(make(f), 58);
    EXPECT_EQ(value("recordID"), QStringLiteral("rec-1"));
    EXPECT_EQ(value("generation"), QStringLiteral("4"));
    // 2 seconds gives 2000 ms, formatted with two decimals.
    EXPECT_EQ(value("recordingMs"), QStringLiteral("2000.00 ms"));
    EXPECT_EQ(value("rawLength"), QString::number(f.rawTranscript.size()));
    for (const char *key : {"buildProfile", "totalStopToTextMs", "inputDeviceName", "fallbackReason",
                            "systemVolumeTarget", "pasteFailureReason"})
        EXPECT_EQ(value(key), QStringLiteral("N/A")) << key;
    // With a start of 58 the pane draws 5 separators; the rebuild below at 59 draws 6.
    EXPECT_EQ(separators(), 5) << "no separator above a first group at the top";
    // The lower bound works out to 58 + 150 + 1280 = 1488.
    EXPECT_GE(page->detailDocument()->height(), 58 + 6 * 25 + 64 * 20);

    // Clears again so the second rebuild starts from the same empty document.
    for (QWidget *child : page->detailDocument()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    page->rebuildHistoryDeveloperDiagnostics(make(f), 59);
    EXPECT_EQ(separators(), 6);
}

TEST_F(DeveloperDiagnosticsPaneTest, DiagnosticsFillTheirRowsAndAFailureIsExplainedBelow) {
    LXHistoryRecordFields f = fields(QStringLiteral("rec-2"), now());
    // A failed record with no final text and an error message is what brings the 说明 explanation
    // below the rows.
    f.status = LXHistoryStatusFailed;
    f.finalText = QString();
    f.errorMessage = QStringLiteral("润色服务连接超时，请检查网络后重试。");
    f.audioMetrics = QVariantMap{{QStringLiteral("inputDeviceName"), QStringLiteral("USB 麦克风")},
                                 {QStringLiteral("systemVolumeChanged"), true},
                                 {QStringLiteral("systemVolumeTarget"), 0.2},
                                 {QStringLiteral("firstSpeechDetectedAtMs"), -1}};
    showDiagnostics(make(f), 18);
    EXPECT_EQ(value("inputDeviceName"), QStringLiteral("USB 麦克风"));
    EXPECT_EQ(value("systemVolumeChanged"), QStringLiteral("是"));
    EXPECT_EQ(value("systemVolumeTarget"), QStringLiteral("20.0%"));
    EXPECT_EQ(value("firstSpeechDetectedAtMs"), QStringLiteral("N/A"));
    // Searches every descendant label, since the explanation's heading has no object name.
    bool explained = false;
    for (QLabel *label : page->detailDocument()->findChildren<QLabel *>())
        explained = explained || label->text() == QStringLiteral("说明");
    EXPECT_TRUE(explained);
    QScrollBar *scroll = page->detailScrollView()->verticalScrollBar();
    // Renders the top and the scrolled-to-end views in both light and dark appearance.
    for (bool dark : {false, true}) {
        scroll->setValue(0);
        render(QStringLiteral("developer-diagnostics"), dark);
        scroll->setValue(scroll->maximum());
        render(QStringLiteral("developer-diagnostics-end"), dark);
    }
}
