// How the Z80 core reaches memory, ports and the machine core's hooks.
#pragma once

#include <cstdint>

#include "core/cpuintrf.h"
#include "core/memory.h"

// The helpers on every instruction's path are inlined whatever the
// compiler's size heuristics say.
#define Z80_INLINE inline __attribute__((always_inline))
