// kivo-bench coleco [image ...] [--frames N]: whole headless runs of
// ColecoVision cartridges (the 240p suite and the Graphic 2 test cartridge by
// default) on the stand-in BIOS from the build tree, N frames each (30000 by
// default): the run unit and host core as `kivo --headless` drives them, on
// a virtual clock, with sound, no frame skip and fresh settings. It prints
// each run's emulated frames per second, the peak resident memory and last
// the Graphic 2 cartridge's figure.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/osdepend.h"
#include "platform/finder.h"
#include "platform/hostcore.h"

namespace {

constexpr int PAGES = 10; // hand-overs left to the notice and information pages

std::string source_root() {
    std::string root = __FILE__;
    return root.erase(root.rfind("/bench/"));
}

// The build tree: where kivo-bench lies, beside the BIOS's ROM directory.
std::string build_dir() {
    std::error_code e;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", e);
    return e ? std::string(".") : self.parent_path().string();
}

// Frames per second of a whole headless run of `image` over `frames`
// hand-overs after the pages, or a negative number when the run fails.
double whole_run(const std::string& image, int frames) {
    char dir[] = "/tmp/kivo-bench-coleco-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    int taps = 0;
    bool tapped = false;
    HostSetup setup;
    setup.finder.datadir = std::string(dir) + "/data";
    setup.finder.rompaths = {build_dir() + "/roms"};
    setup.finder.image = {finder_alias(image, "IMAGE"), image, "", false};
    HostRunSpec spec;
    spec.system = "coleco";
    setup.runs.push_back(spec);
    setup.watchdog_seconds = 30;
    setup.require_display = true;

    // The pages wait for keys: each input ask that finds none down gets a
    // space, let go at the next message or once the emulator falls silent.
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
        // The emulator is stuck: its thread cannot be joined, so leave now.
        std::fprintf(stderr, "coleco: the emulator did not end its run\n");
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

int bench_coleco(int argc, char** argv) {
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
    if (images.empty()) {
        images.push_back(source_root() + "/../shared/testdata/coleco/suitecv.rom");
        images.push_back(build_dir() + "/systems/coleco/cart/graphic2.rom");
    }
    double last = 0;
    for (const std::string& path : images) {
        const std::string name = std::filesystem::path(path).stem().string();
        if (!std::filesystem::exists(path)) {
            if (smoke) continue; // a smoke run without the test data
            std::fprintf(stderr, "coleco: cannot read %s\n", path.c_str());
            return 1;
        }
        const double fps = whole_run(path, frames);
        if (fps < 0) {
            std::fprintf(stderr, "coleco: the whole run of %s failed\n", name.c_str());
            return 1;
        }
        std::printf("coleco_run_%s %.0f frames/s\n", name.c_str(), fps);
        last = fps;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("coleco_peak_rss %ld MB\n", usage.ru_maxrss / 1024);
    std::printf("coleco_fps %.0f frames/s\n", last);
    return 0;
}
