#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace platform {

// The name of the PulseAudio server's default source (the microphone the user chose), or
// nullopt when no server answers within `timeout`. Never starts a server. Blocks the
// calling thread for at most about `timeout`.
std::optional<QString> pulseDefaultSourceName(std::chrono::milliseconds timeout = std::chrono::seconds(1));

} // namespace platform
