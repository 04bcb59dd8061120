#pragma once

// Developer modes that show or render the classic settings window on its own. Neither
// runs the launch sequence, and the window reads the stored settings and keys but writes
// none of them: its Save and provider changes stay in memory.

// "--preview-settings": the window in the taskbar with the main menu, in front, until it
// is quit. Returns 0.
int LXRunSettingsPreview();
// "--render-settings PATH": the window's content as PNG at the display's scale. 0 written,
// 2 no path, 3 no bitmap, 4 no PNG data, 5 write failed.
int LXRenderSettingsPreview(const char *path);
