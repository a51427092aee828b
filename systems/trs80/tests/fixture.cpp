/*
 * Runs a TRS-80 driver in a test by setting up the global Machine step by step and supplying the
 * host functions the core calls. start comes first, then open_video or start_sound as needed, then
 * run_frames; stop undoes whichever of them were done. The scheduler comes back through
 * updatescreen at each frame, which draws, calls the test's callback and counts down to the end of
 * the run. Sound blocks, port values and frame counters are shared between the test's calls and
 * the hooks through file-level variables.
 */
#include "systems/trs80/tests/fixture.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"
#include "systems/trs80/trs80.h"
#include "systems/tests/served_files.h"

namespace trs80test {

namespace {

using servedfiles::served;
// Which parts are up. stop tears down only those and resets the flags, so it may be called twice,
// or after a start that failed.
bool running, video, sound;
std::array<int, 16> ports;
int frames_left, frames_run;
std::function<void(int)> at_frame;
std::vector<std::vector<int>> blocks;

std::array<unsigned short, 9> pens;
std::array<unsigned short, 16> colortable;

} // namespace

void serve(const std::string& name, const std::vector<uint8_t>& bytes) { servedfiles::serve(name, bytes); }
int open_files() { return servedfiles::open_files(); }
void set_port(int port, int value) { ports[static_cast<size_t>(port)] = value; }

// A missing file gives an empty vector, which start treats as a file not to be served.
std::vector<uint8_t> build_file(const std::string& relative) {
    std::ifstream in(std::string(KIVO_BINARY_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<uint8_t> stand_in_rom(const SystemDriver& system) {
    return build_file(std::string("roms/") + system.name + "/trs80.rom");
}
std::vector<uint8_t> font() { return build_file("systems/trs80/tests/roms/trs80/trs80.fnt"); }
std::vector<uint8_t> machine_font() { return build_file("roms/trs80/trs80.fnt"); }

int start(const SystemDriver& system, const std::vector<uint8_t>& rom, const std::vector<uint8_t>& fnt,
          const std::string& image) {
    // stop clears the served files, so those the test has served for this run are moved out of its
    // way and put back.
    auto kept = std::move(served());
    stop();
    served() = std::move(kept);
    for (const auto& [name, bytes] : {std::pair{"trs80.rom", &rom}, std::pair{"trs80.fnt", &fnt}}) {
        // Erasing matters when an earlier serve left an entry of that name: without it, the
        // not-found case would find the old file.
        if (bytes->empty()) served().erase(name);
        else serve(name, *bytes);
    }
    // Cleared first, since the copy of at most NAME_FIELD - 1 characters adds no terminator to a
    // name that fills it.
    std::memset(rom_name, 0, sizeof rom_name);
    std::strncpy(rom_name[0], image.c_str(), NAME_FIELD - 1);
    ports.fill(0);
    ports[0] = 0x80 | 0x08; // floppy on, scan lines on
    Machine->drv = system.drv;
    Machine->gamedrv = &system;
    Machine->sample_rate = 0;
    Machine->orientation = 0;
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    const int result = system.load_rom();
    // A failed load returns before `running` is set, so a later stop won't shut down memory
    // handlers that were never initialised.
    if (result != 0) return result;
    cpu_init();
    initmemoryhandlers();
    memorycontextswap(0);
    running = true;
    system.drv->machine_init();
    return 0;
}

// Needs a successful start, because the character sets are decoded from the memory regions the
// loader filled.
void open_video(int orientation) {
    // The orientation must be set before the bitmap is made: osd_new_bitmap swaps width and height
    // by it, and pixel reads it again to find its place.
    Machine->orientation = orientation;
    for (size_t i = 0; i < pens.size(); i++) pens[i] = static_cast<unsigned short>(i);
    std::memcpy(colortable.data(), trs80_colortable, sizeof trs80_colortable);
    Machine->pens = pens.data();
    Machine->colortable = colortable.data();
    Machine->scrbitmap = osd_new_bitmap(768, 576, 8);
    for (int i = 0; trs80_gfxdecodeinfo[i].memory_region != -1; i++) {
        const GfxDecodeEntry& e = trs80_gfxdecodeinfo[i];
        Machine->gfx[i] = decodegfx(Machine->memory_region[e.memory_region] + e.start, e.gfxlayout);
        // Each set gets the part of the colour table where its own codes start, so colour 0 of a
        // set is not always entry 0 of the table.
        Machine->gfx[i]->colortable = colortable.data() + e.color_codes_start;
        Machine->gfx[i]->total_colors = e.total_color_codes;
    }
    video = trs80_vh_start() == 0;
    scrbitmap_dirty = 1; // as the display's open clears the screen
}

void run_frames(int frames, const std::function<void(int)>& each) {
    frames_left = frames;
    frames_run = 0;
    at_frame = each;
    cpu_run();
    // The callback usually captures the caller's locals by reference, so it must not outlive this
    // call.
    at_frame = nullptr;
}

// Call it after start, which sets the sample rate to 0, and before run_frames. Blocks of an
// earlier run are dropped.
void start_sound() {
    Machine->sample_rate = 22000;
    Machine->sample_bits = 8;
    blocks.clear();
    sound = sound_start() == 0;
}
std::vector<std::vector<int>> sound_blocks() { return blocks; }

void stop() {
    if (sound) sound_stop();
    sound = false;
    if (video) trs80_vh_stop();
    video = false;
    for (GfxSet*& g : Machine->gfx) {
        freegfx(g);
        g = nullptr;
    }
    if (Machine->scrbitmap) osd_free_bitmap(Machine->scrbitmap);
    Machine->scrbitmap = nullptr;
    Machine->pens = nullptr;
    Machine->colortable = nullptr;
    if (running) shutdownmemoryhandler();
    running = false;
    free_memory_regions();
    // These point into memory that has just been freed or may have been, so none may keep its old
    // value into the next start.
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    Machine->orientation = 0;
    Machine->sample_rate = 0;
    served().clear();
}

// Turns the place as the screen was turned: swap first, then flip by the turned bitmap's own size.
// With swap and flip X the bitmap is 576 wide, so (10, 20) becomes (20, 10) and then (555, 10).
int pixel(int x, int y) {
    OsdBitmap* b = Machine->scrbitmap;
    const int orientation = Machine->orientation;
    if (orientation & ORIENT_SWAP_XY) std::swap(x, y);
    if (orientation & ORIENT_FLIP_X) x = b->width - 1 - x;
    if (orientation & ORIENT_FLIP_Y) y = b->height - 1 - y;
    return b->line[y][x];
}

} // namespace trs80test

// ---- The host's file functions, over the shared served files ------------------------

// A disc image is opened for writing too; this double serves it read-only.
HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    // Opening anything but a drive image for writing fails, so tests can't create files through
    // the host.
    return write && filetype != FILETYPE_DRIVE_IMAGE ? nullptr : servedfiles::open_served(filename);
}

int osd_fwrite(HostFile*, const void*, int) { return 0; }

// ---- The host's sound side: the DAC's blocks are kept, the rest is the silent one ------

void osd_play_streamed_sample(int, const signed char* data, int len, int, int) {
    // 8-bit and 16-bit blocks are both widened to int, so tests compare signed levels: a DAC level
    // of 85 shows as 85 - 128 = -43.
    trs80test::blocks.emplace_back(data, data + len);
}
void osd_play_streamed_sample_16(int, const signed short* data, int len, int, int) {
    trs80test::blocks.emplace_back(data, data + len);
}

// ---- The run unit's hooks of the scheduler: each frame refreshes the screen ----------

int updatescreen() {
    // A run without open_video has no bitmap, so frames are counted but nothing is drawn.
    if (Machine->scrbitmap) Machine->drv->vh_update(Machine->scrbitmap);
    // Called after the drawing and before the count goes up: the callback sees the finished
    // picture and frame numbers from 0. A port it sets takes effect from the next frame.
    if (trs80test::at_frame) trs80test::at_frame(trs80test::frames_run);
    trs80test::frames_run++;
    // Nonzero ends the run. With 2 frames asked for, the first call returns 0 and the second 1; a
    // request for 0 still runs one frame.
    return --trs80test::frames_left <= 0 ? 1 : 0;
}
void update_input_ports() {}
void inputport_vblank_end() {}
int readinputport(int port) { return port >= 0 && port < 16 ? trs80test::ports[static_cast<size_t>(port)] : 0; }
char rom_name[2][NAME_FIELD];
char floppy_name[4][NAME_FIELD];
int framecount;
int frameskip = 0;

// ---- Bitmaps: the shared plain rows, no marks kept ---------------------------------

void osd_mark_dirty(int, int, int, int, int) {}
int scrbitmap_dirty = 0;
