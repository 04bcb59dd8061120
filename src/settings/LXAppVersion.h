#pragma once

#include <QString>

// The version this build reports to services: the marketing version, or "1.0.4" when the
// build carries none.
QString LXAppVersion();
