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

#include "bench/whole_run.h"

namespace {

std::string rom_dir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("build/roms") : (self.parent_path() / "roms").string();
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
        const double fps = whole_run("cgenie", "cgenie", path, frames, rom_dir());
        const std::string name = path.empty() ? "monitor" : path.substr(path.rfind('/') + 1);
        if (fps < 0) {
            std::fprintf(stderr, "cgenie: the whole run of %s failed\n", name.c_str());
            return 1;
        }
        std::printf("cgenie_run_%s %.0f frames/s\n", name.c_str(), fps);
        if (path.empty()) monitor = fps;
    }
    std::printf("cgenie_fps %.0f frames/s\n", monitor);
    std::printf("cgenie_peak_rss %.0f MB\n", static_cast<double>(peak_rss_kb()) / 1024.0);
    return 0;
}
