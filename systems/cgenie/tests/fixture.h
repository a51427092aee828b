// A Colour Genie on the real memory dispatch, video and AY, its files served
// from memory by a double of the host's file functions, its input ports set
// by the test, its drawn cells and pen changes recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cgfix {

// Files osd_fopen finds by name, for reading; cleared by stop().
void serve(const std::string& name, const std::vector<uint8_t>& bytes);
int open_files(); // opened and not yet closed

// What readinputport gives, per port.
extern uint8_t ports[16];

struct Mark {
    int x1, y1, x2, y2;
};
extern std::vector<Mark> marks; // osd_mark_dirty calls
struct PenChange {
    int pen, r, g, b;
};
extern std::vector<PenChange> pen_changes; // osd_modify_pen calls

// The ROM and font made at build time, served as the machine's files.
void serve_media();

// Loads through cgenie_rom_load (with `image` as the run's image name when
// given); when the load succeeds, decodes the graphics in `orientation`,
// starts the video and the AY, sets up the dispatch and runs the machine
// init. Undone by stop().
int start(const std::string& image = "", int orientation = 0);
void stop();

// One screen refresh; the number of cells drawn.
int refresh();
// The cells drawn by the last refresh, as screen positions i (column + 40 * row).
const std::vector<int>& drawn();

} // namespace cgfix
