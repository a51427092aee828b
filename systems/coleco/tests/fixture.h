// The ColecoVision in process on the built BIOS and test cartridges (see
// doubles.h for the host around it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "systems/coleco/tests/doubles.h"

namespace colecotest {

using colecohost::load;
using colecohost::open_files;
using colecohost::ports;
using colecohost::serve;
using colecohost::stop;

std::vector<uint8_t> built_bios();
std::vector<uint8_t> built_cart(const std::string& name);
int cart_label(const std::string& cart, const std::string& label);

// Loads the built BIOS and `cart` (served as "cart.rom") and runs `frames`
// frames through the scheduler with frame skip `skip`.
void run(const std::vector<uint8_t>& cart, int frames, int skip);

} // namespace colecotest
