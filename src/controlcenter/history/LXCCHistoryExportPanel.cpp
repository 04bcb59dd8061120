/*
 * Opens a Qt (not native) save dialog for one zip file, window-modal over the top-level window of
 * `window`. The request's note is added as a last, full-width row of the dialog's grid. When the
 * dialog finishes, it schedules its own deletion and hands `done` the first selected path if it
 * was accepted, or an empty text otherwise.
 */
#include "controlcenter/history/LXCCHistoryExportPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

void LXCCHistoryChooseExportDestination(QWidget *window, const LXCCHistoryExportPanelRequest &request,
                                        std::function<void(const QString &path)> done) {
    auto *dialog = new QFileDialog(window ? window->window() : nullptr, request.title, QDir::homePath());
    // Qt's own dialog, so that the note can sit inside it on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("zip (*.zip)"));
    dialog->setDefaultSuffix(QStringLiteral("zip"));
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    dialog->selectFile(request.suggestedFileName);
    // The note is added only when the dialog's layout is a grid; otherwise the dialog shows
    // without it.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
        auto *note = new QLabel(request.message, dialog);
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        // The selection is read before deleteLater, which only schedules the deletion, so `dialog`
        // stays valid for the rest of this lambda.
        const QStringList files = dialog->selectedFiles();
        dialog->deleteLater();
        done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    dialog->open();
}
