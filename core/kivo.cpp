// The run unit. A run goes: options applied, machine made, OS layer started,
// video opened, the system's video and sound started, notice and pages,
// settings loaded, the CPU loop, settings saved, and everything undone in
// reverse. Every failure undoes what was made before it, so that the next run
// request starts from the same state as the first.
#include "core/kivo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/gfxlayer.h"
#include "core/inptport.h"
#include "core/memory.h"
#include "core/palette.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"
#include "ui/cheat.h"
#include "ui/usrintrf.h"

// Takes one emulated machine from a driver number to a finished run. run_game picks the driver,
// publishes it through gamedrv, drv and Machine, then calls init_machine for ports, media and
// memory and run_machine for video and sound, where cpu_run holds control until emulation ends.
// updatescreen is the frame step: it handles host events, draws, and returns 1 when the run should
// end. The steps share the global Machine, so their order matters, and init_machine, vh_open and
// run_machine release what they made before they return 1.
int frameskip = 0;
int framecount = 0;
int kivo_debug = 0;
char rom_name[2][NAME_FIELD];
char floppy_name[4][NAME_FIELD];
char hard_name[2][NAME_FIELD];
char cassette_name[2][NAME_FIELD];

// init_machine gets the port table through this pointer and shutdown_machine releases it with
// free(), so a replacement must return memory that free() accepts. A null result makes
// init_machine fail.
void* (*kivo_alloc)(size_t bytes) = malloc;

namespace {

const SystemDriver* gamedrv = nullptr;
const MachineDriver* drv = nullptr;
int banner_count = 0; // survives runs; a hot-key end starts it again
TileLayerDesc screen_desc{};

constexpr int KEY_ESC = 1;
constexpr int KEY_F9 = 67;

const char notice_text[] =
    "PLEASE DO NOT DISTRIBUTE THIS PROGRAM TOGETHER WITH IMAGES OF COMPUTER OR CONSOLE MEDIA.\n"
    "DOING SO HARMS THE FURTHER DEVELOPMENT OF THE PROGRAM AND MAY LEAD TO LEGAL ACTION BY "
    "THE HOLDERS OF THE RIGHTS IN THE MEDIA.\n\n"
    "IF YOU DO NOT AGREE, PRESS ESC NOW.";

// The count includes the IPT_END entry, so a copy of this length is still terminated. A table
// without IPT_END would be read past its end.
int table_length(const InputPortEntry* table) {
    int n = 0;
    while (table[n].type != IPT_END) n++;
    return n + 1;
}

// The lowest and highest bit a layout reads, over all its elements.
void layout_bit_span(const GfxLayout* gl, int64_t* low, int64_t* high) {
    int planes = std::min<int>(gl->planes, 8);
    int w = std::min<int>(gl->width, 32);
    int h = std::min<int>(gl->height, 32);
    int64_t plo = INT64_MAX, phi = INT64_MIN, xlo = INT64_MAX, xhi = INT64_MIN, ylo = INT64_MAX,
            yhi = INT64_MIN;
    // A bit position is the sum of one plane, one x and one y offset, so the extremes of the sum
    // are the sums of the separate extremes. The offsets need not be in ascending order.
    for (int p = 0; p < planes; p++) plo = std::min<int64_t>(plo, gl->planeoffset[p]), phi = std::max<int64_t>(phi, gl->planeoffset[p]);
    for (int x = 0; x < w; x++) xlo = std::min<int64_t>(xlo, gl->xoffset[x]), xhi = std::max<int64_t>(xhi, gl->xoffset[x]);
    for (int y = 0; y < h; y++) ylo = std::min<int64_t>(ylo, gl->yoffset[y]), yhi = std::max<int64_t>(yhi, gl->yoffset[y]);
    // Distance from the first element to the last. With an increment of 64 and 256 elements it is
    // 16320; one plane at 0, x offsets 0 to 7 and y offsets 0 to 56 then give a highest bit of 7 +
    // 56 + 16320 = 16383.
    int64_t step = static_cast<int64_t>(gl->charincrement) * (gl->total - 1);
    *low = plo + xlo + ylo + std::min<int64_t>(0, step);
    *high = phi + xhi + yhi + std::max<int64_t>(0, step);
}

// A decode entry may only read inside its region. A region recorded without
// a length cannot be checked and is taken as it is.
bool entry_fits(const GfxDecodeEntry* e) {
    if (e->memory_region < 0 || e->memory_region >= MAX_MEMORY_REGIONS) return false;
    if (Machine->memory_region[e->memory_region] == nullptr) return false;
    const GfxLayout* gl = e->gfxlayout;
    // Zero counts are refused before the span is computed: an empty offset list would leave its
    // INT64 limits in the sums, and a zero total has no last element.
    if (gl == nullptr || gl->total == 0 || gl->planes == 0 || gl->width == 0 || gl->height == 0) return false;
    int64_t length = Machine->memory_region_length[e->memory_region];
    if (length == 0) return true;
    int64_t low, high;
    layout_bit_span(gl, &low, &high);
    // Bits become bytes relative to the region. With start 4096 and a highest bit of 16383, last
    // is 4096 + 2047 = 6143, which fits a region of 6144 bytes but not one of 6143.
    int64_t first = e->start + low / 8, last = e->start + high / 8;
    return e->start >= 0 && first >= 0 && last < length;
}

// Serves both the normal end of a run and a vh_open that stopped halfway, so it relies on vh_open
// having cleared the pointers first. Each pointer is nulled after its release so that no stale one
// remains.
void release_video() {
    for (GfxSet*& g : Machine->gfx) {
        freegfx(g);
        g = nullptr;
    }
    freegfx(Machine->uifont);
    Machine->uifont = nullptr;
    osd_close_display();
    free_tile_layer(Machine->screenlayer);
    Machine->screenlayer = nullptr;
    palette_stop();
}

// Returns 0 with everything open, or 1 with everything released again, so the caller must not call
// release_video after a failure.
int vh_open() {
    framecount = 0;
    for (GfxSet*& g : Machine->gfx) g = nullptr;
    Machine->uifont = nullptr;
    Machine->screenlayer = nullptr;
    Machine->scrbitmap = nullptr;

    // From here ok carries the first failure forward: later steps are skipped and control falls
    // through to the single release at the bottom.
    bool ok = palette_start() == 0;
    if (ok && drv->gfxdecodeinfo) {
        for (int i = 0; i < MAX_GFX_ELEMENTS && drv->gfxdecodeinfo[i].memory_region != -1; i++) {
            const GfxDecodeEntry* e = &drv->gfxdecodeinfo[i];
            if (!entry_fits(e) ||
                (Machine->gfx[i] = decodegfx(Machine->memory_region[e->memory_region] + e->start, e->gfxlayout)) == nullptr) {
                ok = false;
                break;
            }
            // The set points into the shared Machine->colortable instead of owning colours, so
            // that table must exist before this loop and outlive the set.
            Machine->gfx[i]->colortable = Machine->colortable + e->color_codes_start;
            Machine->gfx[i]->total_colors = e->total_color_codes;
        }
    }
    if (ok) ok = (Machine->uifont = builduifont()) != nullptr;
    if (ok && drv->tile_layers) {
        screen_desc = TileLayerDesc{};
        screen_desc.type = 1;
        screen_desc.width = static_cast<int16_t>(drv->screen_width);
        screen_desc.height = static_cast<int16_t>(drv->screen_height);
        ok = (Machine->screenlayer = create_tile_layer(&screen_desc)) != nullptr;
    }
    if (ok) ok = (Machine->scrbitmap = osd_create_display(drv->screen_width, drv->screen_height, drv->video_attributes)) != nullptr;
    if (ok) {
        palette_init();
        return 0;
    }
    release_video();
    std::printf("vh_open failed!\n");
    return 1;
}

void draw_banner() {
    static const char text[] = "BETA VERSION";
    const GfxSet* font = Machine->uifont;
    int saved = Machine->orientation;
    Machine->orientation = 0;
    int n = static_cast<int>(std::strlen(text));
    // The text is centred across the UI area. With 12 letters of width 6 and a uiwidth of 256, the
    // first starts at uixmin + (256 - 72) / 2 = uixmin + 92 and the third at uixmin + 104.
    for (int i = 0; i < n; i++)
        drawgfx(Machine->scrbitmap, font, static_cast<unsigned char>(text[i]), 2, 0, 0,
                Machine->uixmin + (Machine->uiwidth - n * font->width) / 2 + i * font->width,
                Machine->uiymin + Machine->uiheight / 2, nullptr, DRAWMODE_OPAQUE, 0);
    Machine->orientation = saved;
}

} // namespace

// Also called by init_machine when a later step fails, so it must cope with a machine that is only
// partly made.
void shutdown_machine() {
    freesamples(Machine->samples);
    Machine->samples = nullptr;
    shutdownmemoryhandler();
    free_memory_regions();
    free(Machine->input_ports);
    Machine->input_ports = nullptr;
    ROM = nullptr;
}

int init_machine() {
    // Both pointers are cleared before anything can fail, because shutdown_machine frees them even
    // when the samples were never read.
    Machine->input_ports = nullptr;
    Machine->samples = nullptr;
    if (gamedrv->input_ports) {
        size_t n = static_cast<size_t>(table_length(gamedrv->input_ports));
        auto* copy = static_cast<InputPortEntry*>(kivo_alloc(n * sizeof(InputPortEntry)));
        if (copy == nullptr) {
            std::printf("Failed to allocate input ports\n");
            return 1;
        }
        // The run works on its own copy, so changes to entries leave the driver's table as
        // written. The name pointers are shared with the original.
        std::memcpy(copy, gamedrv->input_ports, n * sizeof(InputPortEntry));
        Machine->input_ports = copy;
    }
    // ROM may still point into the previous run's freed regions: a loader
    // sets it when its opcodes differ from the data, and otherwise CPU 0
    // fetches from its own region.
    ROM = nullptr;
    if (gamedrv->load_rom && gamedrv->load_rom() != 0) {
        shutdown_machine();
        std::printf("Image load failed.\n");
        return 1;
    }
    if (ROM == nullptr) {
        int region = drv->cpu[0].memory_region;
        ROM = region >= 0 && region < MAX_MEMORY_REGIONS ? Machine->memory_region[region] : nullptr;
    }
    Machine->samples = readsamples(gamedrv->samplenames, gamedrv->name);
    cpu_init();
    // This call reports failure with 0, the reverse of load_rom and sh_init.
    if (initmemoryhandlers() == 0) {
        shutdown_machine();
        std::printf("Failed on memory handler init.\n");
        return 1;
    }
    if (drv->sh_init && drv->sh_init(gamedrv->name) != 0) {
        shutdown_machine();
        return 1;
    }
    return 0;
}

// Once vh_open succeeds, every path reaches release_video. vh_stop is called only if vh_start did
// not fail, and sound_stop only if sound_start succeeded. Leaving at the notice counts as success
// and returns 0.
int run_machine() {
    if (vh_open() != 0) {
        std::printf("Unable to initialize display\n");
        return 1;
    }
    int result = 0;
    if (drv->vh_start && drv->vh_start() != 0) {
        std::printf("Unable to start video emulation\n");
        result = 1;
    } else if (sound_start() != 0) {
        std::printf("Unable to start audio emulation\n");
        if (drv->vh_stop) drv->vh_stop();
        result = 1;
    } else {
        const DisplayTextLine notice[] = {{notice_text, 2, 0, 0}, {nullptr, 0, 0, 0}};
        displaytext(notice, 1);
        int key = osd_read_key();
        // Waits for the key to be released, so that the same press is not still down when the next
        // pages or the emulation look at the keys.
        while (osd_key_pressed(key)) {}
        if (key == KEY_ESC) {
            sound_stop();
            if (drv->vh_stop) drv->vh_stop();
        } else {
            showcredits();
            showgameinfo();
            osd_clearbitmap(Machine->scrbitmap);
            osd_update_display();
            load_input_port_settings();
            if (!nocheat) InitCheat();
            cpu_run();
            // nocheat is tested again here, so it must not change during cpu_run or InitCheat and
            // StopCheat would no longer pair up.
            if (!nocheat) StopCheat();
            // Saving happens while Machine->input_ports is still allocated; run_game frees it
            // afterwards through shutdown_machine.
            save_input_port_settings();
            sound_stop();
            if (drv->vh_stop) drv->vh_stop();
        }
    }
    release_video();
    return result;
}

int updatescreen() {
    if (osd_handle_event() != 0) {
        banner_count = 0;
        return 1;
    }
    // Tested before the frame-skip return, so the reset key also works on frames that are not
    // drawn.
    if (osd_key_pressed(KEY_F9)) machine_reset();
    // With frameskip 2 the count reaches 1 and 2 and returns, then 3 draws and starts again: one
    // frame in three is shown. Cheats and joystick polling also run only on drawn frames.
    if (++framecount <= frameskip) return 0;
    framecount = 0;
    drv->vh_update(Machine->scrbitmap);
    if (!nocheat) DoCheat(CurrentVolume);
    // Five seconds counted in emulated frames. At 60 per second the limit is 300; with frameskip 2
    // each drawn frame adds 3, so the banner appears on 99 drawn frames and the hundredth clears
    // the bitmap once.
    int limit = 5 * drv->frames_per_second;
    if (banner_count < limit) {
        banner_count += frameskip + 1;
        if (banner_count < limit)
            draw_banner();
        else
            osd_clearbitmap(Machine->scrbitmap);
    }
    osd_poll_joystick();
    osd_update_display();
    return 0;
}

int kivo_highscore_enabled() { return record == nullptr && playback == nullptr && he_did_cheat == 0; }

int run_game(int game, RunOptions* options) {
    int count = 0;
    while (drivers[count] != nullptr) count++;
    if (game < 0 || game >= count) {
        std::printf("Unable to initialize machine emulation\n");
        return 1;
    }
    errorlog = options->errorlog;
    record = options->record;
    playback = options->playback;
    kivo_debug = options->debug;

    gamedrv = drivers[game];
    Machine->gamedrv = gamedrv;
    drv = gamedrv->drv;
    Machine->drv = drv;
    Machine->sample_rate = options->sample_rate;
    Machine->sample_bits = options->sample_bits;

    int orientation = gamedrv->orientation;
    frameskip = options->frameskip;
    nocheat = options->cheat == 0 ? 1 : 0;
    // Drops only the driver's own orientation; the rotations and flips requested below still
    // apply.
    if (options->no_rotate) orientation = 0;
    // With the axes already swapped, both flips are inverted first so that turns add up. From 0, a
    // right turn gives SWAP_XY with FLIP_X; a second right turn from there gives FLIP_X with
    // FLIP_Y, a half turn, while a left turn gives 0 again.
    if (options->rotate_right) {
        if (orientation & ORIENT_SWAP_XY) orientation ^= ORIENT_FLIP_X | ORIENT_FLIP_Y;
        orientation ^= ORIENT_SWAP_XY | ORIENT_FLIP_X;
    }
    if (options->rotate_left) {
        if (orientation & ORIENT_SWAP_XY) orientation ^= ORIENT_FLIP_X | ORIENT_FLIP_Y;
        orientation ^= ORIENT_SWAP_XY | ORIENT_FLIP_Y;
    }
    if (options->flip_x) orientation ^= ORIENT_FLIP_X;
    if (options->flip_y) orientation ^= ORIENT_FLIP_Y;
    Machine->orientation = orientation;

    // The size is that of the destination, so the matching arrays in RunOptions must be at least
    // as large.
    std::memcpy(rom_name, options->rom_name, sizeof rom_name);
    std::memcpy(floppy_name, options->floppy_name, sizeof floppy_name);
    std::memcpy(hard_name, options->hard_name, sizeof hard_name);
    std::memcpy(cassette_name, options->cassette_name, sizeof cassette_name);

    if (init_machine() != 0) {
        std::printf("Unable to initialize machine emulation\n");
        return 1;
    }
    if (osd_init() != 0) {
        std::printf("Unable to initialize system\n");
        // init_machine succeeded, so its work must be undone here; its own failure above needs no
        // such call.
        shutdown_machine();
        return 1;
    }
    int result = run_machine();
    if (result != 0) std::printf("Unable to start machine emulation\n");
    osd_exit();
    shutdown_machine();
    return result;
}
