// The NES picture processor as the 6502 sees it.
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "systems/nes/nes.h"

int PPU_Control0;
int PPU_Control1;
int PPU_Status;
int PPU_Sprite_Addr;
int PPU_Addr;
int PPU_add = 1;
int PPU_Scroll_X;
int PPU_Scroll_Y;
int PPU_name_table = 0x2000;
int PPU_one_screen;
int PPU_tile_page;
int PPU_sprite_page;
int PPU_background_color;
uint8_t PPU_FirstRead = 1;
uint8_t PPU_addr_toggle;
uint8_t PPU_scroll_toggle;
int PPU_scanline_effects;
int Mirroring = 1;
int four_screen_vram;

int nes_vram[8];
int dirtychar[NES_CHR_TILES_RAM];
uint8_t use_vram[NES_CHR_TILES_RAM];
unsigned char* VROM;
unsigned char* VRAM;
int nes_chr_tiles = NES_CHR_TILES_RAM;

#include "core/driver.h"
#include "core/memory.h"
#include "placeholders/systems.h"

namespace {

// Registers 0-3 and 6 count as changed mid-frame up to line 238, the
// others up to 239.
bool mid_frame_early() { return current_scanline <= 238; }
bool mid_frame() { return current_scanline < 240; }

// Name-table dirty flags of the tile-cache renderer, one buffer per table.
unsigned char* dirtybuffer2;
unsigned char* dirtybuffer3;
unsigned char* dirtybuffer4;
constexpr int NAME_TILES = 960;

unsigned char* name_table_flags(int n) {
    switch (n) {
    case 0: return dirtybuffer;
    case 1: return dirtybuffer2;
    case 2: return dirtybuffer3;
    default: return dirtybuffer4;
    }
}

void store(int address, int data, bool tile_cache) {
    if (videoram == nullptr) return;
    if (tile_cache) new_videoram_w(address, data);
    else videoram[address] = static_cast<unsigned char>(data);
}

void free_video_memory() {
    for (unsigned char** p : {&videoram, &spriteram, &dirtybuffer, &dirtybuffer2, &dirtybuffer3, &dirtybuffer4}) {
        std::free(*p);
        *p = nullptr;
    }
}

} // namespace

int nes_ppu_r(int offset) {
    switch (offset & 7) {
    case 0: return PPU_Control0;
    case 1: return PPU_Control1;
    case 2: {
        const int status = PPU_Status;
        PPU_Status &= 0x80;
        PPU_addr_toggle = PPU_scroll_toggle = 0;
        return status;
    }
    case 3:
    case 4: return PPU_Sprite_Addr;
    case 5: return 0;
    case 6: return PPU_Addr;
    default: {
        if (PPU_FirstRead) {
            PPU_FirstRead--;
            return 0;
        }
        const int a = PPU_Addr & 0x3FFF;
        int value = 0;
        if (CHR_Rom && a < 0x2000 && VROM) value = VROM[16 * nes_vram[a >> 10] + (a & 0x3FF)];
        else if (videoram) value = videoram[a];
        PPU_Addr += PPU_add;
        return value;
    }
    }
}

void nes_ppu_w(int offset, int data) {
    switch (offset & 7) {
    case 0:
        if (mid_frame_early() && data != PPU_Control0) PPU_scanline_effects = 1;
        PPU_Control0 = data;
        PPU_name_table = 0x2000 | ((data & 3) << 10);
        PPU_tile_page = (data & 0x10) ? 4 : 0;
        PPU_sprite_page = (data & 0x08) ? 4 : 0;
        PPU_add = (data & 0x04) ? 32 : 1;
        break;
    case 1:
        if (mid_frame_early() && data != PPU_Control1) PPU_scanline_effects = 1;
        PPU_Control1 = data;
        break;
    case 2:
        if (mid_frame_early() && data != PPU_Status) PPU_scanline_effects = 1;
        PPU_Status = data;
        break;
    case 3:
        if (mid_frame_early() && data != PPU_Sprite_Addr) PPU_scanline_effects = 1;
        PPU_Sprite_Addr = data & 0xFF;
        break;
    case 4:
        if (spriteram) {
            if (mid_frame() && data != spriteram[PPU_Sprite_Addr]) PPU_scanline_effects = 1;
            spriteram[PPU_Sprite_Addr] = static_cast<unsigned char>(data);
        }
        PPU_Sprite_Addr = (PPU_Sprite_Addr + 1) & 0xFF;
        break;
    case 5:
        if (PPU_scroll_toggle == 0) {
            if (data != PPU_Scroll_X && mid_frame()) PPU_scanline_effects = 1;
            PPU_Scroll_X = data;
        } else if (current_scanline >= 240) {
            PPU_Scroll_Y = data >= 240 ? data - 256 : data;
        }
        PPU_scroll_toggle ^= 1;
        break;
    case 6:
        if (PPU_addr_toggle == 0) {
            PPU_Addr = (PPU_Addr & 0xFF) | (data << 8);
        } else {
            PPU_Addr = (PPU_Addr & 0xFF00) | data;
            if (!(PPU_Status & 0x80) && mid_frame_early() && readinputport(3)) {
                const int a = PPU_Addr;
                current_drawline = 0;
                PPU_Scroll_X = (a << 3) & 0xF8;
                PPU_Scroll_Y = ((a >> 2) & 0xF8) + ((a >> 12) & 3);
                PPU_name_table = 0x2000 | (a & 0xC00);
            }
        }
        PPU_FirstRead = 1;
        PPU_addr_toggle ^= 1;
        break;
    default:
        if (PPU_Status & 0x10) break;
        if (mid_frame()) PPU_scanline_effects = 1;
        Write_PPU(data);
        break;
    }
}

void Write_PPU(int data) {
    const int a = PPU_Addr & 0x3FFF;
    PPU_Addr = a;
    if (a < 0x2000) {
        if (VRAM) VRAM[a] = static_cast<unsigned char>(data);
        dirtychar[a >> 4] = 1;
    }
    if (Mapper == 9) MMC2_latch(data);
    const bool tile_cache = readinputport(2) != 0;
    store(a, data, tile_cache);
    if ((a & 0x2000) && !four_screen_vram) {
        if (Mirroring & 2) store(a ^ 0x800, data, tile_cache);
        if (Mirroring & 1) store(a ^ 0x400, data, tile_cache);
    }
    if (!tile_cache && a >= 0x3000 && a <= 0x3EFF) store(a & 0x2FFF, data, false);
    if (a >= 0x3F00) {
        const int v = data & 0x3F;
        const bool pens = Machine->colortable && Machine->pens;
        if (a & 3) {
            if (pens) Machine->colortable[a & 0x1F] = Machine->pens[v];
        } else if ((a & 0xF) == 0) {
            PPU_background_color = v;
            if (pens)
                for (int i = 0; i < 32; i += 4) Machine->colortable[i] = Machine->pens[v];
        }
    }
    PPU_Addr += PPU_add;
}

void nes_vh_sprite_dma_w(int, int data) {
    if (spriteram) std::memcpy(spriteram, RAM + ((data & 0xFF) << 8), 256);
}

void new_videoram_w(int address, int data) {
    if (address >= 0x2000 && address <= 0x2FFF && videoram[address] != data) {
        unsigned char* flags = name_table_flags((address >> 10) & 3);
        const int i = address & 0x3FF;
        if (flags && i < NAME_TILES) {
            flags[i] = 1;
        } else if (flags) {
            // An attribute byte colours a 4 x 4 block of tiles; the last row
            // of blocks is cut by the table's 30 rows.
            const int a = i - NAME_TILES;
            const int first = 4 * (a & 7) + 128 * (a >> 3);
            for (int row = 0; row < 4; row++)
                for (int col = 0; col < 4; col++) {
                    const int tile = first + 32 * row + col;
                    if (tile < NAME_TILES) flags[tile] = 1;
                }
        }
    }
    videoram[address] = static_cast<unsigned char>(data);
}

int nes_vh_start() {
    // Zeroed, so that the first frames do not show heap contents.
    videoram = static_cast<unsigned char*>(std::calloc(0x4000, 1));
    spriteram = static_cast<unsigned char*>(std::calloc(256, 1));
    dirtybuffer = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    dirtybuffer2 = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    dirtybuffer3 = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    dirtybuffer4 = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    if (!videoram || !spriteram || !dirtybuffer || !dirtybuffer2 || !dirtybuffer3 || !dirtybuffer4) {
        free_video_memory();
        return 1;
    }
    for (int n = 0; n < 4; n++) std::memset(name_table_flags(n), 1, NAME_TILES);
    std::memset(dirtychar, 0, sizeof dirtychar);
    return 0;
}

void nes_vh_stop() { free_video_memory(); }
