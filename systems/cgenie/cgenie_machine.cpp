// The Colour Genie machine: its image loader and machine init, the memory
// and port maps, the keyboard matrix, the sticks and keypads behind the AY's
// ports.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chips/m6845.h"
#include "chips/wd179x.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "cpu/z80/Z80.h"
#include "host/hostrecords.h"
#include "host/osdepend.h"
#include "sound/ay8910.h"
#include "systems/cgenie/cgenie.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/z80home/z80home.h"

namespace {

// Set until the first machine init of a run, and set again by cgenie_machine_stop.
int first_reset = 1;
// Kept apart from first_reset so that a stop without any machine init before it takes no wait
// state away.
int wait_state_added;
int control_port;
// psg_a_out is the value that cgenie_psg_port_b_r works from, either a stick level or a keypad
// scan mask.
uint8_t psg_a_out, psg_b_out, psg_a_inp, psg_b_inp;

// The images lie beyond the CPU's 64 KB, out of reach of its writes, so the areas can be filled
// afresh at every machine init. A switch that is off leaves its area as it was; clearing it is the
// caller's work.
void copy_rom_images(int switches) {
    unsigned char* mem = Machine->memory_region[0];
    if (switches & CGENIE_SW_DOS) std::memcpy(mem + 0xC000, mem + CGENIE_DOS_IMAGE, 0x2000);
    if (switches & CGENIE_SW_EXT) std::memcpy(mem + 0xE000, mem + CGENIE_EXT_IMAGE, 0x1000);
}

// A missing file or a short read is neither logged nor reported, unlike with cgenie.rom, since the
// machine can run without these images.
void read_optional(const char* name, unsigned char* to, int length) {
    if (HostFile* f = osd_fopen(Machine->gamedrv->name, name, FILETYPE_IMAGE, 0)) {
        osd_fread(f, to, length);
        osd_fclose(f);
    }
}

} // namespace

// The loader calls this three times, so a replacement that returns null on the second call leads
// to failure 4.
void* (*cgenie_malloc)(size_t bytes) = std::malloc;

// Merges the default values of port 0's entries, each under its own mask. With DOS switched to RAM
// and the rest on, the result is 0xBF.
int cgenie_switches() {
    const InputPortEntry* in = Machine->input_ports;
    // With no table, or one that does not open with a port, every switch counts as on.
    if (!in || (in->type & IPT_KIND_MASK) != PORT_START) return CGENIE_SW_FLOPPY | CGENIE_SW_DOS | CGENIE_SW_EXT | 0x1F;
    int value = 0;
    // Ends at the next port's start, so only port 0 counts. The setting entries are skipped
    // because they list possible values under the same masks: the "Off" and "RAM" lines come last
    // and would clear every switch.
    for (in++; (in->type & IPT_KIND_MASK) != IPT_END && (in->type & IPT_KIND_MASK) != PORT_START; in++)
        if ((in->type & IPT_KIND_MASK) != IPT_DIPSWITCH_SETTING)
            value = (value & ~in->mask) | (in->default_value & in->mask);
    return value;
}

// The failure codes 1 to 7 follow the order of the steps, and the last argument of load_failed is
// the number of regions registered by then. A new region or step must keep both in line.
int cgenie_rom_load() {
    // This state is reset here and not in cgenie_init_machine, so a later machine init leaves the
    // latch and the port values alone.
    cgenie_irq_power_on(cpu_cause_interrupt);
    control_port = 0;
    psg_a_out = psg_b_out = psg_a_inp = psg_b_inp = 0;
    cgenie_video_power_on();
    // Every failure is logged too, and frees the regions made so far.
    auto* mem = static_cast<unsigned char*>(cgenie_malloc(CGENIE_MEMORY));
    if (!mem) return load_failed(1, "CGENIE: out of memory\n", true, 0);
    // The DOS and extension images start as empty ROM too, so that a
    // missing or short file leaves 0xFF.
    std::memset(mem, 0xFF, CGENIE_MEMORY);
    new_memory_region(0, mem, CGENIE_MEMORY);

    HostFile* f = osd_fopen(Machine->gamedrv->name, "cgenie.rom", FILETYPE_IMAGE, 0);
    if (!f) return load_failed(2, "CGENIE.ROM not found!\n", true, 1);
    const int got = osd_fread(f, mem, 0x4000);
    osd_fclose(f);
    // A longer file passes, with only its first 16 KB used.
    if (got != 0x4000) return load_failed(3, "CGENIE.ROM is shorter than 16 KB\n", true, 1);
    read_optional("cgdos.rom", mem + CGENIE_DOS_IMAGE, 0x2000);
    read_optional("newe000.rom", mem + CGENIE_EXT_IMAGE, 0x1000);
    ROM = RAM = mem;
    copy_rom_images(cgenie_switches());

    auto* chargen = static_cast<unsigned char*>(cgenie_malloc(CGENIE_CHARGEN));
    if (!chargen) return load_failed(4, "CGENIE: out of memory\n", true, 1);
    std::memset(chargen, 0, CGENIE_CHARGEN);
    new_memory_region(1, chargen, CGENIE_CHARGEN);
    f = osd_fopen(Machine->gamedrv->name, "cgenie1.fnt", FILETYPE_IMAGE, 0);
    if (!f) return load_failed(5, "CGENIE1.FNT not found!\n", true, 2);
    const int n = osd_fread(f, chargen, CGENIE_FONT_FILE);
    osd_fclose(f);
    if (n != CGENIE_FONT_FILE) return load_failed(6, "CGENIE1.FNT is shorter than 2 KB\n", true, 2);
    auto* pixels = static_cast<unsigned char*>(cgenie_malloc(0x800));
    if (!pixels) return load_failed(7, "CGENIE: out of memory\n", true, 2);
    // Graphics character k is eight rows of the byte k, so a screen byte serves as its own
    // pattern: 0x1B gives the pixel pairs 00, 01, 10 and 11.
    for (int k = 0; k < 256; k++) std::memset(pixels + 8 * k, k, 8);
    new_memory_region(2, pixels, 0x800);

    int code = 0;
    // No name, or a file that cannot be opened, still counts as a successful load.
    if (rom_name[0][0]) {
        if (HostFile* cmd = osd_fopen(Machine->gamedrv->name, rom_name[0], FILETYPE_DRIVE_IMAGE, 0)) {
            code = cgenie_cmd_load(cmd);
            osd_fclose(cmd);
            // The result is dropped because code already holds the value to return.
            if (code != 0) load_failed(code, "CGENIE: out of memory\n", true, 3);
        }
    }
    return code;
}

void cgenie_init_machine() {
    if (first_reset) {
        first_reset = 0;
        // The change is relative, so repeating it at each reset would slow the CPU further every
        // time.
        Z80_SetWaitStates(1);
        wait_state_added = 1;
    }
    for (int r = 0; r <= 6; r++) AYWriteReg(0, r, 0);
    // On the AY, bits 0 to 5 set turn tone and noise off on all three channels, and bits 6 and 7
    // clear make both ports inputs.
    AYWriteReg(0, 7, 0x3F);
    for (int r = 8; r <= 10; r++) AYWriteReg(0, r, 0);
    cgenie_video_reset();

    const int switches = cgenie_switches();
    unsigned char* mem = Machine->memory_region[0];
    if (switches & CGENIE_SW_FLOPPY) {
        if (errorlog) std::fprintf(errorlog, "cgenie floppy discs enabled\n");
        wd179x_init(1);
        cgenie_probe_at_next_select();
    } else {
        if (errorlog) std::fprintf(errorlog, "cgenie floppy discs disabled\n");
        wd179x_init(0);
    }
    if (errorlog) std::fprintf(errorlog, (switches & CGENIE_SW_DOS) ? "cgenie DOS enabled\n" : "cgenie DOS disabled\n");
    // Without this, an area switched to RAM would still show the ROM copied there earlier, since
    // copy_rom_images skips it.
    if (!(switches & CGENIE_SW_DOS)) std::memset(mem + 0xC000, 0, 0x2000);
    if (errorlog) std::fprintf(errorlog, (switches & CGENIE_SW_EXT) ? "cgenie EXT enabled\n" : "cgenie EXT disabled\n");
    if (!(switches & CGENIE_SW_EXT)) std::memset(mem + 0xE000, 0, 0x1000);
    copy_rom_images(switches);
}

// Does nothing to the CPU when called twice. The next run's first init then adds the wait state
// again.
void cgenie_machine_stop() {
    if (wait_state_added) {
        Z80_SetWaitStates(-1);
        wait_state_added = 0;
    }
    first_reset = 1;
}

// The areas are RAM only while their ROM switch is off; the switch is read
// from the port as the running frame computed it.
void cgenie_dos_rom_w(int offset, int data) {
    // The offset counts from the start of the area, so a write to 0xC123 arrives as 0x0123. With
    // the ROM switch on, the write is dropped.
    if (!(readinputport(0) & CGENIE_SW_DOS)) Machine->memory_region[0][0xC000 + offset] = static_cast<unsigned char>(data);
}
void cgenie_ext_rom_w(int offset, int data) {
    if (!(readinputport(0) & CGENIE_SW_EXT)) Machine->memory_region[0][0xE000 + offset] = static_cast<unsigned char>(data);
}

int cgenie_sh_control_port_r(int) { return control_port; }
void cgenie_sh_control_port_w(int offset, int data) {
    // Kept here so that reading port 0xF8 gives back the last value written.
    control_port = data;
    PSG_control_port_0_w(offset, data);
}
int cgenie_sh_data_port_r(int offset) { return PSG_read_port_0_r(offset); }
void cgenie_sh_data_port_w(int offset, int data) { PSG_write_port_0_w(offset, data); }

void cgenie_psg_port_a_w(int, int data) { psg_a_out = static_cast<uint8_t>(data); }
void cgenie_psg_port_b_w(int, int data) { psg_b_out = static_cast<uint8_t>(data); }
int cgenie_psg_port_a_r(int) { return psg_a_inp; }

// Below 0xD0 port A is a level that the stick positions are compared with;
// from 0xD0 each clear bit of 0-5 scans one half-row of the keypads.
int cgenie_psg_port_b_r(int) {
    // At rest all sticks stand at 0x60: level 0x5F gives 0xF0 and level 0x60 gives 0. A program
    // finds a position by stepping the level. Bits 7 to 4 are Joy 1 X, Joy 1 Y, Joy 2 X and Joy 2
    // Y.
    int result = 0;
    if (psg_a_out < 0xD0) {
        for (int stick = 0; stick < 4; stick++)
            if (readinputport(9 + stick) > psg_a_out) result |= 0x80 >> stick;
    } else {
        result = 0xFF;
        // Held keys clear bits, and several scanned halves merge into the low four bits. With 0xFE
        // on port A only half 0 is scanned, the low half of port 13; holding Joy 1 [6], mask 0x02,
        // gives 0xFD.
        for (int half = 0; half < 6; half++) {
            if (psg_a_out & (1 << half)) continue;
            const int keys = readinputport(13 + half / 2);
            result &= ~(((half & 1) ? keys >> 4 : keys) & 0x0F);
        }
    }
    psg_b_inp = static_cast<uint8_t>(result);
    return result;
}

// 0xC000 to 0xEFFF is read straight from memory whatever the switches say, since the same bytes
// hold either the ROM copy or the RAM. Reading 0xFFE0 to 0xFFE3 has a side effect: it clears
// interrupt bits.
const MemoryMapEntry cgenie_readmem[] = {
    {0x0000, 0x3FFF, MAP_ROM, nullptr, nullptr},
    {0x4000, 0xBFFF, MAP_RAM, nullptr, nullptr},
    {0xC000, 0xEFFF, MAP_ROM, nullptr, nullptr},
    {0xF000, 0xF3FF, cgenie_colorram_r, &colorram, nullptr},
    {0xF400, 0xF7FF, cgenie_fontram_r, &fontram, nullptr},
    {0xF800, 0xF8FF, cgenie_keyboard_r, nullptr, nullptr},
    {0xF900, 0xFFDF, MAP_NOP, nullptr, nullptr},
    {0xFFE0, 0xFFE3, cgenie_irq_status_r, nullptr, nullptr},
    {0xFFE4, 0xFFEB, MAP_NOP, nullptr, nullptr},
    {0xFFEC, 0xFFEC, cgenie_status_r, nullptr, nullptr},
    {0xFFED, 0xFFED, cgenie_track_r, nullptr, nullptr},
    {0xFFEE, 0xFFEE, cgenie_sector_r, nullptr, nullptr},
    {0xFFEF, 0xFFEF, cgenie_data_r, nullptr, nullptr},
    {0xFFF0, 0xFFFF, MAP_NOP, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// Several addresses differ from the read map: 0xFFE0 to 0xFFE3 control the motor here, and
// keyboard writes go nowhere. Screen memory is read directly but written through
// cgenie_videoram_w, so that handler must also store the byte.
const MemoryMapEntry cgenie_writemem[] = {
    {0x0000, 0x3FFF, MAP_ROM, nullptr, nullptr},
    {0x4000, 0x7FFF, cgenie_videoram_w, &videoram, nullptr},
    {0x8000, 0xBFFF, MAP_RAM, nullptr, nullptr},
    {0xC000, 0xDFFF, cgenie_dos_rom_w, nullptr, nullptr},
    {0xE000, 0xEFFF, cgenie_ext_rom_w, nullptr, nullptr},
    {0xF000, 0xF3FF, cgenie_colorram_w, nullptr, nullptr},
    {0xF400, 0xF7FF, cgenie_fontram_w, nullptr, nullptr},
    {0xF800, 0xFFDF, MAP_NOP, nullptr, nullptr},
    {0xFFE0, 0xFFE3, cgenie_motor_w, nullptr, nullptr},
    {0xFFE4, 0xFFEB, MAP_NOP, nullptr, nullptr},
    {0xFFEC, 0xFFEC, cgenie_command_w, nullptr, nullptr},
    {0xFFED, 0xFFED, cgenie_track_w, nullptr, nullptr},
    {0xFFEE, 0xFFEE, cgenie_sector_w, nullptr, nullptr},
    {0xFFEF, 0xFFEF, cgenie_data_w, nullptr, nullptr},
    {0xFFF0, 0xFFFF, MAP_NOP, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

const PortMapEntry cgenie_readport[] = {
    {0xF8, 0xF8, cgenie_sh_control_port_r},
    {0xF9, 0xF9, cgenie_sh_data_port_r},
    {0xFA, 0xFA, m6845_index_r},
    {0xFB, 0xFB, m6845_register_r},
    {0xFF, 0xFF, cgenie_port_ff_r},
    {MAP_END, 0, nullptr},
};

// Sound and the 6845 both use an index port followed by a data port, so the index must be written
// first.
const PortMapEntry cgenie_writeport[] = {
    {0xF8, 0xF8, cgenie_sh_control_port_w},
    {0xF9, 0xF9, cgenie_sh_data_port_w},
    {0xFA, 0xFA, m6845_index_w},
    {0xFB, 0xFB, m6845_register_w},
    {0xFF, 0xFF, cgenie_port_ff_w},
    {MAP_END, 0, nullptr},
};
