#pragma once

#include <QString>
#include <QUuid>

namespace platform {

// A new random UUID as upper-case text with hyphens: the form of every identifier the
// program makes (sessions, records, diagnostics, temporary names).
inline QString newUuidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace platform
