// Stand-in for the system drivers until they are built: no image loads.
#include "placeholders/systems.h"
#include "systems/cgenie/cgenie_storage.h"

int cgenie_rom_load() { return 1; }

// The disc controller's interrupt line, until the machines take it.
void cgenie_fdc_callback(int) {}

