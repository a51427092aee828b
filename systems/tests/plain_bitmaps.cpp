// The host's bitmaps for tests: plain rows, as the host lays them out, turned
// as the machine's orientation asks.
#include <cstdlib>
#include <utility>

#include "core/driver.h"
#include "host/osdepend.h"

OsdBitmap* osd_new_bitmap(int width, int height, int depth) {
    if (Machine->orientation & ORIENT_SWAP_XY) std::swap(width, height);
    if (width < 1 || height < 1) return nullptr;
    depth = depth == 16 ? 16 : 8;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(depth / 8);
    const size_t table = sizeof(OsdBitmap) + sizeof(unsigned char*) * static_cast<size_t>(height);
    auto* b = static_cast<OsdBitmap*>(std::calloc(1, table + row * static_cast<size_t>(height)));
    if (!b) return nullptr;
    b->width = width;
    b->height = height;
    b->depth = depth;
    b->line = reinterpret_cast<unsigned char**>(b + 1);
    for (int r = 0; r < height; r++) b->line[r] = reinterpret_cast<unsigned char*>(b) + table + row * r;
    return b;
}

void osd_free_bitmap(OsdBitmap* bitmap) { std::free(bitmap); }
