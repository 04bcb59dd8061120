#pragma once

namespace platform {

// The appearance the application chose for its own windows. System follows the desktop;
// the palette functions resolve it when they paint.
enum class AppearanceMode { System, Light, Dark };

void setApplicationAppearance(AppearanceMode mode);
AppearanceMode applicationAppearance();

} // namespace platform
