// Generic video: the video start and stop that systems share, the
// character-map video RAM with its dirty flags, and the tile-RAM handlers
// that pass changes to the tile layers' hooks.
#pragma once

struct OsdBitmap;

extern unsigned char* videoram;
extern unsigned char* colorram;
extern int videoram_size;
extern unsigned char* dirtybuffer; // 1: the cell changed since it was last drawn
extern OsdBitmap* tmpbitmap;
extern unsigned char* spriteram;

// Tile RAM Y of tile layer X.
extern unsigned char *videoram00, *videoram01, *videoram02, *videoram03;
extern unsigned char *videoram10, *videoram11, *videoram12, *videoram13;
extern unsigned char *videoram20, *videoram21, *videoram22, *videoram23;
extern unsigned char *videoram30, *videoram31, *videoram32, *videoram33;

int generic_vh_start(); // 0 on success
void generic_vh_stop();

int videoram_r(int offset);
int colorram_r(int offset);
void videoram_w(int offset, int data);
void colorram_w(int offset, int data);

#define KIVO_TILE_RAM_HANDLERS(X, Y)     \
    int videoram##X##Y##_r(int offset); \
    void videoram##X##Y##_w(int offset, int data);
KIVO_TILE_RAM_HANDLERS(0, 0) KIVO_TILE_RAM_HANDLERS(0, 1) KIVO_TILE_RAM_HANDLERS(0, 2) KIVO_TILE_RAM_HANDLERS(0, 3)
KIVO_TILE_RAM_HANDLERS(1, 0) KIVO_TILE_RAM_HANDLERS(1, 1) KIVO_TILE_RAM_HANDLERS(1, 2) KIVO_TILE_RAM_HANDLERS(1, 3)
KIVO_TILE_RAM_HANDLERS(2, 0) KIVO_TILE_RAM_HANDLERS(2, 1) KIVO_TILE_RAM_HANDLERS(2, 2) KIVO_TILE_RAM_HANDLERS(2, 3)
KIVO_TILE_RAM_HANDLERS(3, 0) KIVO_TILE_RAM_HANDLERS(3, 1) KIVO_TILE_RAM_HANDLERS(3, 2) KIVO_TILE_RAM_HANDLERS(3, 3)
#undef KIVO_TILE_RAM_HANDLERS

// 16-bit forms for 68000 maps: data holds the value in its low 16 bits and
// a keep mask in its high 16 bits; words are stored high byte first.
int videoram00_word_r(int offset);
void videoram00_word_w(int offset, int data);
int videoram10_word_r(int offset);
void videoram10_word_w(int offset, int data);
