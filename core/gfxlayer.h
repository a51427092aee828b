// Tile layers: scrolling, wrap-around playfields of 8 x 8 tiles with their
// own decoded tile sets and a grid of dirty 8 x 8 screen blocks, drawn from
// the hindmost layer (highest number) to layer 0.
#pragma once

#include <cstdint>

struct OsdBitmap;

// Storage of 8 x 8 tiles; bit offsets count from the top bit of each byte.
struct TileLayout {
    uint16_t total;
    uint16_t planes;
    uint32_t planeoffset[8];
    uint32_t xoffset[8];
    uint32_t yoffset[8];
    int16_t increment; // bits from one tile to the next
};

struct TileSetDecodeEntry {
    int memory_region; // -1 ends a list
    int offset;
    const TileLayout* layout;
    int16_t first_color; // index into the Machine colour table
    uint16_t color_count;
    uint16_t unused;
    uint16_t transparent_mask; // bit p: pen p is transparent
};

// How a group (one tile-RAM entry) expands into columns x rows tiles.
struct MetaTileDesc {
    uint8_t columns;
    uint8_t rows;
    int16_t code_step;
    int16_t column_offset[16];
    int16_t row_offset[16];
};

struct TileLayerDesc {
    int16_t type; // 0 ends a list
    int16_t width, height; // unrotated pixels, multiples of 8
    const TileSetDecodeEntry* tilesets;
    const MetaTileDesc* metatiles; // NULL: each group is one tile
    void (*hook[4])(int offset, int data);
};

struct TileData {
    uint8_t pens[64];
    uint8_t rowmask[8]; // bit k: pixel k of the row is not transparent
    uint32_t pen_usage;
};

struct TileSet {
    TileData* tiles;
    int16_t count;
    int16_t colors_per_tile;
    unsigned short* colortable;
    uint16_t color_count;
    int16_t transparent_mask;
};

// Cell attribute word.
constexpr uint32_t TILE_CLASS_MASK = 0xC000;
constexpr uint32_t TILE_OPAQUE = 0x4000;
constexpr uint32_t TILE_ROWMASK = 0x8000;
constexpr uint32_t TILE_TRANSPARENT_COLORS = 0xC000;
constexpr uint32_t TILE_FLIPX = 0x1000;
constexpr uint32_t TILE_FLIPY = 0x2000;

struct TileLayer {
    uint8_t* dirty; // current block plane
    uint8_t* lines; // current line-flag plane
    int16_t width, height; // physical pixels
    TileSet* tilesets[16];
    const MetaTileDesc* metatiles;
    int16_t scrollx, scrolly;
    int flipbits;
    int attrbits;
    uint32_t* cells; // physical: column + row * (width / 8)
    int16_t group_columns, group_rows;
    uint32_t* groups; // unrotated: column + row * group_columns
    uint8_t* group_changed;
    uint8_t* planes[3];
    uint8_t* lineplanes[3];
    int plane_size;
    int line_count;
    int current; // index of the current pair; the previous pair follows it
    int index;   // Machine layer slot, or -1 for the screen layer
};

// Geometry shared by every layer of a run.
extern int16_t layer_width, layer_height;
extern int16_t layer_dirty_minx, layer_dirty_maxx, layer_dirty_miny, layer_dirty_maxy;
extern int16_t layer_dirty_shift;
extern int layer_dirty_size;

TileLayer* create_tile_layer(const TileLayerDesc* desc);
void free_tile_layer(TileLayer* layer);
TileSet* decodetiles(const TileSetDecodeEntry* entry, const TileLayerDesc* desc);
void decodetile(TileSet* set, int n, const unsigned char* src, const TileLayout* layout, const TileLayerDesc* desc);
void freetiles(TileSet* set);

void layer_mark_block_dirty(TileLayer* layer, int x, int y, int mode);
void layer_mark_all_dirty(TileLayer* layer, int mode);
int layer_count_blocks_dirty(TileLayer* layer, int x, int y);
int layer_is_line_dirty(TileLayer* layer, int y);
void layer_mark_rectangle_dirty(TileLayer* layer, int minx, int maxx, int miny, int maxy);
void layer_mark_rectangle_dirty_norotate(TileLayer* layer, int minx, int maxx, int miny, int maxy);
// Marks the hindmost layer wholly dirty; called whenever the screen is cleared.
void layer_mark_full_screen_dirty();

void set_tile_attributes_fast(int layer, int group, uint32_t word);
void set_tile_layer_attributes(int layer, OsdBitmap* bitmap, int scrollx, int scrolly, int flipx, int flipy,
                               uint32_t mask, uint32_t bits);
void update_tile_layer(int layer, OsdBitmap* bitmap);
