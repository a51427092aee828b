// The host program's core, shared by the front ends: starts the emulator task,
// answers its messages, sends the run requests and the end request, and finds
// the files the emulator asks for.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/hostrecords.h"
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

// One handed-over frame as a front end sees it, before it is answered.
struct HostFrame {
    int index;              // hand-overs of this run so far, 0 for the first
    intptr_t value;         // the frame value
    int frameskip;          // from the frame value
    int width, height;
    const uint8_t* pixels;  // row 0 of the picture: one pen per pixel, until the answer
    int pitch;              // bytes from one row to the next
    const uint32_t* rgb;    // the 256 pens as 0xRRGGBB, changes applied
    int background_pen;
    int changed;            // palette entries changed with this frame
    int32_t commands[SOUND_CHANNELS];
    const int16_t* audio;   // the mix of this hand-over, MIX_RATE mono (see HostFrontEnd)
    size_t audio_samples;
    int frames_per_second;  // of the running system
};

// What a front end adds to the host core. Every hook is optional.
struct HostFrontEnd {
    // Called at each hand-over; returns the clock in milliseconds to answer with.
    std::function<int32_t(const HostFrame&)> frame;
    // When set, called with the same frame once the hand-over is answered, so
    // that what a front end writes out overlaps the emulator's next frame.
    // `frame` then sees the input side only: the picture, but neither the
    // changed pens (rgb as of the last frame, changed 0) nor the mix (audio
    // NULL, its length given). The emulator draws the next picture by the
    // time `output` runs, so it has pixels only where keep_picture(index)
    // asked for a copy.
    std::function<void(const HostFrame&)> output;
    std::function<bool(int index)> keep_picture;
    // Called after each message from the emulator has been handled.
    std::function<void(uint32_t id)> message;
    // Called when no message came for poll_ms milliseconds (0: never); read
    // before every wait, so the hooks may change it.
    int poll_ms = 0;
    std::function<void()> poll;
    std::function<void(int width, int height)> video_open;
    // Asked at each display request the host could meet; false refuses it.
    std::function<bool(int width, int height)> accept_display;
    std::function<void()> video_close;
};

// The key array and the two ports the host shares with the emulator, one set
// for the whole program. Write them through the helpers (atomic access).
struct HostInput {
    uint8_t keys[256];
    PortState port1;
    PortState port2;
};
HostInput& host_input();
void host_set_key(int code, bool down);
uint8_t host_key(int code);
void host_set_port_byte(int8_t& field, int value);
void host_add_motion(int dx, int dy);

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
    HostFrontEnd front;
    bool mouse = false;            // Port2 is a mouse
    // A run that ends without opening the display counts as a failed set-up.
    bool require_display = false;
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
