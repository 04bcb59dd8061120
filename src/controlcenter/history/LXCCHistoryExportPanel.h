#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the save panel of a history export asks: its title, the accept button's title, the
// proposed file name and the note shown under the file list.
struct LXCCHistoryExportPanelRequest {
    QString title;
    QString prompt;
    QString suggestedFileName;
    QString message;
};

// A save panel for one zip file, window-modal over `window`; `done` gets the chosen path
// (".zip" added when missing), or an empty text when the user cancelled.
void LXCCHistoryChooseExportDestination(QWidget *window, const LXCCHistoryExportPanelRequest &request,
                                        std::function<void(const QString &path)> done);
