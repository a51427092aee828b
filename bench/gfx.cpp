// kivo-bench gfx: drawing speed of the element core and the scrolling copy.
//   tiles_opaque     8 x 8 two-plane tiles per second, with a colour table,
//                    into a 256 x 240 8-bit bitmap, DRAWMODE_OPAQUE
//   tiles_skip_pen   the same in DRAWMODE_SKIP_PEN (pen 0 skipped)
//   playfield_copies whole-playfield copyscrollbitmap calls per second of a
//                    256 x 256 source into a 256 x 224 clip
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/common.h"
#include "core/driver.h"
#include "host/osdepend.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Tiles per second over the whole screen, 30 x 32 tiles a pass.
double tiles_per_second(OsdBitmap* screen, GfxSet* set, int mode, long passes) {
    const auto start = std::chrono::steady_clock::now();
    long tiles = 0;
    for (long p = 0; p < passes; ++p)
        for (int row = 0; row < 30; ++row)
            for (int col = 0; col < 32; ++col, ++tiles)
                drawgfx(screen, set, static_cast<unsigned>(tiles & 511), static_cast<unsigned>(tiles & 7), 0, 0,
                        col * 8, row * 8, nullptr, mode, 0);
    return static_cast<double>(tiles) / seconds_since(start);
}

}  // namespace

int bench_gfx(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    Machine->orientation = 0;

    // A 512-tile NES-style set with varied pens, every tile using pen 0 and
    // another, so the skip mode neither shortcuts nor turns opaque.
    GfxLayout layout{};
    layout.width = 8;
    layout.height = 8;
    layout.total = 512;
    layout.planes = 2;
    layout.planeoffset[0] = 64;
    layout.planeoffset[1] = 0;
    for (int i = 0; i < 8; ++i) {
        layout.xoffset[i] = static_cast<uint32_t>(i);
        layout.yoffset[i] = static_cast<uint32_t>(8 * i);
    }
    layout.charincrement = 128;
    std::vector<unsigned char> rom(512 * 16);
    uint32_t seed = 1;
    for (auto& b : rom) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    for (int t = 0; t < 512; ++t) {
        rom[t * 16] = 0x0F;     // row 0: pens 0 ...
        rom[t * 16 + 8] = 0x00; // ... and 1
    }
    unsigned short colortable[32];
    for (int i = 0; i < 32; ++i)
        colortable[i] = static_cast<unsigned short>(i + 16);
    GfxSet* set = decodegfx(rom.data(), &layout);
    OsdBitmap* screen = osd_new_bitmap(256, 240, 8);
    OsdBitmap* field = osd_new_bitmap(256, 256, 8);
    if (!set || !screen || !field) {
        std::fprintf(stderr, "kivo-bench gfx: out of memory\n");
        return 1;
    }
    set->colortable = colortable;
    set->total_colors = 8;

    const long passes = smoke ? 20 : 20000;
    const double opaque = tiles_per_second(screen, set, DRAWMODE_OPAQUE, passes);
    const double skip = tiles_per_second(screen, set, DRAWMODE_SKIP_PEN, passes);

    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            field->line[y][x] = static_cast<unsigned char>(x ^ y);
    const ClipRect clip{0, 255, 0, 223};
    const long copies = smoke ? 200 : 200000;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < copies; ++i) {
        const int sx = static_cast<int>(i * 3), sy = static_cast<int>(-i * 5);
        copyscrollbitmap(screen, field, 1, &sx, 1, &sy, &clip, DRAWMODE_OPAQUE, 0);
    }
    const double playfield = static_cast<double>(copies) / seconds_since(start);

    std::printf("tiles_skip_pen %.0f tiles/s\n", skip);
    std::printf("playfield_copies %.0f copies/s\n", playfield);
    std::printf("tiles_opaque %.0f tiles/s\n", opaque);
    freegfx(set);
    osd_free_bitmap(screen);
    osd_free_bitmap(field);
    return 0;
}
