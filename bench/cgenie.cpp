// kivo-bench cgenie [image.cmd] [--frames N]: whole headless runs of the
// Colour Genie on the monitor ROM made at build time (build/roms, beside
// this program), then of the CMD program when one is given, each N frames
// (30000 by default) after the pages: the run unit and host core as `kivo
// --headless` drives them, on a virtual clock, with sound at 22000 Hz and no
// frame skip. It prints the frames per second of each run, the monitor's
// last, and the peak resident memory of the process.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "host/osdepend.h"
#include "platform/finder.h"
#include "platform/hostcore.h"

namespace {

constexpr int PAGES = 10; // hand-overs left to the notice and information pages

std::string rom_dir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("build/roms") : (self.parent_path() / "roms").string();
}

// Frames per second of `frames` hand-overs after the pages, or a negative
// number when the run fails.
double whole_run(const std::string& image, int frames) {
    char dir[] = "/tmp/kivo-bench-cgenie-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    int taps = 0;
    bool tapped = false;
    HostSetup setup;
    setup.finder.rompaths = {rom_dir()};
    setup.finder.datadir = std::string(dir) + "/data";
    if (!image.empty()) setup.finder.image = {finder_alias(image, "IMAGE"), image, "", false};
    HostRunSpec spec;
    spec.system = "cgenie";
    setup.runs.push_back(spec);
    setup.watchdog_seconds = 30;
    setup.require_display = true;
    // The pages wait for keys: each input ask that finds none down gets a
    // space, let go at the next message, as `--keys` does.
    setup.front.poll_ms = 20;
    setup.front.poll = [&tapped] {
        if (tapped) host_set_key(OSD_KEY_SPACE, false);
        tapped = false;
    };
    setup.front.message = [&](uint32_t id) {
        if (tapped) {
            host_set_key(OSD_KEY_SPACE, false);
            tapped = false;
        } else if (id == MSG_INPUT_UPDATE && taps < 4 && !host_key(OSD_KEY_SPACE)) {
            host_set_key(OSD_KEY_SPACE, true);
            tapped = true;
            taps++;
        }
    };
    int64_t emulated = 0;
    std::chrono::steady_clock::time_point start, end;
    setup.front.frame = [&](const HostFrame& f) {
        if (f.index == PAGES) start = std::chrono::steady_clock::now();
        if (f.index == PAGES + frames) {
            end = std::chrono::steady_clock::now();
            host_set_key(0, true);
        }
        emulated += f.frameskip + 1;
        return static_cast<int32_t>(emulated * 1000 / f.frames_per_second);
    };
    const HostOutcome out = hostcore_run(setup);
    if (out.task_running) {
        std::fprintf(stderr, "cgenie: the emulator did not end its run\n");
        std::fflush(nullptr);
        _exit(1);
    }
    for (int k = 0; k < 256; k++) host_set_key(k, false);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (out.code != HOST_EXIT_OK || end == std::chrono::steady_clock::time_point{}) return -1;
    const std::chrono::duration<double> took = end - start;
    return took.count() > 0 ? frames / took.count() : 0;
}

} // namespace

int bench_cgenie(int argc, char** argv) {
    bool smoke = false;
    int frames = 30000;
    std::vector<std::string> images;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
        else images.push_back(argv[i]);
    }
    if (smoke) frames = 30;
    if (frames < 1) frames = 1;
    if (!std::filesystem::exists(rom_dir() + "/cgenie/cgenie.rom")) {
        if (smoke) return 0; // a build without the made ROM
        std::fprintf(stderr, "cgenie: no %s/cgenie/cgenie.rom\n", rom_dir().c_str());
        return 1;
    }
    images.insert(images.begin(), ""); // the monitor alone
    double monitor = 0;
    for (const std::string& path : images) {
        const double fps = whole_run(path, frames);
        const std::string name = path.empty() ? "monitor" : path.substr(path.rfind('/') + 1);
        if (fps < 0) {
            std::fprintf(stderr, "cgenie: the whole run of %s failed\n", name.c_str());
            return 1;
        }
        std::printf("cgenie_run_%s %.0f frames/s\n", name.c_str(), fps);
        if (path.empty()) monitor = fps;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("cgenie_fps %.0f frames/s\n", monitor);
    std::printf("cgenie_peak_rss %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
