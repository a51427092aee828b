// Doubles of the host and of the run unit's frame hook for the ColecoVision
// in process: files served from memory, no sound, plain bitmaps, input
// ports set by the caller, and frames drawn as the run unit draws them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "systems/tests/served_files.h"

namespace colecohost {

// Files osd_fopen finds by name.
using servedfiles::open_files; // opened and not yet closed
using servedfiles::serve;
using servedfiles::unserve_all;

// coleco_load_rom with `cartridge` as the image name ("" for none).
int load(const std::string& cartridge);

// After a load: starts the machine and its video and runs `frames` frames
// through the scheduler with frame skip `skip`, the screen turned by
// `orientation`; false when the machine did not start.
bool run_loaded(int frames, int skip, int orientation = 0);

// The input ports the machine reads (0xFF: nothing pressed), and a hook
// called at the end of every frame.
extern int ports[6];
extern std::function<void(int frame)> each_frame;

// Frees the machine's memory and forgets the served files and the ports.
void stop();

} // namespace colecohost
