#pragma once

#include <QString>

namespace testsupport {

// The per-process home of the tests: HOME and every XDG_* folder point below it, so no
// test reads or writes the real user's settings, keyring data or files.
QString homeDirectory();

// Empties the home and forgets every settings domain; runs before each test.
void resetHome();

} // namespace testsupport
