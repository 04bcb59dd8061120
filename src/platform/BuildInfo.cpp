/*
 * Returns fixed build facts; the version and the build number come from macros defined by the
 * build.
 */
#include "platform/BuildInfo.h"

namespace platform {

QString bundleIdentifier() {
    return QStringLiteral("com.quolmar.brindlecove");
}
QString shortVersionString() {
    return QStringLiteral(BRINDLECOVE_VERSION);
}
QString buildVersion() {
    return QStringLiteral(BRINDLECOVE_BUILD_NUMBER);
}

} // namespace platform
