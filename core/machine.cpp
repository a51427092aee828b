// The running-machine record and the diagnostic stream, shared by every
// subsystem of a run.
#include <cstdlib>

#include "core/driver.h"

// Holds the one process-wide machine record and its table of memory regions, where setting or
// clearing a region changes just the pointer and never frees the old block.
static MachineState machine;
MachineState* Machine = &machine;
FILE* errorlog = nullptr;

void new_memory_region(int region, unsigned char* data, int length) {
    if (region < 0 || region >= MAX_MEMORY_REGIONS) return;
    Machine->memory_region[region] = data;
    Machine->memory_region_length[region] = data != nullptr && length > 0 ? length : 0;
}

void clear_memory_region(int region) {
    if (region < 0 || region >= MAX_MEMORY_REGIONS) return;
    Machine->memory_region[region] = nullptr;
    Machine->memory_region_length[region] = 0;
}

// Blocks must come from malloc, since free() releases them; a second call finds only null slots.
void free_memory_regions() {
    for (int i = 0; i < MAX_MEMORY_REGIONS; i++) {
        free(Machine->memory_region[i]);
        clear_memory_region(i);
    }
}
