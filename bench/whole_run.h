// A whole headless run for a benchmark: the run unit and host core as `kivo
// --headless` drives them (the output hook set, so that the mix is made once
// the hand-over is answered), on a virtual clock, with sound at 22000 Hz, no
// frame skip and fresh settings in a directory of its own.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "host/osdepend.h"
#include "platform/finder.h"
#include "platform/hostcore.h"

constexpr int WHOLE_RUN_PAGES = 10; // hand-overs left to the notice and information pages

// A fresh directory under /tmp, removed with everything in it once gone;
// empty when it could not be made.
class BenchTempDir {
  public:
    explicit BenchTempDir(const char* bench) {
        std::string pattern = std::string("/tmp/kivo-bench-") + bench + "-XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~BenchTempDir() {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchTempDir(const BenchTempDir&) = delete;
    BenchTempDir& operator=(const BenchTempDir&) = delete;

    std::string path;
};

// The set-up of one run of `system` with its saved settings in `dir` (none
// there yet) and `image` as the image when not empty.
inline HostSetup whole_run_setup(const std::string& system, const std::string& dir, const std::string& image = "") {
    HostSetup setup;
    setup.finder.datadir = dir + "/data";
    if (!image.empty()) setup.finder.image = {finder_alias(image, "IMAGE"), image, "", false};
    HostRunSpec spec;
    spec.system = system;
    setup.runs.push_back(spec);
    setup.watchdog_seconds = 30;
    setup.require_display = true;
    setup.front.output = [](const HostFrame&) {};
    return setup;
}

// Runs `setup` and gives the frames per second of the `frames` hand-overs
// from hand-over `from` on, after which it ends the run; a negative number
// when the run fails. `at_frame`, when set, sees every hand-over first.
inline double whole_run_measure(const char* bench, HostSetup& setup, int from, int frames,
                                const std::function<void(const HostFrame&)>& at_frame = {}) {
    int64_t emulated = 0;
    std::chrono::steady_clock::time_point start, end;
    setup.front.frame = [&](const HostFrame& f) {
        if (at_frame) at_frame(f);
        if (f.index == from) start = std::chrono::steady_clock::now();
        if (f.index == from + frames) {
            end = std::chrono::steady_clock::now();
            host_set_key(0, true);
        }
        emulated += f.frameskip + 1;
        return static_cast<int32_t>(emulated * 1000 / f.frames_per_second);
    };
    const HostOutcome out = hostcore_run(setup);
    setup.front.frame = nullptr;
    if (out.task_running) {
        // The emulator is stuck: its thread cannot be joined, so leave now.
        std::fprintf(stderr, "%s: the emulator did not end its run\n", bench);
        std::fflush(nullptr);
        _exit(1);
    }
    for (int k = 0; k < 256; k++) host_set_key(k, false);
    if (out.code != HOST_EXIT_OK || end == std::chrono::steady_clock::time_point{}) return -1;
    const std::chrono::duration<double> took = end - start;
    return took.count() > 0 ? frames / took.count() : 0;
}

// Frames per second of a whole run of `system` over `frames` hand-overs
// after the pages, or a negative number when the run fails. The pages wait
// for keys: each input ask that finds none down gets a space, let go at the
// next message or once the emulator has read it down (a wait for the key to
// go up asks for nothing), as `--keys` does.
inline double whole_run(const char* bench, const std::string& system, const std::string& image, int frames,
                        const std::string& rompath = "") {
    BenchTempDir dir(bench);
    if (dir.path.empty()) return -1;
    HostSetup setup = whole_run_setup(system, dir.path, image);
    if (!rompath.empty()) setup.finder.rompaths = {rompath};
    int taps = 0;
    bool tapped = false;
    uint32_t seen = 0; // the emulator's reads of SPACE down when it was tapped
    // Polled only while the key is down.
    auto release = [&setup, &tapped] {
        host_set_key(OSD_KEY_SPACE, false);
        tapped = false;
        setup.front.poll_ms = 0;
    };
    setup.front.poll = [&tapped, &seen, &release] {
        if (tapped && osd_key_seen(OSD_KEY_SPACE) != seen) release();
    };
    setup.front.message = [&](uint32_t id) {
        if (tapped) {
            release();
        } else if (id == MSG_INPUT_UPDATE && taps < 4 && !host_key(OSD_KEY_SPACE)) {
            seen = osd_key_seen(OSD_KEY_SPACE);
            host_set_key(OSD_KEY_SPACE, true);
            tapped = true;
            taps++;
            setup.front.poll_ms = 1;
        }
    };
    return whole_run_measure(bench, setup, WHOLE_RUN_PAGES, frames);
}

// The peak resident size of the process so far, in kilobytes.
inline long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
