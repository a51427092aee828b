// How the Z80 core reaches memory, ports and the machine core's hooks.
#pragma once

#include <cstdint>

#include "core/cpuintrf.h"
#include "core/memory.h"

namespace z80 {

// The helpers on every instruction's path are inlined whatever the
// compiler's size heuristics say.
#define Z80_INLINE inline __attribute__((always_inline))

// Data reads and writes: the machine core's (inline) 16-bit bus functions.
Z80_INLINE uint32_t RM(uint32_t a) { return static_cast<uint32_t>(cpu_readmem16(static_cast<int>(a))); }
Z80_INLINE void WM(uint32_t a, uint32_t v) { cpu_writemem16(static_cast<int>(a), static_cast<int>(v)); }

} // namespace z80

#define CHANGEPC() update_opbase16(static_cast<int>(R.PC))
