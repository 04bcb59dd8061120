#pragma once

namespace platform {

// Ends the process with `status` once the program's own clean-up is done: standard output
// and error are flushed and, in a build with the leak checker, leaks are reported now, but
// the libraries' teardown at exit does not run. Qt Multimedia's PulseAudio engine is torn
// down there, and libpulse may abort in it ("io_events_please_scan == 0") after everything
// the program had to do was done.
[[noreturn]] void exitSkippingLibraryTeardown(int status);

} // namespace platform
