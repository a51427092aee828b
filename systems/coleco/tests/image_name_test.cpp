// The image named on the command line answers only the image request: a
// cartridge whose file is called like the BIOS runs as the cartridge, with
// the BIOS from the ROM path, and shows the same picture as under its own name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "systems/tests/run_media.h"

namespace {

const std::string scratch = COLECO_RUN_SCRATCH "/image_name";

int picture_of(const std::string& image, const std::string& png) {
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --nosound --keys SPACE,SPACE,SPACE,SPACE --frames 120 --datadir '" +
                            scratch + "/data' --rompath '" + COLECO_ROMPATH + "' --png 119:'" + png + "' coleco '" +
                            image + "' >'" + scratch + "/run.log' 2>&1";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(ColecoImageName, ACartridgeNamedLikeTheBiosRunsAsTheCartridge) {
    ASSERT_EQ(std::system(("rm -rf '" + scratch + "' && mkdir -p '" + scratch + "/cart'").c_str()), 0);
    const std::string own = std::string(COLECO_CARTS) + "/graphic1.rom";
    const std::string named = scratch + "/cart/COLECO.ROM";
    const std::vector<uint8_t> bytes = runmedia::read_file(own);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(named, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));

    ASSERT_EQ(picture_of(own, scratch + "/own.png"), 0);
    ASSERT_EQ(picture_of(named, scratch + "/named.png"), 0);
    runmedia::Picture want, got;
    ASSERT_TRUE(runmedia::read_png(scratch + "/own.png", want));
    ASSERT_TRUE(runmedia::read_png(scratch + "/named.png", got));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_TRUE(got.rgb == want.rgb) << "the cartridge's picture, not the BIOS's";
    bool drawn = false;
    for (size_t i = 3; i < want.rgb.size() && !drawn; ++i) drawn = want.rgb[i] != want.rgb[i % 3];
    EXPECT_TRUE(drawn) << "the cartridge draws more than one colour";
}

} // namespace
