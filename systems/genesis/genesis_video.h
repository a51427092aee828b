// The Megadrive's picture: sprites plotted into the sprite layer by the link
// list, changed colours sent to the palette, and each line composed of the
// two planes, the sprite layer and the backdrop by cell priority.
#pragma once

struct OsdBitmap;

// Colour i of the 64 starts with full red for bit 0, green for bit 1, blue
// for bit 2; the colour table is left alone.
void genesis_vh_convert_color_prom(unsigned char* palette, unsigned short* colortable,
                                   const unsigned char* color_prom);
void genesis_vh_screenrefresh(OsdBitmap* bitmap);
// pass 0x8000: the priority sprites; 0 the others.
void plot_sprites(int pass);
void combinelayers(OsdBitmap* bitmap, int first, int count);
// One 8 x 8 pattern into an 8-bit bitmap by the sprite rules: only empty
// pixels take a pen, and pen 0 takes none.
void genesis_plot_tile(OsdBitmap* bitmap, int pattern, int attribute, int x, int y);
