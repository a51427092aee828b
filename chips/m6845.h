// Motorola 6845 CRT controller, as far as a character-cell screen needs it,
// and the drawing of that screen from video RAM and colour RAM.
#pragma once

struct OsdBitmap;

// Added to a code in text rendering, one entry per block of 64 codes.
extern int m6845_font_offset[4];

int m6845_vh_start(); // 0, or 1 when memory runs out (nothing kept)
void m6845_vh_stop();
void m6845_vh_screenrefresh(OsdBitmap* bitmap);

int m6845_index_r(int offset);
void m6845_index_w(int offset, int data);
int m6845_register_r(int offset);
void m6845_register_w(int offset, int data);
int m6845_get_register(int n); // R0-R15, else 0

void m6845_mode_select(int graphics); // non-zero: graphics rendering
// Marks the shown positions whose code lies in lo..hi.
void m6845_invalidate_range(int lo, int hi);
