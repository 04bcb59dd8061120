#pragma once

namespace testsupport {

// How much longer than on an idle machine anything may take here: the value of
// BRINDLECOVE_TEST_TIME_FACTOR when that is set, else one plus the load average per
// processor (read when asked), so an idle machine checks a bound about as written and a
// busy one gives the work the time the other work takes from it.
double timeFactor();

// An upper bound on a duration, stretched by timeFactor(). Lower bounds are never
// stretched: a limit the program promises to wait out is checked exactly.
int stretchedMs(int milliseconds);

} // namespace testsupport
