// The ColecoVision on the real memory dispatch and scheduler, with a double
// of the host that serves files from memory and a double of the run unit's
// frame hook that draws as the run unit does and ends the run on request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace colecotest {

// Files osd_fopen finds by name; cleared by stop().
void serve(const std::string& name, const std::vector<uint8_t>& bytes);
int open_files(); // opened and not yet closed

// The built BIOS and a built test cartridge.
std::vector<uint8_t> built_bios();
std::vector<uint8_t> built_cart(const std::string& name);
int cart_label(const std::string& cart, const std::string& label);

// coleco_load_rom with `cartridge` as the image name ("" for none).
int load(const std::string& cartridge);

// Loads the BIOS and `cart` (served as "cart.rom"), starts the machine and
// its video, and runs `frames` frames through the scheduler with frame skip
// `skip`; `each_frame` runs at the end of every frame.
void run(const std::vector<uint8_t>& cart, int frames, int skip, const std::function<void(int frame)>& each_frame = {});

// The input ports the machine reads (0xFF: nothing pressed).
extern int ports[6];

void stop();

} // namespace colecotest
