// Tile layers: records, tile sets, the dirty grid, attributes and drawing.
#include "core/gfxlayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/driver.h"
#include "host/osdepend.h"

// Keeps up to four scrolling layers of 8 x 8 tiles and redraws only the screen blocks that
// changed. Setters store cell words and mark blocks in a layer's current dirty plane;
// update_tile_layer merges the marks of two frames, draws the marked tiles and passes marks on to
// the layer in front. Layer 0 is the front one, so marks reach the next layer in the same frame
// only when layers are updated from the highest number down. Sizes and positions here are
// physical, after the machine's orientation, and the geometry globals are shared by all layers.
int16_t layer_width, layer_height;
// Pixel positions of the first and last visible blocks, each a multiple of 8. The maximum is the
// start of the last block, not its last pixel: a visible x up to 255 gives 248.
int16_t layer_dirty_minx, layer_dirty_maxx, layer_dirty_miny, layer_dirty_maxy;
// One row of the dirty grid takes 1 << layer_dirty_shift bytes, which can be more than the screen
// has blocks.
int16_t layer_dirty_shift;
int layer_dirty_size;

namespace {

// With a shift of 5, pixel (16, 24) is in column 2 of row 3, so its index is 3 * 32 + 2 = 98.
inline int block(int x, int y) { return ((y >> 3) << layer_dirty_shift) + (x >> 3); }

// Searches from the highest number down and returns null when the machine has no layer at all.
TileLayer* hindmost_layer() {
    for (int i = MAX_LAYERS - 1; i >= 0; --i)
        if (Machine->layer[i])
            return Machine->layer[i];
    return nullptr;
}

void compute_geometry() {
    const MachineDriver* drv = Machine->drv;
    const int orient = Machine->orientation;
    int w = drv->screen_width, h = drv->screen_height;
    int minx = drv->visible_area[0], maxx = drv->visible_area[1];
    int miny = drv->visible_area[2], maxy = drv->visible_area[3];
    // The swap comes before the flips because the flips mirror within the already swapped width
    // and height.
    if (orient & ORIENT_SWAP_XY) {
        std::swap(w, h);
        std::swap(minx, miny);
        std::swap(maxx, maxy);
    }
    if (orient & ORIENT_FLIP_X) {
        // Mirroring exchanges the roles of the two edges, hence the temporary: with w 256, the
        // range 0 to 239 becomes 16 to 255.
        const int t = w - 1 - maxx;
        maxx = w - 1 - minx;
        minx = t;
    }
    if (orient & ORIENT_FLIP_Y) {
        const int t = h - 1 - maxy;
        maxy = h - 1 - miny;
        miny = t;
    }
    // A visible area reaching past the screen would mark blocks outside the
    // planes.
    minx = std::clamp(minx, 0, std::max(w - 1, 0));
    maxx = std::clamp(maxx, 0, std::max(w - 1, 0));
    miny = std::clamp(miny, 0, std::max(h - 1, 0));
    maxy = std::clamp(maxy, 0, std::max(h - 1, 0));
    layer_width = static_cast<int16_t>(w);
    layer_height = static_cast<int16_t>(h);
    layer_dirty_minx = static_cast<int16_t>(minx & ~7);
    layer_dirty_maxx = static_cast<int16_t>(maxx & ~7);
    layer_dirty_miny = static_cast<int16_t>(miny & ~7);
    layer_dirty_maxy = static_cast<int16_t>(maxy & ~7);
    int shift = 0;
    // Finds the smallest power of two that holds a row: for w 240, 239 >> 3 is 29, which takes
    // five halvings to reach 0, so rows are 32 blocks apart.
    for (int n = (w - 1) >> 3; n; n >>= 1)
        ++shift;
    layer_dirty_shift = static_cast<int16_t>(shift);
    // Rows are counted upwards so that a height that is not a multiple of 8
    // still has a row for its last block.
    layer_dirty_size = ((h + 7) >> 3) << shift;
}

// Marks count tiles from (x, y) rightwards dirty.
void layer_mark_blocks_dirty(TileLayer* layer, int x, int y, int count) {
    if (!layer || count <= 0)
        return;
    // No run is longer than the visible row, which guarantees that the shift of x below stays
    // inside the grid.
    const int span = (layer_dirty_maxx - layer_dirty_minx) / 8 + 1;
    count = std::min(count, span);
    // The run is slid into the visible range, not shortened, so it may mark more blocks than asked
    // but not fewer visible ones. A moved x is a multiple of 8.
    if (x < layer_dirty_minx)
        x = layer_dirty_minx;
    else if (x + (count - 1) * 8 > layer_dirty_maxx)
        x = layer_dirty_maxx - (count - 1) * 8;
    y = std::clamp(y, static_cast<int>(layer_dirty_miny), static_cast<int>(layer_dirty_maxy));
    // A run that starts between two blocks touches one block more. That block is still visible,
    // because an unaligned start here ends short of layer_dirty_maxx.
    const int blocks = count + ((x & 7) ? 1 : 0);
    const int rows = (y & 7) ? 2 : 1;
    for (int r = 0; r < rows; ++r) {
        layer->lines[(y >> 3) + r] = 1;
        std::memset(layer->dirty + block(x, y + 8 * r), 1, static_cast<size_t>(blocks));
    }
}

}  // namespace

// ---- tile sets

void decodetile(TileSet* set, int n, const unsigned char* src, const TileLayout* layout, const TileLayerDesc*) {
    if (!set || !src || !layout || n < 0 || n >= set->count)
        return;
    const int orient = Machine->orientation;
    TileData& t = set->tiles[n];
    uint32_t usage = 0;
    for (int y = 0; y < 8; ++y) {
        uint8_t rowmask = 0;
        for (int x = 0; x < 8; ++x) {
            // Walks the physical pixels and finds the source pixel for each, so the flips are
            // undone before the swap. Tiles are stored already turned, and drawing need not look
            // at the orientation again.
            int c = (orient & ORIENT_FLIP_X) ? 7 - x : x;
            int r = (orient & ORIENT_FLIP_Y) ? 7 - y : y;
            if (orient & ORIENT_SWAP_XY)
                std::swap(c, r);
            // Offsets count bits, not bytes, from the start of the tile data. The sum is 64 bits
            // wide so that a large tile number cannot overflow it.
            const long long base = static_cast<long long>(n) * layout->increment + layout->yoffset[r] + layout->xoffset[c];
            int pen = 0;
            for (int p = 0; p < layout->planes && p < 8; ++p) {
                const long long b = base + layout->planeoffset[p];
                // The first plane gives the highest pen bit, and bits within a byte count from the
                // left: bit 10 is byte 1 shifted right by 5. A negative position reads as 0.
                pen = (pen << 1) | (b < 0 ? 0 : (src[b >> 3] >> (7 - (b & 7))) & 1);
            }
            t.pens[y * 8 + x] = static_cast<uint8_t>(pen);
            // Only pens 0 to 31 fit the usage mask; higher pens leave no trace in it.
            usage |= pen < 32 ? 1u << pen : 0;
            // Bit x of the row mask is set where the pixel is to be drawn. The transparent mask
            // covers pens 0 to 15, so a higher pen always counts as drawn. The cast keeps bit 15
            // of the signed field from spreading.
            if (!(pen < 16 && ((static_cast<uint16_t>(set->transparent_mask) >> pen) & 1)))
                rowmask |= static_cast<uint8_t>(1 << x);
        }
        t.rowmask[y] = rowmask;
    }
    t.pen_usage = usage;
}

// Returns a set that the caller must release with freetiles, or null when the entry is unusable or
// memory runs out.
TileSet* decodetiles(const TileSetDecodeEntry* entry, const TileLayerDesc* desc) {
    if (!entry || !entry->layout || entry->memory_region < 0 || entry->memory_region >= MAX_MEMORY_REGIONS ||
        !Machine->memory_region[entry->memory_region] || entry->layout->planes > 8)
        return nullptr;
    auto* set = static_cast<TileSet*>(std::calloc(1, sizeof(TileSet)));
    if (!set)
        return nullptr;
    // The count is stored in 16 signed bits, so larger totals are cut to 32767 tiles.
    const int count = std::min<int>(entry->layout->total, INT16_MAX);
    set->tiles = static_cast<TileData*>(std::calloc(count ? count : 1, sizeof(TileData)));
    if (!set->tiles) {
        std::free(set);
        return nullptr;
    }
    set->count = static_cast<int16_t>(count);
    // Each colour code owns one entry per pen value, so four planes take 16 table entries per
    // code.
    set->colors_per_tile = static_cast<int16_t>(1 << entry->layout->planes);
    set->colortable = Machine->colortable ? Machine->colortable + entry->first_color : nullptr;
    set->color_count = entry->color_count;
    set->transparent_mask = static_cast<int16_t>(entry->transparent_mask);
    const unsigned char* src = Machine->memory_region[entry->memory_region] + entry->offset;
    for (int n = 0; n < count; ++n)
        decodetile(set, n, src, entry->layout, desc);
    return set;
}

void freetiles(TileSet* set) {
    if (!set)
        return;
    std::free(set->tiles);
    std::free(set);
}

// ---- layers

void free_tile_layer(TileLayer* layer) {
    if (!layer)
        return;
    // Works on a half-built layer too, since create_tile_layer starts from zeroed memory and free
    // accepts null. The dirty and lines pointers are not freed because they point into these
    // planes.
    for (int i = 0; i < 3; ++i) {
        std::free(layer->planes[i]);
        std::free(layer->lineplanes[i]);
    }
    std::free(layer->cells);
    std::free(layer->groups);
    std::free(layer->group_changed);
    for (TileSet* set : layer->tilesets)
        freetiles(set);
    std::free(layer);
}

// Builds a layer whose cells are all zero and whose blocks are all dirty. The caller owns it and
// releases it with free_tile_layer; null means a bad description, a layer too small for the
// screen, or a failed allocation or tile decoding.
TileLayer* create_tile_layer(const TileLayerDesc* desc) {
    if (!desc || desc->width <= 0 || desc->height <= 0)
        return nullptr;
    const MetaTileDesc* meta = desc->metatiles;
    if (meta && (meta->columns == 0 || meta->rows == 0 || meta->columns > 16 || meta->rows > 16))
        return nullptr;
    // Has to run before the size test and the plane allocation, which both use the globals it
    // sets.
    compute_geometry();
    const bool swap = Machine->orientation & ORIENT_SWAP_XY;
    const int w = swap ? desc->height : desc->width;
    const int h = swap ? desc->width : desc->height;
    // The drawing cores visit columns and rows up to 8 past the dirty area.
    if (w < layer_dirty_maxx + 8 || h < layer_dirty_maxy + 8)
        return nullptr;
    auto* layer = static_cast<TileLayer*>(std::calloc(1, sizeof(TileLayer)));
    if (!layer)
        return nullptr;
    layer->plane_size = layer_dirty_size;
    layer->line_count = (layer_height + 7) / 8;
    // Failures are collected and tested once after the last allocation, so a single
    // free_tile_layer call cleans up every case.
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        layer->planes[i] = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(layer->plane_size), 1));
        layer->lineplanes[i] = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(layer->line_count), 1));
        ok = ok && layer->planes[i] && layer->lineplanes[i];
    }
    layer->width = static_cast<int16_t>(w);
    layer->height = static_cast<int16_t>(h);
    layer->metatiles = meta;
    layer->index = -1;
    // Groups are counted in the description's own directions, unlike the turned width and height.
    // The cell total is the same either way: 64 x 32 or 32 x 64.
    const int cols = desc->width / 8, rows = desc->height / 8;
    layer->group_columns = static_cast<int16_t>(meta ? cols / meta->columns : cols);
    layer->group_rows = static_cast<int16_t>(meta ? rows / meta->rows : rows);
    const size_t groups = static_cast<size_t>(layer->group_columns) * static_cast<size_t>(layer->group_rows);
    // The extra element avoids a request for zero bytes, whose result may be null and would look
    // like a failure.
    layer->cells = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(cols) * rows + 1, sizeof(uint32_t)));
    layer->groups = static_cast<uint32_t*>(std::calloc(groups + 1, sizeof(uint32_t)));
    layer->group_changed = static_cast<uint8_t*>(std::malloc(groups + 1));
    if (!ok || !layer->cells || !layer->groups || !layer->group_changed) {
        free_tile_layer(layer);
        return nullptr;
    }
    // Every group counts as changed, so the first set_tile_layer_attributes call writes all cells,
    // even for groups whose word is still 0.
    std::memset(layer->group_changed, 1, groups);
    layer->current = 0;
    // The current plane must be selected before anything is marked, because the marking functions
    // write through dirty and lines.
    layer->dirty = layer->planes[0];
    layer->lines = layer->lineplanes[0];
    layer_mark_all_dirty(layer, 1);
    // The list ends at region -1 or after 16 sets, as many as the four set bits of a cell word can
    // name.
    if (const TileSetDecodeEntry* e = desc->tilesets)
        for (int i = 0; i < 16 && e[i].memory_region != -1; ++i)
            if (!(layer->tilesets[i] = decodetiles(&e[i], desc))) {
                free_tile_layer(layer);
                return nullptr;
            }
    return layer;
}

// ---- the dirty grid

void layer_mark_block_dirty(TileLayer* layer, int x, int y, int mode) {
    // Mode 1 asks for a redraw. Mode 2 notes that a tile in front was drawn over the block,
    // without waking its line. Mode 3 turns only such covered blocks into redraws, for when the
    // cover may have gone.
    if (!layer)
        return;
    if (x < layer_dirty_minx) {
        // A tile partly inside the edge still counts: with a minimum of 16, x = 10 reaches pixel
        // 17 and moves to 16, while x = 8 ends at pixel 15 and is dropped.
        if (x <= layer_dirty_minx - 8)
            return;
        x = layer_dirty_minx;
    } else if (x > layer_dirty_maxx) {
        if (x >= layer_dirty_maxx + 8)
            return;
        x = layer_dirty_maxx;
    }
    if (y < layer_dirty_miny) {
        if (y <= layer_dirty_miny - 8)
            return;
        y = layer_dirty_miny;
    } else if (y > layer_dirty_maxy) {
        if (y >= layer_dirty_maxy + 8)
            return;
        y = layer_dirty_maxy;
    }
    // An unaligned tile spans two blocks in that direction. The clamping above leaves edge
    // positions aligned, so the second block is still visible.
    const int cols = (x & 7) ? 2 : 1, rows = (y & 7) ? 2 : 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            uint8_t& b = layer->dirty[block(x + 8 * c, y + 8 * r)];
            uint8_t& line = layer->lines[(y >> 3) + r];
            if (mode == 1) {
                b = 1;
                line = 1;
            } else if (mode == 2) {
                b = 2;
            } else if (mode == 3 && b == 2) {
                b = 1;
                line = 1;
            }
        }
}

// Applies one mode to the visible blocks: 0 clears, 1 marks for redraw and 2 marks as covered.
// Mode 3 turns covered blocks into redraws, and mode 4 drops finished redraws but keeps the
// covered marks. Line flags are kept in step, since drawing skips lines whose flag is 0.
void layer_mark_all_dirty(TileLayer* layer, int mode) {
    if (!layer || mode < 0 || mode > 4)
        return;
    for (int y = layer_dirty_miny; y <= layer_dirty_maxy; y += 8) {
        uint8_t* row = layer->dirty + block(layer_dirty_minx, y);
        const int n = (layer_dirty_maxx - layer_dirty_minx) / 8 + 1;
        uint8_t& line = layer->lines[y >> 3];
        switch (mode) {
        case 0: std::memset(row, 0, static_cast<size_t>(n)); line = 0; break;
        case 1: std::memset(row, 1, static_cast<size_t>(n)); line = 1; break;
        case 2: std::memset(row, 2, static_cast<size_t>(n)); line = 0; break;
        case 3:
            for (int i = 0; i < n; ++i)
                if (row[i] == 2) {
                    row[i] = 1;
                    line = 1;
                }
            break;
        case 4:
            for (int i = 0; i < n; ++i)
                if (row[i] == 1)
                    row[i] = 0;
            line = 0;
            break;
        }
    }
}

// Returns how many tiles in a row, starting at x, touch a block marked 1; covered blocks (2) do
// not count. For x = 20 and y = 16 the first tile looks at blocks 2 and 3 of row 2. The count
// stops at the first tile without such a block.
int layer_count_blocks_dirty(TileLayer* layer, int x, int y) {
    if (!layer)
        return 0;
    x = std::clamp(x, static_cast<int>(layer_dirty_minx), static_cast<int>(layer_dirty_maxx));
    y = std::clamp(y, static_cast<int>(layer_dirty_miny), static_cast<int>(layer_dirty_maxy));
    const int last = layer_dirty_maxx >> 3;
    const int rows = (y & 7) ? 2 : 1;
    int count = 0;
    for (int col = x >> 3; col <= last; ++col, ++count) {
        // The last visible column has no right neighbour to look at.
        const int cols = ((x & 7) && col < last) ? 2 : 1;
        bool dirty = false;
        for (int r = 0; r < rows && !dirty; ++r)
            for (int c = 0; c < cols && !dirty; ++c)
                dirty = layer->dirty[(((y >> 3) + r) << layer_dirty_shift) + col + c] == 1;
        if (!dirty)
            break;
    }
    return count;
}

int layer_is_line_dirty(TileLayer* layer, int y) {
    if (!layer)
        return 0;
    y = std::clamp(y, static_cast<int>(layer_dirty_miny), static_cast<int>(layer_dirty_maxy));
    // An unaligned tile row overlaps two block rows, so either flag is enough.
    return layer->lines[y >> 3] || ((y & 7) && layer->lines[(y >> 3) + 1]);
}

// Takes physical coordinates, for callers that have applied the orientation already.
void layer_mark_rectangle_dirty_norotate(TileLayer* layer, int minx, int maxx, int miny, int maxy) {
    if (!layer)
        return;
    const int x1 = std::max(minx, static_cast<int>(layer_dirty_minx));
    const int x2 = std::min(maxx, static_cast<int>(layer_dirty_maxx));
    const int y2 = std::min(maxy, static_cast<int>(layer_dirty_maxy));
    // Rounds outwards and may mark extra blocks: pixels 10 to 20 give (24 - 8) / 8 + 1 = 3 tiles.
    const int count = (((x2 + 7) & ~7) - (x1 & ~7)) / 8 + 1;
    for (int y = std::max(miny, static_cast<int>(layer_dirty_miny)) & ~7; y <= y2; y += 8)
        layer_mark_blocks_dirty(layer, x1, y, count);
}

// Takes coordinates as the machine sees them and turns them the same way as compute_geometry turns
// the visible area.
void layer_mark_rectangle_dirty(TileLayer* layer, int minx, int maxx, int miny, int maxy) {
    if (!layer)
        return;
    const int orient = Machine->orientation;
    if (orient & ORIENT_SWAP_XY) {
        std::swap(minx, miny);
        std::swap(maxx, maxy);
    }
    if (orient & ORIENT_FLIP_X) {
        const int t = layer_width - 1 - maxx;
        maxx = layer_width - 1 - minx;
        minx = t;
    }
    if (orient & ORIENT_FLIP_Y) {
        const int t = layer_height - 1 - maxy;
        maxy = layer_height - 1 - miny;
        miny = t;
    }
    const int x1 = std::max(minx, static_cast<int>(layer_dirty_minx));
    const int x2 = std::min(maxx, static_cast<int>(layer_dirty_maxx));
    const int y2 = std::min(maxy, static_cast<int>(layer_dirty_maxy));
    // Rows are aligned down, so each pass marks exactly one block row.
    for (int y = std::max(miny, static_cast<int>(layer_dirty_miny)) & ~7; y <= y2; y += 8)
        layer_mark_blocks_dirty(layer, x1, y, (x2 - x1) / 8 + 1);
}

// Marking the rearmost layer is enough: as its blocks are drawn, draw_tilemap_core marks the same
// places in the layer in front, and so on forward.
void layer_mark_full_screen_dirty() { layer_mark_all_dirty(hindmost_layer(), 1); }

// ---- attributes

namespace {

TileLayer* layer_at(int n) { return (n >= 0 && n < MAX_LAYERS) ? Machine->layer[n] : nullptr; }

// Splits a cell word: the high half is the signed tile code and bits 8 to 11 the tile set. The
// word 0x00120305 names tile 0x12 of set 3 with colour 5. The set is handed out even when the code
// has no tile.
const TileData* tile_of(const TileLayer* layer, uint32_t word, const TileSet** set_out) {
    const TileSet* set = layer->tilesets[(word >> 8) & 15];
    const int code = static_cast<int32_t>(word) >> 16;
    if (set_out)
        *set_out = set;
    if (!set || code < 0 || code >= set->count)
        return nullptr;
    return &set->tiles[code];
}

// Stores one cell, given in the machine's own column and row, and marks the places where it shows.
// It first simplifies the drawing class from the pens that the tile really uses, so that later
// drawing can skip hidden and invisible tiles.
void set_tile_attributes_core(int n, OsdBitmap*, int column, int row, uint32_t word) {
    TileLayer* layer = layer_at(n);
    if (!layer)
        return;
    const int orient = Machine->orientation;
    if (orient & ORIENT_SWAP_XY) {
        std::swap(column, row);
        // Under a swap a horizontal flip becomes a vertical one, so the two neighbouring flip bits
        // trade places.
        const uint32_t fx = word & TILE_FLIPX, fy = word & TILE_FLIPY;
        word = (word & ~(TILE_FLIPX | TILE_FLIPY)) | (fx << 1) | (fy >> 1);
    }
    const int cols = layer->width / 8, rows = layer->height / 8;
    if (orient & ORIENT_FLIP_X)
        column = cols - 1 - column;
    if (orient & ORIENT_FLIP_Y)
        row = rows - 1 - row;
    if (column < 0 || column >= cols || row < 0 || row >= rows)
        return;
    uint32_t& cell = layer->cells[column + row * cols];

    const TileSet* set = nullptr;
    const TileData* tile = tile_of(layer, word, &set);
    // T collects the pens that would show nothing under the requested class. For the colour class
    // that depends on the colour each pen maps to, so the tile's colour entries are looked up.
    uint32_t T = 0;
    switch (word & TILE_CLASS_MASK) {
    case 0: T = 0xFFFFFFFFu; break;
    case TILE_OPAQUE: T = 0; break;
    case TILE_ROWMASK: T = set ? static_cast<uint16_t>(set->transparent_mask) : 0; break;
    default:
        if (set && set->colortable) {
            const unsigned short* colours = set->colortable + (word & 0xFF) * set->colors_per_tile;
            for (int i = 0; i < set->colors_per_tile && i < 32; ++i)
                if (colours[i] < 16 && ((static_cast<uint16_t>(set->transparent_mask) >> colours[i]) & 1))
                    T |= 1u << i;
        }
        break;
    }
    const uint32_t U = tile ? tile->pen_usage : 0;
    // With T = 1, a tile using only pen 3 (U = 8) becomes opaque, one using only pen 0 (U = 1)
    // becomes invisible, and one using both (U = 9) keeps its class.
    if ((U & T) == 0) {
        word = (word & ~TILE_CLASS_MASK) | TILE_OPAQUE;
    } else if ((U & ~T) == 0) {
        if ((cell & TILE_CLASS_MASK) == 0)
            return; // invisible before and after: nothing to redraw
        word &= ~TILE_CLASS_MASK;
    }
    cell = word;

    int px = (layer->flipbits & TILE_FLIPX) ? layer->width - column * 8 - 8 : column * 8;
    int py = (layer->flipbits & TILE_FLIPY) ? layer->height - row * 8 - 8 : row * 8;
    px += layer->scrollx;
    py += layer->scrolly;
    // The layer wraps round, so a cell can show at up to four places. With width 512 and scroll
    // 100, column 60 lies at 580 and again at 68; copies off the screen are dropped by the
    // marking.
    const int xs[2] = {px, px - layer->width}, ys[2] = {py, py - layer->height};
    for (int y : ys)
        for (int x : xs)
            layer_mark_block_dirty(layer, x, y, 1);
    // A tile that is not fully opaque may reveal what its predecessor covered, so the rearmost
    // layer redraws there if it was covered.
    if ((word & TILE_CLASS_MASK) != TILE_OPAQUE)
        if (TileLayer* back = hindmost_layer())
            for (int y : ys)
                for (int x : xs)
                    layer_mark_block_dirty(back, x, y, 3);
}

}  // namespace

// Only records the word; the cells change at the next set_tile_layer_attributes call. Writing the
// same word again causes no work.
void set_tile_attributes_fast(int n, int group, uint32_t word) {
    TileLayer* layer = layer_at(n);
    if (!layer || group < 0 || group >= layer->group_columns * layer->group_rows)
        return;
    if (layer->groups[group] != word) {
        layer->groups[group] = word;
        layer->group_changed[group] = 1;
    }
}

// Brings a layer up to date before it is drawn: scroll, flips and common attribute bits first,
// then the cells of each changed group. The order matters, because set_tile_attributes_core uses
// the new scroll and flips to find the blocks to mark.
void set_tile_layer_attributes(int n, OsdBitmap* bitmap, int scrollx, int scrolly, int flipx, int flipy,
                               uint32_t mask, uint32_t bits) {
    TileLayer* layer = layer_at(n);
    if (!layer || !bitmap)
        return;
    const int orient = Machine->orientation;
    int fx, fy;
    if (orient & ORIENT_SWAP_XY) {
        fx = flipx ? 0x2000 : 0;
        fy = flipy ? 0x1000 : 0;
        std::swap(scrollx, scrolly);
    } else {
        fx = flipx ? 0x1000 : 0;
        fy = flipy ? 0x2000 : 0;
    }
    // The physical flips: under a swap the caller's y flip mirrors x.
    const bool mirror_x = (fx | fy) & 0x1000, mirror_y = (fx | fy) & 0x2000;
    // When just one of the layer flip and the screen flip is active, scrolling counts from the
    // opposite edge. Two flips cancel out.
    if (mirror_x != static_cast<bool>(orient & ORIENT_FLIP_X))
        scrollx = bitmap->width - layer->width - scrollx;
    if (mirror_y != static_cast<bool>(orient & ORIENT_FLIP_Y))
        scrolly = bitmap->height - layer->height - scrolly;
    // The remainder of a negative number is negative in C++, so the size is added before a second
    // remainder: -266 with width 512 becomes 246.
    scrollx = ((scrollx % layer->width) + layer->width) % layer->width;
    scrolly = ((scrolly % layer->height) + layer->height) % layer->height;

    if (scrollx != layer->scrollx || scrolly != layer->scrolly || (fx | fy) != layer->flipbits ||
        static_cast<int>(bits) != layer->attrbits) {
        layer->scrollx = static_cast<int16_t>(scrollx);
        layer->scrolly = static_cast<int16_t>(scrolly);
        layer->flipbits = fx | fy;
        // The common bits are part of each stored cell word, so a change of them rewrites the
        // whole layer, including groups that have not changed.
        if (static_cast<int>(bits) != layer->attrbits) {
            layer->attrbits = static_cast<int>(bits);
            const size_t cells = static_cast<size_t>(layer->width / 8) * static_cast<size_t>(layer->height / 8);
            for (size_t i = 0; i < cells; ++i)
                layer->cells[i] = bits | (layer->cells[i] & ~mask);
        }
        layer_mark_all_dirty(layer, 1);
        // The moved layer may uncover any place, but only blocks marked as covered need a new
        // background.
        layer_mark_all_dirty(hindmost_layer(), 3);
    }

    const MetaTileDesc* meta = layer->metatiles;
    for (int gr = 0; gr < layer->group_rows; ++gr)
        for (int gc = 0; gc < layer->group_columns; ++gc) {
            const int g = gc + gr * layer->group_columns;
            if (!layer->group_changed[g])
                continue;
            layer->group_changed[g] = 0;
            const uint32_t word = layer->groups[g];
            if (!meta) {
                set_tile_attributes_core(n, bitmap, gc, gr, bits | word);
                continue;
            }
            const uint32_t w = bits | (word & ~mask);
            // Tile codes are derived from the group's code: code 5 with step 4, column offsets 0
            // and 1 and row offsets 0 and 2 gives tiles 20 to 23.
            const int base = (static_cast<int32_t>(w) >> 16) * meta->code_step;
            const uint32_t low = w & 0xFFFF;
            for (int k = 0; k < meta->rows; ++k)
                for (int l = 0; l < meta->columns; ++l) {
                    const int code = base + meta->column_offset[l] + meta->row_offset[k];
                    // A flipped group also mirrors the places of its tiles: for group column 3 of
                    // width 2, the first tile goes to column 7 instead of 6. The flip bit stays in
                    // the word, so each tile is mirrored as well.
                    const int col = (low & TILE_FLIPX) ? (gc + 1) * meta->columns - 1 - l : gc * meta->columns + l;
                    const int row = (low & TILE_FLIPY) ? (gr + 1) * meta->rows - 1 - k : gr * meta->rows + k;
                    set_tile_attributes_core(n, bitmap, col, row, (static_cast<uint32_t>(code) << 16) | low);
                }
        }
}

// ---- drawing

namespace {

// True when every cell of layer s that the 8 x 8 area at physical (tx, ty)
// overlaps is opaque.
bool opaque_over(const TileLayer* s, int tx, int ty) {
    if (s->flipbits & TILE_FLIPX)
        tx = s->width - tx - 8;
    if (s->flipbits & TILE_FLIPY)
        ty = s->height - ty - 8;
    tx -= s->scrollx;
    ty -= s->scrolly;
    const int cols = s->width / 8;
    // An 8 x 8 area overlaps at most four cells, and its corners hit each of them: from x = 12,
    // pixels 12 and 19 are in cells 1 and 2.
    const int xs[2] = {tx, tx + 7}, ys[2] = {ty, ty + 7};
    for (int y : ys)
        for (int x : xs) {
            const int cx = ((x % s->width) + s->width) % s->width / 8;
            const int cy = ((y % s->height) + s->height) % s->height / 8;
            if ((s->cells[cx + cy * cols] & TILE_CLASS_MASK) != TILE_OPAQUE)
                return false;
        }
    return true;
}

// Draws one tile with pixels of type D. Nothing is drawn when the word names no tile or its set
// has no colour table.
template <typename D>
void draw_tile(OsdBitmap* bitmap, const TileLayer* layer, uint32_t cell, int px, int py) {
    const TileSet* set = nullptr;
    const TileData* tile = tile_of(layer, cell, &set);
    if (!tile || !set->colortable)
        return;
    const unsigned short* colours = set->colortable + (cell & 0xFF) * set->colors_per_tile;
    const uint32_t flip = (cell & (TILE_FLIPX | TILE_FLIPY)) ^ (layer->flipbits & TILE_FLIPX);
    const uint32_t cls = cell & TILE_CLASS_MASK;
    const uint16_t tmask = static_cast<uint16_t>(set->transparent_mask);
    // Tiles of the rim reach past the bitmap; their outside pixels are cut.
    const int x0 = std::max(0, -px), x1 = std::min(8, bitmap->width - px);
    const int y0 = std::max(0, -py), y1 = std::min(8, bitmap->height - py);
    for (int r = y0; r < y1; ++r) {
        const int sr = (flip & TILE_FLIPY) ? 7 - r : r;
        const uint8_t* pens = tile->pens + sr * 8;
        D* d = reinterpret_cast<D*>(bitmap->line[py + r]) + px;
        for (int i = x0; i < x1; ++i) {
            const int sc = (flip & TILE_FLIPX) ? 7 - i : i;
            const unsigned short v = colours[pens[sc]];
            // An opaque tile writes every pixel, the row mask decides by pen as prepared in
            // decodetile, and the colour class decides by the final colour value.
            if (cls == TILE_OPAQUE || (cls == TILE_ROWMASK && ((tile->rowmask[sr] >> sc) & 1)) ||
                (cls == TILE_TRANSPARENT_COLORS && !(v < 16 && ((tmask >> v) & 1))))
                d[i] = static_cast<D>(v);
        }
    }
}

// Draws the dirty tiles of one wrapped copy of the layer, with its top left corner at (x, y).
// Besides drawing, it keeps the neighbours right: the layer in front is marked for redraw and the
// layers behind are marked as covered.
template <typename D>
void draw_tilemap_core(int n, OsdBitmap* bitmap, int x, int y) {
    TileLayer* layer = layer_at(n);
    if (!layer)
        return;
    const int cols = layer->width / 8, rows = layer->height / 8;
    auto visited = [](int origin, int k, int lo, int hi, int size) {
        const int p = origin + 8 * k;
        // A tile counts when at least one of its pixels lies in the visible blocks: with origin
        // -100 and a minimum of 0, the first column is k = 12 at pixel -4.
        return p > lo - 8 && p < hi + 8 && (origin >= 0 || p < origin + size);
    };
    int k0 = 0, j0 = 0;
    while (k0 < cols && !visited(x, k0, layer_dirty_minx, layer_dirty_maxx, layer->width))
        ++k0;
    while (j0 < rows && !visited(y, j0, layer_dirty_miny, layer_dirty_maxy, layer->height))
        ++j0;
    // In front of layer 0 comes the screen layer, so marks from the foremost tile layer go there.
    // A null front is accepted by the marking.
    TileLayer* front = n == 0 ? Machine->screenlayer : layer_at(n - 1);
    for (int j = j0; j < rows && visited(y, j, layer_dirty_miny, layer_dirty_maxy, layer->height); ++j) {
        const int v = y + 8 * j;
        if (!layer_is_line_dirty(layer, v))
            continue;
        // A layer with its own flips lays its cells from the far side.
        const int row = (layer->flipbits & TILE_FLIPY) ? rows - 1 - (j - j0) : j;
        int counter = 0;
        for (int k = k0; k < cols && visited(x, k, layer_dirty_minx, layer_dirty_maxx, layer->width); ++k) {
            const int px = x + 8 * k;
            // Dirty tiles are taken in runs, so the grid is searched and the front layer marked
            // once per run, not once per tile.
            if (counter == 0) {
                counter = layer_count_blocks_dirty(layer, px, v);
                if (counter == 0)
                    continue;
                // Done before the tests for invisible and hidden cells, so the mark travels
                // forward even where this layer itself draws nothing.
                layer_mark_blocks_dirty(front, px, v, counter);
            }
            --counter;
            const int col = (layer->flipbits & TILE_FLIPX) ? cols - 1 - (k - k0) : k;
            if (row < 0 || col < 0)
                continue;
            const uint32_t cell = layer->cells[col + row * cols];
            if ((cell & TILE_CLASS_MASK) == 0)
                continue;
            // One fully opaque layer in front is enough to skip the tile, because its pixels would
            // be overwritten there.
            bool hidden = false;
            for (int s = n - 1; s >= 0 && !hidden; --s)
                if (const TileLayer* fl = Machine->layer[s])
                    hidden = opaque_over(fl, px, v);
            if (hidden)
                continue;
            // Noted so that mode 3 can find these blocks again when the tile in front moves or
            // becomes transparent.
            for (int b = n + 1; b < MAX_LAYERS && Machine->layer[b]; ++b)
                layer_mark_block_dirty(Machine->layer[b], px, v, 2);
            draw_tile<D>(bitmap, layer, cell, px, v);
        }
    }
}

}  // namespace

// Draws layer n from three dirty planes used in rotation: current marks, the previous frame's
// marks, and a work plane for their union. With current 0, the previous is 2 and the work plane 1;
// the next call then has 1 as current and 0 as previous.
void update_tile_layer(int n, OsdBitmap* bitmap) {
    TileLayer* layer = layer_at(n);
    if (!layer || !bitmap)
        return;
    const int cur = layer->current, prev = (cur + 2) % 3, work = (cur + 1) % 3;
    // A block dirty in this frame's marks or the last frame's is redrawn, so
    // that both display buffers receive every change.
    for (int i = 0; i < layer->plane_size; ++i) {
        const uint8_t m = layer->planes[cur][i] | layer->planes[prev][i];
        // The combined value 3 means a redraw in one frame and a cover in the other, and the
        // redraw wins. A block stays covered only if neither frame asked for a redraw.
        layer->planes[work][i] = m == 0 ? 0 : (m == 2 ? 2 : 1);
    }
    for (int i = 0; i < layer->line_count; ++i)
        layer->lineplanes[work][i] = layer->lineplanes[cur][i] | layer->lineplanes[prev][i] ? 1 : 0;
    // The drawn pair becomes current and the old current the previous one.
    layer->current = work;
    // Must be switched before drawing, since the drawing code reads the merged marks through these
    // pointers.
    layer->dirty = layer->planes[work];
    layer->lines = layer->lineplanes[work];
    // Scroll values lie between 0 and the size minus 1, so these two origins per direction fill
    // the screen across the wrap.
    const int xs[2] = {layer->scrollx, layer->scrollx - layer->width};
    const int ys[2] = {layer->scrolly, layer->scrolly - layer->height};
    for (int y : ys)
        for (int x : xs) {
            if (bitmap->depth == 16)
                draw_tilemap_core<uint16_t>(n, bitmap, x, y);
            else
                draw_tilemap_core<uint8_t>(n, bitmap, x, y);
        }
    // The drawn plane now collects the next frame's marks, so finished redraws are removed while
    // covered marks stay. The frame's own marks remain in the old plane for the next merge.
    layer_mark_all_dirty(layer, 4);
}
