// Region 0 of the two home computers is their whole 64 KB address space.
#pragma once

#include <cstdint>

#include "core/driver.h"

// The byte of region 0 at `address`, or null outside the region.
inline uint8_t* region0_at(uint32_t address) {
    uint8_t* image = Machine->memory_region[0];
    const int32_t length = Machine->memory_region_length[0];
    if (!image || address > 0xFFFF || (length > 0 && address >= static_cast<uint32_t>(length))) return nullptr;
    return image + address;
}
inline uint8_t region0_byte(uint32_t address) {
    const uint8_t* b = region0_at(address);
    return b ? *b : 0;
}
