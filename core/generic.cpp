// Generic video routines.
#include "core/generic.h"

#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "core/gfxlayer.h"
#include "host/osdepend.h"

// Handles reads and writes of emulated video memory and keeps track of what has to be redrawn. A
// changed byte or word in tile RAM goes to the hook that the machine's layer description lists for
// it, while a changed byte in videoram or colorram sets a flag in dirtybuffer. generic_vh_start
// creates either the tile layers or the flag buffer with a temporary bitmap, not both, and
// generic_vh_stop releases whichever exists. The RAM pointers must be set before a handler uses
// them.
unsigned char* videoram;
unsigned char* colorram;
int videoram_size;
unsigned char* dirtybuffer;
OsdBitmap* tmpbitmap;
unsigned char* spriteram;

unsigned char *videoram00, *videoram01, *videoram02, *videoram03;
unsigned char *videoram10, *videoram11, *videoram12, *videoram13;
unsigned char *videoram20, *videoram21, *videoram22, *videoram23;
unsigned char *videoram30, *videoram31, *videoram32, *videoram33;

namespace {

// Holds the addresses of the pointers, not their values, so the handlers follow a pointer that is
// assigned later.
unsigned char** const tile_ram[4][4] = {
    {&videoram00, &videoram01, &videoram02, &videoram03},
    {&videoram10, &videoram11, &videoram12, &videoram13},
    {&videoram20, &videoram21, &videoram22, &videoram23},
    {&videoram30, &videoram31, &videoram32, &videoram33},
};

// Hook Y of description X, when the machine lists that many layers.
void (*hook(int x, int y))(int, int) {
    const TileLayerDesc* d = Machine->drv ? Machine->drv->tile_layers : nullptr;
    if (!d)
        return nullptr;
    // The list ends at type 0, so the entries before x are tested first and d[x] is not read past
    // the end.
    for (int i = 0; i < x; ++i)
        if (d[i].type == 0)
            return nullptr;
    return d[x].type ? d[x].hook[y] : nullptr;
}

template <int X, int Y>
int tile_r(int offset) {
    return (*tile_ram[X][Y])[offset];
}

// An equal value returns early, so the hook runs only for real changes. It runs after the store
// and can read the new byte from RAM.
template <int X, int Y>
void tile_w(int offset, int data) {
    unsigned char& b = (*tile_ram[X][Y])[offset];
    if (b == static_cast<unsigned char>(data))
        return;
    b = static_cast<unsigned char>(data);
    if (auto h = hook(X, Y))
        h(offset, data);
}

template <int X>
int word_r(int offset) {
    const unsigned char* p = *tile_ram[X][0] + offset;
    return (p[0] << 8) | p[1];
}

template <int X>
void word_w(int offset, int data) {
    unsigned char* p = *tile_ram[X][0] + offset;
    const int old = (p[0] << 8) | p[1];
    // The high half of data selects the old bits that stay: with old 0x1234 and data 0xFF000056,
    // 0x1200 is kept and the result is 0x1256.
    const int value = ((old & (data >> 16)) | (data & 0xFFFF)) & 0xFFFF;
    if (value == old)
        return;
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value);
    // The hook gets the low half of data as passed in, not the merged word, which is already in
    // RAM by now.
    if (auto h = hook(X, 0))
        h(offset, data & 0xFFFF);
}

}  // namespace

#define KIVO_TILE_RAM_HANDLERS(X, Y)                                            \
    int videoram##X##Y##_r(int offset) { return tile_r<X, Y>(offset); }       \
    void videoram##X##Y##_w(int offset, int data) { tile_w<X, Y>(offset, data); }
KIVO_TILE_RAM_HANDLERS(0, 0) KIVO_TILE_RAM_HANDLERS(0, 1) KIVO_TILE_RAM_HANDLERS(0, 2) KIVO_TILE_RAM_HANDLERS(0, 3)
KIVO_TILE_RAM_HANDLERS(1, 0) KIVO_TILE_RAM_HANDLERS(1, 1) KIVO_TILE_RAM_HANDLERS(1, 2) KIVO_TILE_RAM_HANDLERS(1, 3)
KIVO_TILE_RAM_HANDLERS(2, 0) KIVO_TILE_RAM_HANDLERS(2, 1) KIVO_TILE_RAM_HANDLERS(2, 2) KIVO_TILE_RAM_HANDLERS(2, 3)
KIVO_TILE_RAM_HANDLERS(3, 0) KIVO_TILE_RAM_HANDLERS(3, 1) KIVO_TILE_RAM_HANDLERS(3, 2) KIVO_TILE_RAM_HANDLERS(3, 3)
#undef KIVO_TILE_RAM_HANDLERS

int videoram00_word_r(int offset) { return word_r<0>(offset); }
void videoram00_word_w(int offset, int data) { word_w<0>(offset, data); }
int videoram10_word_r(int offset) { return word_r<1>(offset); }
void videoram10_word_w(int offset, int data) { word_w<1>(offset, data); }

int videoram_r(int offset) { return videoram[offset]; }
int colorram_r(int offset) { return colorram[offset]; }

// A write that changes a byte needs dirtybuffer, which generic_vh_start allocates only for a
// machine without tile layers.
void videoram_w(int offset, int data) {
    if (videoram[offset] != static_cast<unsigned char>(data)) {
        dirtybuffer[offset] = 1;
        videoram[offset] = static_cast<unsigned char>(data);
    }
}

// Uses the same flag array as videoram_w, so a change of either byte marks the same cell.
void colorram_w(int offset, int data) {
    if (colorram[offset] != static_cast<unsigned char>(data)) {
        dirtybuffer[offset] = 1;
        colorram[offset] = static_cast<unsigned char>(data);
    }
}

int generic_vh_start() {
    // Machine is not cleared between runs. Without this, generic_vh_stop on the failure path could
    // free pointers left from an earlier run.
    for (TileLayer*& l : Machine->layer)
        l = nullptr;
    dirtybuffer = nullptr;
    tmpbitmap = nullptr;
    if (const TileLayerDesc* d = Machine->drv->tile_layers) {
        for (int i = 0; i < MAX_LAYERS && d[i].type != 0; ++i) {
            if (!(Machine->layer[i] = create_tile_layer(&d[i]))) {
                generic_vh_stop();
                return 1;
            }
            // create_tile_layer leaves the index at -1 because it does not know the slot.
            Machine->layer[i]->index = i;
        }
        return 0;
    }
    if (videoram_size == 0) {
        if (errorlog)
            std::fprintf(errorlog, "Error: generic_vh_start() called but videoram_size not initialized\n");
        return 1;
    }
    if (videoram_size < 0 || !(dirtybuffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(videoram_size)))))
        return 1;
    // Every cell starts as changed, so the first drawing covers the whole map.
    std::memset(dirtybuffer, 1, static_cast<size_t>(videoram_size));
    const int depth = Machine->scrbitmap ? Machine->scrbitmap->depth : 8;
    if (!(tmpbitmap = osd_new_bitmap(Machine->drv->screen_width, Machine->drv->screen_height, depth))) {
        std::free(dirtybuffer);
        dirtybuffer = nullptr;
        return 1;
    }
    return 0;
}

void generic_vh_stop() {
    // Null entries are accepted and each pointer is cleared after its release, so this also works
    // on a partly built set and when called twice.
    for (TileLayer*& l : Machine->layer) {
        free_tile_layer(l);
        l = nullptr;
    }
    std::free(dirtybuffer);
    dirtybuffer = nullptr;
    if (tmpbitmap)
        osd_free_bitmap(tmpbitmap);
    tmpbitmap = nullptr;
}
