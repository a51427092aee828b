// The window front end when SDL2 was not found at build time.
#include <cstdio>

#include "platform/window.h"

int window_run(HostSetup&, const WindowOptions&) {
    std::fprintf(stderr, "kivo: the window front end is not built (SDL2 was not found); run with --headless\n");
    return HOST_EXIT_USAGE;
}
