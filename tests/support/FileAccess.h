#pragma once

#include <QByteArray>
#include <QString>

#include <linux/capability.h>

namespace testsupport {

// The whole file, or nothing when it cannot be read.
QByteArray readAll(const QString &path);

// A folder below the test home whose path is exactly `length` characters long, so that
// names made inside it can be pushed past the system's path limit.
QString folderOfLength(int length);

// While it lives, the calling thread obeys file modes even when the tests run as root: a
// file of mode 000 cannot be read, a folder of mode 0500 cannot be written.
class FileModesEnforced {
public:
    FileModesEnforced();
    ~FileModesEnforced();
    FileModesEnforced(const FileModesEnforced &) = delete;
    FileModesEnforced &operator=(const FileModesEnforced &) = delete;

private:
    __user_cap_data_struct saved_[2]{};
};

} // namespace testsupport
