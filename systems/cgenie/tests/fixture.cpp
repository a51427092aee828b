/*
 * Gives a test a running Colour Genie without the emulator's own start-up: the functions in the
 * namespace build the machine and take it down, and the global functions below stand in for the
 * host and the run unit. Files have to be served before start(), since the ROM load opens them by
 * name. The machine code then reads its switches from ports and reports back through marks and
 * pen_changes, which refresh() and the test read. stop() is needed after a failed start() as well,
 * because it alone releases the memory regions and the served files.
 */
#include "systems/cgenie/tests/fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chips/m6845.h"
#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/hostrecords.h"
#include "host/osdepend.h"
#include "sound/ay8910.h"
#include "systems/cgenie/cgenie.h"
#include "systems/cgenie/tests/picture.h"
#include "systems/tests/served_files.h"

namespace cgfix {

uint8_t ports[16];
std::vector<Mark> marks;
std::vector<PenChange> pen_changes;

namespace {

// Set once the graphics, video, sound and dispatch are all up; stop() takes those down only when
// it is true.
bool running;
std::vector<InputPortEntry> input_table;
unsigned short pens[CGENIE_COLORS];
unsigned short colortable[36];
OsdBitmap* screen;
std::vector<int> cells;

} // namespace

void serve(const std::string& name, const std::vector<uint8_t>& bytes) { servedfiles::serve(name, bytes); }
int open_files() { return servedfiles::open_files(); }

void serve_media() {
    serve("cgenie.rom", cgtest::read_file(CGENIE_ROMS "/cgenie/cgenie.rom"));
    serve("cgenie1.fnt", cgtest::read_file(CGENIE_ROMS "/cgenie/cgenie1.fnt"));
}

int start(const std::string& image, int orientation) {
    Machine->drv = cgenie_driver.drv;
    Machine->gamedrv = &cgenie_driver;
    Machine->sample_rate = 0;
    Machine->orientation = orientation;
    const InputPortEntry* end = cgenie_driver.input_ports;
    while ((end->type & IPT_KIND_MASK) != IPT_END) end++;
    // The end + 1 copies the IPT_END entry too, which a walk like the one above needs in order to
    // stop.
    input_table.assign(cgenie_driver.input_ports, end + 1);
    Machine->input_ports = input_table.data();
    std::strcpy(rom_name[0], image.c_str());
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    const int result = cgenie_rom_load();
    if (result != 0) return result;

    // Pens map to themselves, so a recorded pen number is also the colour number. A background
    // change therefore records pen 0 twice, once directly and once through pens[0].
    for (int i = 0; i < CGENIE_COLORS; i++) pens[i] = static_cast<unsigned short>(i);
    std::memcpy(colortable, cgenie_colortable, sizeof colortable);
    Machine->pens = pens;
    Machine->colortable = colortable;
    Machine->gfx[0] = decodegfx(Machine->memory_region[1], &cgenie_charlayout);
    Machine->gfx[0]->colortable = colortable;
    Machine->gfx[0]->color_granularity = 2;
    Machine->gfx[0]->total_colors = 16;
    Machine->gfx[1] = decodegfx(Machine->memory_region[2], &cgenie_gfxlayout);
    // Characters use the first 16 * 2 = 32 entries and this set the last 1 * 4, which fills the
    // 36.
    Machine->gfx[1]->colortable = colortable + 32;
    Machine->gfx[1]->color_granularity = 4;
    Machine->gfx[1]->total_colors = 1;
    screen = osd_new_bitmap(384, 256, 8);
    Machine->scrbitmap = screen;
    if (m6845_vh_start() != 0) return -1;
    AY8910_sh_start(static_cast<const AY8910Interface*>(cgenie_driver.drv->sound[0].sound_interface));
    cpu_init();
    initmemoryhandlers();
    memorycontextswap(0);
    running = true;
    cgenie_init_machine();
    return 0;
}

void stop() {
    if (running) {
        // Runs while the files are still served, as it closes the tape and stops the drive.
        cgenie_vh_stop();
        PSG_sh_stop();
        shutdownmemoryhandler();
        for (int s = 0; s < 2; s++) {
            freegfx(Machine->gfx[s]);
            // cgenie_video_reset decodes into set 0 whenever the pointer is not null, so a freed
            // set must not stay here.
            Machine->gfx[s] = nullptr;
        }
        osd_free_bitmap(screen);
        screen = nullptr;
        Machine->scrbitmap = nullptr;
    }
    running = false;
    free_memory_regions();
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    for (auto& b : cpu_bankbase) b = nullptr;
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    Machine->input_ports = nullptr;
    Machine->orientation = 0;
    servedfiles::unserve_all();
    std::memset(ports, 0, sizeof ports);
}

int refresh() {
    marks.clear();
    m6845_vh_screenrefresh(screen);
    cells.clear();
    const int off_x = 4, off_y = 28; // the monitor's placing
    for (const auto& m : marks) {
        // A cell's mark is 8 pixels wide with both ends included, hence 7; marks of another width
        // or off the 8-pixel columns are not counted.
        if (m.x2 - m.x1 != 7 || (m.x1 - 8 * off_x) % 8 != 0) continue;
        // off_x counts characters, off_y pixels: a mark at x1 = 48, y1 = 44 is row 2, column 2, so
        // cell 82.
        const int i = (m.y1 - off_y) / 8 * 40 + (m.x1 / 8 - off_x);
        // A cell marked twice in one refresh counts once.
        if (std::find(cells.begin(), cells.end(), i) == cells.end()) cells.push_back(i);
    }
    std::sort(cells.begin(), cells.end());
    return static_cast<int>(cells.size());
}

const std::vector<int>& drawn() { return cells; }

} // namespace cgfix

// ---- The host's file functions, over the shared served files; the sound side silent ----

HostFile* osd_fopen(const char*, const char* filename, int filetype, int write) {
    // Disc images open for writing too; what is written is dropped.
    if ((write && filetype != FILETYPE_DRIVE_IMAGE) || (filetype != FILETYPE_IMAGE && filetype != FILETYPE_DRIVE_IMAGE))
        return nullptr;
    return servedfiles::open_served(filename);
}

// Reports nothing written, so a caller that compares lengths sees a short write.
int osd_fwrite(HostFile*, const void*, int) { return 0; }

// ---- The run unit's and the host's globals the machine reads --------------------------

int updatescreen() { return 0; }
void update_input_ports() {}
void inputport_vblank_end() {}
// A port outside the array reads 0, the same as one with all its switches off.
int readinputport(int port) { return port >= 0 && port < 16 ? cgfix::ports[port] : 0; }
char rom_name[2][NAME_FIELD];
char floppy_name[4][NAME_FIELD];
int framecount;
int frameskip = 0;
int scrbitmap_dirty;

// ---- Bitmaps: the shared plain rows; marks and pens recorded --------------------------

void osd_mark_dirty(int x1, int y1, int x2, int y2, int) { cgfix::marks.push_back({x1, y1, x2, y2}); }
void osd_modify_pen(int pen, unsigned char r, unsigned char g, unsigned char b) {
    cgfix::pen_changes.push_back({pen, r, g, b});
}
