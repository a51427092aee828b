// An NES on the real memory dispatch, with a double of the host that serves
// images from memory and takes no sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/driver.h"
#include "systems/tests/served_files.h"

namespace nestest {

// Images osd_fopen finds by name; cleared by unserve_all.
using servedfiles::open_files;
using servedfiles::serve;
using servedfiles::unserve_all;

// An iNES image in which every byte of 8 KB PRG bank n is n and every byte
// of 1 KB CHR bank n is n.
std::vector<uint8_t> numbered_image(int mapper, int prg16, int chr8, int flags6 = 0);

// Loads `image` through nes_load_rom under the name "cart.nes" and, when it
// loads, sets up the dispatch and runs nes_init_machine, with CPU 0's memory
// context swapped in first or (as a run's machine start does) not yet.
// Undone by stop().
int start(const std::vector<uint8_t>& image, bool context_first = true);
void stop();

// The 8 KB bank number slot n (1-4) shows, read through the bus.
int prg_bank(int slot);

} // namespace nestest
