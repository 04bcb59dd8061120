#include "platform/ProcessExit.h"

#include "platform/Sanitizers.h"

#include <cstdio>
#include <cstdlib>

#if defined(BRINDLECOVE_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

void exitSkippingLibraryTeardown(int status) {
    std::fflush(nullptr);
#if defined(BRINDLECOVE_ADDRESS_SANITIZER)
    // The leak check normally runs at exit, which is skipped here.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

} // namespace platform
