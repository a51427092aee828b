// Palette and colour table of the running system.
#include "core/palette.h"

#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "host/osdepend.h"

namespace {

unsigned char* game_palette;     // 3 bytes per system colour
unsigned short* game_colortable; // system colour of each colour-table entry
// Holds indexes into shrinked_palette and shrinked_pens; a byte is enough because both have 256
// entries.
unsigned char* palette_map;      // reduced-palette index of each system colour
unsigned char shrinked_palette[256 * 3];
unsigned short shrinked_pens[256];

unsigned total_colors() { return static_cast<unsigned>(Machine->drv->total_colors); }
size_t table_len() { return Machine->drv->color_table_len > 0 ? static_cast<size_t>(Machine->drv->color_table_len) : 0; }

template <typename T>
T* allocate(size_t count) {
    // A zero-length table still counts as present.
    return static_cast<T*>(palette_alloc(count ? count : 1, sizeof(T)));
}

}  // namespace

// palette_stop releases the tables with std::free, so a replacement must hand out memory that
// std::free accepts, and zeroed as calloc leaves it.
void* (*palette_alloc)(size_t count, size_t size) = std::calloc;

int palette_start() {
    const MachineDriver* drv = Machine->drv;
    // A negative count becomes 0, and allocate then still asks for one element, so a null pointer
    // means that memory ran out.
    const size_t colors = drv->total_colors > 0 ? static_cast<size_t>(drv->total_colors) : 0;
    // Zeroed, so that no path reads what no step wrote.
    game_palette = allocate<unsigned char>(colors * 3);
    game_colortable = allocate<unsigned short>(table_len());
    palette_map = allocate<unsigned char>(colors);
    Machine->colortable = allocate<unsigned short>(table_len());
    // Under 16-bit colour one pen per 15-bit colour, and never fewer than
    // the system's colours, which the 8-bit pen path fills.
    const size_t pens = (drv->video_attributes & VIDEO_ATTR_16BIT) ? (colors > 32768 ? colors : 32768) : colors;
    Machine->pens = allocate<unsigned short>(pens);
    // One test after the five requests is enough, because palette_stop accepts a mix of null and
    // allocated pointers.
    if (!game_palette || !game_colortable || !palette_map || !Machine->colortable || !Machine->pens) {
        palette_stop();
        return 1;
    }
    return 0;
}

void palette_stop() {
    std::free(game_palette);
    std::free(game_colortable);
    std::free(palette_map);
    // Clearing the pointers turns a second call into frees of null, which do nothing.
    game_palette = nullptr;
    game_colortable = nullptr;
    palette_map = nullptr;
    std::free(Machine->colortable);
    std::free(Machine->pens);
    Machine->colortable = nullptr;
    Machine->pens = nullptr;
}

// The order of the stages matters: system colours and colour table first, then the reduction, then
// the host pens, and last the colour table translated into pens. The tables must come from a
// successful palette_start. The result of osd_allocate_colors is only returned at the end and does
// not cut the filling short.
int palette_init() {
    const MachineDriver* drv = Machine->drv;
    const SystemDriver* game = Machine->gamedrv;
    const unsigned total = total_colors();
    const size_t len = table_len();

    if (drv->video_attributes & VIDEO_ATTR_16BIT) {
        // RRRGGGBB, each component spread to 8 bits.
        for (unsigned n = 0; n < 256 && n < total; ++n) {
            // The high bits are repeated below themselves so that the top value reaches 255. For n
            // = 0xB6, r and g are 5 and b is 2: 5 becomes 160 + 20 + 2 = 182, and 2 becomes 128 +
            // 32 + 8 + 2 = 170.
            const unsigned r = n >> 5, g = (n >> 2) & 7, b = n & 3;
            game_palette[3 * n] = static_cast<unsigned char>((r << 5) | (r << 2) | (r >> 1));
            game_palette[3 * n + 1] = static_cast<unsigned char>((g << 5) | (g << 2) | (g >> 1));
            game_palette[3 * n + 2] = static_cast<unsigned char>((b << 6) | (b << 4) | (b << 2) | b);
        }
        // The colour table is not described on this path; point every entry
        // at a colour that the pen step below fills.
        for (size_t i = 0; i < len; ++i)
            game_colortable[i] = static_cast<unsigned short>(total ? i % total : 0);
    } else if (game->palette) {
        std::memcpy(game_palette, game->palette, static_cast<size_t>(total) * 3);
        // Without a colour table of the game, the entries keep the zeros from palette_start and
        // name colour 0.
        if (game->colortable)
            std::memcpy(game_colortable, game->colortable, len * 2);
    } else {
        // Bits 0, 1 and 2 of the index switch red, green and blue, so eight colours repeat: 3 and
        // 11 are both full red plus green.
        for (unsigned i = 0; i < total; ++i) {
            game_palette[3 * i] = (i & 1) ? 0xFF : 0;
            game_palette[3 * i + 1] = (i & 2) ? 0xFF : 0;
            game_palette[3 * i + 2] = (i & 4) ? 0xFF : 0;
        }
        for (size_t i = 0; i < len; ++i)
            game_colortable[i] = static_cast<unsigned short>(total ? i % total : 0);
        // Runs after the defaults, so whatever the conversion leaves unwritten still has a defined
        // value.
        if (drv->convert_color_prom)
            drv->convert_color_prom(game_palette, game_colortable, game->color_prom);
    }

    if (total > 256) {
        if (errorlog)
            std::fprintf(errorlog, "shrinking %d colors palette...\n", static_cast<int>(total));
        unsigned n = 0;
        for (unsigned j = 0; j < total; ++j) {
            const unsigned char* c = game_palette + 3 * j;
            // The value n means "not found yet", as the used entries are 0 to n - 1. Colours A, B,
            // A map to 0, 1, 0 and leave n at 2.
            unsigned found = n;
            for (unsigned k = 0; k < n; ++k)
                if (std::memcmp(shrinked_palette + 3 * k, c, 3) == 0) {
                    found = k;
                    break;
                }
            if (found < n) {
                palette_map[j] = static_cast<unsigned char>(found);
            } else if (n < 256) {
                palette_map[j] = static_cast<unsigned char>(n);
                std::memcpy(shrinked_palette + 3 * n, c, 3);
                ++n;
            } else {
                if (errorlog)
                    std::fprintf(errorlog, "error: ran out of free pens to shrink the palette.\n");
                // With 256 distinct colours stored, a new one falls back to entry 0; later colours
                // equal to a stored one still find it.
                palette_map[j] = 0;
            }
        }
        if (errorlog)
            std::fprintf(errorlog, "shrinked palette uses %d colors\n", static_cast<int>(n));
        // More than 256 system colours means that all 256 entries go to the host, so the unused
        // tail must not keep colours of an earlier run. At n = 256 the length is 0.
        std::memset(shrinked_palette + 3 * n, 0, 3 * (256 - n));
    } else {
        for (unsigned j = 0; j < total; ++j) {
            palette_map[j] = static_cast<unsigned char>(j);
            std::memcpy(shrinked_palette + 3 * j, game_palette + 3 * j, 3);
        }
    }

    int result;
    if (Machine->scrbitmap && Machine->scrbitmap->depth == 16) {
        result = osd_allocate_colors(32768, nullptr, Machine->pens);
    } else {
        result = osd_allocate_colors(total < 256 ? total : 256, shrinked_palette, shrinked_pens);
        // Goes through palette_map, so system colours that were merged get the same host pen.
        for (unsigned i = 0; i < total; ++i)
            Machine->pens[i] = shrinked_pens[palette_map[i]];
    }
    // A colour table naming a colour the system does not have takes pen 0.
    for (size_t i = 0; i < len; ++i)
        Machine->colortable[i] = game_colortable[i] < total ? Machine->pens[game_colortable[i]] : Machine->pens[0];
    return result;
}

void palette_change_color(int color, unsigned char red, unsigned char green, unsigned char blue) {
    const unsigned total = total_colors();
    // After a reduction several colours may share one pen, and changing it would alter them all.
    if (total > 256)
        return;
    // The cast turns a negative colour into a huge number, so one comparison rejects both ends of
    // the range.
    if (static_cast<unsigned>(color) >= total) {
        if (errorlog)
            std::fprintf(errorlog, "error: palette_change_color() called with color %d, but only %d allocated.\n",
                         color, static_cast<int>(total));
        return;
    }
    const unsigned char rgb[3] = {red, green, blue};
    std::memcpy(game_palette + 3 * color, rgb, 3);
    // The colour can index the reduced palette directly, because up to 256 colours palette_map is
    // the identity.
    std::memcpy(shrinked_palette + 3 * color, rgb, 3);
    osd_modify_pen(Machine->pens[color], red, green, blue);
}
