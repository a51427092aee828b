// kivo-bench trs80 [image.cmd] [--frames N]: whole headless runs of the
// TRS-80, N frames each (30000 by default): the run unit and host core as
// `kivo --headless` drives them, on a virtual clock, with sound at 22000 Hz,
// no frame skip and fresh settings. Runs: the stand-in monitor ROM on the
// Model I and the Model III, the public diagnostic ROM on the Model I when
// the test data is there (its tones write port 0xFF thousands of times a
// second), and the CMD program when one is named. It prints each run's
// emulated frames per second, the Model I monitor's as trs80_fps, and the
// peak resident memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/whole_run.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t ROM_SIZE = 0x3000;

std::string testdata(const char* file) {
    std::string root = __FILE__;
    root.erase(root.rfind("/bench/"));
    return root + "/../shared/testdata/trs80/" + file;
}

// The build's ROM directory lies beside the program.
std::string build_roms() {
    std::error_code e;
    return (fs::read_symlink("/proc/self/exe", e).parent_path() / "roms").string();
}

// A ROM directory for the Model I holding the diagnostic ROM padded to
// 12 KB and the generated font; empty when either is missing.
std::string diagnostic_roms(const std::string& roms, std::string& made) {
    std::ifstream in(testdata("trs80m13diag.bin"), std::ios::binary);
    std::vector<char> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (rom.empty() || rom.size() > ROM_SIZE) return "";
    rom.resize(ROM_SIZE, 0);
    char dir[] = "/tmp/kivo-bench-trs80-diag-XXXXXX";
    if (!mkdtemp(dir)) return "";
    made = dir;
    std::error_code e;
    fs::create_directories(made + "/trs80", e);
    fs::copy_file(roms + "/trs80/trs80.fnt", made + "/trs80/trs80.fnt", e);
    if (e) return "";
    std::ofstream out(made + "/trs80/trs80.rom", std::ios::binary);
    out.write(rom.data(), static_cast<std::streamsize>(rom.size()));
    return out ? made : "";
}

} // namespace

int bench_trs80(int argc, char** argv) {
    bool smoke = false;
    int frames = 30000;
    std::string image;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
        else image = argv[i];
    }
    if (smoke) frames = 30;
    if (frames < 1) frames = 1;
    const std::string roms = build_roms();
    if (!fs::exists(roms + "/trs80/trs80.rom")) {
        std::fprintf(stderr, "trs80: no stand-in ROM in %s\n", roms.c_str());
        return 1;
    }
    struct Run {
        std::string name, system, rompath, image;
    };
    std::vector<Run> runs = {{"monitor_m1", "trs80", roms, ""}, {"monitor_m3", "trs80_m3", roms, ""}};
    std::string made;
    const std::string diag = diagnostic_roms(roms, made);
    if (!diag.empty()) runs.push_back({"diag_m1", "trs80", diag, ""});
    if (!image.empty()) runs.push_back({"cmd_" + fs::path(image).filename().string(), "trs80", roms, image});
    double model1 = 0;
    int result = 0;
    for (const Run& r : runs) {
        const double fps = whole_run("trs80", r.system, r.image, frames, r.rompath);
        if (fps < 0) {
            std::fprintf(stderr, "trs80: the whole run %s failed\n", r.name.c_str());
            result = 1;
            break;
        }
        std::printf("trs80_run_%s %.0f frames/s\n", r.name.c_str(), fps);
        if (r.name == "monitor_m1") model1 = fps;
    }
    if (!made.empty()) {
        std::error_code ignored;
        fs::remove_all(made, ignored);
    }
    if (result != 0) return result;
    std::printf("trs80_peak_rss %ld MB\n", peak_rss_kb() / 1024);
    std::printf("trs80_fps %.0f frames/s\n", model1);
    return 0;
}
