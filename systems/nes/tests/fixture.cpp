#include "systems/nes/tests/fixture.h"

#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/nes/nes.h"

namespace nestest {

namespace {

bool running;

} // namespace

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

// ---- The host's file functions: the served images, read-only ---------------------

HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    return write || filetype != FILETYPE_IMAGE ? nullptr : servedfiles::open_served(filename);
}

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

// ---- Bitmaps: the shared plain rows, no marks kept ---------------------------------

void osd_mark_dirty(int, int, int, int, int) {}
int frameskip = 0; // the run unit's: every frame is drawn
