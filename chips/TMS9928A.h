// The TMS9928A video display processor: video RAM behind a data port, eight
// write-only registers and a status byte behind a control port, the four
// background modes, 32 sprites and the frame interrupt.
#pragma once

#include <cstdint>

struct OsdBitmap;

// 16 RGB triples, and 15 pen pairs {0, n} for the colour table.
extern const unsigned char TMS9928A_palette[16 * 3];
extern const unsigned short TMS9928A_colortable[15 * 2];

// 0, or 1 for a size that is 0 or not whole kilobytes, or when memory ran
// out (nothing kept).
int TMS9928A_start(int vram_size);
void TMS9928A_stop();

int TMS9928A_vram_r();
void TMS9928A_vram_w(int data);
int TMS9928A_register_r();
void TMS9928A_register_w(int data);

// Once per frame: sets the frame flag; 1 when the interrupt is enabled and
// no control byte is waiting for its partner.
int TMS9928A_interrupt();
// Draws the frame into the screen bitmap.
void TMS9928A_refresh(OsdBitmap* bitmap);

// The sprite half: drawing over the background (with the collision test
// first) and the collision test alone.
void TMS9928A_refresh_sprites(OsdBitmap* bitmap);
void TMS9928A_sprite_collision();

// What the tests and the information pages see of the chip.
const uint8_t* TMS9928A_vram();
int TMS9928A_vram_size();
int TMS9928A_reg(int r);
const OsdBitmap* TMS9928A_bitmap();
