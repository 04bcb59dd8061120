#pragma once

#include <QString>

namespace platform {

// What the application bundle's keys would say: the marketing version, the build number
// and the bundle identifier, which is also the standard settings domain.
QString bundleIdentifier();
QString shortVersionString();
QString buildVersion();

} // namespace platform
