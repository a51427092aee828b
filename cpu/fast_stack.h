// Shared by the 8-bit cores whose stack accessors can index RAM directly:
// that is safe only when RAM is the active CPU's own memory region and the
// region is long enough for every address the stack can reach.
#pragma once

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

inline bool active_region_covers(int need) {
    if (Machine == nullptr || Machine->drv == nullptr || RAM == nullptr) return false;
    int cpu = cpu_getactivecpu();
    if (cpu < 0 || cpu >= MAX_CPU) return false;
    int region = Machine->drv->cpu[cpu].memory_region;
    if (region < 0 || region >= MAX_MEMORY_REGIONS) return false;
    return Machine->memory_region[region] == RAM && Machine->memory_region_length[region] >= need;
}
