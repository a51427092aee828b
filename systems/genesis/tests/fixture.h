// A Megadrive on the real memory dispatch, with a double of the host that
// serves images from memory, takes no sound, records the pens the palette
// is given and lets a test set the input ports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "systems/genesis/tests/interleave.h"
#include "systems/tests/served_files.h"

namespace gentest {

// Images osd_fopen finds by name; cleared by stop().
using servedfiles::open_files; // opened and not yet closed
using servedfiles::serve;

// The values readinputport gives, 0 until set.
extern std::array<int, 4> ports;
// The colour each pen was last given by osd_modify_pen, 0xRRGGBB.
extern std::array<uint32_t, 256> pen_rgb;

// An image of `size` bytes in which byte a is a * 7 + (a >> 9) (no run of
// a block's length repeats), with "SEGA" at 0x100 unless told otherwise.
std::vector<uint8_t> numbered_image(size_t size, bool sega = true);

// Loads `image` through genesis_load_rom under the name "cart.gen" and,
// when it loads, sets up the dispatch with the 68000's context swapped in
// and runs the machine init. Undone by stop().
int start(const std::vector<uint8_t>& image);
void stop();
// The VDP's video start and a 320 x 224 screen with pen n = n; stopped by stop().
void start_video();
// Runs the scheduler (both CPUs, their interrupts, the frame timers) for
// `frames` frames from a machine start.
void run_frames(int frames);

} // namespace gentest
