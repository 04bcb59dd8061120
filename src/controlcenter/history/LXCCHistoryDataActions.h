#pragma once

#include "controlcenter/history/LXCCHistoryExportPanel.h"
#include "kit/LXCCConfirmationAlert.h"
#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXHistoryRetentionImpact.h"
#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class LXCCHistoryPageState;
class LXHistoryStore;
class LXRecoveryTaskStore;
class QLabel;
namespace platform {
class Defaults;
}

// The history's data actions: retention limits with the confirmation of what they delete,
// the save-audio rule, deleting, copying, downloading and retrying the selected record,
// clearing all history text or all recordings, and the store error alert. Every question is
// an alert over the page's window; while the window is hidden nothing is asked and nothing
// changes. Main thread.
class LXCCHistoryDataActions : public QObject {
    Q_OBJECT
public:
    struct Environment {
        LXHistoryStore *store = nullptr;
        LXRecoveryTaskStore *recovery = nullptr;
        platform::Defaults *defaults = nullptr;
        // The window the alerts belong to; null or hidden means nobody can answer.
        std::function<QWidget *()> window;
        // Loads the page again from the store and shows the stored settings.
        std::function<void()> reloadPage;
        // Puts plain text on the clipboard; the desktop's clipboard when empty.
        std::function<bool(const QString &)> copyText;
        // Shows a downloaded file; the file manager when empty.
        std::function<void(const QString &path)> revealFile;
        // Asks where an export goes and answers the path, empty when cancelled; a save panel
        // over the window when empty.
        std::function<void(const LXCCHistoryExportPanelRequest &, std::function<void(const QString &)>)>
            chooseExportDestination;
        // Writes the diagnostics package, off the main thread; the history diagnostics
        // exporter when empty.
        std::function<bool(const QList<LXHistoryRecord> &, const QUrl &, platform::Error *)> exportRecords;
    };

    // The end of an export: whether it succeeded, the package's path on success and the
    // error of a failure; no error when there was nothing to export or the user cancelled.
    using ExportCompletion =
        std::function<void(bool succeeded, const QString &path, const std::optional<platform::Error> &error)>;

    LXCCHistoryDataActions(LXCCHistoryPageState &state, Environment environment, QObject *parent = nullptr);

    // The label under the download button, replaced at every rebuild of the detail.
    void setAudioStatusLabel(QLabel *label);
    // The alert waiting for an answer, if any (the one a person or a test answers).
    LXCCAlert *pendingAlert() const { return pendingAlert_; }

    void retentionSelectionChanged(const QString &title);
    void maxEntriesChanged(qint64 maxEntries);
    void requestRetentionChange(qint64 days, qint64 maxEntries, bool enableHistory);
    // The switch's new state; answers the state the switch must show (off while history is).
    bool saveAudioChanged(bool on);

    void deleteSelectedRecord(QObject *sender);
    void copySelectedFinal(QObject *sender);
    void copySelectedRaw(QObject *sender);
    void downloadSelectedRecording(QObject *sender);
    void retrySelectedRecovery(QObject *sender);
    void clearHistoryRecords(QObject *sender);
    void clearAllSavedRecordings(QObject *sender);

    void presentStoreError(const platform::Error &error);

    // Saves every record as a diagnostics package where a save panel says, behind a progress
    // sheet that holds the window until the package is written; the completion runs on the
    // main thread.
    void exportBeforeRetentionChange(ExportCompletion completion);
    // Saves every record as a diagnostics package where a save panel says, showing the work
    // on the sending button (an LXCCActionView) and the package in the file manager.
    void exportAllDiagnostics(QObject *sender);
    // True from the chosen destination until the completion has run.
    bool isExporting() const { return exporting_; }

signals:
    // The controls of the history settings should show the stored state again.
    void retentionControlsNeedReset();

private:
    QWidget *visibleWindow() const;
    void ask(LXCCAlert *alert, std::function<void(int)> handler);
    void confirmRetention(qint64 days, qint64 maxEntries, bool enableHistory,
                          const LXHistoryRetentionImpact &impact, const QString &exportedPath);
    void exportThenConfirmRetention(qint64 days, qint64 maxEntries, bool enableHistory);
    void runExport(const QList<LXHistoryRecord> &records, const QString &path, ExportCompletion completion);
    void writePackage(const QList<LXHistoryRecord> &records, const QString &path,
                      std::function<void(bool, const std::optional<platform::Error> &)> done);
    void presentExportError(const platform::Error &error);
    void applyRetention(qint64 days, qint64 maxEntries, bool enableHistory);
    void performConfirmedDeletion(const LXHistoryRecord &record, QObject *sender);
    void copyText(const QString &text, QObject *sender);
    void reload();

    LXCCHistoryPageState &state_;
    Environment environment_;
    QPointer<LXCCAlert> pendingAlert_;
    QPointer<QLabel> audioStatusLabel_;
    quint64 audioStatusToken_ = 0;
    bool exporting_ = false;
};
