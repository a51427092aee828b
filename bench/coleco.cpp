// kivo-bench coleco [image ...] [--frames N]: whole headless runs of
// ColecoVision cartridges (the 240p suite and the Graphic 2 test cartridge by
// default) on the stand-in BIOS from the build tree, N frames each (30000 by
// default): the run unit and host core as `kivo --headless` drives them, on
// a virtual clock, with sound, no frame skip and fresh settings. It prints
// each run's emulated frames per second, the peak resident memory and last
// the Graphic 2 cartridge's figure.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/whole_run.h"

namespace {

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
        const double fps = whole_run("coleco", "coleco", path, frames, build_dir() + "/roms");
        if (fps < 0) {
            std::fprintf(stderr, "coleco: the whole run of %s failed\n", name.c_str());
            return 1;
        }
        std::printf("coleco_run_%s %.0f frames/s\n", name.c_str(), fps);
        last = fps;
    }
    std::printf("coleco_peak_rss %ld MB\n", peak_rss_kb() / 1024);
    std::printf("coleco_fps %.0f frames/s\n", last);
    return 0;
}
