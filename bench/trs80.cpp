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

#include <sys/resource.h>
#include <unistd.h>

#include "host/osdepend.h"
#include "platform/finder.h"
#include "platform/hostcore.h"

namespace {

namespace fs = std::filesystem;

constexpr int PAGES = 10; // hand-overs left to the notice and information pages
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

// Frames per second of a whole run of `system` over `frames` hand-overs
// after the pages, or a negative number when the run fails.
double whole_run(const std::string& system, const std::string& rompath, const std::string& image, int frames) {
    char dir[] = "/tmp/kivo-bench-trs80-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    int taps = 0;
    bool tapped = false;
    HostSetup setup;
    setup.finder.datadir = std::string(dir) + "/data";
    setup.finder.rompaths = {rompath};
    if (!image.empty()) setup.finder.image = {finder_alias(image, "IMAGE"), image, "", false};
    HostRunSpec spec;
    spec.system = system;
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
        std::fprintf(stderr, "trs80: the emulator did not end its run\n");
        std::fflush(nullptr);
        _exit(1);
    }
    for (int k = 0; k < 256; k++) host_set_key(k, false);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (out.code != HOST_EXIT_OK || end == std::chrono::steady_clock::time_point{}) return -1;
    const std::chrono::duration<double> took = end - start;
    return took.count() > 0 ? frames / took.count() : 0;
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
        const double fps = whole_run(r.system, r.rompath, r.image, frames);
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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("trs80_peak_rss %ld MB\n", usage.ru_maxrss / 1024);
    std::printf("trs80_fps %.0f frames/s\n", model1);
    return 0;
}
