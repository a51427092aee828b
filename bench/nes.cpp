// kivo-bench nes [image.nes] [--frames N] [--rounds R]: runs a cartridge
// (nestest by default), then the built-in test cartridge, each as a whole
// headless run of N frames (10000 by default): the run unit and host core as
// `kivo --headless` drives them, on a virtual clock, with sound at 22000 Hz,
// no frame skip and the "Scanline" renderer (fresh settings); and beside it
// the machine alone (CPU, scanline interrupts and line renderer drawing
// every frame, no sound, no run). Each is measured R times (3 by default),
// the two in turn, and the best of each is printed in emulated frames per
// second with the whole run's share of the machine alone; the test
// cartridge's whole run comes last again as nes_fps.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/whole_run.h"
#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "systems/nes/nes.h"

namespace {

std::string testdata(const char* file) {
    std::string root = __FILE__;
    root.erase(root.rfind("/bench/"));
    return root + "/../shared/testdata/nes/" + file;
}

bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return !bytes.empty();
}

// Frames per second over `frames` frames of `image`, or a negative number
// when it does not load.
double run(const std::vector<unsigned char>& image, int frames) {
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    auto* data = static_cast<unsigned char*>(std::malloc(image.size()));
    if (!f || !data) return -1;
    std::memcpy(data, image.data(), image.size());
    f->kind = HOSTFILE_MEMORY;
    f->data = data;
    f->length = static_cast<int32_t>(image.size());
    Machine->gamedrv = &nes_driver;
    Machine->drv = nes_driver.drv;
    Machine->sample_rate = 0;
    Machine->orientation = 0;
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    if (nes_load_image(f) != 0) return -1;

    std::array<unsigned short, NES_COLORS> pens{};
    std::array<unsigned short, 32> colortable{};
    for (int i = 0; i < NES_COLORS; i++) pens[i] = static_cast<unsigned short>(i);
    std::memcpy(colortable.data(), nes_colortable, sizeof nes_colortable);
    Machine->pens = pens.data();
    Machine->colortable = colortable.data();
    Machine->scrbitmap = osd_new_bitmap(256, 240, 8);
    for (int s = 0; s < 2; s++) {
        Machine->gfx[s] = decodegfx(Machine->memory_region[s + 1], s ? &nes_vram_charlayout : &nes_charlayout);
        if (Machine->gfx[s]) {
            Machine->gfx[s]->colortable = colortable.data();
            Machine->gfx[s]->color_granularity = 4;
            Machine->gfx[s]->total_colors = 8;
        }
    }
    double fps = -1;
    if (Machine->scrbitmap && Machine->gfx[0] && Machine->gfx[1] && nes_vh_start() == 0) {
        cpu_init();
        initmemoryhandlers();
        memorycontextswap(0);
        nes_init_machine();
        m6502_Reset();
        const int cycles_per_line = 1789000 / 60 / 262;
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < frames; frame++)
            for (int line = 0; line < 262; line++) {
                m6502_Execute(cycles_per_line);
                if (const int request = nes_interrupt()) m6502_Cause_Interrupt(request);
            }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        fps = took.count() > 0 ? frames / took.count() : 0;
        nes_vh_stop();
        shutdownmemoryhandler();
    }
    for (int s = 0; s < 2; s++) {
        freegfx(Machine->gfx[s]);
        Machine->gfx[s] = nullptr;
    }
    if (Machine->scrbitmap) osd_free_bitmap(Machine->scrbitmap);
    Machine->scrbitmap = nullptr;
    Machine->pens = nullptr;
    Machine->colortable = nullptr;
    free_memory_regions();
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    for (auto& b : cpu_bankbase) b = nullptr;
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    return fps;
}

} // namespace

int bench_nes(int argc, char** argv) {
    bool smoke = false;
    int frames = 10000, rounds = 3;
    std::vector<std::string> images;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else images.push_back(argv[i]);
    }
    if (smoke) frames = 30, rounds = 1;
    if (frames < 1) frames = 1;
    if (rounds < 1) rounds = 1;
    if (images.empty()) images.push_back(testdata("nestest.nes"));
    images.push_back(""); // the built-in test cartridge
    double last = 0;
    for (const std::string& path : images) {
        const std::string name = path.empty() ? "testcart" : path.substr(path.rfind('/') + 1);
        std::vector<unsigned char> image;
        if (path.empty()) {
            image.assign(nes_testcart_image, nes_testcart_image + nes_testcart_size);
        } else if (!read_file(path, image)) {
            if (smoke) continue; // a smoke run without the test data
            std::fprintf(stderr, "nes: cannot read %s\n", path.c_str());
            return 1;
        }
        // The two alternate, and each keeps its best round, so that a busy
        // moment of the machine weighs on neither alone.
        double machine = 0, whole = 0;
        for (int r = 0; r < rounds; r++) {
            const double m = run(image, frames);
            if (m < 0) {
                std::fprintf(stderr, "nes: %s does not load\n", name.c_str());
                return 1;
            }
            const double w = whole_run("nes", "nes", path, frames);
            if (w < 0) {
                std::fprintf(stderr, "nes: the whole run of %s failed\n", name.c_str());
                return 1;
            }
            machine = std::max(machine, m);
            whole = std::max(whole, w);
        }
        std::printf("nes_machine_%s %.0f frames/s\n", name.c_str(), machine);
        std::printf("nes_run_%s %.0f frames/s\n", name.c_str(), whole);
        std::printf("nes_run_share_%s %.0f %% of the machine alone\n", name.c_str(),
                    machine > 0 ? 100 * whole / machine : 0);
        last = whole;
    }
    std::printf("nes_fps %.0f frames/s\n", last); // the test cartridge's whole run
    return 0;
}
