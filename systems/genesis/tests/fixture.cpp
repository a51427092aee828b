#include "systems/genesis/tests/fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "placeholders/systems.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_rom.h"
#include "systems/genesis/genesis_vdp.h"

namespace gentest {

std::array<int, 4> ports;
std::array<uint32_t, 256> pen_rgb;

namespace {

std::map<std::string, std::vector<uint8_t>>& served() {
    static std::map<std::string, std::vector<uint8_t>> images;
    return images;
}
int opened;
bool running, video;
int frames_seen, frames_wanted;
std::array<unsigned short, 64> pens;

} // namespace

void serve(const std::string& name, const std::vector<uint8_t>& bytes) { served()[name] = bytes; }
int open_files() { return opened; }

std::vector<uint8_t> numbered_image(size_t size, bool sega) {
    std::vector<uint8_t> image(size);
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
    frames_seen = 0;
    frames_wanted = frames;
    cpu_run();
}

void stop() {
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
    served().clear();
    ports.fill(0);
    rom_name[0][0] = 0;
}

} // namespace gentest

// ---- The host's file functions, over the served images ----------------------------

HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    auto it = gentest::served().find(filename);
    if (write || filetype != FILETYPE_IMAGE || it == gentest::served().end()) return nullptr;
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    f->kind = HOSTFILE_MEMORY;
    f->length = static_cast<int32_t>(it->second.size());
    f->data = static_cast<unsigned char*>(std::malloc(it->second.size() + 1));
    if (!it->second.empty()) std::memcpy(f->data, it->second.data(), it->second.size());
    gentest::opened++;
    return f;
}

int osd_fread(HostFile* f, void* buffer, int length) {
    if (length < 1 || f->position >= f->length) return 0;
    const int n = std::min(length, f->length - f->position);
    std::memcpy(buffer, f->data + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}

int osd_fseek(HostFile* f, int offset, int whence) {
    const int base = whence == 0 ? 0 : whence == 1 ? f->position : f->length;
    if (base + offset < 0) return -1;
    f->position = base + offset;
    return 0;
}

void osd_fclose(HostFile* f) {
    if (f == nullptr) return;
    std::free(f->data);
    std::free(f);
    gentest::opened--;
}

// ---- The host's sound side: these runs have the sample rate 0 ------------------------

unsigned char No_FM = 1;
void osd_play_streamed_sample(int, const signed char*, int, int, int) {}
void osd_play_streamed_sample_16(int, const signed short*, int, int, int) {}
void osd_update_audio() {}
void osd_ym2203_write(int, int, int) {}
void osd_ym2203_update() {}
void osd_play_sample(int, const signed char*, int, int, int, int) {}
void osd_adjust_sample(int, int, int) {}
void osd_stop_sample(int) {}
int osd_get_sample_status(int) { return -1; }
int osd_ym3812_status() { return 0; }
int osd_ym3812_read() { return 0; }
void osd_ym3812_control(int) {}
void osd_ym3812_write(int) {}
SampleSet* readsamples(const char**, const char*) { return nullptr; }

// ---- The run unit's hooks of the scheduler: run_frames ends the run ----------------------

int updatescreen() { return ++gentest::frames_seen >= gentest::frames_wanted ? 1 : 0; }
void update_input_ports() {}
void inputport_vblank_end() {}
int readinputport(int port) { return port >= 0 && port < 4 ? gentest::ports[static_cast<size_t>(port)] : 0; }
char rom_name[2][NAME_FIELD];
int framecount;
int frameskip = 0;

// ---- Bitmaps and pens -----------------------------------------------------------------

OsdBitmap* osd_new_bitmap(int width, int height, int depth) {
    if (Machine->orientation & ORIENT_SWAP_XY) std::swap(width, height);
    if (width < 1 || height < 1) return nullptr;
    depth = depth == 16 ? 16 : 8;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(depth / 8);
    const size_t table = sizeof(OsdBitmap) + sizeof(unsigned char*) * static_cast<size_t>(height);
    auto* b = static_cast<OsdBitmap*>(std::calloc(1, table + row * static_cast<size_t>(height)));
    if (!b) return nullptr;
    b->width = width;
    b->height = height;
    b->depth = depth;
    b->line = reinterpret_cast<unsigned char**>(b + 1);
    for (int r = 0; r < height; r++) b->line[r] = reinterpret_cast<unsigned char*>(b) + table + row * r;
    return b;
}

void osd_free_bitmap(OsdBitmap* bitmap) { std::free(bitmap); }
void osd_mark_dirty(int, int, int, int, int) {}
void osd_modify_pen(int pen, unsigned char red, unsigned char green, unsigned char blue) {
    if (pen >= 0 && pen < 256) gentest::pen_rgb[static_cast<size_t>(pen)] = static_cast<uint32_t>(red << 16 | green << 8 | blue);
}
