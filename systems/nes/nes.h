// State the NES units share: the PPU's registers and video memory, the
// cartridge and its mapper, and the frame position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"

// ---- PPU (nes_video.cpp) ------------------------------------------------------
extern int PPU_Control0;
extern int PPU_Control1;
extern int PPU_Status;
extern int PPU_Sprite_Addr;
extern int PPU_Addr;
extern int PPU_add;
extern int PPU_Scroll_X;
extern int PPU_Scroll_Y;
extern int PPU_name_table;
extern int PPU_one_screen;
extern int PPU_tile_page;
extern int PPU_sprite_page;
extern int PPU_background_color;
extern uint8_t PPU_FirstRead;
extern uint8_t PPU_addr_toggle;
extern uint8_t PPU_scroll_toggle;
extern int PPU_scanline_effects;
extern int Mirroring;        // 1 horizontal, 2 vertical
extern int four_screen_vram;

constexpr int NES_CHR_TILES_RAM = 512;  // 16-byte tiles of the 8 KB CHR-RAM
extern int nes_vram[8];                 // first tile of each 1 KB pattern window
extern int dirtychar[NES_CHR_TILES_RAM];
extern uint8_t use_vram[NES_CHR_TILES_RAM];
extern unsigned char* VROM;             // CHR-ROM, region 1
extern unsigned char* VRAM;             // CHR-RAM, region 2
extern int nes_chr_tiles;               // tile count of the CHR-ROM decode

// ---- Cartridge and mapper (nes_mmc.cpp) ------------------------------------------
struct MmcEntry {
    int number;  // -1 ends the table
    const char* name;
    void (*write)(int offset, int data);
};
extern const MmcEntry mmc_list[];

extern uint8_t PRG_Rom;  // 16 KB PRG banks
extern uint8_t CHR_Rom;  // 8 KB CHR banks; 0: the cartridge has CHR-RAM
extern int Mapper;
extern int MMC1_extended;
extern void (*mmc_write)(int offset, int data);
extern int uses_irqs;
extern int MMC3_IRQ;
extern int MMC3_DOIRQ;
extern unsigned char* battery_ram; // host address of 0x6000, set by the write map

// Loads the image named on the command line, or the built-in test
// cartridge when none was named.
int nes_load_rom();
// The loader behind nes_load_rom, on an open image that it closes.
struct HostFile;
int nes_load_image(HostFile* f);
// The test cartridge, assembled at build time (an iNES image).
extern const unsigned char nes_testcart_image[];
extern const size_t nes_testcart_size;
int nes_id_rom(const char* name, const char* gamename);
void nes_mapper_w(int offset, int data);          // 0x8000-0xFFFF
void nes_strange_mapper_w(int offset, int data);  // 0x4100-0x5FFF
void battery_ram_w(int offset, int data);         // 0x6000-0x7FFF
void NoneWR(int offset, int data);
int Reset_Mapper(int mapper);
// A data-port write of 0xFD or 0xFE moves the MMC2 latch.
void MMC2_latch(int data);

// videoram, spriteram, dirtybuffer and tmpbitmap are the generic video's; the
// NES allocates them at its own sizes.
#include "core/generic.h"

// ---- Machine (nes_machine.cpp) ------------------------------------------------------
extern int current_scanline;
extern int current_drawline;
extern const MemoryMapEntry nes_readmem[];
extern const MemoryMapEntry nes_writemem[];
int nes_interrupt();   // once per line: 0 nothing, 1 IRQ, 2 NMI
void nes_init_machine();
int nes_IN0_r(int offset);
int nes_IN1_r(int offset);
void nes_IN0_w(int offset, int data);
void nes_IN1_w(int offset, int data);

// ---- PPU registers (nes_video.cpp) ----------------------------------------------------
int nes_ppu_r(int offset);
void nes_ppu_w(int offset, int data);
void Write_PPU(int data);
void nes_vh_sprite_dma_w(int offset, int data);
// A store into videoram that marks the tile-cache renderer's dirty flags.
void new_videoram_w(int address, int data);
int nes_vh_start();  // 0, or 1 when memory ran out (nothing kept)
void nes_vh_stop();

// ---- Rendering (nes_video.cpp) ---------------------------------------------------------
struct GfxLayout;
struct GfxDecodeEntry;
struct OsdBitmap;
extern GfxLayout nes_charlayout;  // its tile count is set by the loader
extern const GfxLayout nes_vram_charlayout;
extern const GfxDecodeEntry nes_gfxdecodeinfo[];
constexpr int NES_COLORS = 73;
extern const unsigned char nes_palette[NES_COLORS * 3];
extern const unsigned short nes_colortable[32];
void nes_vh_renderscanline(int line, int drawline);
void nes_vh_screenrefresh(OsdBitmap* bitmap);
// CHR-RAM tiles written since the last frame are decoded again.
void nes_redecode_chr_ram();

// ---- The system record (nes.cpp) ---------------------------------------------------------
struct SystemDriver;
extern const SystemDriver nes_driver;
