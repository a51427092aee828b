// Memory regions for the sample, speech and ADPCM chips: a test fills
// them, with or without a recorded length.
#pragma once

#include <cstdint>
#include <vector>

namespace speech_harness {

// Makes `bytes` memory region `region`; the length is recorded unless
// `record_length` is false (a region with no recorded length).
void set_region(int region, std::vector<uint8_t>& bytes, bool record_length = true);

} // namespace speech_harness
