// A TRS-80 on the real memory dispatch, with a double of the host that serves
// files from memory, input ports the test sets, and sound blocks captured.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/driver.h"

namespace trs80test {

// Files osd_fopen finds by name (for reading; disc images also when opened
// for writing); kept by start(), cleared by stop().
void serve(const std::string& name, const std::vector<uint8_t>& bytes);
int open_files(); // opened and not yet closed

// The current value of input port n; every port is 0 until set. Port 0's
// defaults (floppy on, scan lines on) are set by start().
void set_port(int port, int value);

// The files of the build: the stand-in ROM of a model, the tests' character
// set (every code drawn apart from the others) and the machine's own.
std::vector<uint8_t> build_file(const std::string& relative);
std::vector<uint8_t> stand_in_rom(const SystemDriver& system);
std::vector<uint8_t> font();
std::vector<uint8_t> machine_font();

// Loads `system` through its loader, with "trs80.rom" and "trs80.fnt"
// served as given (not served when empty) and `image` as the run's image
// name; when it loads, sets up the dispatch and runs the machine init.
// Undone by stop().
int start(const SystemDriver& system, const std::vector<uint8_t>& rom, const std::vector<uint8_t>& fnt,
          const std::string& image = "");
// The run's video as the run unit opens it: pens equal to colours, the
// character sets decoded at `orientation`, the screen bitmap and the video
// start.
void open_video(int orientation = 0);
// Runs `frames` frames on the machine core's scheduler from a reset, the
// screen refreshed at each frame's end as the run unit does; `each` (when
// given) is called then with the frame's number, from 0.
void run_frames(int frames, const std::function<void(int)>& each = {});
void stop();

// The screen bitmap's pixel at the unturned place (x, y).
int pixel(int x, int y);

// Sound: a run of the machine's DAC at 22000 Hz; each frame's block.
void start_sound();
std::vector<std::vector<int>> sound_blocks();

} // namespace trs80test
