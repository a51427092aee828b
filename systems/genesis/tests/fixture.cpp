/*
 * Takes a cartridge image through the real loader and memory dispatch, and stands in for the host
 * and the run unit around them. start() begins with stop(), so ports must be set and start_video()
 * called after it, or they are undone. run_frames() gives control to the scheduler, which asks
 * updatescreen() after a frame whether to end; the frame counters are the only link between the
 * two. The tests and the hooks share ports and pen_rgb, and stop() clears ports but leaves pen_rgb
 * as it was.
 */
#include "systems/genesis/tests/fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_rom.h"
#include "systems/genesis/genesis_vdp.h"

namespace gentest {

std::array<int, 4> ports;
std::array<uint32_t, 256> pen_rgb;

namespace {

bool running, video;
int frames_seen, frames_wanted;
std::array<unsigned short, 64> pens;

} // namespace

std::vector<uint8_t> numbered_image(size_t size, bool sega) {
    std::vector<uint8_t> image(size);
    // The shift sets neighbouring 16 KB blocks apart: byte 0 is 0 and byte 0x4000 is 0x20, where a
    // * 7 alone gives 0 for both.
    for (size_t a = 0; a < size; a++) image[a] = static_cast<uint8_t>(a * 7 + (a >> 9));
    if (sega && size >= 0x104) std::memcpy(&image[0x100], "SEGA", 4);
    if (size >= 11) image[8] = 0; // never the interleaved mark by chance
    return image;
}

int start(const std::vector<uint8_t>& image) {
    stop();
    serve("cart.gen", image);
    std::strcpy(rom_name[0], "cart.gen");
    Machine->drv = genesis_driver.drv;
    Machine->gamedrv = &genesis_driver;
    Machine->sample_rate = 0;
    Machine->samples = nullptr;
    const int result = genesis_load_rom();
    // A refused image returns before running is set, so stop() will not shut down memory handlers
    // that were never set up.
    if (result != 0) return result;
    cpu_init();
    initmemoryhandlers();
    running = true;
    genesis_init_machine();
    memorycontextswap(0);
    return 0;
}

void start_video() {
    for (int i = 0; i < 64; i++) pens[static_cast<size_t>(i)] = static_cast<unsigned short>(i);
    Machine->pens = pens.data();
    Machine->scrbitmap = osd_new_bitmap(320, 224, 8);
    videoram_size = 0x4000;
    video = genesis_vh_start() == 0;
}

void run_frames(int frames) {
    // Counted afresh on each call: with 12 wanted, the twelfth updatescreen() returns 1 and
    // cpu_run() ends.
    frames_seen = 0;
    frames_wanted = frames;
    cpu_run();
}

void stop() {
    // The two flags let stop() follow a refused load or another stop(): what was not started is
    // not shut down.
    if (video) genesis_vh_stop();
    video = false;
    if (Machine->scrbitmap) osd_free_bitmap(Machine->scrbitmap);
    Machine->scrbitmap = nullptr;
    Machine->pens = nullptr;
    Machine->orientation = 0;
    if (running) shutdownmemoryhandler();
    running = false;
    free_memory_regions();
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    genesis_soundram = nullptr;
    for (auto& b : cpu_bankbase) b = nullptr;
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    servedfiles::unserve_all();
    ports.fill(0);
    rom_name[0][0] = 0;
}

} // namespace gentest

// ---- The host's file functions: the served images, read-only ---------------------

HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    return write || filetype != FILETYPE_IMAGE ? nullptr : servedfiles::open_served(filename);
}

// ---- The run unit's hooks of the scheduler: run_frames ends the run ----------------------

int updatescreen() { return ++gentest::frames_seen >= gentest::frames_wanted ? 1 : 0; }
void update_input_ports() {}
void inputport_vblank_end() {}
int readinputport(int port) { return port >= 0 && port < 4 ? gentest::ports[static_cast<size_t>(port)] : 0; }
char rom_name[2][NAME_FIELD];
int framecount;
int frameskip = 0;

// ---- Bitmaps (the shared plain rows) and pens -------------------------------------------

void osd_mark_dirty(int, int, int, int, int) {}
void osd_modify_pen(int pen, unsigned char red, unsigned char green, unsigned char blue) {
    if (pen >= 0 && pen < 256) gentest::pen_rgb[static_cast<size_t>(pen)] = static_cast<uint32_t>(red << 16 | green << 8 | blue);
}
