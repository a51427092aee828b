/*
 * Stands in for the host and the run unit so that the ColecoVision driver can be run by tests. A
 * caller uses load, then run_loaded, then stop. During a run, updatescreen counts frames, draws
 * those not skipped and calls each_frame, while readinputport answers from the ports array. That
 * state is shared through globals, which stop puts back.
 */
#include "systems/coleco/tests/doubles.h"

#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/hostrecords.h"
#include "host/osdepend.h"
#include "systems/coleco/coleco.h"

namespace colecohost {

// All bits high means nothing is pressed; a test clears a bit to press.
int ports[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
std::function<void(int)> each_frame;

namespace {

int frames_wanted, frames_run;
unsigned short pens[16];

} // namespace

int load(const std::string& cartridge) {
    // strncpy leaves a long name unterminated, so the last byte is set by hand.
    std::strncpy(rom_name[0], cartridge.c_str(), NAME_FIELD - 1);
    rom_name[0][NAME_FIELD - 1] = 0;
    Machine->gamedrv = &coleco_driver;
    Machine->drv = coleco_driver.drv;
    Machine->sample_rate = 0;
    return coleco_load_rom();
}

bool run_loaded(int frames, int skip, int orientation) {
    // Pens are offset by 32, so a pen value differs from its colour number.
    for (int n = 0; n < 16; n++) pens[n] = static_cast<unsigned short>(n + 32);
    Machine->pens = pens;
    Machine->orientation = orientation;
    Machine->scrbitmap = osd_new_bitmap(256, 192, 8);
    bool ok = coleco_vh_start() == 0;
    cpu_init();
    // Zero means failure here, the reverse of coleco_vh_start, and the call is skipped if video
    // start failed.
    ok = ok && initmemoryhandlers() != 0;
    if (ok) {
        frames_wanted = frames;
        frames_run = 0;
        frameskip = skip;
        framecount = 0;
        cpu_run();
    }
    // Teardown also runs after a failed start; the loaded image stays until stop.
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
    unserve_all();
    rom_name[0][0] = 0;
    for (int& p : ports) p = 0xFF;
    each_frame = nullptr;
    frameskip = framecount = 0;
}

} // namespace colecohost

// ---- The host's file functions: the served files, read-only ------------------------

HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    // Refusing writes and other file types makes the loader see a null file.
    return write || filetype != FILETYPE_IMAGE ? nullptr : servedfiles::open_served(filename);
}

// ---- The run unit's side of the scheduler -------------------------------------------

char rom_name[2][NAME_FIELD];
int framecount;
int frameskip;

// As the run unit: every (frameskip + 1)-th frame is drawn; the run ends
// after the frames asked for.
int updatescreen() {
    // With frameskip 2, frames 1 and 2 only count and frame 3 is drawn.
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

// ---- Bitmaps: the shared plain rows, no marks kept ---------------------------------

void osd_mark_dirty(int, int, int, int, int) {}
