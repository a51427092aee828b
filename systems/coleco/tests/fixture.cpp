/*
 * Reads the built BIOS, cartridges and label files from disk and serves the images from memory
 * under fixed names, then loads and runs them; each step must succeed before the next.
 */
#include "systems/coleco/tests/fixture.h"

#include <gtest/gtest.h>

#include "systems/coleco/tests/doubles.h"
#include "systems/coleco/tests/scene.h"
#include "systems/tests/run_media.h"

namespace colecotest {

std::vector<uint8_t> built_bios() { return runmedia::read_file(std::string(COLECO_ROMPATH) + "/COLECO.ROM"); }
std::vector<uint8_t> built_cart(const std::string& name) {
    return runmedia::read_file(std::string(COLECO_CARTS) + "/" + name + ".rom");
}
int cart_label(const std::string& cart, const std::string& label) {
    const auto labels = read_labels(std::string(COLECO_CARTS) + "/" + cart + ".lbl");
    const auto it = labels.find(label);
    EXPECT_NE(it, labels.end()) << cart << ": " << label;
    // EXPECT_NE does not end the function, so a missing label must yield 0 here instead of
    // dereferencing end().
    return it == labels.end() ? 0 : it->second;
}

void run(const std::vector<uint8_t>& cart, int frames, int skip) {
    colecohost::serve("COLECO.ROM", built_bios());
    colecohost::serve("cart.rom", cart);
    ASSERT_EQ(colecohost::load("cart.rom"), 0);
    ASSERT_TRUE(colecohost::run_loaded(frames, skip));
}

} // namespace colecotest
