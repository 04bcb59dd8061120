#pragma once

namespace platform {

// Whether a session D-Bus is configured (an address, or the bus socket in the runtime
// folder). Without one, nothing may connect: libdbus would start a stray bus of its own.
bool sessionBusConfigured();

} // namespace platform
