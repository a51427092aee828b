// The TRS-80 machines: the ROM and character generator load, the memory and
// port maps of both models and port 0xFF (cassette, sound and line width).
#include <cstdlib>
#include <cstring>

#include "chips/wd179x.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "sound/dac.h"
#include "systems/trs80/trs80.h"
#include "systems/trs80/trs80_storage.h"
#include "systems/z80home/z80home.h"

namespace {

// Loads the ROM, the font and an optional program into two memory regions, then serves the Z80
// through the maps at the end, which route addresses and ports to handlers here and in the disc,
// keyboard, interrupt and video units. The loader has to succeed before the maps are of use, since
// it sets ROM and RAM. Port 0xFF joins the rest together: the byte kept here gives the sound or
// tape output, the line width the video unit asks for and the cassette bit a program reads back.
uint8_t port_ff; // last port 0xFF write; bit 7 is also the cassette input latch

// Mask of the "Virtual Tape" switch in input port 0; it must match the entry in trs80_input_ports.
constexpr int SWITCH_TAPE = 0x20;
// The whole 16-bit address space, so an address serves directly as an offset into the image.
constexpr int MEMORY_SIZE = 0x10000;
// A failure frees both, made or not; only the missing files' lines are
// logged as well.
constexpr int REGIONS = 2;

// The cassette output's level for the two output bits.
constexpr int cassette_level[4] = {46, 0, 85, 0};

// Reads exactly `length` bytes of `name` into `to`: 0, or the code for a
// missing (first) or short (second) file.
int read_whole(const char* name, unsigned char* to, int length, int missing, int shorter) {
    HostFile* f = osd_fopen(Machine->gamedrv->name, name, FILETYPE_IMAGE, 0);
    if (f == nullptr) return missing;
    // Asks for no more than `length` bytes, so a longer file passes and its tail is ignored.
    const int n = osd_fread(f, to, length);
    // Closed before the count is judged, so the short file's path leaves no handle open.
    osd_fclose(f);
    return n == length ? 0 : shorter;
}

} // namespace

int trs80_rom_load() {
    // Without this, a second run would start with the line width and cassette bit of the one
    // before.
    port_ff = 0;
    trs80_irq_status_r(0); // no interrupt pending from an earlier run
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    // Cleared memory, because the ROM fills only the first 0x3000 bytes and the rest would
    // otherwise start with random contents.
    auto* memory = static_cast<unsigned char*>(std::calloc(MEMORY_SIZE, 1));
    if (memory == nullptr) return load_failed(1, "TRS80: out of memory\n", false, REGIONS);
    // Registered before the first file is read, so that load_failed can free it on each later
    // failure.
    new_memory_region(0, memory, MEMORY_SIZE);
    switch (read_whole("trs80.rom", memory, TRS80_ROM_SIZE, 2, 3)) {
    case 2: return load_failed(2, "TRS80.ROM not found!\n", true, REGIONS);
    case 3: return load_failed(3, "TRS80.ROM is shorter than 12 KB\n", false, REGIONS);
    default: break;
    }
    // One image serves as both, with ROM at 0x0000 and RAM from 0x4000 at their own addresses.
    ROM = RAM = memory;
    // Needs no clearing: read_whole either fills all 0xC00 bytes or the load fails.
    auto* font = static_cast<unsigned char*>(std::malloc(TRS80_FONT_SIZE));
    if (font == nullptr) return load_failed(4, "TRS80: out of memory\n", false, REGIONS);
    new_memory_region(1, font, TRS80_FONT_SIZE);
    switch (read_whole("trs80.fnt", font, TRS80_FONT_SIZE, 5, 6)) {
    case 5: return load_failed(5, "TRS80.FNT not found!\n", true, REGIONS);
    case 6: return load_failed(6, "TRS80.FNT is shorter than 3 KB\n", false, REGIONS);
    default: break;
    }
    HostFile* program = osd_fopen(Machine->gamedrv->name, rom_name[0], FILETYPE_IMAGE, 0);
    // The program is optional; without one the machine starts from its ROM alone, which counts as
    // success.
    if (program == nullptr) return 0;
    const int result = trs80_cmd_load(program);
    osd_fclose(program);
    // Passes the reader's own code on, after freeing both regions; the file is already closed.
    return result == 0 ? 0 : load_failed(result, "", false, REGIONS);
}

int trs80_rom_id(const char*, const char*) { return 1; }

void trs80_init_machine() {
    // Gives the interrupt latch its way to the CPU.
    trs80_connect_interrupts(cpu_cause_interrupt);
    wd179x_init(1);
    trs80_probe_at_next_select();
}

void trs80_shutdown_machine() {
    trs80::tape_put_close();
    wd179x_stop_drive();
}

int trs80_port_xx_r(int) { return 0xFF; }

// Acts on the bits that differ from the last write, so repeating a value gives no new sound and no
// redraw. From 0x01, a write of 0x09 changes only bit 3 and marks the cells; a write of 0x02 then
// changes bits 0, 1 and 3, sends level 85 and marks them again.
void trs80_port_ff_w(int, int data) {
    const int changed = port_ff ^ data;
    if (changed & 0x03) {
        // The output bits go to the virtual tape or to the DAC, never to both.
        if (readinputport(0) & SWITCH_TAPE) trs80::tape_port_ff_w(data);
        else DAC_data_w(0, cassette_level[data & 3]);
    }
    // Each cell looks different at the other width, though its byte is the same, so all are
    // marked. The test covers a write made while there is no dirty buffer.
    if ((changed & 0x08) && dirtybuffer) std::memset(dirtybuffer, 1, TRS80_CELLS);
    // Replaces bit 7 too, so a write with that bit clear resets the cassette latch.
    port_ff = static_cast<uint8_t>(data);
}

int trs80_port_ff_r(int) {
    // Sets the latch but never clears it, so the bit stays up over repeated reads until a write to
    // the port.
    if ((readinputport(0) & SWITCH_TAPE) && trs80::tape_port_ff_r()) port_ff |= 0x80;
    // Bit 3 comes back as bit 6, since 0x08 << 3 is 0x40: with double width on and the latch set,
    // the result is 0xC0. The other bits read as 0.
    return (port_ff & 0x80) | ((port_ff & 0x08) << 3);
}

// Gives 8 or 0, so test it for non-zero and do not compare it with 1.
int trs80_double_width() { return port_ff & 0x08; }

int trs80_printer_r(int) { return 0; }
void trs80_printer_w(int, int) {}

// ---- Maps ---------------------------------------------------------------------------

const MemoryMapEntry trs80_readmem_model1[] = {
    {0x0000, 0x2FFF, MAP_ROM, nullptr, nullptr},
    {0x3000, 0x37DF, MAP_NOP, nullptr, nullptr},
    {0x37E0, 0x37E3, trs80_irq_status_r, nullptr, nullptr},
    {0x37E4, 0x37E7, MAP_NOP, nullptr, nullptr},
    {0x37E8, 0x37EB, trs80_printer_r, nullptr, nullptr},
    {0x37EC, 0x37EC, trs80_status_r, nullptr, nullptr},
    {0x37ED, 0x37ED, trs80_track_r, nullptr, nullptr},
    {0x37EE, 0x37EE, trs80_sector_r, nullptr, nullptr},
    {0x37EF, 0x37EF, trs80_data_r, nullptr, nullptr},
    {0x37F0, 0x37FF, MAP_NOP, nullptr, nullptr},
    {0x3800, 0x38FF, trs80_keyboard_r, nullptr, nullptr},
    {0x3900, 0x3BFF, MAP_NOP, nullptr, nullptr},
    {0x3C00, 0x3FFF, trs80_videoram_r, &videoram, nullptr},
    {0x4000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// Not a mirror of the read map: 0x37E0-0x37E3 reads the interrupt status but writes to
// trs80_motor_w, and the keyboard's 0x3800-0x38FF falls within a range that ignores writes. Video
// RAM covers 0x400 bytes, one for each of the TRS80_CELLS.
const MemoryMapEntry trs80_writemem_model1[] = {
    {0x0000, 0x2FFF, MAP_ROM, nullptr, nullptr},
    {0x3000, 0x37DF, MAP_NOP, nullptr, nullptr},
    {0x37E0, 0x37E3, trs80_motor_w, nullptr, nullptr},
    {0x37E4, 0x37E7, MAP_NOP, nullptr, nullptr},
    {0x37E8, 0x37EB, trs80_printer_w, nullptr, nullptr},
    {0x37EC, 0x37EC, trs80_command_w, nullptr, nullptr},
    {0x37ED, 0x37ED, trs80_track_w, nullptr, nullptr},
    {0x37EE, 0x37EE, trs80_sector_w, nullptr, nullptr},
    {0x37EF, 0x37EF, trs80_data_w, nullptr, nullptr},
    {0x37F0, 0x3BFF, MAP_NOP, nullptr, nullptr},
    {0x3C00, 0x3FFF, trs80_videoram_w, &videoram, nullptr},
    {0x4000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// Ports below 0xFF all read as 0xFF; the disc registers are in memory on this model.
const PortMapEntry trs80_readport_model1[] = {
    {0x00, 0xFE, trs80_port_xx_r},
    {0xFF, 0xFF, trs80_port_ff_r},
    {MAP_END, 0, nullptr},
};

const PortMapEntry trs80_writeport_model1[] = {
    {0xFF, 0xFF, trs80_port_ff_w},
    {MAP_END, 0, nullptr},
};

// The Model III's 0x3000-0x37FF is ROM space past the 12 KB the loader
// reads; 0x3900-0x3BFF has no entry and reaches the memory image.
const MemoryMapEntry trs80_readmem_model3[] = {
    {0x0000, 0x37FF, MAP_ROM, nullptr, nullptr},
    {0x3800, 0x38FF, trs80_keyboard_r, nullptr, nullptr},
    {0x3C00, 0x3FFF, trs80_videoram_r, &videoram, nullptr},
    {0x4000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

const MemoryMapEntry trs80_writemem_model3[] = {
    {0x0000, 0x37FF, MAP_ROM, nullptr, nullptr},
    {0x3800, 0x38FF, MAP_NOP, nullptr, nullptr},
    {0x3C00, 0x3FFF, trs80_videoram_w, &videoram, nullptr},
    {0x4000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// 0xF0-0xF3 use the same four handlers, in the same order, as the Model I's 0x37EC-0x37EF.
const PortMapEntry trs80_readport_model3[] = {
    {0xE0, 0xE3, trs80_irq_status_r},
    {0xF0, 0xF0, trs80_status_r},
    {0xF1, 0xF1, trs80_track_r},
    {0xF2, 0xF2, trs80_sector_r},
    {0xF3, 0xF3, trs80_data_r},
    {0xFF, 0xFF, trs80_port_ff_r},
    {MAP_END, 0, nullptr},
};

// 0xF4 takes the place of the Model I's 0x37E0-0x37E3 for trs80_motor_w. Port 0xFF shares its
// handler with the Model I, so sound, tape and line width behave alike on both.
const PortMapEntry trs80_writeport_model3[] = {
    {0xE0, 0xE3, trs80_irq_mask_w},
    {0xF0, 0xF0, trs80_command_w},
    {0xF1, 0xF1, trs80_track_w},
    {0xF2, 0xF2, trs80_sector_w},
    {0xF3, 0xF3, trs80_data_w},
    {0xF4, 0xF4, trs80_motor_w},
    {0xFF, 0xFF, trs80_port_ff_w},
    {MAP_END, 0, nullptr},
};
