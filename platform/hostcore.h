// The host program's core, shared by the front ends: starts the emulator task,
// answers its messages, sends the run requests and the end request, and finds
// the files the emulator asks for.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/finder.h"

// One run the host asks for. The system is named by its short name and
// resolved against the driver list the emulator announces.
struct HostRunSpec {
    std::string system;
    int nosound = 0;
    int frameskip = 0;
    int rotate_left = 0;
    int rotate_right = 0;
    int flipx = 0;
    int flipy = 0;
};

struct HostSystem {
    std::string name;
    std::string description;
    int frames_per_second;
};

struct HostSetup {
    FinderConfig finder;           // image, record and playback aliases included
    std::vector<HostRunSpec> runs; // none: end at once after the driver list
    FILE* trace = nullptr;         // one line per message, or NULL
    int watchdog_seconds = 0;      // 0: wait for ever
    intptr_t startup_words[2] = {1, 0};
    int (*entry)() = nullptr;      // the task entry; NULL: kivo_task_main
    // Runs once the systems are known and before the first run request;
    // a non-zero result is the exit code, and the host sends the end request.
    std::function<int()> before_runs;
};

// Exit codes of the host.
enum : int {
    HOST_EXIT_OK = 0,
    HOST_EXIT_USAGE = 1,
    HOST_EXIT_STARTUP = 2,
    HOST_EXIT_WATCHDOG = 3,
    HOST_EXIT_PROTOCOL = 4,
};

struct HostOutcome {
    int code = HOST_EXIT_OK;
    bool task_running = false;     // the host gave up on a task that never ended
    std::vector<HostSystem> systems;
};

// Runs the emulator task to its end (or until the host gives up) and says
// why it stopped. Reasons go to standard error.
HostOutcome hostcore_run(HostSetup& setup);
