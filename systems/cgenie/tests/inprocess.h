// A whole Colour Genie run inside the test process, driven as `kivo
// --headless` drives one (the pages answered with spaces, taps released at
// the next message), that hands the machine's state to a callback at chosen
// hand-overs while the emulator waits for their answer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "systems/cgenie/tests/picture.h"

namespace cgtest {

struct InProcessRun {
    std::vector<std::string> rompaths;
    std::string datadir;
    std::string image; // a CMD program, or empty
    int frames = 0;    // hand-overs
    std::multimap<int, int> taps;         // hand-over -> key tapped there
    std::multimap<int, std::pair<int, bool>> keys; // hand-over -> key pressed or released
    // Runs while the emulator waits for the hand-over's answer.
    std::function<void(int index, const Snapshot&)> at_frame;
    std::vector<int> snapshot_at;
};

// The host's exit code.
int run_in_process(const InProcessRun& run);

} // namespace cgtest
