// kivo-bench genesis [image ...] [--frames N]: whole headless runs of the
// Megadrive (the three homebrews and then the test cartridge by default),
// N frames each (20000 by default) after the start-up pages, as `kivo
// --headless` drives them: virtual clock, sound at 22000 Hz, no frame skip,
// fresh settings. It prints each run's emulated frames per second, the test
// cartridge's as genesis_fps, and the peak resident size of the process.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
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

std::string homebrew(const char* name) {
    std::string root = __FILE__;
    root.erase(root.rfind("/bench/"));
    return root + "/../shared/testdata/genesis/namalgo-" + name + ".gen";
}

// The cartridge the build assembled, beside this program.
std::string testcart() {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "genesis_testcart.gen";
    return std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() / "genesis_testcart.gen";
}

constexpr int PAGES = 10; // hand-overs left to the notice and information pages

// Frames per second of `frames` hand-overs after the pages, or a negative
// number when the run fails.
double whole_run(const std::string& image, int frames) {
    char dir[] = "/tmp/kivo-bench-genesis-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    HostSetup setup;
    setup.finder.datadir = std::string(dir) + "/data";
    setup.finder.image = {finder_alias(image, "IMAGE"), image, "", false};
    HostRunSpec spec;
    spec.system = "genesis";
    setup.runs.push_back(spec);
    setup.watchdog_seconds = 30;
    setup.require_display = true;
    // The pages wait for keys: a space for each of the first four asks
    // that find none down, let go at the next message.
    int taps = 0;
    bool tapped = false;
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
        std::fprintf(stderr, "genesis: the emulator did not end its run\n");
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

int bench_genesis(int argc, char** argv) {
    bool smoke = false;
    int frames = 20000;
    std::vector<std::string> images;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
        else images.push_back(argv[i]);
    }
    if (smoke) frames = 30;
    if (frames < 1) frames = 1;
    const bool defaults = images.empty();
    if (defaults)
        images = {homebrew("hello"), homebrew("very_minimal"), homebrew("framebuf"), testcart()};
    double last = -1;
    for (const std::string& path : images) {
        if (!std::filesystem::exists(path)) {
            if (defaults) continue; // a smoke run without the test data
            std::fprintf(stderr, "genesis: cannot read %s\n", path.c_str());
            return 1;
        }
        const double fps = whole_run(path, frames);
        std::string name = std::filesystem::path(path).stem();
        if (name.rfind("namalgo-", 0) == 0) name.erase(0, 8);
        if (name == "genesis_testcart") name = "testcart";
        if (fps < 0) {
            std::fprintf(stderr, "genesis: the whole run of %s failed\n", name.c_str());
            return 1;
        }
        std::printf("genesis_run_%s %.0f frames/s\n", name.c_str(), fps);
        last = fps;
    }
    if (last >= 0) std::printf("genesis_fps %.0f frames/s\n", last);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("genesis_peak_rss %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
