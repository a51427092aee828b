// Stand-in for the system drivers until they are built: no image loads.
#include "placeholders/systems.h"

int coleco_load_rom() { return 1; }
int trs80_rom_load() { return 1; }
int cgenie_rom_load() { return 1; }
