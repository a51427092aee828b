// The TMS9928A: the background is kept in a bitmap of the chip's own, in
// which only the 8 x 8 cells whose name, pattern or colour bytes changed are
// drawn again; each refresh copies it onto the screen and puts the sprites
// over it.
#include "chips/TMS9928A.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "core/driver.h"
#include "core/kivo.h"
#include "host/osdepend.h"

// Models a video chip whose whole state is the one static tms. Control-port bytes arrive in pairs
// and set a register, a read address or a write address; data-port writes land in VRAM and mark
// the table entry they change. The marks collect until a refresh with the display on spends them,
// redraws those cells in the private bitmap and clears them. Sprites are drawn only on the screen
// bitmap, so the private one never needs repairing under them. TMS9928A_start has to succeed
// before the ports are used, because they index the VRAM directly.
const unsigned char TMS9928A_palette[16 * 3] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0xC0, 0x20, 0x60, 0xE0, 0x60, //
    0x20, 0x20, 0xE0, 0x40, 0x60, 0xE0, 0xA0, 0x20, 0x20, 0x40, 0xC0, 0xE0, //
    0xE0, 0x20, 0x20, 0xE0, 0x60, 0x60, 0xC0, 0xC0, 0x20, 0xC0, 0xC0, 0x80, //
    0x20, 0x80, 0x20, 0xC0, 0x40, 0xA0, 0xA0, 0xA0, 0xA0, 0xE0, 0xE0, 0xE0,
};

const unsigned short TMS9928A_colortable[15 * 2] = {
    0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15,
};

namespace {

constexpr int WIDTH = 256;
constexpr int HEIGHT = 192;
constexpr int PATTERN_MAP = 6144;
constexpr int COLOUR_MAP = 6144;
// Sized for the longest name table, text mode's 40 x 24 = 960 cells; the 32 x 24 modes use the
// first 768 marks.
constexpr int NAME_MAP = 960;

// These are the values compute_mode returns: register 0 = 0x02 with register 1 = 0x40 gives ((2 >>
// 1) & 7) | 0 = 1. A combination that gives another number has no drawing routine, and the refresh
// fills the screen with pen 0 instead.
constexpr int MODE_GRAPHIC1 = 0;
constexpr int MODE_GRAPHIC2 = 1;
constexpr int MODE_MULTICOLOR = 8;
constexpr int MODE_TEXT1 = 16;

struct Tms {
    uint8_t* vram;
    int size;
    // Equals size - 1, so an address ANDed with it can never index past the last byte.
    int mask;
    int write_address;
    int read_address;
    int reg[8];
    // Bit 0x80 is the frame flag and bit 0x20 the sprite collision flag.
    int status;
    int latch; // -1: empty
    int mode;
    int backdrop;
    int text_colour;
    int name, colour, pattern;
    // Ends are exclusive. A mode without a colour table has colour_end equal to colour, so no VRAM
    // write counts as a colour change there.
    int name_end, colour_end, pattern_end;
    int sprite_attributes, sprite_patterns;
    // Summaries of the three maps, letting a refresh with nothing marked return at once. They must
    // be raised along with any mark, or the mark goes unseen until something else raises one.
    int pattern_dirty, colour_dirty, name_dirty;
    uint8_t* pattern_map;
    // Indexed by colour byte in graphic 1, but by group of eight bytes in graphic 2, where each
    // pattern has eight colour bytes of its own.
    uint8_t* colour_map;
    uint8_t* name_map;
    OsdBitmap* bitmap;
} tms;

const ClipRect screen_area = {0, WIDTH - 1, 0, HEIGHT - 1};

int vram_at(int address) { return tms.vram[address & tms.mask]; }

unsigned short pen(int colour) { return Machine->pens[colour]; }
// A background colour of 0 lets the backdrop through.
unsigned short pen_or_backdrop(int colour) { return pen(colour ? colour : tms.backdrop); }

// Pixel (x, y) of the unturned picture, written where the machine's
// orientation puts it.
void plot(OsdBitmap* b, int x, int y, unsigned short p) {
    // The swap has to come before the flips, since these mirror within the bitmap's own width and
    // height. No bounds are checked here; callers pass only pixels inside the picture.
    const int orientation = Machine->orientation;
    if (orientation & ORIENT_SWAP_XY) {
        const int t = x;
        x = y;
        y = t;
    }
    if (orientation & ORIENT_FLIP_X) x = b->width - 1 - x;
    if (orientation & ORIENT_FLIP_Y) y = b->height - 1 - y;
    b->line[y][x] = static_cast<unsigned char>(p);
}

// Eight pixels from bit 7 down, set bits in `on`, clear ones in `off`; text
// cells take the top six.
void draw_row(OsdBitmap* b, int x, int y, int bits, int count, unsigned short on, unsigned short off) {
    // With no turning the eight pixels are neighbours in one line and can be written directly;
    // otherwise each goes through plot. Bits 0xA0 with a count of 6 give on, off, on, off, off,
    // off.
    if (Machine->orientation == 0) {
        unsigned char* d = b->line[y] + x;
        for (int i = 0; i < count; i++) d[i] = static_cast<unsigned char>((bits << i) & 0x80 ? on : off);
        return;
    }
    for (int i = 0; i < count; i++) plot(b, x + i, y, (bits << i) & 0x80 ? on : off);
}

// A w x h block of the unturned picture; the core's fill turns it.
void fill_block(OsdBitmap* b, int x, int y, int w, int h, unsigned short p) {
    // Clip rectangles include both edges, hence the - 1: a 4 wide block at x = 8 covers 8 to 11.
    const ClipRect block = {x, x + w - 1, y, y + h - 1};
    fillbitmap(b, p, &block);
}

void mark_all() {
    tms.pattern_dirty = tms.colour_dirty = tms.name_dirty = 1;
    std::memset(tms.pattern_map, 1, PATTERN_MAP);
    std::memset(tms.colour_map, 1, COLOUR_MAP);
    std::memset(tms.name_map, 1, NAME_MAP);
}

void clear_marks() {
    tms.pattern_dirty = tms.colour_dirty = tms.name_dirty = 0;
    std::memset(tms.pattern_map, 0, PATTERN_MAP);
    std::memset(tms.colour_map, 0, COLOUR_MAP);
    std::memset(tms.name_map, 0, NAME_MAP);
}

// Register 0 supplies the low three bits and register 1 the bits 0x08 and 0x10 in place, so the
// two parts cannot overlap.
int compute_mode() { return ((tms.reg[0] >> 1) & 7) | (tms.reg[1] & 0x18); }

// The table addresses of the current mode; every one stays inside the VRAM.
void compute_tables() {
    // Works from tms.mode, so the mode must be brought up to date first. Register 2 = 6 puts the
    // name table at 6 * 1024 = 0x1800.
    const int* r = tms.reg;
    int name = (r[2] * 1024) & 0x1FC00, name_size = 768;
    int colour = r[3] * 64, colour_size = 0;
    int pattern = (r[4] * 2048) & 0x1F800, pattern_size = 2048;
    switch (tms.mode) {
    case MODE_GRAPHIC1: colour_size = 32; break;
    case MODE_GRAPHIC2:
        // Graphic 2 tables start only on 8K boundaries: register 3 = 0xFF gives 0x3FC0, cut to
        // 0x2000, and register 4 = 3 gives 0x1800, cut to 0.
        colour = (r[3] * 64) & 0xE000;
        colour_size = 6144;
        pattern = (r[4] * 2048) & 0xE000;
        pattern_size = 6144;
        break;
    case MODE_TEXT1: name_size = 960; break;
    case MODE_MULTICOLOR: break;
    // A mode that cannot be drawn leaves the previous table addresses standing; the next register
    // write in a drawable mode sets them afresh.
    default: return;
    }
    tms.name = name & tms.mask;
    tms.name_end = tms.name + name_size;
    tms.colour = colour & tms.mask;
    tms.colour_end = tms.colour + colour_size;
    tms.pattern = pattern & tms.mask;
    tms.pattern_end = tms.pattern + pattern_size;
}

void write_register(int r, int v) {
    // The control port passes on six bits of register number, so 8 to 63 do arrive here and are
    // dropped.
    if (r > 7) return;
    tms.reg[r] = v;
    switch (r) {
    case 0:
    case 1: {
        const int mode = compute_mode();
        // The private bitmap still holds the old mode's picture, so a new mode needs each cell
        // drawn again. Other bits of these registers, such as display on or sprite size, leave the
        // background as it is and mark nothing.
        if (mode != tms.mode) {
            tms.mode = mode;
            mark_all();
        }
        break;
    }
    case 2:
        // Moving a table can change what any cell shows, though no VRAM byte was written, so its
        // whole map is marked. Registers 3 and 4 do the same for theirs.
        tms.name_dirty = 1;
        std::memset(tms.name_map, 1, NAME_MAP);
        break;
    case 3:
        tms.colour_dirty = 1;
        std::memset(tms.colour_map, 1, COLOUR_MAP);
        break;
    case 4:
        tms.pattern_dirty = 1;
        std::memset(tms.pattern_map, 1, PATTERN_MAP);
        break;
    case 5: tms.sprite_attributes = (v * 128) & tms.mask; break;
    case 6: tms.sprite_patterns = ((v * 2048) & 0x1F800) & tms.mask; break;
    case 7:
        tms.backdrop = v & 0x0F;
        tms.text_colour = v >> 4;
        // Both colours held here are already painted into the bitmap: colour 0 shows as the
        // backdrop, and text mode takes its two colours from this register. Hence the complete
        // colour redraw.
        tms.colour_dirty = 1;
        std::memset(tms.colour_map, 1, COLOUR_MAP);
        break;
    }
    // Has to follow the switch, which may just have changed the mode the addresses depend on.
    compute_tables();
    if (errorlog) {
        static const char* const sprite_modes[] = {"8 Normal", "8 Doubled", "16 Normal", "16 Doubled"};
        fprintf(errorlog, "Reg %d = %02X\n", r, v);
        fprintf(errorlog, "Sprite Mode = %s\n", sprite_modes[tms.reg[1] & 3]);
    }
}

// ---- Backgrounds ----------------------------------------------------------------

void draw_graphic1() {
    for (int cell = 0; cell < 768; cell++) {
        const int c = vram_at(tms.name + cell);
        // A cell is redrawn if its name byte changed, or the pattern it shows, or the colour byte
        // shared by eight neighbouring patterns: code 0x41 uses colour byte 8.
        if (!tms.name_map[cell] && !tms.pattern_map[c] && !tms.colour_map[c >> 3]) continue;
        const int colours = vram_at(tms.colour + (c >> 3));
        const unsigned short fg = pen_or_backdrop(colours >> 4), bg = pen_or_backdrop(colours & 0x0F);
        const int x = (cell & 31) * 8, y = (cell >> 5) * 8;
        for (int l = 0; l < 8; l++) draw_row(tms.bitmap, x, y + l, vram_at(tms.pattern + c * 8 + l), 8, fg, bg);
    }
}

void draw_graphic2() {
    for (int cell = 0; cell < 768; cell++) {
        // Each third of the screen has 256 patterns of its own. Cell 300 lies in the second third,
        // so name byte 5 selects pattern 256 + 5 = 261, whose pattern and colour bytes both start
        // at offset 2088.
        const int p = (cell >> 8) * 256 + vram_at(tms.name + cell);
        if (!tms.name_map[cell] && !tms.pattern_map[p] && !tms.colour_map[p]) continue;
        const int x = (cell & 31) * 8, y = (cell >> 5) * 8;
        for (int l = 0; l < 8; l++) {
            const int colours = vram_at(tms.colour + p * 8 + l);
            draw_row(tms.bitmap, x, y + l, vram_at(tms.pattern + p * 8 + l), 8, pen_or_backdrop(colours >> 4),
                     pen_or_backdrop(colours & 0x0F));
        }
    }
}

void draw_text1() {
    const unsigned short fg = pen_or_backdrop(tms.text_colour), bg = pen(tms.backdrop);
    for (int cell = 0; cell < 960; cell++) {
        const int c = vram_at(tms.name + cell);
        // There is no colour table in this mode, so colour_map cannot say which cells changed; a
        // raised colour_dirty redraws them all. Multicolour mode does likewise.
        if (!tms.name_map[cell] && !tms.pattern_map[c] && !tms.colour_dirty) continue;
        // Cells are 6 pixels wide, 40 to a row: cell 85 is column 5 of row 2, at x = 30, y = 16.
        const int x = (cell % 40) * 6, y = (cell / 40) * 8;
        for (int l = 0; l < 8; l++) draw_row(tms.bitmap, x, y + l, vram_at(tms.pattern + c * 8 + l), 6, fg, bg);
    }
    // The last 16 columns hold no cell.
    fill_block(tms.bitmap, 240, 0, 16, HEIGHT, bg);
}

void draw_multicolor() {
    for (int cell = 0; cell < 768; cell++) {
        const int n = vram_at(tms.name + cell);
        if (!tms.name_map[cell] && !tms.pattern_map[n] && !tms.colour_dirty) continue;
        const int x = (cell & 31) * 8, y = (cell >> 5) * 8;
        // A name selects eight bytes, of which a cell uses two, chosen by its row modulo 4: row 5
        // takes bytes 2 and 3. Each byte colours two 4 x 4 blocks, the high nibble on the left.
        const int at = tms.pattern + n * 8 + ((cell >> 5) & 3) * 2;
        for (int half = 0; half < 2; half++) {
            const int colours = vram_at(at + half);
            fill_block(tms.bitmap, x, y + 4 * half, 4, 4, pen_or_backdrop(colours >> 4));
            fill_block(tms.bitmap, x + 4, y + 4 * half, 4, 4, pen_or_backdrop(colours & 0x0F));
        }
    }
}

void draw_background() {
    if (!tms.pattern_dirty && !tms.colour_dirty && !tms.name_dirty) return;
    switch (tms.mode) {
    case MODE_GRAPHIC1: draw_graphic1(); break;
    case MODE_GRAPHIC2: draw_graphic2(); break;
    case MODE_TEXT1: draw_text1(); break;
    case MODE_MULTICOLOR: draw_multicolor(); break;
    }
    // Only safe to drop once the cells are drawn, since the marks are the sole record of what is
    // out of date.
    clear_marks();
}

// ---- Sprites ----------------------------------------------------------------------

struct Sprite {
    int top, left, pattern;
    unsigned short pen;
};

int sprite_size() { return (tms.reg[1] & 2) ? 16 : 8; }
int sprite_shift() { return tms.reg[1] & 1; }

// The listed sprites that can show, in table order.
int take_sprites(Sprite* out) {
    // Width on the screen, magnification included: 16 pixel sprites doubled cover 32.
    const int width = sprite_size() << sprite_shift();
    int count = 0;
    for (int s = 0; s < 32; s++) {
        const int at = tms.sprite_attributes + 4 * s;
        const int y = vram_at(at);
        // This value ends the list: later entries are not looked at, whatever they hold.
        if (y == 208) break;
        const int colour = vram_at(at + 3);
        const unsigned short p = pen(colour & 0x0F);
        if (y == 0 || p == pen(0)) continue;
        Sprite sp;
        sp.top = y == 255 ? 0 : y;
        // Bit 0x80 moves the sprite 32 pixels left so that it can slide in over the left edge: x =
        // 10 becomes -22, which a 32 wide sprite still shows in part and an 8 wide one does not.
        sp.left = vram_at(at + 1) - ((colour & 0x80) ? 32 : 0);
        sp.pattern = vram_at(at + 2);
        sp.pen = p;
        // Parked off the picture: nothing to draw, nothing to collide.
        if (sp.top >= HEIGHT || sp.left + width <= 0) continue;
        out[count++] = sp;
    }
    return count;
}

// Pattern row r of a sprite, S bits, bit S - 1 leftmost.
int sprite_row(const Sprite& s, int r) {
    if (sprite_size() == 8) return vram_at(tms.sprite_patterns + s.pattern * 8 + r);
    // A 16 x 16 sprite takes four consecutive patterns, so the low two bits of its number are
    // ignored. The first 16 bytes are the left half and the next 16 the right: number 7 becomes 4,
    // and row 0 joins the bytes at offsets 32 and 48.
    const int base = tms.sprite_patterns + (s.pattern & 0xFC) * 8;
    return vram_at(base + r) << 8 | vram_at(base + r + 16);
}

void collision_test(const Sprite* sprites, int n) {
    const int S = sprite_size(), m = sprite_shift();
    const int full = (1 << S) - 1;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            const Sprite &a = sprites[i], &b = sprites[j];
            // Distances are brought back to pattern pixels, because the rows compared below are
            // not magnified: doubled sprites 6 lines apart differ by 3 rows.
            const int dy = (b.top - a.top) >> m, dx = (b.left - a.left) >> m;
            if (dy < -(S - 1) || dy > S - 1 || dx <= -S || dx > S - 1) continue;
            const int ady = dy < 0 ? -dy : dy;
            // Walks only the rows both sprites share. With b three rows lower, row 3 of a meets
            // row 0 of b, up to row S - 1 of a.
            for (int l = ady; l < S; l++) {
                int A = dy >= 0 ? sprite_row(a, l) : sprite_row(a, l - ady);
                int B = dy >= 0 ? sprite_row(b, l - dy) : sprite_row(b, l);
                int mask = full;
                if (dx > 0) {
                    B >>= dx;
                    if (b.left >= 256 - S) mask = full >> (b.left - (256 - S));
                } else {
                    A >>= -dx;
                    if (a.left >= 256 - S) mask = full >> (a.left - (256 - S));
                }
                // One flag serves for any pair, so the first overlap settles the result and the
                // search ends.
                if (A & B & mask) {
                    tms.status |= 0x20;
                    return;
                }
            }
        }
}

void draw_sprites(OsdBitmap* bitmap, const Sprite* sprites, int n) {
    const int S = sprite_size(), m = sprite_shift();
    // Drawn from the last entry to the first, so that where sprites overlap the earlier table
    // entry ends up on top.
    for (int k = n - 1; k >= 0; k--) {
        const Sprite& s = sprites[k];
        for (int r = 0; r < S; r++) {
            const int bits = sprite_row(s, r);
            if (!bits) continue;
            for (int c = 0; c < S; c++) {
                if (!((bits >> (S - 1 - c)) & 1)) continue;
                if (m) {
                    const int y = s.top + 2 * r, x = s.left + 2 * c;
                    // Clipping has to happen here, as plot writes wherever it is told. The limits
                    // are 2 short of the size because a doubled pixel also covers x + 1 and y + 1.
                    if (y < 0 || y > HEIGHT - 2 || x < 0 || x > WIDTH - 2) continue;
                    for (int q = 0; q < 4; q++) plot(bitmap, x + (q & 1), y + (q >> 1), s.pen);
                } else {
                    const int y = s.top + r, x = s.left + c;
                    if (y < 0 || y >= HEIGHT || x < 0 || x >= WIDTH) continue;
                    plot(bitmap, x, y, s.pen);
                }
            }
        }
    }
}

bool sprites_shown() {
    return (tms.reg[1] & 0x40) &&
           (tms.mode == MODE_GRAPHIC1 || tms.mode == MODE_GRAPHIC2 || tms.mode == MODE_MULTICOLOR);
}

void free_all() {
    std::free(tms.vram);
    std::free(tms.pattern_map);
    std::free(tms.colour_map);
    std::free(tms.name_map);
    osd_free_bitmap(tms.bitmap);
    // Clears the pointers as well, so a second stop, or a start after a stop, does not free the
    // same memory twice.
    tms = Tms{};
}

} // namespace

int TMS9928A_start(int vram_size) {
    // Releases any earlier chip before the size is checked, so even a refused size leaves the old
    // one stopped.
    free_all();
    if (vram_size <= 0 || vram_size % 1024 != 0) return 1;
    tms.vram = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(vram_size), 1));
    tms.pattern_map = static_cast<uint8_t*>(std::malloc(PATTERN_MAP));
    tms.colour_map = static_cast<uint8_t*>(std::malloc(COLOUR_MAP));
    tms.name_map = static_cast<uint8_t*>(std::malloc(NAME_MAP));
    tms.bitmap = osd_new_bitmap(WIDTH, HEIGHT, 8);
    if (!tms.vram || !tms.pattern_map || !tms.colour_map || !tms.name_map || !tms.bitmap) {
        free_all();
        return 1;
    }
    tms.size = vram_size;
    tms.mask = vram_size - 1;
    // Zero is a valid control byte, so the empty latch needs a value no byte can have.
    tms.latch = -1;
    tms.reg[1] = 0x10;
    tms.status = 0x80;
    // Register 1 = 0x10 makes this text mode. Its display bit is clear, so nothing is drawn before
    // a register write turns it on, and that write also computes the table addresses.
    tms.mode = compute_mode();
    mark_all();
    return 0;
}

void TMS9928A_stop() { free_all(); }

int TMS9928A_vram_r() {
    // Reading has an address of its own that steps separately from the write address. Any data
    // access also discards a half-finished control pair.
    const int data = tms.vram[tms.read_address & tms.mask];
    tms.read_address = (tms.read_address + 1) & tms.mask;
    tms.latch = -1;
    return data;
}

void TMS9928A_vram_w(int data) {
    const int a = tms.write_address & tms.mask;
    tms.latch = -1;
    tms.write_address = (a + 1) & tms.mask;
    // The address has already moved on by now; a byte that stays the same merely costs no redraw.
    if (tms.vram[a] == (data & 0xFF)) return;
    tms.vram[a] = static_cast<uint8_t>(data);
    // Three separate tests rather than a chain, because the tables may overlap and one byte can
    // then belong to several.
    if (a >= tms.name && a < tms.name_end) {
        tms.name_map[a - tms.name] = 1;
        tms.name_dirty = 1;
    }
    if (a >= tms.pattern && a < tms.pattern_end) {
        tms.pattern_map[(a - tms.pattern) >> 3] = 1;
        tms.pattern_dirty = 1;
    }
    if (a >= tms.colour && a < tms.colour_end) {
        tms.colour_map[tms.mode == MODE_GRAPHIC2 ? (a - tms.colour) >> 3 : a - tms.colour] = 1;
        tms.colour_dirty = 1;
    }
}

int TMS9928A_register_r() {
    const int data = tms.status;
    // Reading acknowledges: the caller gets the flags as they were, then the frame and collision
    // bits go down.
    tms.status &= ~0xA0;
    tms.latch = -1;
    return data;
}

void TMS9928A_register_w(int data) {
    data &= 0xFF;
    if (tms.latch < 0) {
        tms.latch = data;
        return;
    }
    // The top two bits of the second byte choose the action. 0x34 then 0x52 sets the write address
    // to 0x1234; 0x34 then 0x87 puts 0x34 in register 7.
    switch (data & 0xC0) {
    case 0x80: write_register(data & 0x3F, tms.latch); break;
    case 0x40: tms.write_address = tms.latch | (data & 0x3F) << 8; break;
    case 0x00: tms.read_address = tms.latch | (data & 0x3F) << 8; break;
    default: return; // the latch stays full
    }
    tms.latch = -1;
}

int TMS9928A_interrupt() {
    // The collision flag is brought up to date without any drawing, before the frame flag is
    // raised.
    if (framecount != frameskip && sprites_shown()) TMS9928A_sprite_collision();
    tms.status |= 0x80;
    return (tms.reg[1] & 0x20) && tms.latch < 0 ? 1 : 0;
}

void TMS9928A_refresh(OsdBitmap* bitmap) {
    if (!tms.bitmap || !bitmap) return;
    // With the display off the marks are left alone, so whatever changes meanwhile is drawn when
    // it comes back on.
    if (!(tms.reg[1] & 0x40)) {
        fillbitmap(bitmap, pen(tms.backdrop), &screen_area);
        return;
    }
    switch (tms.mode) {
    case MODE_TEXT1:
    case MODE_GRAPHIC1:
    case MODE_GRAPHIC2:
    case MODE_MULTICOLOR:
        draw_background();
        copybitmap(bitmap, tms.bitmap, 0, 0, 0, 0, &screen_area, DRAWMODE_OPAQUE, 0);
        if (sprites_shown()) TMS9928A_refresh_sprites(bitmap);
        break;
    default: fillbitmap(bitmap, pen(0), &screen_area); break;
    }
}

// One list serves the test and the drawing.
void TMS9928A_refresh_sprites(OsdBitmap* bitmap) {
    // Only the frame flag survives; the collision flag is worked out afresh from the sprites of
    // this frame.
    tms.status &= 0x80;
    Sprite sprites[32];
    const int n = take_sprites(sprites);
    collision_test(sprites, n);
    draw_sprites(bitmap, sprites, n);
}

void TMS9928A_sprite_collision() {
    // Room for the full table of 32, the most take_sprites can return.
    Sprite sprites[32];
    collision_test(sprites, take_sprites(sprites));
}

const uint8_t* TMS9928A_vram() { return tms.vram; }
int TMS9928A_vram_size() { return tms.size; }
int TMS9928A_reg(int r) { return r >= 0 && r < 8 ? tms.reg[r] : 0; }
const OsdBitmap* TMS9928A_bitmap() { return tms.bitmap; }
