// The test cartridge's screen as colour numbers, composed from its own tile
// bytes (CHR page `chr`) and the layout its program writes.
#pragma once

#include <array>
#include <vector>

namespace nestest {

using Picture = std::vector<std::array<int, 256>>;
Picture testcart_picture(const unsigned char* chr);

} // namespace nestest
