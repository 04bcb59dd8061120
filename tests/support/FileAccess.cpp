#include "support/FileAccess.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

__user_cap_header_struct capabilityHeader() {
    return {_LINUX_CAPABILITY_VERSION_3, 0};
}

} // namespace

QString folderOfLength(int length) {
    QString path = homeDirectory();
    while (path.size() < length) {
        const int room = length - int(path.size()) - 1;
        if (room <= 0)
            path += QLatin1Char('d'); // no room for another folder: lengthen the last one
        else
            path += QLatin1Char('/') + QString(std::min(room, 200), QLatin1Char('d'));
    }
    QDir().mkpath(path);
    return path;
}

// Capabilities belong to each thread; only the effective set changes, so the permitted set
// brings the old one back.
FileModesEnforced::FileModesEnforced() {
    __user_cap_header_struct header = capabilityHeader();
    ::syscall(SYS_capget, &header, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ::syscall(SYS_capset, &header, reduced);
}

FileModesEnforced::~FileModesEnforced() {
    __user_cap_header_struct header = capabilityHeader();
    ::syscall(SYS_capset, &header, saved_);
}

} // namespace testsupport
