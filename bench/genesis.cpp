// kivo-bench genesis [image ...] [--frames N]: whole headless runs of the
// Megadrive (the three homebrews and then the test cartridge by default),
// N frames each (20000 by default) after the start-up pages, as `kivo
// --headless` drives them: virtual clock, sound at 22000 Hz, no frame skip,
// fresh settings. It prints each run's emulated frames per second, the test
// cartridge's as genesis_fps, and the peak resident size of the process.

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/whole_run.h"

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
        const double fps = whole_run("genesis", "genesis", path, frames);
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
    std::printf("genesis_peak_rss %ld MB\n", peak_rss_kb() / 1024);
    return 0;
}
