#pragma once

#include <QString>

// Developer modes that show the Control Center on its own (a preview with the event loop
// running) or draw its first frame into a PNG file and return. They make their own window
// controller without an action target, and nothing they do reaches the settings file or the
// keyring. A null or empty page is the overview; "polish-style-editor" is the polish styles
// page with the editor for a new style open (the preview), or that editor alone (the render).

// What a snapshot shows: the page (see above), dark or light, and whether the history page
// lists the stored records (the switches' "--with-history") instead of staying empty.
struct LXControlCenterSnapshot {
    QString page;
    bool dark = false;
    bool storedHistory = false;
};

// "--preview-control-center [PAGE]" and "--preview-control-center-dark [PAGE]"; returns 0 when
// the window's event loop ends.
int LXRunControlCenterPreview(const LXControlCenterSnapshot &snapshot);
// "--render-control-center PATH [PAGE]" and "--render-control-center-dark PATH [PAGE]": 0 the
// PNG was written, 2 no path, 3 no image of the window, 4 no PNG data, 5 the file could not be
// written.
int LXRenderControlCenterPreview(const char *path, const LXControlCenterSnapshot &snapshot);

// The page a snapshot mode asks for.
QString LXControlCenterSnapshotPage(const QString &page);
