// Decoded graphics and the drawing entry points that the OS layer, the user
// interface and the system drivers share.
#pragma once

#include <cstdint>

struct OsdBitmap;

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

void drawgfx(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int flipx,
             int flipy, int sx, int sy, const ClipRect* clip, int transparency, int transparent_color);
