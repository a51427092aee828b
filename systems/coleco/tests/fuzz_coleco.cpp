// libFuzzer target: the input is a cartridge image, loaded on the built BIOS
// and, when it loads, run for a few frames, so that its program drives the
// video processor's ports and the controllers with whatever it holds. The
// frame skip and the screen's turn come from the image's length.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/driver.h"
#include "systems/coleco/tests/doubles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> bios = [] {
        std::ifstream f(std::string(COLECO_ROMPATH) + "/COLECO.ROM", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }();
    static const int turns[] = {0, ORIENT_FLIP_X | ORIENT_FLIP_Y, ORIENT_SWAP_XY | ORIENT_FLIP_X,
                                ORIENT_SWAP_XY | ORIENT_FLIP_Y};
    colecohost::serve("COLECO.ROM", bios);
    colecohost::serve("cart.rom", std::vector<uint8_t>(data, data + size));
    if (colecohost::load("cart.rom") == 0) colecohost::run_loaded(8, static_cast<int>(size % 3), turns[(size / 3) % 4]);
    colecohost::stop();
    return 0;
}
