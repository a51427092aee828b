// The Megadrive machine: the 68000's and the Z80's memory maps, the I/O
// area with the version register and the first pad, the Z80's bus request,
// the latch that places the Z80's 32 KB window into 68000 memory, and the
// two CPUs' interrupts.
#include <cstdlib>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "core/memory.h"
#include "cpu/z80/Z80.h"
#include "sound/sn76496.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_vdp.h"

unsigned char genesis_sharedram[0x10000];
unsigned char* genesis_soundram;
int z80_68000_latch;
int z80_latch_bitcount;

namespace {

int port_a_io; // the last bytes written to the two data ports
int port_b_io;

// The work RAM repeats every 64 KB below its own place.
int sharedram_mirror_r(int offset) {
    return genesis_sharedram[offset & 0xFFFF] << 8 | genesis_sharedram[(offset + 1) & 0xFFFF];
}
void sharedram_mirror_w(int offset, int data) {
    genesis_store_word(genesis_sharedram[offset & 0xFFFF], genesis_sharedram[(offset + 1) & 0xFFFF], data);
}

} // namespace

const MemoryMapEntry genesis_readmem[] = {
    {0x000000, 0x3FFFFF, MAP_ROM, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_BANK2, nullptr, nullptr},
    {0xE00000, 0xFEFFFF, sharedram_mirror_r, nullptr, nullptr},
    {0xC00014, 0xFEFFFF, MAP_NOP, nullptr, nullptr},
    {0xC00000, 0xC00003, genesis_vdp_data_r, nullptr, nullptr},
    {0xC00004, 0xC00007, genesis_vdp_ctrl_r, nullptr, nullptr},
    {0xC00008, 0xC0000B, genesis_vdp_hv_r, nullptr, nullptr},
    {0xC00010, 0xC00013, MAP_NOP, nullptr, nullptr},
    {0xA11204, 0xBFFFFF, MAP_NOP, nullptr, nullptr},
    {0xA11000, 0xA11203, genesis_ctrl_r, nullptr, nullptr},
    {0xA10000, 0xA1001F, genesis_io_r, nullptr, nullptr},
    {0xA00000, 0xA03FFF, genesis_soundram_r, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// The 0xD00000 entry gives the generic video its RAM size; its host address
// would lie far past the cartridge, so the video start supplies the RAM.
const MemoryMapEntry genesis_writemem[] = {
    {0xFF0000, 0xFFFFFF, MAP_BANK2, nullptr, nullptr},
    {0xE00000, 0xFEFFFF, sharedram_mirror_w, nullptr, nullptr},
    {0xD00000, 0xD03FFF, genesis_videoram1_w, nullptr, &videoram_size},
    {0xC00014, 0xCFFFFF, MAP_NOP, nullptr, nullptr},
    {0xC00000, 0xC00003, genesis_vdp_data_w, nullptr, nullptr},
    {0xC00004, 0xC00007, genesis_vdp_ctrl_w, nullptr, nullptr},
    {0xC00008, 0xC0000B, genesis_vdp_hv_w, nullptr, nullptr},
    {0xC00010, 0xC00013, genesis_vdp_76489_w, nullptr, nullptr},
    {0xA11204, 0xBFFFFF, MAP_NOP, nullptr, nullptr},
    {0xA11000, 0xA11203, genesis_ctrl_w, nullptr, nullptr},
    {0xA10000, 0xA1001F, genesis_io_w, nullptr, nullptr},
    {0xA07010, 0xA07013, genesis_vdp_76489_w, nullptr, nullptr},
    {0xA06000, 0xA06003, genesis_ramlatch_w, nullptr, nullptr},
    {0xA00000, 0xA03FFF, genesis_soundram_w, nullptr, nullptr},
    {0x000000, 0x3FFFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

const MemoryMapEntry genesis_s_readmem[] = {
    {0x0000, 0x3FFF, MAP_BANK1, nullptr, nullptr},
    {0x8000, 0xFFFF, genesis_s_68000_ram_r, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

const MemoryMapEntry genesis_s_writemem[] = {
    {0x0000, 0x3FFF, MAP_BANK1, nullptr, nullptr},
    {0x6000, 0x6000, genesis_ramlatch_w, nullptr, nullptr},
    {0x7F11, 0x7F11, SN76496_0_w, nullptr, nullptr},
    {0x8000, 0xFFFF, genesis_s_68000_ram_w, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

int genesis_io_r(int offset) {
    switch (offset) {
    case 0: // version: the region letter of the image's header, or the switch
        switch (readinputport(3) & 3) {
        case 1: return 0x80;
        case 2: return 0x00;
        case 3: return 0xC0;
        default: {
            const unsigned char* cart = Machine->memory_region[0];
            const int region = cart ? cart[0x1F0] : 0;
            return region == 'J' ? 0x00 : region == 'E' ? 0xC0 : 0x80;
        }
        }
    case 2:
        if (port_a_io) return readinputport(0);
        // A three-button pad answers a low select line with Up and Down where
        // they always are and 0 where Left and Right were: programs tell a
        // pad from an empty socket by those two zero bits.
        return (readinputport(0) & 0x03) | (readinputport(1) & 0x30);
    default: return 0;
    }
}

void genesis_io_w(int offset, int data) {
    if (offset == 2) port_a_io = data & 0xFF;
    else if (offset == 4) port_b_io = data & 0xFF;
}

int genesis_ctrl_r(int offset) {
    switch (offset) {
    case 0x000:
    case 0x200: return 0xFFFF;
    case 0x100: return std::rand() & 0xFFFF; // bit 0 clear: the bus is granted
    default: return 0;
    }
}

void genesis_ctrl_w(int offset, int data) {
    if (offset == 0x100) cpu_halt(1, (data & 0xFFFF) == 0x100 ? 0 : 1);
}

void genesis_ramlatch_w(int offset, int data) {
    if (offset != 0) return;
    if (z80_latch_bitcount == 0) z80_68000_latch = 0;
    z80_68000_latch |= (data & 1) << (15 + z80_latch_bitcount);
    if (++z80_latch_bitcount == 9) z80_latch_bitcount = 0;
}

int genesis_s_68000_ram_r(int offset) {
    const int a = z80_68000_latch + offset;
    const unsigned char* cart = Machine->memory_region[0];
    if (a <= 0x3FFFFF) return cart ? cart[a] : 0;
    if (a >= 0xFF0000 && a <= 0xFFFFFF) return genesis_sharedram[a - 0xFF0000];
    return 0xFF;
}

void genesis_s_68000_ram_w(int, int) {}

int genesis_soundram_r(int offset) {
    offset &= 0x3FFE;
    return genesis_soundram[offset] << 8 | genesis_soundram[offset + 1];
}
void genesis_soundram_w(int offset, int data) {
    offset &= 0x3FFE;
    genesis_store_word(genesis_soundram[offset], genesis_soundram[offset + 1], data);
}

int genesis_sharedram_r(int offset) { return genesis_sharedram[offset & 0xFFFF]; }
void genesis_sharedram_w(int offset, int data) { genesis_soundram[offset & 0xFFFF] = static_cast<unsigned char>(data); }

void genesis_vdp_76489_w(int, int data) { SN76496_0_w(0, data & 0xFF); }
int genesis_vdp_76489_r(int) { return -1; }

int genesis_interrupt() {
    if (vdp_v_interrupt) return 6;
    if (vdp_h_interrupt) return 4;
    return -1;
}

int genesis_s_interrupt() { return Z80_CAUSE_NMI; }

void genesis_init_machine() {
    cpu_bankbase[1] = genesis_soundram;
    if (ophw == 1) {
        ophw = 0xFF;
        cpu_setOPbase16(cpu_getpc());
    }
    cpu_bankbase[2] = genesis_sharedram;
    if (ophw == 2) {
        ophw = 0xFF;
        cpu_setOPbase16(cpu_getpc());
    }
    // The Z80 starts over and waits for the 68000 to release the bus.
    cpu_halt(1, 0);
    cpu_reset(1);
    cpu_halt(1, 0);
}
