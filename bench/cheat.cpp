// kivo-bench cheat [--frames N]: the cheat engine's per-frame work alone
// (DoCheat with ten active cheats of types 0, 2, 5 and 8, one of them on CPU
// 1, and ten watches, on a two-CPU fixture machine), then a whole headless
// run of the built-in NES test cartridge with ten cheats activated and ten
// watches set through the cheat pages. It prints DoCheat calls per second,
// the run's frames per second and the peak resident memory, the run's frames
// per second last.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

#include "bench/bench_machine.h"
#include "bench/whole_run.h"
#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "ui/cheat.h"
#include "ui/usrintrf.h"

namespace {

const MemoryMapEntry ram_map[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// DoCheat calls per second over `calls` calls.
double do_cheat_alone(int calls) {
    MachineDriver drv{};
    drv.frames_per_second = 60;
    drv.cpu[0] = {CPU_Z80, 3579545, 0, ram_map, ram_map, nullptr, nullptr, nullptr, 0, nullptr, 0};
    drv.cpu[1] = {CPU_M6502, 1789000, 1, ram_map, ram_map, nullptr, nullptr, nullptr, 0, nullptr, 0};
    BenchMachine machine(drv, 0x10000, "benchcheat");
    new_memory_region(1, static_cast<unsigned char*>(std::calloc(0x10000, 1)), 0x10000); // CPU 1's
    if (!machine.start()) return -1;
    Machine->scrbitmap = osd_new_bitmap(256, 224, 8);
    set_ui_visarea(0, 0, 255, 223);
    Machine->uifont = builduifont();
    InitCheat(); // a stray CHEAT.DAT of the current directory is read here; the list is set below
    constexpr int types[] = {0, 2, 5, 8};
    CheatTotal = 0;
    for (int i = 0; i < MAX_ACTIVE_CHEATS; i++) {
        CheatEntry& e = CheatTable[CheatTotal++];
        e = CheatEntry{};
        e.cpu = i == 9 ? 1 : 0;
        e.address = 0x100 + i;
        e.data = 0x42;
        e.type = types[i % 4];
    }
    CheatEnabled = 1;
    for (int i = 0; i < MAX_WATCHES; i++) Watches[i] = 0x200 + i;
    WatchesFlag = 1;
    unsigned char* ram = machine.memory();
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < calls; n++) {
        ram[0x101 + (n & 7)] ^= static_cast<unsigned char>(n); // changes for types 5 and 8 to see
        DoCheat(100);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    StopCheat();
    freegfx(Machine->uifont);
    Machine->uifont = nullptr;
    osd_free_bitmap(Machine->scrbitmap);
    Machine->scrbitmap = nullptr;
    return took.count() > 0 ? calls / took.count() : 0;
}

constexpr int SETTLE = 400; // hand-overs after the TAB that the cheat pages take

// Frames per second of a whole run of the test cartridge over `frames`
// hand-overs once the cheats are set, or a negative number when it fails.
double cheat_run(int frames) {
    const BenchTempDir dir("cheat");
    if (dir.path.empty()) return -1;
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    // Ten cheats on the cartridge's RAM, of every lasting type (type 1
    // leaves after its write).
    constexpr int types[10] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    if (FILE* f = std::fopen("CHEAT.DAT", "w")) {
        for (int i = 0; i < 10; i++) std::fprintf(f, "nes:0:%04X:%X:%d:bench %d\n", 0x0300 + i, i, types[i], i);
        std::fclose(f);
    }
    // The notice pages, then the cheat list through the setup menu (UP twice
    // from the first item reaches CHEAT): each cheat enabled and watched.
    std::deque<int> keys = {OSD_KEY_SPACE, OSD_KEY_SPACE, OSD_KEY_SPACE, OSD_KEY_SPACE};
    bool menu_open = false;
    std::deque<int> menu = {OSD_KEY_UP, OSD_KEY_UP, OSD_KEY_ENTER, OSD_KEY_ENTER};
    for (int i = 0; i < 10; i++) menu.insert(menu.end(), {OSD_KEY_ENTER, OSD_KEY_F2, OSD_KEY_DOWN});
    menu.insert(menu.end(), {OSD_KEY_ESC, OSD_KEY_ESC, OSD_KEY_ESC});
    int tapped = 0;
    bool fresh = false; // a key pressed at a hand-over stays down past that message
    HostSetup setup = whole_run_setup("nes", dir.path);
    auto release = [&tapped] {
        if (tapped) host_set_key(tapped, false);
        tapped = 0;
    };
    setup.front.poll_ms = 20;
    setup.front.poll = release;
    setup.front.message = [&](uint32_t id) {
        if (fresh) {
            fresh = false;
            return;
        }
        if (tapped) {
            release();
            return;
        }
        std::deque<int>& q = menu_open ? menu : keys;
        if (id == MSG_INPUT_UPDATE && !q.empty()) {
            tapped = q.front();
            q.pop_front();
            host_set_key(tapped, true);
        }
    };
    const double fps = whole_run_measure("cheat", setup, WHOLE_RUN_PAGES + SETTLE, frames, [&](const HostFrame& f) {
        if (f.index == WHOLE_RUN_PAGES) {
            menu_open = true;
            host_set_key(OSD_KEY_TAB, true);
            tapped = OSD_KEY_TAB;
            fresh = true;
        }
    });
    std::filesystem::current_path(home);
    if (fps < 0) return -1;
    // The pages must have set what is measured.
    if (!menu.empty() || CheatTotal != MAX_ACTIVE_CHEATS || !WatchesFlag) {
        std::fprintf(stderr, "cheat: the pages left %d active cheats\n", CheatTotal);
        return -1;
    }
    return fps;
}

} // namespace

int bench_cheat(int argc, char** argv) {
    bool smoke = false;
    int frames = 30000;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
    }
    if (smoke) frames = 30;
    if (frames < 1) frames = 1;
    const double calls = do_cheat_alone(smoke ? 1000 : 2000000);
    if (calls < 0) {
        std::fprintf(stderr, "cheat: the fixture machine did not start\n");
        return 1;
    }
    std::printf("cheat_docheat %.0f calls/s\n", calls);
    const double fps = cheat_run(frames);
    if (fps < 0) {
        std::fprintf(stderr, "cheat: the whole run failed\n");
        return 1;
    }
    std::printf("cheat_peak_memory %.1f MB\n", peak_rss_kb() / 1024.0);
    std::printf("cheat_run_fps %.0f frames/s\n", fps);
    return 0;
}
