// The ColecoVision machine: its memory and port maps, the controllers, the
// frame interrupt and the loader of the BIOS and the cartridge.
#include <cstdio>
#include <cstdlib>

#include "chips/TMS9928A.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/hostrecords.h"
#include "host/osdepend.h"
#include "sound/sn76496.h"
#include "systems/coleco/coleco.h"

unsigned char* coleco_rom;
unsigned char* coleco_ram;
unsigned char* coleco_cartridge_rom;

namespace {

// The full 64 KB address space of the Z80, so a CPU address is also an index into the image.
constexpr int IMAGE = 0x10000;
constexpr int BIOS_SIZE = 0x2000;
constexpr int CARTRIDGE = 0x8000;
constexpr int CARTRIDGE_MAX = 0x8000;
constexpr int RAM_BASE = 0x6000;
constexpr int RAM_SIZE = 0x400;
constexpr int RAM_SPAN = 0x2000; // 0x6000-0x7FFF

int JoyMode; // 0 keypad, 1 joystick; a reset keeps it

// The first key down, in the keypad's wiring order, and the second port's
// high bits (the side button among them).
int keypad_code(int k, int j) {
    // Indexed by key bit: 0-7 come from the first keypad port, 8-11 from the low four bits of the
    // second. The order must match the bits in coleco_input_ports.
    static const unsigned char codes[12] = {0x0A, 0x0D, 0x07, 0x0C, 0x02, 0x03, 0x0E, 0x05, 0x01, 0x0B, 0x06, 0x09};
    // Joins both ports into one 12-bit word in which a 0 bit is a key held down. With k = 0xFF and
    // j = 0xFB the word is 0xBFF, bit 10 is clear, and the result is 0xF0 | codes[10] = 0xF6.
    const int keys = k | (j & 0x0F) << 8;
    // Stands for no key down; no entry of the table has this value.
    int code = 0x0F;
    // The scan stops at the lowest clear bit, so of two held keys only one is reported.
    for (int bit = 0; bit < 12; bit++)
        if (!(keys >> bit & 1)) {
            code = codes[bit];
            break;
        }
    return (j & 0xF0) | code;
}

// Accepts the two marker bytes in either order. The caller must have read both first.
bool cartridge_header(const unsigned char* p) {
    return (p[0] == 0x55 && p[1] == 0xAA) || (p[0] == 0xAA && p[1] == 0x55);
}

// Shared exit of the loader once the BIOS file is open: closes what is open and gives the loader's
// failure value. The cartridge may be null, the BIOS may not.
int fail(HostFile* bios, HostFile* cart) {
    osd_fclose(bios);
    if (cart) osd_fclose(cart);
    return 1;
}

} // namespace

// Each map entry spans 0x400 bytes, so the offset is 0-0x3FF whichever copy is addressed, and the
// first copy answers for all.
int coleco_ram_r(int offset) { return coleco_ram[offset]; }

// The program may run code from any of the eight copies, and opcodes are
// fetched from the image itself, so every copy holds the byte.
void coleco_ram_w(int offset, int data) {
    // A write to 0x6405 arrives as offset 5 and is stored at 0x6005, 0x6405 and so on up to
    // 0x7C05. An offset below RAM_SIZE keeps the last store within 0x7FFF.
    for (int copy = 0; copy < RAM_SPAN; copy += RAM_SIZE)
        coleco_ram[copy + offset] = static_cast<unsigned char>(data);
}

// Only the lowest port bit counts, so the pair repeats through 0xA0-0xBF: even ports reach video
// RAM, odd ones the register side.
int coleco_VDP_r(int offset) { return (offset & 1) ? TMS9928A_register_r() : TMS9928A_vram_r(); }

void coleco_VDP_w(int offset, int data) {
    if (offset & 1) TMS9928A_register_w(data);
    else TMS9928A_vram_w(data);
}

// The write itself is the switch and its data is ignored. The mode covers both controllers and
// holds until the other port range is written.
void coleco_paddle_toggle_1_w(int, int) { JoyMode = 0; }
void coleco_paddle_toggle_2_w(int, int) { JoyMode = 1; }

int coleco_paddle_r(int offset) {
    // Bit 1 of the port picks the controller: 0xFC is offset 0x1C and reads ports 0-2, 0xFF is
    // offset 0x1F and reads ports 3-5.
    const int first = (offset & 2) ? 3 : 0;
    if (JoyMode) return readinputport(first + 2);
    return keypad_code(readinputport(first), readinputport(first + 1));
}

// The machine has no maskable interrupt source.
int coleco_interrupt() { return TMS9928A_interrupt() ? nmi_interrupt() : ignore_interrupt(); }

// RAM is split into eight entries, not one of 0x2000 bytes, so that the handlers see offsets
// within a single copy.
const MemoryMapEntry coleco_readmem[] = {
    {0x0000, 0x1FFF, MAP_ROM, nullptr, nullptr},
    {0x6000, 0x63FF, coleco_ram_r, nullptr, nullptr},
    {0x6400, 0x67FF, coleco_ram_r, nullptr, nullptr},
    {0x6800, 0x6BFF, coleco_ram_r, nullptr, nullptr},
    {0x6C00, 0x6FFF, coleco_ram_r, nullptr, nullptr},
    {0x7000, 0x73FF, coleco_ram_r, nullptr, nullptr},
    {0x7400, 0x77FF, coleco_ram_r, nullptr, nullptr},
    {0x7800, 0x7BFF, coleco_ram_r, nullptr, nullptr},
    {0x7C00, 0x7FFF, coleco_ram_r, nullptr, nullptr},
    {0x8000, 0xFFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

const MemoryMapEntry coleco_writemem[] = {
    {0x0000, 0x1FFF, MAP_ROM, nullptr, nullptr},
    {0x6000, 0x63FF, coleco_ram_w, nullptr, nullptr},
    {0x6400, 0x67FF, coleco_ram_w, nullptr, nullptr},
    {0x6800, 0x6BFF, coleco_ram_w, nullptr, nullptr},
    {0x6C00, 0x6FFF, coleco_ram_w, nullptr, nullptr},
    {0x7000, 0x73FF, coleco_ram_w, nullptr, nullptr},
    {0x7400, 0x77FF, coleco_ram_w, nullptr, nullptr},
    {0x7800, 0x7BFF, coleco_ram_w, nullptr, nullptr},
    {0x7C00, 0x7FFF, coleco_ram_w, nullptr, nullptr},
    {0x8000, 0xFFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

const PortMapEntry coleco_readport[] = {
    {0xA0, 0xBF, coleco_VDP_r},
    {0xE0, 0xFF, coleco_paddle_r},
    {MAP_END, 0, nullptr},
};

// The ranges at 0xE0-0xFF serve two devices: reads there go to the controllers, writes to the
// sound chip.
const PortMapEntry coleco_writeport[] = {
    {0x80, 0x9F, coleco_paddle_toggle_1_w},
    {0xA0, 0xBF, coleco_VDP_w},
    {0xC0, 0xDF, coleco_paddle_toggle_2_w},
    {0xE0, 0xFF, SN76496_0_w},
    {MAP_END, 0, nullptr},
};

int coleco_load_rom() {
    const char* system = Machine->gamedrv->name;
    HostFile* bios = osd_fopen(system, "COLECO.ROM", FILETYPE_IMAGE, 0);
    if (!bios) {
        printf("Coleco - Unable to locate COLECO.ROM\n");
        return 1;
    }
    HostFile* cart = nullptr;
    if (rom_name[0][0]) {
        cart = osd_fopen(system, rom_name[0], FILETYPE_IMAGE, 0);
        if (!cart) {
            printf("Coleco - Unable to locate cartridge: %s\n", rom_name[0]);
            return fail(bios, nullptr);
        }
    } else {
        printf("Coleco - warning: no cartridge specified!\n");
    }
    // Reached only after the files have opened, so a missing file leaves the earlier regions
    // untouched.
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    // Zeroed, so whatever a short BIOS or cartridge does not fill reads as 0.
    auto* image = static_cast<unsigned char*>(std::calloc(IMAGE, 1));
    if (!image) {
        printf("Coleco - RAM allocation failed on cartridge load!\n");
        return fail(bios, cart);
    }
    // Recorded at once: a failed load leaves it to the machine's shutdown.
    new_memory_region(0, image, IMAGE);
    // ROM and RAM name the same block, which is why a RAM write is also seen by opcode fetches.
    ROM = RAM = coleco_rom = image;
    coleco_ram = image + RAM_BASE;
    coleco_cartridge_rom = image + CARTRIDGE;

    // A BIOS shorter than 8 KB still runs as far as it goes.
    osd_fread(bios, image, BIOS_SIZE);
    if (cart) {
        const int got = osd_fread(cart, coleco_cartridge_rom, CARTRIDGE_MAX);
        unsigned char more;
        // A full read cannot tell an exact 32 KB file from a longer one, so one more byte is
        // tried; getting it means the file is too large.
        if (got == CARTRIDGE_MAX && osd_fread(cart, &more, 1) == 1) {
            printf("Coleco - cartridge %s is larger than 32 KB\n", rom_name[0]);
            return fail(bios, cart);
        }
        // The length test comes first, so a file of 0 or 1 bytes is refused without trusting the
        // zero fill.
        if (got < 2 || !cartridge_header(coleco_cartridge_rom)) {
            printf("Coleco - %s is not a ColecoVision cartridge\n", rom_name[0]);
            return fail(bios, cart);
        }
        osd_fclose(cart);
    }
    osd_fclose(bios);
    return 0;
}

int coleco_id_rom(const char* name, const char* gamename) {
    // No name counts as a match because the loader also accepts running without a cartridge.
    if (!gamename || !gamename[0]) return 1;
    HostFile* f = osd_fopen(name, gamename, FILETYPE_IMAGE, 0);
    if (!f) return 0;
    unsigned char header[2];
    const int got = osd_fread(f, header, 2);
    osd_fclose(f);
    return got == 2 && cartridge_header(header) ? 1 : 0;
}
