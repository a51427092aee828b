// Stand-in for the system drivers until they are built: no image loads.
#include "placeholders/systems.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/trs80/trs80_storage.h"

int trs80_rom_load() { return 1; }
int cgenie_rom_load() { return 1; }

// The disc controller's interrupt line, until the machines take it.
void cgenie_fdc_callback(int) {}
void trs80_fdc_callback(int) {}

