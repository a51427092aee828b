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
