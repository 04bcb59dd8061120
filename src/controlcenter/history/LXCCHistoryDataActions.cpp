/*
 * Carries out the history page's data changes and answers each one with an alert, with button
 * feedback or with the audio status label. Alerts are shown through ask(), which records the alert
 * in pendingAlert_. Alert handlers capture this as a QPointer, so an answer that arrives after the
 * object is gone does nothing. Retention changes take this path: requestRetentionChange counts the
 * impact, confirmRetention asks, the store's impact is counted again, and applyRetention runs.
 * Exports copy the records on the main thread, write them on a background queue and report back on
 * the main thread, with exporting_ true in between.
 */
#include "controlcenter/history/LXCCHistoryDataActions.h"

#include "audio/LXRecordingArchive.h"
#include "controlcenter/history/LXCCHistoryPageState.h"
#include "controlcenter/history/LXCCHistoryRetention.h"
#include "kit/LXCCActionView.h"
#include "kit/LXCCButtonFeedback.h"
#include "kit/LXCCConfirmationAlert.h"
#include "kit/LXCCHoverButton.h"
#include "pipeline/LXHistoryDiagnosticExporter.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"
#include "platform/Text.h"
#include "settings/LXSettingsAccess.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {

// How long, in milliseconds, the "saved to Downloads" text stays under the download button before
// the delayed clear may remove it.
constexpr int kAudioStatusMilliseconds = 5000;
// How long, in milliseconds, the export button shows its done title before it goes back to its
// idle title.
constexpr int kExportDoneMilliseconds = 1500;
// The confirmation's third button, "先导出".
constexpr int kExportFirstReturn = LXCCAlertSecondButtonReturn + 1;

// Exports run here, away from the main thread, as long as they take.
platform::WorkQueue &exportQueue() {
    // The queue is concurrent, so two exports started close together are not put in order by the
    // queue itself.
    return platform::Runtime::current().queue(QStringLiteral("com.quolmar.brindlecove.history-export"),
                                              platform::WorkQueue::Kind::Concurrent);
}

// Used both to set the status label and to check it before the delayed clear, so the clear only
// removes text this code put there.
QString savedToDownloadsText() {
    return QStringLiteral("已保存到“下载”文件夹");
}

// Only the three counts are compared. Two impacts that remove different records but have equal
// counts count as the same.
bool sameImpact(const LXHistoryRetentionImpact &a, const LXHistoryRetentionImpact &b) {
    return a.retainedRecordCount == b.retainedRecordCount && a.removedRecordCount == b.removedRecordCount &&
           a.removedRecordingCount == b.removedRecordingCount;
}

} // namespace

// Each hook left empty is filled with a default here, so the rest of the class can call copyText,
// revealFile, chooseExportDestination and exportRecords without checking them. The other hooks
// (window, reloadPage) are still checked where they are used.
LXCCHistoryDataActions::LXCCHistoryDataActions(LXCCHistoryPageState &state, Environment environment,
                                               QObject *parent)
    : QObject(parent), state_(state), environment_(std::move(environment)) {
    if (!environment_.copyText) {
        environment_.copyText = [](const QString &text) {
            platform::PasteboardItem item{{platform::Pasteboard::plainTextType()}, {text.toUtf8()}};
            return platform::Pasteboard::general().writeItems({item});
        };
    }
    if (!environment_.revealFile)
        environment_.revealFile = [](const QString &path) { platform::revealFileInFileManager(path); };
    if (!environment_.chooseExportDestination) {
        // The default captures this. It is stored inside environment_, so it exists only as long
        // as this object does.
        environment_.chooseExportDestination = [this](const LXCCHistoryExportPanelRequest &request,
                                                      std::function<void(const QString &)> done) {
            LXCCHistoryChooseExportDestination(visibleWindow(), request, std::move(done));
        };
    }
    if (!environment_.exportRecords) {
        environment_.exportRecords = [](const QList<LXHistoryRecord> &records, const QUrl &destination,
                                        platform::Error *error) {
            return LXHistoryDiagnosticExporter::exportRecords(records, destination, error);
        };
    }
}

void LXCCHistoryDataActions::setAudioStatusLabel(QLabel *label) {
    // The label is held by a QPointer, so a label deleted by a rebuild of the detail reads as null
    // instead of dangling.
    audioStatusLabel_ = label;
}

QWidget *LXCCHistoryDataActions::visibleWindow() const {
    QWidget *window = environment_.window ? environment_.window() : nullptr;
    // Callers treat a null result as "nobody can answer": they return without asking, and so
    // without changing anything.
    return window && window->isVisible() ? window : nullptr;
}

void LXCCHistoryDataActions::ask(LXCCAlert *alert, std::function<void(int)> handler) {
    // Each new question replaces the previous pending alert. The QPointer goes null once that
    // alert object is destroyed.
    pendingAlert_ = alert;
    alert->beginSheetModalForWindow(visibleWindow(), std::move(handler));
}

void LXCCHistoryDataActions::reload() {
    // Reloading is optional: with no hook set, the page simply keeps what it shows.
    if (environment_.reloadPage)
        environment_.reloadPage();
}

// --- Retention ---

void LXCCHistoryDataActions::retentionSelectionChanged(const QString &title) {
    // Maps the menu title to a day count. The off entry maps to LXCCHistoryRetentionOff and skips
    // the impact check entirely.
    const qint64 days = LXCCHistoryRetentionDaysForTitle(title);
    if (days == LXCCHistoryRetentionOff) {
        // Turning history off deletes nothing, so it asks nothing; recordings stop with it.
        environment_.defaults->set(LXHistorySaveAudioDefaultsKey, false);
        environment_.store->setHistoryEnabled(false);
        reload();
        return;
    }
    // Choosing any period also turns history back on, and it keeps the store's current entry
    // limit.
    requestRetentionChange(days, environment_.store->maxEntries(), true);
}

void LXCCHistoryDataActions::maxEntriesChanged(qint64 maxEntries) {
    // Changing only the entry limit keeps the stored day count and leaves the enabled state as it
    // is.
    requestRetentionChange(environment_.store->retentionDays(), maxEntries,
                           environment_.store->isHistoryEnabled());
}

void LXCCHistoryDataActions::requestRetentionChange(qint64 days, qint64 maxEntries, bool enableHistory) {
    // Emitted first, so the controls show the stored state while the change waits for
    // confirmation. Only the reload after applying shows the new values.
    emit retentionControlsNeedReset();
    const LXHistoryRetentionImpact impact = environment_.store->retentionImpact(days, maxEntries);
    // Nothing would be removed, for example when every record is newer than the new limit and
    // within the count, so the change is applied without a question.
    if (impact.removedRecordCount == 0) {
        applyRetention(days, maxEntries, enableHistory);
        return;
    }
    // An empty exported path means no package has been written yet, so the confirmation text
    // mentions none.
    confirmRetention(days, maxEntries, enableHistory, impact, QString());
}

void LXCCHistoryDataActions::confirmRetention(qint64 days, qint64 maxEntries, bool enableHistory,
                                              const LXHistoryRetentionImpact &impact,
                                              const QString &exportedPath) {
    // With a hidden window the change is dropped: nothing is asked and nothing is applied or
    // reloaded.
    if (!visibleWindow())
        return;
    // Shows only the file name. A path with no file-name part is shown whole, so an empty path
    // stays empty.
    const QString exportedName =
        QFileInfo(exportedPath).fileName().isEmpty() ? exportedPath : QFileInfo(exportedPath).fileName();
    const LXCCHistoryRetentionConfirmationText text =
        LXCCHistoryRetentionConfirmation(days, maxEntries, impact, exportedName);
    auto *alert = new LXCCAlert;
    alert->setMessageText(text.message);
    alert->setInformativeText(text.informative);
    alert->setHasDestructiveAction(true);
    alert->addButtonWithTitle(QStringLiteral("确认修改"));
    alert->addButtonWithTitle(QStringLiteral("取消"));
    // The third button exists only with developer diagnostics on; its return value is
    // kExportFirstReturn.
    if (LXDeveloperDiagnosticsEnabled())
        alert->addButtonWithTitle(QStringLiteral("先导出"));
    ask(alert, [self = QPointer<LXCCHistoryDataActions>(this), days, maxEntries, enableHistory, impact,
                exportedPath](int response) {
        if (!self)
            return;
        // The diagnostics flag is checked again at answer time, so the export button does nothing
        // if diagnostics were turned off while the question was open.
        if (response == kExportFirstReturn && LXDeveloperDiagnosticsEnabled()) {
            self->exportThenConfirmRetention(days, maxEntries, enableHistory);
            return;
        }
        // Cancel, or any response other than the first button, reloads the page so the controls
        // drop the unconfirmed choice.
        if (response != LXCCAlertFirstButtonReturn) {
            self->reload();
            return;
        }
        // The records may have changed while the question was open: delete only what the
        // user saw counted, else count again and ask again.
        const LXHistoryRetentionImpact now = self->environment_.store->retentionImpact(days, maxEntries);
        if (sameImpact(now, impact))
            self->applyRetention(days, maxEntries, enableHistory);
        else
            self->confirmRetention(days, maxEntries, enableHistory, now, exportedPath);
    });
}

// After a successful export the user is asked again, and this time the question names the package
// that was written.
void LXCCHistoryDataActions::exportThenConfirmRetention(qint64 days, qint64 maxEntries, bool enableHistory) {
    exportBeforeRetentionChange(
        [self = QPointer<LXCCHistoryDataActions>(this), days, maxEntries,
         enableHistory](bool succeeded, const QString &path, const std::optional<platform::Error> &error) {
            if (!self)
                return;
            if (succeeded) {
                // Counted again: the records may have changed while the package was written.
                self->confirmRetention(days, maxEntries, enableHistory,
                                       self->environment_.store->retentionImpact(days, maxEntries), path);
                return;
            }
            // Cancelling the save panel, or having no records, gives no error, so only the reload
            // happens and no alert appears.
            if (error)
                self->presentExportError(*error);
            self->reload();
        });
}

// --- Export ---

void LXCCHistoryDataActions::exportBeforeRetentionChange(ExportCompletion completion) {
    // The records are copied now. The package holds this snapshot even if the store changes while
    // it is being written.
    const QList<LXHistoryRecord> records = environment_.store->records();
    // With nothing to export, the completion reports failure with no error, so the caller reloads
    // without an error alert.
    if (records.isEmpty()) {
        completion(false, QString(), std::nullopt);
        return;
    }
    const LXCCHistoryExportPanelRequest request{
        QStringLiteral("修改前导出全部历史记录"), QStringLiteral("导出"),
        LXHistoryDiagnosticExporter::suggestedArchiveFileName(),
        QStringLiteral("先保存当前全部历史文字、已有录音和开发者监控数据；压缩包不包含 API Key。")};
    environment_.chooseExportDestination(request, [self = QPointer<LXCCHistoryDataActions>(this), records,
                                                   completion = std::move(completion)](const QString &path) {
        if (!self)
            return;
        // An empty path is the save panel's cancel.
        if (path.isEmpty()) {
            completion(false, QString(), std::nullopt);
            return;
        }
        self->runExport(records, path, completion);
    });
}

void LXCCHistoryDataActions::runExport(const QList<LXHistoryRecord> &records, const QString &path,
                                       ExportCompletion completion) {
    // The progress sheet has a single disabled button and no handler, so the user cannot dismiss
    // it. Only the done(0) call in the completion closes it.
    auto *progress = new LXCCAlert;
    progress->setInformational(true);
    progress->setMessageText(QStringLiteral("正在导出历史记录"));
    progress->setInformativeText(QStringLiteral("导出完成前不会修改保存设置或删除任何数据。"));
    auto *indicator = new QProgressBar;
    indicator->setRange(0, 0); // busy: it moves until the export ends
    indicator->setTextVisible(false);
    indicator->resize(180, 20);
    progress->setAccessoryView(indicator);
    progress->addButtonWithTitle(QStringLiteral("正在导出"));
    progress->buttons().constFirst()->setEnabled(false);
    ask(progress, {});
    // Set only once the sheet is up. It is cleared in the later main-queue turn, after the sheet
    // has closed.
    exporting_ = true;
    writePackage(
        records, path,
        [self = QPointer<LXCCHistoryDataActions>(this), sheet = QPointer<LXCCAlert>(progress), path,
         completion = std::move(completion)](bool succeeded, const std::optional<platform::Error> &error) {
            // The sheet may already be destroyed. If it exists, its bar is switched from busy to a
            // fixed range to stop the animation before the sheet closes.
            if (sheet) {
                if (auto *bar = qobject_cast<QProgressBar *>(sheet->accessoryView()))
                    bar->setRange(0, 1);
                sheet->done(0);
            }
            // A further turn, so that the sheet is gone before anything new is shown.
            platform::MainQueue::async([self, succeeded, error, path, completion] {
                if (self)
                    self->exporting_ = false;
                // The completion runs even if this object is gone, and it gets a path only on
                // success.
                completion(succeeded, succeeded ? path : QString(), error);
            });
        });
}

void LXCCHistoryDataActions::writePackage(
    const QList<LXHistoryRecord> &records, const QString &path,
    std::function<void(bool, const std::optional<platform::Error> &)> done) {
    // The exporter hook, the records and the path are copied into the task. The background work
    // then reads neither this object nor the store.
    exportQueue().async([write = environment_.exportRecords, records, path, done = std::move(done)] {
        platform::Error error;
        const bool succeeded = write(records, QUrl::fromLocalFile(path), &error);
        // The result is posted back to the main queue, so done always runs on the main thread.
        platform::MainQueue::async([succeeded, error, done] {
            // The error is passed only on failure; a success always carries nullopt.
            done(succeeded, succeeded ? std::nullopt : std::optional<platform::Error>(error));
        });
    });
}

void LXCCHistoryDataActions::exportAllDiagnostics(QObject *sender) {
    // Does nothing at all unless developer diagnostics are on.
    if (!LXDeveloperDiagnosticsEnabled())
        return;
    const QList<LXHistoryRecord> records = environment_.store->records();
    if (records.isEmpty()) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("暂无记录"));
        return;
    }
    const LXCCHistoryExportPanelRequest request{
        QStringLiteral("导出全部历史记录诊断包"), QStringLiteral("导出"),
        LXHistoryDiagnosticExporter::suggestedArchiveFileName(),
        QStringLiteral("压缩包包含全部历史文字、已有录音和开发者监控数据，不包含 API "
                       "Key。请只发送给可信任的分析人员。")};
    environment_.chooseExportDestination(
        request, [self = QPointer<LXCCHistoryDataActions>(this),
                  button = QPointer<LXCCActionView>(qobject_cast<LXCCActionView *>(sender)),
                  records](const QString &path) {
            if (!self || path.isEmpty())
                return;
            const auto show = [button](const QString &title, bool working) {
                if (!button)
                    return;
                // Any temporary feedback on the button is ended first, so it cannot bring back an
                // old title over the working state.
                LXCCEndTemporaryButtonFeedback(button);
                button->setEnabled(!working);
                button->setTitle(title);
                button->setAccessoryKind(working ? LXCCActionAccessorySpinner : LXCCActionAccessoryNone);
                button->update();
            };
            show(QStringLiteral("正在导出"), true);
            // No sheet is shown here. Only the button shows the work, so the window stays usable
            // during the export.
            self->exporting_ = true;
            self->writePackage(
                records, path,
                [self, button, path, show](bool succeeded, const std::optional<platform::Error> &error) {
                    if (!self)
                        return;
                    self->exporting_ = false;
                    if (!succeeded) {
                        show(QStringLiteral("导出历史记录"), false);
                        // A failure with no error gives a default error whose empty message
                        // becomes the generic "try again later" text.
                        self->presentExportError(error.value_or(platform::Error()));
                        return;
                    }
                    show(QStringLiteral("导出完成"), false);
                    self->environment_.revealFile(path);
                    // The timer is parented to the button, so if the button has been destroyed the
                    // title is not restored.
                    QTimer::singleShot(kExportDoneMilliseconds, button,
                                       [show] { show(QStringLiteral("导出历史记录"), false); });
                });
        });
}

void LXCCHistoryDataActions::presentExportError(const platform::Error &error) {
    if (!visibleWindow())
        return;
    auto *alert = new LXCCAlert;
    alert->setMessageText(QStringLiteral("无法导出历史记录"));
    // An empty error message falls back to the generic retry text.
    alert->setInformativeText(error.message.isEmpty() ? QStringLiteral("请稍后重试。") : error.message);
    alert->addButtonWithTitle(QStringLiteral("好"));
    ask(alert, {});
}

void LXCCHistoryDataActions::applyRetention(qint64 days, qint64 maxEntries, bool enableHistory) {
    platform::Error error;
    // History is enabled or disabled only after the store has applied the limits. On failure the
    // enabled state is left unchanged. The page reloads in both cases.
    if (environment_.store->applyRetention(days, maxEntries, &error))
        environment_.store->setHistoryEnabled(enableHistory);
    else
        presentStoreError(error);
    reload();
}

bool LXCCHistoryDataActions::saveAudioChanged(bool on) {
    // While history is off, the stored setting is forced to false and the switch must show off,
    // whatever was requested.
    if (!environment_.store->isHistoryEnabled()) {
        environment_.defaults->set(LXHistorySaveAudioDefaultsKey, false);
        return false;
    }
    environment_.defaults->set(LXHistorySaveAudioDefaultsKey, on);
    return on;
}

// --- The selected record ---

void LXCCHistoryDataActions::deleteSelectedRecord(QObject *sender) {
    const std::optional<LXHistoryRecord> record = state_.selectedRecord();
    if (!record) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("未选择"));
        return;
    }
    // With a hidden window there is no question, no deletion and no feedback.
    if (!visibleWindow())
        return;
    // Whether a recording exists only chooses the wording of the warning; the deletion call is the
    // same either way.
    const bool hasRecording =
        !LXRecordingArchive::recordingPathForSessionIdentifier(record->sessionIdentifier()).isNull();
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        QStringLiteral("删除这条历史记录？"),
        hasRecording ? QStringLiteral("这条历史记录及其本地录音将一并删除，删除后无法恢复。")
                     : QStringLiteral("这条历史记录将被删除。本条没有本地录音，删除后无法恢复。"),
        QStringLiteral("删除"));
    // The record is copied into the handler, so the confirmation acts on the record that was shown
    // even if the selection changes meanwhile.
    ask(alert, [self = QPointer<LXCCHistoryDataActions>(this), record = *record,
                sender = QPointer<QObject>(sender)](int response) {
        if (self && response == LXCCAlertFirstButtonReturn)
            self->performConfirmedDeletion(record, sender);
    });
}

void LXCCHistoryDataActions::performConfirmedDeletion(const LXHistoryRecord &record, QObject *sender) {
    // The store answers success for an identifier it does not hold; saying "已删除" then
    // would tell the user something was removed when nothing was.
    const QString identifier = platform::trimmed(record.identifier());
    // contains() uses LXHistoryRecord equality, so a record that changed after the question was
    // asked reads as absent and gets "未删除" instead of being deleted.
    if (identifier.isEmpty() || !environment_.store->records().contains(record)) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("未删除"));
        return;
    }
    platform::Error error;
    if (!environment_.store->deleteRecordAndRecording(identifier, &error)) {
        presentStoreError(error);
        return;
    }
    // The favorite and the selection are cleared only after the store has succeeded. No reload is
    // called here.
    state_.removeFavorite(record.identifier());
    state_.selectedIdentifier = QString();
    LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已删除"));
}

void LXCCHistoryDataActions::copySelectedFinal(QObject *sender) {
    const std::optional<LXHistoryRecord> record = state_.selectedRecord();
    // With no selection, the empty text leads to "暂无内容" feedback instead of an empty copy.
    copyText(record ? record->finalText() : QString(), sender);
}

void LXCCHistoryDataActions::copySelectedRaw(QObject *sender) {
    const std::optional<LXHistoryRecord> record = state_.selectedRecord();
    copyText(record ? record->rawTranscript() : QString(), sender);
}

void LXCCHistoryDataActions::copyText(const QString &text, QObject *sender) {
    if (text.isEmpty()) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("暂无内容"));
        return;
    }
    // The hook's bool result is not checked, so "已复制" is shown whatever the clipboard reports.
    environment_.copyText(text);
    LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已复制"));
}

void LXCCHistoryDataActions::downloadSelectedRecording(QObject *sender) {
    const auto show = [this](const QString &text) {
        if (audioStatusLabel_)
            audioStatusLabel_->setText(text);
    };
    const std::optional<LXHistoryRecord> record = state_.selectedRecord();
    if (!record) {
        show(QStringLiteral("未选择历史记录"));
        return;
    }
    // This path is checked first, so a record without a recording gets a quiet status line instead
    // of an error alert.
    if (LXRecordingArchive::recordingPathForSessionIdentifier(record->sessionIdentifier()).isNull()) {
        show(QStringLiteral("本条无录音"));
        return;
    }
    platform::Error error;
    const QString copy = LXRecordingArchive::exportRecordingForSessionIdentifier(record->sessionIdentifier(),
                                                                                 record->createdAt(), &error);
    if (copy.isNull()) {
        // A null copy that carries an error code or domain is a real failure and gets an alert; a
        // null copy with no error means the recording is gone.
        if (error.code != 0 || !error.domain.isEmpty())
            presentStoreError(error);
        else
            show(QStringLiteral("本条无录音"));
        return;
    }
    show(savedToDownloadsText());
    // Each download takes a new token. For example, a download at 0 s takes token 1 and another at
    // 3 s takes token 2. At 5 s the first timer sees 2 ≠ 1 and leaves the label alone; the second
    // clears it at 8 s.
    const quint64 token = ++audioStatusToken_;
    environment_.revealFile(copy);
    LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已下载"));
    QTimer::singleShot(kAudioStatusMilliseconds, this, [this, token, label = audioStatusLabel_] {
        // The clear also requires the same label object and unchanged text, so a rebuilt detail or
        // newer status text is left untouched.
        if (token == audioStatusToken_ && label && label == audioStatusLabel_ &&
            label->text() == savedToDownloadsText())
            label->clear();
    });
}

void LXCCHistoryDataActions::retrySelectedRecovery(QObject *sender) {
    const std::optional<LXHistoryRecord> record = state_.selectedRecord();
    const QString session = record ? record->sessionIdentifier() : QString();
    // Retrying needs a live recovery task for the session. Without one, the button reports "已失效".
    if (session.isEmpty() || !environment_.recovery->taskForSessionIdentifier(session)) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已失效"));
        return;
    }
    // Only a notification is posted here; the retry itself happens wherever that notification is
    // handled. "处理中" is shown without waiting for it.
    platform::NotificationCenter::defaultCenter().post(LXRecoveryTaskRetryRequestedNotification, nullptr,
                                                       {{QStringLiteral("sessionIdentifier"), session}});
    LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("处理中"));
}

// --- Clearing ---

void LXCCHistoryDataActions::clearHistoryRecords(QObject *sender) {
    if (environment_.store->records().isEmpty()) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("暂无记录"));
        return;
    }
    if (!visibleWindow())
        return;
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        QStringLiteral("清空全部历史记录？"),
        QStringLiteral("历史文字将被永久删除，但不会更改保存期限。已保存录音可通过“清空录音”单独清理。"),
        QStringLiteral("清空"));
    // Clearing removes the history text only; the retention settings and the saved recordings are
    // left as they are.
    ask(alert,
        [self = QPointer<LXCCHistoryDataActions>(this), sender = QPointer<QObject>(sender)](int response) {
            if (!self || response != LXCCAlertFirstButtonReturn)
                return;
            platform::Error error;
            if (!self->environment_.store->clear(&error)) {
                self->presentStoreError(error);
                return;
            }
            self->state_.clearFavorites();
            self->state_.selectedIdentifier = QString();
            LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已清空"));
        });
}

void LXCCHistoryDataActions::clearAllSavedRecordings(QObject *sender) {
    // The count is taken when the question is asked. The feedback afterwards reports the number
    // actually removed, which can differ.
    const quint64 count = LXRecordingArchive::recordingCount();
    if (count == 0) {
        LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("暂无录音"));
        return;
    }
    if (!visibleWindow())
        return;
    LXCCAlert *alert = LXCCDestructiveConfirmationAlert(
        QStringLiteral("清空全部录音？"),
        QStringLiteral("将永久删除 %1 个已保存录音。历史文字记录不会被删除。").arg(count),
        QStringLiteral("清空录音"));
    ask(alert,
        [self = QPointer<LXCCHistoryDataActions>(this), sender = QPointer<QObject>(sender)](int response) {
            if (!self || response != LXCCAlertFirstButtonReturn)
                return;
            quint64 removed = 0;
            platform::Error error;
            if (!LXRecordingArchive::clearAllRecordings(&removed, nullptr, &error)) {
                self->presentStoreError(error);
                return;
            }
            // Reports the removed count from the archive call, not the count shown in the
            // question.
            LXCCShowTemporaryButtonFeedback(sender, QStringLiteral("已清理 %1 个").arg(removed));
        });
}

void LXCCHistoryDataActions::presentStoreError(const platform::Error &error) {
    // Like the other alerts, a hidden window means the error is not shown.
    if (!visibleWindow())
        return;
    auto *alert = new LXCCAlert;
    alert->setMessageText(QStringLiteral("历史记录操作失败"));
    alert->setInformativeText(error.message.isEmpty() ? QStringLiteral("请稍后重试。") : error.message);
    alert->addButtonWithTitle(QStringLiteral("知道了"));
    ask(alert, {});
}
