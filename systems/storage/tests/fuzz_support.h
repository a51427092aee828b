// What the storage fuzz targets run on: files in memory that can be read and
// written, a 64 KB region 0 and a cycle counter of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace storagefuzz {

void reset();                     // no files, memory cleared, a running system
void put(const std::string& name, const uint8_t* data, size_t size);
uint8_t* memory();                // region 0
void set_clock(uint32_t cycles);

} // namespace storagefuzz
