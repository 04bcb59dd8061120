#pragma once

// The normal start of the program: taskbar-less windows, the main menu, the application
// delegate and the event loop, until the program is quit or sent SIGTERM or SIGINT. The
// application object must exist. Returns the exit status.
int LXRunNormalStart();
