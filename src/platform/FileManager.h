#pragma once

#include <QString>

namespace platform {

// Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1 on the
// session bus); when no file manager answers there, opens the folder that holds it. False
// when neither worked.
bool revealFileInFileManager(const QString &path);

} // namespace platform
