#pragma once

// Makes every LXCCControl answer assistive technologies through its own interface (role,
// name, value, checked state, press action, segment children). Safe to call repeatedly.
void LXCCInstallAccessibility();
