#include "systems/nes/tests/fixture.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "core/cpuintrf.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "placeholders/systems.h"
#include "systems/nes/nes.h"

namespace nestest {

namespace {

std::map<std::string, std::vector<uint8_t>>& served() {
    static std::map<std::string, std::vector<uint8_t>> images;
    return images;
}
int opened;

bool running;

} // namespace

void serve(const std::string& name, const std::vector<uint8_t>& bytes) { served()[name] = bytes; }
void unserve_all() { served().clear(); }
int open_files() { return opened; }

std::vector<uint8_t> numbered_image(int mapper, int prg16, int chr8, int flags6) {
    std::vector<uint8_t> image{'N', 'E', 'S', 0x1A, static_cast<uint8_t>(prg16), static_cast<uint8_t>(chr8),
                               static_cast<uint8_t>(((mapper & 0x0F) << 4) | flags6),
                               static_cast<uint8_t>(mapper & 0xF0), 0, 0, 0, 0, 0, 0, 0, 0};
    for (int bank = 0; bank < 2 * prg16; bank++) image.insert(image.end(), 8192, static_cast<uint8_t>(bank));
    for (int bank = 0; bank < 8 * chr8; bank++) image.insert(image.end(), 1024, static_cast<uint8_t>(bank));
    return image;
}

int start(const std::vector<uint8_t>& image, bool context_first) {
    stop();
    serve("cart.nes", image);
    std::strcpy(rom_name[0], "cart.nes");
    // The system's own records: its CPU slot (no decimal mode) and maps.
    Machine->drv = nes_driver.drv;
    Machine->gamedrv = &nes_driver;
    Machine->sample_rate = 0;
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    const int result = nes_load_rom();
    if (result != 0) return result;
    cpu_init();
    initmemoryhandlers();
    if (context_first) memorycontextswap(0);
    running = true;
    nes_init_machine();
    return 0;
}

void stop() {
    if (running) shutdownmemoryhandler();
    running = false;
    free_memory_regions();
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    VROM = VRAM = nullptr;
    for (auto& b : cpu_bankbase) b = nullptr;
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    unserve_all();
}

int prg_bank(int slot) { return cpu_readmem16(0x8000 + 0x2000 * (slot - 1)); }

} // namespace nestest

// ---- The host's file functions, over the served images ----------------------------

HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    auto it = nestest::served().find(filename);
    if (write || filetype != FILETYPE_IMAGE || it == nestest::served().end()) return nullptr;
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    f->kind = HOSTFILE_MEMORY;
    f->length = static_cast<int32_t>(it->second.size());
    f->data = static_cast<unsigned char*>(std::malloc(it->second.size() + 1));
    if (!it->second.empty()) std::memcpy(f->data, it->second.data(), it->second.size());
    nestest::opened++;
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
    nestest::opened--;
}

// ---- The host's sound side: the NES runs here with the sample rate 0 --------------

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

// ---- The run unit's hooks of the scheduler, until it lands: no frame ends a run ----

int updatescreen() { return 0; }
void update_input_ports() {}
void inputport_vblank_end() {}
// The input ports stand still (every switch off, no button down), so the
// machine's own units link without the input-port unit and the host's keys.
int readinputport(int) { return 0; }
// The run unit's globals that the NES reads: the image name and the frame count.
char rom_name[2][NAME_FIELD];
int framecount;

// ---- Bitmaps: plain rows, as the host lays them out --------------------------------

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
int frameskip = 0; // the run unit's: every frame is drawn
