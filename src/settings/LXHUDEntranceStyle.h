#pragma once

// How the voice capsule appears when a recording starts. The recording sound options
// carry it, and the capsule's show-recording operation takes it.
enum LXHUDEntranceStyle : int {
    LXHUDEntranceStyleSingleStage = 0,
    LXHUDEntranceStyleTwoStage = 1,
};
