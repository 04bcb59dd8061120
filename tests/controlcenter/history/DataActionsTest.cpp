/*
 * Tests LXCCHistoryDataActions, which carries out the history page's data commands: retention and
 * entry-limit changes, deleting, copying, retrying a failed recovery, downloading a recording,
 * clearing, and exporting. They run against a real history store, a recovery store and defaults
 * that are rebuilt for each test. The fixture fills the actions' Environment with lambdas that
 * count reloads, collect copied text, revealed paths and save-panel requests, and answer each
 * panel with exportDestination. Questions appear as an LXCCAlert reached through pendingAlert();
 * answer() clicks one of its buttons by title. Many outcomes are read from the title the actions
 * write onto the button they are given. The HistoryRetention tests cover the mapping between
 * titles and day counts, and the confirmation text, without the fixture.
 */
#include "HistoryStoreScope.h"

#include "controlcenter/history/LXCCHistoryDataActions.h"
#include "controlcenter/history/LXCCHistoryPageState.h"
#include "controlcenter/history/LXCCHistoryRetention.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCHoverButton.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/NotificationCenter.h"

#include "kit/LXCCAppearance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using namespace historytest;

namespace {

// The page's side of the actions: a shown window, a reload counter, a clipboard and a file
// manager that only remember what they were given.
class DataActionsTest : public testing::Test {
protected:
    // Built once the test's home is fresh, which happens after the fixture is constructed.
    void SetUp() override {
        // StoreScope comes first because its store backs the environment; the recovery store is
        // placed under the test's fresh home directory.
        scope = std::make_unique<StoreScope>();
        recovery =
            std::make_unique<LXRecoveryTaskStore>(testsupport::homeDirectory() + QStringLiteral("/Recovery"));
        // The page state uses the same standard defaults into which the actions write favourites.
        state = std::make_unique<LXCCHistoryPageState>(platform::Defaults::standard());
        window.resize(400, 300);
        // Shown because the actions ask nothing and change nothing while the window is hidden, as
        // the hidden-window test checks.
        window.show();
        LXCCHistoryDataActions::Environment environment;
        environment.store = scope->store.get();
        environment.recovery = recovery.get();
        environment.defaults = &platform::Defaults::standard();
        environment.window = [this] { return &window; };
        environment.reloadPage = [this] { ++reloads; };
        // Copying always reports success and keeps the text for later checks.
        environment.copyText = [this](const QString &text) {
            copied << text;
            return true;
        };
        environment.revealFile = [this](const QString &path) { revealed << path; };
        // Calls done before chooseExportDestination returns, so the export starts within the
        // action call itself.
        environment.chooseExportDestination = [this](const LXCCHistoryExportPanelRequest &request,
                                                     std::function<void(const QString &)> done) {
            panels << request;
            done(exportDestination);
        };
        // Declared after scope, recovery, state and window, so it is destroyed before the objects
        // it refers to.
        actions = std::make_unique<LXCCHistoryDataActions>(*state, environment);
        // A known title, so a test can tell whether an action rewrote it.
        button.setTitle(QStringLiteral("按钮"));
    }

    // Answers the open alert with its button of that title.
    void answer(const QString &title) {
        LXCCAlert *alert = actions->pendingAlert();
        // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
        ASSERT_NE(alert, nullptr);
        for (LXCCHoverButton *b : alert->buttons()) {
            if (b->text() == title) {
                b->click();
                // Flushes deletions scheduled by the click, so pendingAlert and later checks see
                // the answered state.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return;
            }
        }
        FAIL() << "no button " << title.toStdString();
    }

    QString alertText() const {
        LXCCAlert *alert = actions->pendingAlert();
        // Message and informative text joined by "|". The result is empty when no alert is open,
        // so contains checks fail instead of crashing.
        return alert ? alert->messageText() + QStringLiteral("|") + alert->informativeText() : QString();
    }

    // Ten recent records and five from two weeks ago, two of those with a recording.
    void addRecentAndOld() {
        // New records are a minute apart, counting back from now; all the old ones are fourteen
        // days back.
        for (int i = 0; i < 10; ++i)
            scope->add(record(QStringLiteral("new-%1").arg(i), now().addSecs(-i * 60)));
        for (int i = 0; i < 5; ++i) {
            scope->add(record(QStringLiteral("old-%1").arg(i), now().addDays(-14)));
            // Only old-0 and old-1 get a recording, which gives the 2 recordings the week
            // confirmation counts.
            if (i < 2)
                StoreScope::addRecording(QStringLiteral("session-old-%1").arg(i));
        }
    }

    // Lets the export finish and its results reach the main thread.
    void waitForExport() {
        // Polls in 20 ms slices with no timeout, so an export that never ends hangs the test.
        while (actions->isExporting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The open alert as a person sees it, light and dark, written to BRINDLECOVE_RENDER_DIR
    // when set. No events are processed, so a running export cannot end meanwhile.
    void renderAlert(const QString &name) const {
        const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
        LXCCAlert *alert = actions->pendingAlert();
        // Does nothing unless the variable is set and an alert is open.
        if (folder.isEmpty() || !alert)
            return;
        QDir().mkpath(folder);
        for (bool dark : {false, true}) {
            // The appearance is switched globally and grab() repaints under each mode; it is set
            // back to Light afterwards.
            LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
            alert->grab().save(QDir(folder).filePath(
                QStringLiteral("history-%1-%2.png")
                    .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        LXCCSetAppearanceMode(platform::AppearanceMode::Light);
    }

    bool buttonEnabled(const QString &title) const {
        LXCCAlert *alert = actions->pendingAlert();
        // False when no alert is open or no button has that title, so a missing button reads as
        // disabled.
        for (LXCCHoverButton *b : alert ? alert->buttons() : QList<LXCCHoverButton *>())
            if (b->text() == title)
                return b->isEnabled();
        return false;
    }

    void select(const QString &identifier) {
        // Copies the store's records into the page state, so the actions can find the selected
        // record in state->records.
        state->records = scope->store->records();
        state->selectedIdentifier = identifier;
    }

    std::unique_ptr<StoreScope> scope;
    std::unique_ptr<LXRecoveryTaskStore> recovery;
    std::unique_ptr<LXCCHistoryPageState> state;
    QWidget window;
    std::unique_ptr<LXCCHistoryDataActions> actions;
    LXCCActionView button;
    int reloads = 0;
    QStringList copied;
    QStringList revealed;
    QList<LXCCHistoryExportPanelRequest> panels;
    QString exportDestination; // the save panel's answer; empty cancels
};

} // namespace

TEST(HistoryRetention, TitlesTranslateBothWays) {
    // Titles map to day counts: 0 means forever, LXCCHistoryRetentionOff means history is off, and
    // an unknown title also gives off.
    const std::pair<const char *, qint64> days[] = {{"24小时", 1},
                                                    {"一天", 1},
                                                    {"一周", 7},
                                                    {"一个月", 30},
                                                    {"365天", 365},
                                                    {"一年", 365},
                                                    {"永久", 0},
                                                    {"永不", LXCCHistoryRetentionOff},
                                                    {"随便", LXCCHistoryRetentionOff}};
    for (const auto &[title, value] : days)
        EXPECT_EQ(LXCCHistoryRetentionDaysForTitle(QString::fromUtf8(title)), value) << title;
    // A day count shows as the smallest option that covers it: 2 gives the week and 31 gives 365
    // days, while zero, negative values and anything over 365 show as forever.
    const std::pair<qint64, const char *> titles[] = {
        {0, "永久"},   {-3, "永久"},   {1, "24小时"}, {2, "一周"},    {7, "一周"},
        {8, "一个月"}, {30, "一个月"}, {31, "365天"}, {365, "365天"}, {400, "永久"}};
    for (const auto &[value, title] : titles)
        EXPECT_EQ(LXCCHistoryRetentionTitle(true, value), QString::fromUtf8(title)) << value;
    // With history disabled, the off title is shown whatever the day count.
    EXPECT_EQ(LXCCHistoryRetentionTitle(false, 7), QStringLiteral("永不"));
}

TEST(HistoryRetention, ConfirmationCountsWhatGoesAndNamesTheExport) {
    // The triple is kept, deleted, and deleted with a recording, as the expected text shows with
    // 20, 30 and 4.
    const LXCCHistoryRetentionConfirmationText plain =
        LXCCHistoryRetentionConfirmation(7, 200, {20, 30, 4}, QString());
    EXPECT_EQ(plain.message, QStringLiteral("修改后会删除部分历史记录"));
    EXPECT_EQ(plain.informative,
              QStringLiteral("新设置为“一周、最多 200 条”。将立即删除 30 条历史记录，其中 4 "
                             "条带有本地录音，并保留最新 20 条。删除后无法在 App 内恢复。"));
    const LXCCHistoryRetentionConfirmationText exported =
        LXCCHistoryRetentionConfirmation(0, 10, {10, 1, 0}, QStringLiteral("a.zip"));
    EXPECT_EQ(exported.message, QStringLiteral("历史记录已导出，确认修改？"));
    EXPECT_TRUE(exported.informative.contains(QStringLiteral("“永久、最多 10 条”")));
    EXPECT_TRUE(exported.informative.contains(QStringLiteral("1 条历史记录，没有对应的本地录音")));
    EXPECT_TRUE(exported.informative.endsWith(QStringLiteral("\n\n已先导出：a.zip")));
}

TEST_F(DataActionsTest, RetentionChangeAsksWithTheCountsAndDeletesOnlyOnConfirmation) {
    addRecentAndOld();
    ASSERT_EQ(scope->store->records().size(), 15);
    int resets = 0;
    // Counts requests for the page to show the stored values again while a question is pending.
    QObject::connect(actions.get(), &LXCCHistoryDataActions::retentionControlsNeedReset, [&] { ++resets; });

    // With a week's retention the 5 old records go, 2 of them with recordings, and the 10 recent
    // ones are kept.
    actions->retentionSelectionChanged(QStringLiteral("一周"));
    EXPECT_EQ(resets, 1) << "the controls show the stored state while the question is open";
    EXPECT_TRUE(alertText().contains(
        QStringLiteral("将立即删除 5 条历史记录，其中 2 条带有本地录音，并保留最新 10 条")))
        << alertText().toStdString();
    // Cancelling deletes nothing and reloads the page once.
    answer(QStringLiteral("取消"));
    EXPECT_EQ(scope->store->records().size(), 15);
    EXPECT_EQ(reloads, 1);

    // A record arrives while the question is open: the new count is asked for first.
    actions->retentionSelectionChanged(QStringLiteral("一周"));
    // Added after the question opened: confirming the stale counts asks again, now with 6, instead
    // of deleting.
    scope->add(record(QStringLiteral("old-late"), now().addDays(-20)));
    answer(QStringLiteral("确认修改"));
    EXPECT_EQ(scope->store->records().size(), 16) << "nothing deleted on counts the user did not see";
    EXPECT_TRUE(alertText().contains(QStringLiteral("将立即删除 6 条"))) << alertText().toStdString();
    // The second confirmation deletes the 6 old records, leaving the 10 recent ones, and removes
    // their recordings.
    answer(QStringLiteral("确认修改"));
    EXPECT_EQ(scope->store->records().size(), 10);
    EXPECT_EQ(scope->store->retentionDays(), 7);
    EXPECT_EQ(LXRecordingArchive::recordingCount(), 0u);

    // A change that deletes nothing is applied without a question.
    actions->maxEntriesChanged(50);
    EXPECT_EQ(actions->pendingAlert(), nullptr);
    EXPECT_EQ(scope->store->maxEntries(), 50);
}

TEST_F(DataActionsTest, TurningHistoryOffKeepsRecordsAndStopsRecordingsUntilSwitchedOnAgain) {
    scope->add(record(QStringLiteral("a"), now()));
    platform::Defaults::standard().set(LXHistorySaveAudioDefaultsKey, true);
    // Turning history off applies at once with no question, keeps the records and switches saving
    // audio off.
    actions->retentionSelectionChanged(QStringLiteral("永不"));
    EXPECT_EQ(actions->pendingAlert(), nullptr);
    EXPECT_FALSE(scope->store->isHistoryEnabled());
    EXPECT_EQ(scope->store->records().size(), 1);
    EXPECT_EQ(platform::Defaults::standard().boolean(LXHistorySaveAudioDefaultsKey), false);

    // Refused while history is off; the default stays false.
    EXPECT_FALSE(actions->saveAudioChanged(true)) << "no recordings while history is off";
    EXPECT_EQ(platform::Defaults::standard().boolean(LXHistorySaveAudioDefaultsKey), false);

    // Turning history back on does not restore saving audio; it has to be switched on again
    // separately.
    actions->retentionSelectionChanged(QStringLiteral("一个月"));
    EXPECT_TRUE(scope->store->isHistoryEnabled());
    EXPECT_EQ(platform::Defaults::standard().boolean(LXHistorySaveAudioDefaultsKey), false);
    EXPECT_TRUE(actions->saveAudioChanged(true));
    EXPECT_EQ(platform::Defaults::standard().boolean(LXHistorySaveAudioDefaultsKey), true);
}

TEST_F(DataActionsTest, NothingIsAskedOrChangedWhileTheWindowIsHidden) {
    scope->add(record(QStringLiteral("a"), now().addDays(-30)));
    scope->add(record(QStringLiteral("b"), now()));
    // Hidden window: none of the three actions below opens an alert or changes the store.
    window.hide();
    select(QStringLiteral("a"));
    actions->retentionSelectionChanged(QStringLiteral("一周"));
    actions->deleteSelectedRecord(&button);
    actions->clearHistoryRecords(&button);
    EXPECT_EQ(actions->pendingAlert(), nullptr);
    EXPECT_EQ(scope->store->records().size(), 2);
}

TEST_F(DataActionsTest, DeletingTellsWhetherSomethingWasDeleted) {
    scope->add(record(QStringLiteral("fav"), now()));
    scope->add(record(QStringLiteral("other"), now().addSecs(-5)));
    StoreScope::addRecording(QStringLiteral("session-fav"));
    // Marked as a favourite so the test can check that deletion also drops it from the state and
    // the defaults.
    state->toggleFavorite(QStringLiteral("fav"));

    // Nothing is selected yet, so no alert opens and only the button's title changes.
    actions->deleteSelectedRecord(&button);
    EXPECT_EQ(button.title(), QStringLiteral("未选择"));

    select(QStringLiteral("fav"));
    actions->deleteSelectedRecord(&button);
    EXPECT_TRUE(alertText().contains(QStringLiteral("及其本地录音将一并删除")));
    answer(QStringLiteral("删除"));
    EXPECT_EQ(button.title(), QStringLiteral("已删除"));
    EXPECT_EQ(scope->store->records().size(), 1);
    EXPECT_EQ(LXRecordingArchive::recordingCount(), 0u);
    EXPECT_TRUE(state->favoriteIdentifiers().isEmpty());
    // The fallback list lacks "fav", so a missing key passes as well as a list without the entry.
    EXPECT_FALSE(platform::Defaults::standard()
                     .stringList(LXCCHistoryFavoritesDefaultsKey)
                     .value_or(QStringList{"x"})
                     .contains(QStringLiteral("fav")));
    // Deleting the selected record also clears the selection.
    EXPECT_TRUE(state->selectedIdentifier.isNull());

    // The record went away while the question was open: the store deletes nothing and
    // says so with success, which must not read as "已删除".
    select(QStringLiteral("other"));
    actions->deleteSelectedRecord(&button);
    EXPECT_TRUE(alertText().contains(QStringLiteral("本条没有本地录音")));
    // Emptied while the alert is open, so confirming finds nothing to delete.
    scope->store->clear();
    answer(QStringLiteral("删除"));
    EXPECT_EQ(button.title(), QStringLiteral("未删除"));
}

TEST_F(DataActionsTest, CopyRetryAndDownload) {
    // Final text is set and raw text is empty, so copying raw has nothing to copy.
    LXHistoryRecordFields f = fields(QStringLiteral("a"), now(), QStringLiteral("最终"), QString());
    f.sessionIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    scope->add(make(f));
    select(QStringLiteral("a"));

    actions->copySelectedFinal(&button);
    EXPECT_EQ(button.title(), QStringLiteral("已复制"));
    actions->copySelectedRaw(&button);
    EXPECT_EQ(button.title(), QStringLiteral("暂无内容"));
    // Only the final text reached the clipboard.
    EXPECT_EQ(copied, QStringList{QStringLiteral("最终")});

    QStringList retried;
    QObject owner;
    platform::NotificationCenter::defaultCenter().addObserver(
        LXRecoveryTaskRetryRequestedNotification, nullptr, &owner, [&](const platform::Notification &n) {
            retried << n.userInfo.value(QStringLiteral("sessionIdentifier")).toString();
        });
    // No recovery task exists for this session, so the button reports that and no retry notice is
    // posted.
    actions->retrySelectedRecovery(&button);
    EXPECT_EQ(button.title(), QStringLiteral("已失效"));
    EXPECT_TRUE(retried.isEmpty());
    // After a polish failure is registered for the session, a retry posts the notice with that
    // session identifier.
    recovery->registerFailure(f.sessionIdentifier, LXRecoveryStagePolishFailed, QStringLiteral("raw"), {},
                              QStringLiteral("超时"), false);
    actions->retrySelectedRecovery(&button);
    EXPECT_EQ(button.title(), QStringLiteral("处理中"));
    EXPECT_EQ(retried, QStringList{f.sessionIdentifier});

    QLabel status;
    // The download's outcome is written to this label rather than to the button.
    actions->setAudioStatusLabel(&status);
    actions->downloadSelectedRecording(&button);
    EXPECT_EQ(status.text(), QStringLiteral("本条无录音"));
    StoreScope::addRecording(f.sessionIdentifier);
    // The downloads folder is read from the environment, and the variable is unset right after so
    // it does not leak into later tests.
    qputenv("BRINDLECOVE_DOWNLOADS_DIRECTORY",
            (testsupport::homeDirectory() + QStringLiteral("/dl")).toUtf8());
    actions->downloadSelectedRecording(&button);
    qunsetenv("BRINDLECOVE_DOWNLOADS_DIRECTORY");
    EXPECT_EQ(status.text(), QStringLiteral("已保存到“下载”文件夹"));
    ASSERT_EQ(revealed.size(), 1);
    // The saved file exists, is revealed, and lies under the chosen folder with the application's
    // file-name prefix.
    EXPECT_TRUE(QFile::exists(revealed.first()));
    EXPECT_TRUE(
        revealed.first().startsWith(testsupport::homeDirectory() + QStringLiteral("/dl/Brindlecove-")));
}

TEST_F(DataActionsTest, ClearingTextKeepsRecordingsAndClearingRecordingsKeepsText) {
    // With nothing stored, each clear reports that there is nothing to clear and opens no alert.
    actions->clearHistoryRecords(&button);
    EXPECT_EQ(button.title(), QStringLiteral("暂无记录"));
    actions->clearAllSavedRecordings(&button);
    EXPECT_EQ(button.title(), QStringLiteral("暂无录音"));

    scope->add(record(QStringLiteral("a"), now()));
    StoreScope::addRecording(QStringLiteral("session-a"));
    StoreScope::addRecording(QStringLiteral("session-b"));
    state->toggleFavorite(QStringLiteral("a"));

    actions->clearAllSavedRecordings(&button);
    // The count covers both recordings, including session-b, which has no record.
    EXPECT_TRUE(alertText().contains(QStringLiteral("将永久删除 2 个已保存录音")));
    answer(QStringLiteral("取消"));
    EXPECT_EQ(LXRecordingArchive::recordingCount(), 2u);

    actions->clearHistoryRecords(&button);
    // Clearing text removes the records and the favourites but leaves both recordings.
    answer(QStringLiteral("清空"));
    EXPECT_EQ(button.title(), QStringLiteral("已清空"));
    EXPECT_TRUE(scope->store->records().isEmpty());
    EXPECT_TRUE(state->favoriteIdentifiers().isEmpty());
    EXPECT_EQ(LXRecordingArchive::recordingCount(), 2u);

    actions->clearAllSavedRecordings(&button);
    answer(QStringLiteral("清空录音"));
    // Clearing recordings reports how many it removed.
    EXPECT_EQ(button.title(), QStringLiteral("已清理 2 个"));
    EXPECT_EQ(LXRecordingArchive::recordingCount(), 0u);
}

TEST_F(DataActionsTest, ExportFirstSavesEveryRecordBeforeTheConfirmationComesBackNamingThePackage) {
    addRecentAndOld();
    exportDestination = testsupport::homeDirectory() + QStringLiteral("/exports/before-change.zip");
    actions->retentionSelectionChanged(QStringLiteral("一周"));
    // Both renders do nothing unless the render folder variable is set.
    renderAlert(QStringLiteral("retention-confirmation"));
    // Exporting first opens the save panel; the progress sheet then replaces the question.
    answer(QStringLiteral("先导出"));
    renderAlert(QStringLiteral("export-progress"));

    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].title, QStringLiteral("修改前导出全部历史记录"));
    EXPECT_EQ(panels[0].prompt, QStringLiteral("导出"));
    EXPECT_TRUE(panels[0].suggestedFileName.startsWith(QStringLiteral("Brindlecove-history-diagnostics-")));
    EXPECT_TRUE(panels[0].suggestedFileName.endsWith(QStringLiteral(".zip")));
    // The progress sheet holds the window: its one button is disabled and Escape does not
    // close it.
    ASSERT_TRUE(actions->isExporting());
    EXPECT_EQ(alertText(), QStringLiteral("正在导出历史记录|导出完成前不会修改保存设置或删除任何数据。"));
    EXPECT_FALSE(buttonEnabled(QStringLiteral("正在导出")));
    // Rejecting the sheet leaves it visible and the store untouched while the export runs.
    actions->pendingAlert()->reject();
    EXPECT_TRUE(actions->pendingAlert()->isVisible());
    EXPECT_EQ(scope->store->records().size(), 15);

    waitForExport();
    // After the export, the confirmation comes back naming the file without its folder.
    EXPECT_TRUE(alertText().startsWith(QStringLiteral("历史记录已导出，确认修改？|")));
    EXPECT_TRUE(alertText().endsWith(QStringLiteral("\n\n已先导出：before-change.zip")))
        << alertText().toStdString();
    renderAlert(QStringLiteral("retention-confirmation-exported"));
    // Reads the manifest from the package with the unzip tool; the wildcard matches whatever top
    // folder the package uses.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), exportDestination, QStringLiteral("*/01-summary/manifest.json")});
    ASSERT_TRUE(unzip.waitForFinished(-1));
    const QJsonObject manifest = QJsonDocument::fromJson(unzip.readAllStandardOutput()).object();
    EXPECT_EQ(manifest.value(QStringLiteral("recordCount")).toInt(), 15);
    EXPECT_EQ(manifest.value(QStringLiteral("recordingCount")).toInt(), 2);
    // Exporting alone deletes nothing; only the confirmation that follows does.
    EXPECT_EQ(scope->store->records().size(), 15);

    answer(QStringLiteral("确认修改"));
    EXPECT_EQ(scope->store->records().size(), 10);
}

TEST_F(DataActionsTest, ExportFirstCancelledOrFailedChangesNothing) {
    addRecentAndOld();
    // Cancelling the save panel: back to the stored settings, no alert.
    actions->retentionSelectionChanged(QStringLiteral("一周"));
    // exportDestination is still empty here, so the panel cancels.
    const int reloadsBefore = reloads;
    answer(QStringLiteral("先导出"));
    EXPECT_FALSE(actions->isExporting());
    EXPECT_EQ(actions->pendingAlert(), nullptr);
    // Cancelling reloads once to show the stored settings again.
    EXPECT_EQ(reloads, reloadsBefore + 1);

    // A destination under a file cannot be written: the failure is told and nothing goes.
    QFile blocker(testsupport::homeDirectory() + QStringLiteral("/not-a-folder"));
    // A plain file at this path means no folder can be made beneath it, so the export must fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    exportDestination = blocker.fileName() + QStringLiteral("/package.zip");
    actions->retentionSelectionChanged(QStringLiteral("一周"));
    answer(QStringLiteral("先导出"));
    waitForExport();
    EXPECT_TRUE(alertText().startsWith(QStringLiteral("无法导出历史记录|"))) << alertText().toStdString();
    // The failure alert has an enabled OK button, the page reloads once more, and nothing is
    // deleted.
    EXPECT_TRUE(buttonEnabled(QStringLiteral("好")));
    EXPECT_EQ(reloads, reloadsBefore + 2);
    EXPECT_EQ(scope->store->records().size(), 15);
}

TEST_F(DataActionsTest, ExportingAllDiagnosticsShowsTheWorkOnTheButtonAndRevealsThePackage) {
    // Empty store: the button reports that there are no records, and no panel opens.
    actions->exportAllDiagnostics(&button);
    EXPECT_EQ(button.title(), QStringLiteral("暂无记录"));
    EXPECT_TRUE(panels.isEmpty());

    addRecentAndOld();
    button.setTitle(QStringLiteral("导出历史记录"));
    exportDestination = testsupport::homeDirectory() + QStringLiteral("/exports/all.zip");
    actions->exportAllDiagnostics(&button);
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].title, QStringLiteral("导出全部历史记录诊断包"));
    // While exporting, the button shows the export title, is disabled and carries a spinner.
    EXPECT_EQ(button.title(), QStringLiteral("正在导出"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.accessoryKind(), int(LXCCActionAccessorySpinner));

    waitForExport();
    // On completion the button is restored and the package is revealed; the records are untouched.
    EXPECT_EQ(button.title(), QStringLiteral("导出完成"));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.accessoryKind(), int(LXCCActionAccessoryNone));
    EXPECT_EQ(revealed, QStringList{exportDestination});
    EXPECT_TRUE(QFile::exists(exportDestination));
    EXPECT_EQ(scope->store->records().size(), 15);
}
