#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

void exitSkippingLibraryTeardown(int status) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check normally runs at exit, which is skipped here.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

} // namespace platform
