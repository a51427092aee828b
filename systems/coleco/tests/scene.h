// The test cartridges' own account of what they write: their label files
// and the scenes (register writes and VRAM blocks) in their images, played
// here into a model of the video processor for the composer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chips/tests/tms9928a/compose.h"

namespace colecotest {

// name -> value of a z80asm label file ("name:\tequ $1234").
std::map<std::string, int> read_labels(const std::string& path);

struct Vdp {
    std::array<uint8_t, 0x4000> vram{};
    int regs[8] = {0, 0x10, 0, 0, 0, 0, 0, 0};
    tmscompose::Picture compose() const { return tmscompose::compose(vram.data(), 0x4000, regs); }
};

// Plays the scene at Z80 address `at` of a cartridge image (0x8000 is its
// first byte; bytes past its end are 0, as in the machine).
void play(Vdp& vdp, const std::vector<uint8_t>& image, int at);

} // namespace colecotest
