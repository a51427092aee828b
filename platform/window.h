// The window front end: the emulator's picture scaled in a window, the mix on
// the sound card, keyboard, game controllers and mouse into the shared input.
#pragma once

#include "platform/hostcore.h"

struct WindowOptions {
    int scale = 0; // 0: the largest of 1 to 3 that fits the screen
    bool fullscreen = false;
};

// Runs the host core with the window; returns the exit code. Without SDL2 at
// build time it says so and returns the usage code.
int window_run(HostSetup& setup, const WindowOptions& options);
