#pragma once

// True when the process runs one of the Control Center's preview or render switches, where
// pages leave out animations, keychain reads and history reloads.
bool LXCCIsControlCenterPreview();
