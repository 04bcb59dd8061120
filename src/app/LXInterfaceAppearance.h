#pragma once

// Applies the stored "interfaceAppearanceMode" ("light", "dark", anything else follows the
// desktop) to the application's windows. Called once at launch; the settings page applies
// later changes itself.
void LXApplySavedInterfaceAppearance();
