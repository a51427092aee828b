// Stand-in for graphics drawing and tile layers until they are built: drawgfx
// draws an element opaquely, unflipped and without orientation, clipped to
// the bitmap; there are no tile layers to mark.
#include "core/common.h"
#include "core/gfxlayer.h"
#include "host/osdepend.h"

void drawgfx(OsdBitmap* bitmap, const GfxSet* gfx, unsigned int code, unsigned int color, int, int, int sx,
             int sy, const ClipRect*, int, int) {
    if (!bitmap || !gfx || !gfx->gfxdata || gfx->total_elements < 1 || bitmap->depth != 8)
        return;
    code %= static_cast<unsigned>(gfx->total_elements);
    const unsigned short* pens = nullptr;
    if (gfx->colortable && gfx->total_colors > 0)
        pens = gfx->colortable + (color % static_cast<unsigned>(gfx->total_colors)) * gfx->color_granularity;
    for (int y = 0; y < gfx->height; ++y) {
        const int row = sy + y;
        if (row < 0 || row >= bitmap->height)
            continue;
        const uint8_t* src = bitmap_row(gfx->gfxdata, static_cast<int>(code) * gfx->height + y);
        uint8_t* dst = bitmap_row(bitmap, row);
        for (int x = 0; x < gfx->width; ++x) {
            const int col = sx + x;
            if (col < 0 || col >= bitmap->width)
                continue;
            dst[col] = static_cast<uint8_t>(pens ? pens[src[x]] : src[x]);
        }
    }
}

void layer_mark_full_screen_dirty() {}
