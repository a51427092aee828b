/*
 * Points a Machine memory region at the caller's vector, which must stay alive and unresized while
 * used.
 */
#include "sound/tests/speech/speech_harness.h"

#include "core/driver.h"

namespace speech_harness {

void set_region(int region, std::vector<uint8_t>& bytes, bool record_length) {
    Machine->memory_region[region] = bytes.data();
    Machine->memory_region_length[region] = record_length ? static_cast<int32_t>(bytes.size()) : 0;
}

} // namespace speech_harness
