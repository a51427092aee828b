// The NES picture processor as the 6502 sees it.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/common.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/nes/nes.h"

// Controls 0 and 1 keep the last byte written, so reads give it back and a write can be compared
// with the old value.
int PPU_Control0;
int PPU_Control1;
int PPU_Status;
int PPU_Sprite_Addr;
// Can run past 0x3FFF, since data reads advance it without masking. Users mask it with 0x3FFF, and
// Write_PPU also stores the masked value back.
int PPU_Addr;
int PPU_add = 1;
int PPU_Scroll_X;
// Can be negative: written values of 240 to 255 are kept as value minus 256. The line renderer
// draws nothing while drawline plus this is below 0.
int PPU_Scroll_Y;
int PPU_name_table = 0x2000;
// Zero means off. Otherwise it is itself the name-table base for the line renderer, which then
// never switches tables at an edge.
int PPU_one_screen;
int PPU_tile_page;
int PPU_sprite_page;
int PPU_background_color;
// Set by each write to register 6. The next data read uses it up, returning 0 and leaving the
// address where it is.
uint8_t PPU_FirstRead = 1;
uint8_t PPU_addr_toggle;
uint8_t PPU_scroll_toggle;
int PPU_scanline_effects;
// Bit 0 copies a name-table write to address ^ 0x400, bit 1 to address ^ 0x800. Ignored when
// four_screen_vram is set.
int Mirroring = 1;
int four_screen_vram;

// First tile number of each 1 KB bank of pattern space. A bank holds 64 tiles of 16 bytes; entries
// 0-3 serve the lower 4 KB and 4-7 the upper.
int nes_vram[8];
// One flag per 16-byte pattern, raised by Write_PPU and lowered by nes_redecode_chr_ram once the
// tile has been handled.
int dirtychar[NES_CHR_TILES_RAM];
uint8_t use_vram[NES_CHR_TILES_RAM];
unsigned char* VROM;
unsigned char* VRAM;
int nes_chr_tiles = NES_CHR_TILES_RAM;


namespace {

// Registers 0-3 and 6 count as changed mid-frame up to line 238, the
// others up to 239.
bool mid_frame_early() { return current_scanline <= 238; }
bool mid_frame() { return current_scanline < 240; }

// Name-table dirty flags of the tile-cache renderer, one buffer per table.
unsigned char* dirtybuffer2;
unsigned char* dirtybuffer3;
unsigned char* dirtybuffer4;
// 32 columns by 30 rows. The other 64 bytes of each 1 KB table are attributes and have no flags of
// their own.
constexpr int NAME_TILES = 960;

unsigned char* name_table_flags(int n) {
    switch (n) {
    case 0: return dirtybuffer;
    case 1: return dirtybuffer2;
    case 2: return dirtybuffer3;
    default: return dirtybuffer4;
    }
}

// Writes made while no video memory is allocated are dropped here, so new_videoram_w can rely on a
// valid videoram.
void store(int address, int data, bool tile_cache) {
    if (videoram == nullptr) return;
    if (tile_cache) new_videoram_w(address, data);
    else videoram[address] = static_cast<unsigned char>(data);
}

// Nulling each pointer makes a second call harmless and lets nes_vh_start use this after a partial
// allocation. The null tests elsewhere depend on it too.
void free_video_memory() {
    if (tmpbitmap) osd_free_bitmap(tmpbitmap);
    tmpbitmap = nullptr;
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
        // After a status read the next write to register 5 is again the X scroll, and the next to
        // register 6 the high address byte.
        PPU_addr_toggle = PPU_scroll_toggle = 0;
        return status;
    }
    case 3:
    case 4: return PPU_Sprite_Addr;
    case 5: return 0;
    case 6: return PPU_Addr;
    default: {
        // Stands in for the delayed data read of the hardware: programs throw away the first byte
        // after setting an address. PPU_Addr must not advance here, or the second read would skip
        // a byte.
        if (PPU_FirstRead) {
            PPU_FirstRead--;
            return 0;
        }
        const int a = PPU_Addr & 0x3FFF;
        int value = 0;
        // The bank entry counts tiles, hence the factor 16. With a = 0x0412 and nes_vram[1] = 64
        // the byte read is VROM[1024 + 0x12].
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
        // The low two bits pick one of four tables 0x400 apart: data 2 gives 0x2800.
        PPU_name_table = 0x2000 | ((data & 3) << 10);
        // The value 4 is an offset into nes_vram that selects its upper four banks.
        PPU_tile_page = (data & 0x10) ? 4 : 0;
        PPU_sprite_page = (data & 0x08) ? 4 : 0;
        // A step of 32 moves down one row in a name table, so a program can fill a column.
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
        // Wraps from 255 to 0, which keeps the index inside the 256 bytes of spriteram.
        PPU_Sprite_Addr = (PPU_Sprite_Addr + 1) & 0xFF;
        break;
    case 5:
        if (PPU_scroll_toggle == 0) {
            if (data != PPU_Scroll_X && mid_frame()) PPU_scanline_effects = 1;
            PPU_Scroll_X = data;
        } else if (current_scanline >= 240) {
            // For example 248 becomes -8.
            PPU_Scroll_Y = data >= 240 ? data - 256 : data;
        }
        PPU_scroll_toggle ^= 1;
        break;
    case 6:
        if (PPU_addr_toggle == 0) {
            PPU_Addr = (PPU_Addr & 0xFF) | (data << 8);
        } else {
            PPU_Addr = (PPU_Addr & 0xFF00) | data;
            // Mid-frame, with port 3 on, a completed address also sets the scroll. Bits 0-4 are
            // the tile column, 5-9 the row, 10-11 the table and 12-13 the fine Y. 0x2465 gives X =
            // 5 * 8 = 40, Y = 3 * 8 + 2 = 26 and table 0x2400.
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
        // While this status bit is set the byte is lost and the address does not advance.
        if (PPU_Status & 0x10) break;
        if (mid_frame()) PPU_scanline_effects = 1;
        Write_PPU(data);
        break;
    }
}

// Stores one byte at PPU_Addr, with its mirrors and palette effects, then advances the address.
// The advance comes last, so MMC2_latch runs while PPU_Addr still points at this byte.
void Write_PPU(int data) {
    const int a = PPU_Addr & 0x3FFF;
    PPU_Addr = a;
    if (a < 0x2000) {
        if (VRAM) VRAM[a] = static_cast<unsigned char>(data);
        // Sixteen bytes make a tile, so a write to 0x0123 marks tile 0x12.
        dirtychar[a >> 4] = 1;
    }
    if (Mapper == 9) MMC2_latch(data);
    const bool tile_cache = readinputport(2) != 0;
    store(a, data, tile_cache);
    if ((a & 0x2000) && !four_screen_vram) {
        if (Mirroring & 2) store(a ^ 0x800, data, tile_cache);
        if (Mirroring & 1) store(a ^ 0x400, data, tile_cache);
    }
    // 0x3000-0x3EFF repeats the name tables: 0x3123 also lands at 0x2123, where the line renderer
    // looks.
    if (!tile_cache && a >= 0x3000 && a <= 0x3EFF) store(a & 0x2FFF, data, false);
    if (a >= 0x3F00) {
        const int v = data & 0x3F;
        const bool pens = Machine->colortable && Machine->pens;
        // Entries whose low two bits are set are ordinary colours. Of the rest only 0x3F00 and
        // 0x3F10, and their repeats, set the background colour, which goes into entry 0 of all
        // eight groups of four. The others change videoram alone.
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

// Copies a whole 256-byte page of RAM: data 2 copies from 0x200. PPU_Sprite_Addr is neither used
// nor changed.
void nes_vh_sprite_dma_w(int, int data) {
    if (spriteram) std::memcpy(spriteram, RAM + ((data & 0xFF) << 8), 256);
}

// Compares with the old byte before storing, so rewriting the same value causes no redraw. Only
// 0x2000-0x2FFF has dirty flags.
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
            // Attribute byte 9 gives 4 + 128 = 132, which is row 4, column 4. Byte 56 starts at
            // 896, row 28, so only two of its four rows exist.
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

// Returns 0 on success. On failure it returns 1 with everything freed again, so no partial state
// remains.
int nes_vh_start() {
    // Zeroed, so that the first frames do not show heap contents.
    videoram = static_cast<unsigned char*>(std::calloc(0x4000, 1));
    spriteram = static_cast<unsigned char*>(std::calloc(256, 1));
    dirtybuffer = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    dirtybuffer2 = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    dirtybuffer3 = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    dirtybuffer4 = static_cast<unsigned char*>(std::malloc(NAME_TILES));
    // Room for the four 256 x 240 name tables, two across and two down.
    tmpbitmap = osd_new_bitmap(512, 480, Machine->scrbitmap ? Machine->scrbitmap->depth : 8);
    if (!videoram || !spriteram || !dirtybuffer || !dirtybuffer2 || !dirtybuffer3 || !dirtybuffer4 || !tmpbitmap) {
        free_video_memory();
        return 1;
    }
    // All flags start raised, so the first refresh in tile-cache mode draws every tile.
    for (int n = 0; n < 4; n++) std::memset(name_table_flags(n), 1, NAME_TILES);
    std::memset(dirtychar, 0, sizeof dirtychar);
    return 0;
}

void nes_vh_stop() { free_video_memory(); }

// ---- Rendering ------------------------------------------------------------------------

GfxLayout nes_charlayout = {
    8, 8, 512, 2, {64, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 128};
const GfxLayout nes_vram_charlayout = {
    8, 8, 512, 2, {64, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 128};

// The order matters: pattern_set uses set 0 for cartridge ROM and set 1 for patterns in RAM. Of
// the 8 colour codes, 0-3 are for the background and 4-7 for sprites.
const GfxDecodeEntry nes_gfxdecodeinfo[] = {
    {1, 0, &nes_charlayout, 0, 8},
    {2, 0, &nes_vram_charlayout, 0, 8},
    {-1, 0, nullptr, 0, 0},
};

const unsigned char nes_palette[NES_COLORS * 3] = {
    116, 116, 116, 36, 24, 140, 0, 0, 168, 68, 0, 156, 140, 0, 116, 168, 0, 16, 164, 0, 0, 124, 8, 0,
    64, 44, 0, 0, 68, 0, 0, 80, 0, 0, 60, 20, 24, 60, 92, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    188, 188, 188, 0, 112, 236, 32, 56, 236, 128, 0, 240, 188, 0, 188, 228, 0, 88, 216, 40, 0, 200, 76, 12,
    136, 112, 0, 0, 148, 0, 0, 168, 0, 0, 144, 56, 0, 128, 136, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    252, 252, 252, 60, 188, 252, 92, 148, 252, 64, 136, 252, 244, 120, 252, 252, 116, 180, 252, 116, 96, 252, 152, 56,
    240, 188, 60, 128, 208, 16, 76, 220, 72, 88, 248, 152, 0, 232, 216, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    252, 252, 252, 168, 228, 252, 196, 212, 252, 212, 200, 252, 252, 196, 252, 252, 196, 216, 252, 188, 176, 252, 216, 168,
    252, 228, 160, 224, 252, 160, 168, 240, 188, 176, 252, 204, 156, 252, 240, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    252, 0, 0, 0, 252, 0, 0, 0, 252,
};

const unsigned short nes_colortable[32] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                           0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

namespace {

const ClipRect visible_area = {0, 255, 0, 239};

GfxSet* pattern_set() { return Machine->gfx[CHR_Rom ? 0 : 1]; }

// The top two bits of t choose the bank and the low six the tile in it. With page 4, t = 0x85
// gives nes_vram[6] + 5.
int background_tile(int t, const GfxSet* set) {
    const int n = nes_vram[PPU_tile_page | (t >> 6)] + (t & 0x3F);
    // Nearly always inside the set already; the division costs more than
    // the rest of the tile.
    return n < set->total_elements ? n : n % set->total_elements;
}

// Finds the two colour bits for the tile at address p. Each attribute byte covers 4 x 4 tiles, two
// bits per 2 x 2 quarter. For 0x20A6 (row 5, column 6) the byte is at 0x23C9 and the shift is 2,
// the top right quarter.
int attribute_code(int p) {
    const int a = videoram[0x3C0 + (p & 0x3C00) + ((p >> 4) & 0x38) + ((p >> 2) & 7)];
    return (a >> (((p >> 4) & 4) + (p & 2))) & 3;
}

// In tall mode bit 0 of the number selects the pattern half and PPU_sprite_page is ignored: 0x43
// gives nes_vram[5] + 2. The result is the upper tile; the lower one follows it.
int sprite_tile(int t, bool tall) {
    if (tall) return nes_vram[(t >> 6) + ((t & 1) ? 4 : 0)] + (t & 0x3E);
    return nes_vram[PPU_sprite_page | (t >> 6)] + (t & 0x3F);
}

void render_sprites(int line) {
    GfxSet* set = pattern_set();
    OsdBitmap* bitmap = Machine->scrbitmap;
    const bool tall = PPU_Control0 & 0x20;
    const int h = tall ? 16 : 8;
    const ClipRect clip = {0, 255, line, line};
    // Drawn from last to first, so that lower-numbered sprites end up on top.
    for (int s = 63; s >= 0; s--) {
        const unsigned char* sprite = spriteram + 4 * s;
        const int top = sprite[0] + 1;
        if (line < top || line > top + h - 1) continue;
        const int attr = sprite[2];
        const int tile = sprite_tile(sprite[1], tall);
        const int behind = attr & 0x20;
        const int mode = behind ? DRAWMODE_ONLY_ON_COLOR : DRAWMODE_SKIP_PEN;
        // A sprite behind the background is keyed on the background colour already on the screen,
        // any other on its own pen 0.
        const int key = behind ? PPU_background_color : 0;
        const int flipy = attr & 0x80;
        if (Machine->orientation == 0) {
            const int source = flipy ? h - 1 - (line - top) : line - top;
            drawgfx_line(bitmap, set, tile, (attr & 3) + 4, attr & 0x40, source, sprite[3], line, &visible_area, mode,
                         key);
        } else {
            // Whole tiles clipped to the one line, which the drawing turns
            // as the screen is turned.
            for (int half = 0; half < h / 8; half++) {
                // Each tile is flipped by itself, so a flipped tall sprite must also swap its
                // halves: the first goes to top + 8, the second to top.
                const int y = flipy ? top + h - 8 - 8 * half : top + 8 * half;
                drawgfx(bitmap, set, tile + half, (attr & 3) + 4, attr & 0x40, flipy, sprite[3], y, &clip, mode, key);
            }
        }
    }
}

} // namespace

// Works only while port 2 reads 0; otherwise nes_vh_screenrefresh draws the picture. The line
// argument is where pixels go, while drawline plus the Y scroll chooses the row they come from.
void nes_vh_renderscanline(int line, int drawline) {
    if (readinputport(2) != 0 || line > 239 || line < 0) return;
    GfxSet* set = pattern_set();
    OsdBitmap* bitmap = Machine->scrbitmap;
    if (!set || !bitmap || !videoram) return;
    int y = drawline + PPU_Scroll_Y;
    if (y < 0) return;
    int table = PPU_one_screen ? PPU_one_screen : PPU_name_table;
    if (y > 239) {
        // Past the 30th row the picture continues in the table below. Drawline 200 with scroll 100
        // gives 300, so row 60 of the table at ^ 0x800.
        y -= 240;
        if (!PPU_one_screen) table ^= 0x800;
    }
    const int row = y >> 3;
    const int fine = y & 7;
    int column = PPU_Scroll_X >> 3;
    const unsigned short* colors = set->colortable;
    const bool plain = Machine->orientation == 0 && bitmap->depth == 8;
    unsigned char* dest = plain ? bitmap->line[line] : nullptr;
    const ClipRect clip = {0, 255, line, line};
    // Starts left of the screen by the fine scroll: an X scroll of 13 begins at x = -5 with column
    // 1. An unaligned scroll therefore takes 33 tiles, not 32.
    for (int x = -(PPU_Scroll_X & 7); x <= 255; x += 8) {
        const int p = table + 32 * row + column;
        const int tile = background_tile(videoram[p], set);
        const int code = attribute_code(p);
        if (plain) {
            const unsigned char* src = set->gfxdata->line[tile * 8 + fine];
            const unsigned short* c = colors + 4 * code;
            // Only tiles wholly on the screen take the unrolled copy. The cut ones at either edge
            // test each pixel, so nothing is written outside the line.
            if (x >= 0 && x <= 248) {
                dest[x + 0] = static_cast<unsigned char>(c[src[0]]);
                dest[x + 1] = static_cast<unsigned char>(c[src[1]]);
                dest[x + 2] = static_cast<unsigned char>(c[src[2]]);
                dest[x + 3] = static_cast<unsigned char>(c[src[3]]);
                dest[x + 4] = static_cast<unsigned char>(c[src[4]]);
                dest[x + 5] = static_cast<unsigned char>(c[src[5]]);
                dest[x + 6] = static_cast<unsigned char>(c[src[6]]);
                dest[x + 7] = static_cast<unsigned char>(c[src[7]]);
            } else {
                for (int i = 0; i < 8; i++)
                    if (x + i >= 0 && x + i <= 255) dest[x + i] = static_cast<unsigned char>(c[src[i]]);
            }
        } else {
            // The tile is placed so that its row "fine" falls on this line, and the clip hides its
            // other rows.
            drawgfx(bitmap, set, tile, code, 0, 0, x, line - fine, &clip, DRAWMODE_OPAQUE, 0);
        }
        // Column 31 is followed by column 0 of the table beside this one, or of the same table in
        // one-screen mode.
        if (++column > 31) {
            column = 0;
            if (!PPU_one_screen) table ^= 0x400;
        }
    }
    // Sprites must follow the background, because those behind it are decided by the pixels
    // already drawn.
    if (PPU_Control1 & 0x10) render_sprites(line);
}

// Does the drawing only in tile-cache mode. It redraws dirty tiles into tmpbitmap, copies that
// scrolled to the screen and puts the sprites on top, so sprites never enter the cache.
void nes_vh_screenrefresh(OsdBitmap* bitmap) {
    if (readinputport(2) == 0) {
        PPU_scanline_effects = 1;
        return;
    }
    if (!videoram || !tmpbitmap || !pattern_set()) return;
    for (int n = 0; n < 4; n++) {
        unsigned char* flags = name_table_flags(n);
        for (int i = 0; i < NAME_TILES; i++) {
            if (!flags[i]) continue;
            flags[i] = 0;
            const int p = 0x2000 + 0x400 * n + i;
            const int t = videoram[p];
            const int number = nes_vram[PPU_tile_page | (t >> 6)] + (t & 0x3F);
            // Tiles that have been decoded from RAM are taken from set 1 even when the cartridge
            // also has pattern ROM.
            GfxSet* set = (number < NES_CHR_TILES_RAM && use_vram[number]) ? Machine->gfx[1] : Machine->gfx[0];
            if (!set) continue;
            drawgfx(tmpbitmap, set, number % set->total_elements, attribute_code(p), 0, 0,
                    8 * (i % 32) + ((n & 1) ? 256 : 0), 8 * (i / 32) + ((n & 2) ? 240 : 0), nullptr,
                    DRAWMODE_OPAQUE, 0);
        }
    }
    const int scroll_x = (256 - PPU_Scroll_X) & 0xFF;
    const int scroll_y = PPU_Scroll_Y == 0 ? 0 : (240 - PPU_Scroll_Y) & 0xFF;
    copyscrollbitmap(bitmap, tmpbitmap, 1, &scroll_x, 1, &scroll_y, &visible_area, DRAWMODE_OPAQUE, 0);
    GfxSet* set = pattern_set();
    const bool tall = PPU_Control0 & 0x20;
    for (int s = 63; s >= 0; s--) {
        const unsigned char* sprite = spriteram + 4 * s;
        if (sprite[0] > 238) continue;
        const int attr = sprite[2];
        const int behind = attr & 0x20;
        drawgfx(bitmap, set, sprite_tile(sprite[1], tall), (attr & 3) + 4, attr & 0x40, attr & 0x80, sprite[3],
                sprite[0] + 1, &visible_area, behind ? DRAWMODE_ONLY_ON_COLOR : DRAWMODE_SKIP_PEN,
                behind ? PPU_background_color : 0);
    }
}

// Decodes again only the tiles written since the last call; until then the set keeps their old
// pictures. Marking use_vram is what makes the tile-cache renderer choose set 1 for them.
void nes_redecode_chr_ram() {
    GfxSet* set = Machine->gfx[1];
    for (int i = 0; i < NES_CHR_TILES_RAM; i++) {
        if (!dirtychar[i]) continue;
        if (set && VRAM) decodechar(set, i, VRAM, &nes_vram_charlayout);
        dirtychar[i] = 0;
        use_vram[i] = 1;
    }
}
