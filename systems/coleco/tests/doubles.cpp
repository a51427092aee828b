#include "systems/coleco/tests/doubles.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/hostrecords.h"
#include "host/osdepend.h"
#include "systems/coleco/coleco.h"

namespace colecohost {

int ports[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
std::function<void(int)> each_frame;

namespace {

std::map<std::string, std::vector<uint8_t>>& served() {
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}
int opened;
int frames_wanted, frames_run;
unsigned short pens[16];

} // namespace

void serve(const std::string& name, const std::vector<uint8_t>& bytes) { served()[name] = bytes; }
void unserve_all() { served().clear(); }
int open_files() { return opened; }

int load(const std::string& cartridge) {
    std::strncpy(rom_name[0], cartridge.c_str(), NAME_FIELD - 1);
    rom_name[0][NAME_FIELD - 1] = 0;
    Machine->gamedrv = &coleco_driver;
    Machine->drv = coleco_driver.drv;
    Machine->sample_rate = 0;
    return coleco_load_rom();
}

bool run_loaded(int frames, int skip, int orientation) {
    for (int n = 0; n < 16; n++) pens[n] = static_cast<unsigned short>(n + 32);
    Machine->pens = pens;
    Machine->orientation = orientation;
    Machine->scrbitmap = osd_new_bitmap(256, 192, 8);
    bool ok = coleco_vh_start() == 0;
    cpu_init();
    ok = ok && initmemoryhandlers() != 0;
    if (ok) {
        frames_wanted = frames;
        frames_run = 0;
        frameskip = skip;
        framecount = 0;
        cpu_run();
    }
    shutdownmemoryhandler();
    coleco_vh_stop();
    osd_free_bitmap(Machine->scrbitmap);
    Machine->scrbitmap = nullptr;
    Machine->pens = nullptr;
    Machine->orientation = 0;
    return ok;
}

void stop() {
    free_memory_regions();
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    served().clear();
    rom_name[0][0] = 0;
    for (int& p : ports) p = 0xFF;
    each_frame = nullptr;
    frameskip = framecount = 0;
}

} // namespace colecohost

// ---- The host's file functions, over the served files ------------------------------

HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    auto it = colecohost::served().find(filename);
    if (write || filetype != FILETYPE_IMAGE || it == colecohost::served().end()) return nullptr;
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    f->kind = HOSTFILE_MEMORY;
    f->length = static_cast<int32_t>(it->second.size());
    f->data = static_cast<unsigned char*>(std::malloc(it->second.size() + 1));
    if (!it->second.empty()) std::memcpy(f->data, it->second.data(), it->second.size());
    colecohost::opened++;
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
    colecohost::opened--;
}

// ---- The host's sound side: the machine runs here with the sample rate 0 ------------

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

// ---- The run unit's side of the scheduler -------------------------------------------

char rom_name[2][NAME_FIELD];
int framecount;
int frameskip;

// As the run unit: every (frameskip + 1)-th frame is drawn; the run ends
// after the frames asked for.
int updatescreen() {
    if (++framecount > frameskip) {
        framecount = 0;
        Machine->drv->vh_update(Machine->scrbitmap);
    }
    ++colecohost::frames_run;
    if (colecohost::each_frame) colecohost::each_frame(colecohost::frames_run);
    return colecohost::frames_run >= colecohost::frames_wanted;
}
void update_input_ports() {}
void inputport_vblank_end() {}
int readinputport(int port) { return port >= 0 && port < 6 ? colecohost::ports[port] : 0xFF; }

// ---- Bitmaps: plain rows, as the host lays them out --------------------------------

OsdBitmap* osd_new_bitmap(int width, int height, int depth) {
    if (Machine->orientation & ORIENT_SWAP_XY) std::swap(width, height);
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(depth / 8);
    const size_t table = sizeof(OsdBitmap) + sizeof(unsigned char*) * static_cast<size_t>(height);
    auto* b = static_cast<OsdBitmap*>(std::calloc(1, table + row * static_cast<size_t>(height)));
    b->width = width;
    b->height = height;
    b->depth = depth;
    b->line = reinterpret_cast<unsigned char**>(b + 1);
    for (int r = 0; r < height; r++) b->line[r] = reinterpret_cast<unsigned char*>(b) + table + row * r;
    return b;
}
void osd_free_bitmap(OsdBitmap* bitmap) { std::free(bitmap); }
void osd_mark_dirty(int, int, int, int, int) {}
