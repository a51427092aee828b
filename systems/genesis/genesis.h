// The Megadrive's system record, and what its units share: the two work
// RAMs, the Z80's window latch and the handlers the maps name.
#pragma once

#include <cstdint>

#include "core/memory.h"

struct SystemDriver;
struct HostFile;
struct OsdBitmap;

extern const SystemDriver genesis_driver;

// ---- Machine (genesis_machine.cpp) ---------------------------------------------
extern unsigned char genesis_sharedram[0x10000]; // the 68000's work RAM
extern unsigned char* genesis_soundram;           // 64 KB, region 2: the Z80's RAM
extern int z80_68000_latch;                      // 68000 address of the Z80's window
extern int z80_latch_bitcount;

extern const MemoryMapEntry genesis_readmem[];
extern const MemoryMapEntry genesis_writemem[];
extern const MemoryMapEntry genesis_s_readmem[];
extern const MemoryMapEntry genesis_s_writemem[];

int genesis_io_r(int offset);
void genesis_io_w(int offset, int data);
int genesis_ctrl_r(int offset);
void genesis_ctrl_w(int offset, int data);
void genesis_ramlatch_w(int offset, int data);
int genesis_s_68000_ram_r(int offset);
void genesis_s_68000_ram_w(int offset, int data);
int genesis_soundram_r(int offset);
void genesis_soundram_w(int offset, int data);
int genesis_sharedram_r(int offset);
void genesis_sharedram_w(int offset, int data);
void genesis_vdp_76489_w(int offset, int data);
int genesis_vdp_76489_r(int offset);
int genesis_interrupt();   // 6 V-blank, 4 H-blank, -1 nothing
int genesis_s_interrupt(); // the Z80's NMI, every frame
void genesis_init_machine();

// A 16-bit handler's store into two bytes: the keep mask in bits 16-31 of
// `data` protects the old bits it names.
inline void genesis_store_word(unsigned char& high, unsigned char& low, int data) {
    const unsigned keep = static_cast<unsigned>(data) >> 16;
    const unsigned old = static_cast<unsigned>(high) << 8 | low;
    const unsigned word = (old & keep) | (static_cast<unsigned>(data) & ~keep & 0xFFFF);
    high = static_cast<unsigned char>(word >> 8);
    low = static_cast<unsigned char>(word);
}
