// Doubles of the display services for the graphics tests: bitmaps laid out
// as the OS layer lays them out (spare rows above and below, spare columns
// to the right, once wider than 32), and recorded dirty marks, colour
// allocations and pen changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/driver.h"
#include "host/osdepend.h"

struct GfxSet;
struct ClipRect;

namespace gfxkit {

struct Mark {
    int x1, y1, x2, y2;
};
extern std::vector<Mark> marks; // osd_mark_dirty calls

struct Allocation {
    unsigned count;
    std::vector<unsigned char> rgb; // empty when no palette was given
};
extern std::vector<Allocation> allocations; // osd_allocate_colors calls
extern int allocate_result;                  // what osd_allocate_colors returns

struct PenChange {
    int pen, r, g, b;
};
extern std::vector<PenChange> pen_changes;

// Resets the records and Machine (orientation 0, no pens, no driver).
void reset();

// The whole allocation behind a bitmap's pixels, spare area included.
struct Span {
    const unsigned char* base;
    size_t bytes;
};
Span allocation(const OsdBitmap* b);
uint32_t crc32(const unsigned char* p, size_t n);
uint32_t crc_all(const OsdBitmap* b);
// True when every byte of the allocation outside the bitmap's rows is 0.
bool spare_clear(const OsdBitmap* b);

template <typename T>
T& px(OsdBitmap* b, int x, int y) { return reinterpret_cast<T*>(b->line[y])[x]; }

unsigned get(OsdBitmap* b, int x, int y);
void put(OsdBitmap* b, int x, int y, unsigned v);
// The element drawer written from the drawing steps, one destination pixel
// at a time, for comparison with the fast cores.
void reference_drawgfx(OsdBitmap* b, const GfxSet* g, unsigned code, unsigned color, int flipx, int flipy, int sx,
                       int sy, const ClipRect* clip, int mode, int value);

// Captures errorlog into a string.
struct LogCapture {
    LogCapture();
    ~LogCapture();
    std::string text();
    FILE* file;
};

}  // namespace gfxkit
