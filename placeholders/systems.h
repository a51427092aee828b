// What the machine core uses of the system drivers: their image loaders and
// the Megadrive's colour conversion.
#pragma once

#include "core/driver.h"

extern char rom_name[2][NAME_FIELD];

int coleco_load_rom();
int genesis_load_rom();
int trs80_rom_load();  // Model I and Model III

// Colour i of the 64 gets full red for bit 0, green for bit 1, blue for bit 2.
void genesis_vh_convert_color_prom(unsigned char* palette, unsigned short* colortable,
                                   const unsigned char* color_prom);

int readinputport(int port);
extern int framecount;
extern int frameskip;
