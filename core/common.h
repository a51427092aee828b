// Decoded graphics and the drawing entry points that the OS layer, the user
// interface and the system drivers share: decoding, element drawing, bitmap
// copies and fills. Positions and clips are unrotated; every routine applies
// the Machine orientation itself.
#pragma once

#include <cstdint>

struct OsdBitmap;

// How a system stores its elements: bit offsets count from the most
// significant bit of each byte, and plane 0 gives the pen's top bit.
struct GfxLayout {
    uint16_t width;  // at most 32
    uint16_t height; // at most 32
    uint16_t total;
    uint16_t planes; // at most 8
    uint32_t planeoffset[8];
    uint32_t xoffset[32];
    uint32_t yoffset[32];
    int16_t charincrement; // bits from one element to the next
};

struct GfxDecodeEntry {
    int memory_region; // -1 ends a list
    int start;         // byte offset in the region
    const GfxLayout* gfxlayout;
    int color_codes_start;
    int total_color_codes;
};

// A set of equally sized elements, decoded to one pen byte per pixel and
// already turned to the screen's orientation.
struct GfxSet {
    int width;  // element width in screen pixels
    int height; // element height in screen pixels
    OsdBitmap* gfxdata; // element n occupies rows n * height .. n * height + height - 1
    int total_elements;
    int color_granularity; // colour-table entries per colour code
    unsigned short* colortable; // colour code 0's first entry; NULL copies pens unchanged
    int total_colors;           // colour codes
    uint32_t* pen_usage;        // one mask of used pens per element, or NULL
};

struct ClipRect {
    int min_x, max_x, min_y, max_y; // inclusive
};

enum : int {
    DRAWMODE_OPAQUE = 0,
    DRAWMODE_SKIP_PEN = 1,
    DRAWMODE_SKIP_COLOR = 2,
    DRAWMODE_ONLY_ON_COLOR = 3,
    DRAWMODE_SKIP_PEN_MASK = 4,
};

// NULL when memory runs out or the layout cannot be decoded (no elements,
// or larger than 32 x 32 pixels or 8 planes).
GfxSet* decodegfx(const unsigned char* src, const GfxLayout* gl);
void decodechar(GfxSet* gfx, int num, const unsigned char* src, const GfxLayout* gl);
void freegfx(GfxSet* gfx);

void drawgfx(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int flipx,
             int flipy, int sx, int sy, const ClipRect* clip, int transparency, int transparent_color);
// One row of an element (rows past the element's height continue into the
// next one); 8-bit bitmaps and modes 0-3 only; applies only ORIENT_FLIP_X.
void drawgfx_line(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int flipx,
                  int line, int sx, int sy, const ClipRect* clip, int transparency, int transparent_color);
// Scales in 16.16 fixed point; pen 0 (pens[0] in 8-bit bitmaps) is transparent.
void drawgfxzoom(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int flipx,
                 int flipy, int sx, int sy, const ClipRect* clip, int scalex, int scaley);

void copybitmap(OsdBitmap* dest, OsdBitmap* src, int flipx, int flipy, int sx, int sy, const ClipRect* clip,
                int transparency, int transparent_color);
void copybitmapzoom(OsdBitmap* dest, OsdBitmap* src, int flipx, int flipy, int sx, int sy,
                    const ClipRect* clip, int transparency, int transparent_color, int scalex, int scaley);
// Wrap-around copy with one scroll per row band or column band; clip required.
void copyscrollbitmap(OsdBitmap* dest, OsdBitmap* src, int rows, const int* rowscroll, int cols,
                      const int* colscroll, const ClipRect* clip, int transparency, int transparent_color);
void fillbitmap(OsdBitmap* dest, int pen, const ClipRect* clip);


// ---- ROM lists, checksums and common services ---------------------------------

struct SampleSet;

// One entry of a ROM list; the kinds are told apart by their fields.
struct RomEntry {
    const char* name;  // file name; NULL for a region or a continuation, ROM_RELOAD_NAME for a reload
    uint32_t offset;   // load offset; for a region its size (low 28 bits)
    uint32_t length;   // bytes (low 28 bits) and flags
    uint32_t checksum; // expected checksum of the file
};
inline const char* const ROM_RELOAD_NAME = reinterpret_cast<const char*>(-1);
constexpr uint32_t ROMFLAG_INTERLEAVE = 0x80000000; // byte i goes to offset + 2i
constexpr uint32_t ROMFLAG_SWAP = 0x60000000;       // both bits: swap the bytes of each word
constexpr uint32_t ROM_SIZE_MASK = 0x0FFFFFFF;

constexpr RomEntry ROM_REGION(uint32_t size) { return {nullptr, size, 0, 0}; }
constexpr RomEntry ROM_LOAD(const char* name, uint32_t offset, uint32_t length, uint32_t checksum) {
    return {name, offset, length, checksum};
}
constexpr RomEntry ROM_CONTINUE(uint32_t offset, uint32_t length) { return {nullptr, offset, length, 0}; }
inline RomEntry ROM_RELOAD(uint32_t offset, uint32_t length) { return {ROM_RELOAD_NAME, offset, length, 0}; }
constexpr RomEntry ROM_END{nullptr, 0, 0, 0};

// (sum << 16) | (xor & 0xFFFF) over the big-endian 16-bit words of `data`.
uint32_t rom_checksum(const uint8_t* data, uint32_t length);

// Loads every region of `list` into the machine's regions: 0, or 1 with
// every region freed again. `basename` is the system's short name.
int readroms(const RomEntry* list, const char* basename);
void printromlist(const RomEntry* list, const char* basename);
void showdisclaimer();
void freesamples(SampleSet* samples);
void coin_counter_w(int counter, int value);
int find_driver();
