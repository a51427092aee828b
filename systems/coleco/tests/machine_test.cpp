// The machine run frame by frame through the scheduler: the collision and
// machine cartridges leave what they saw in RAM, and the controllers answer
// through the port map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "systems/coleco/coleco.h"
#include "systems/coleco/tests/fixture.h"

namespace {

class ColecoMachine : public ::testing::Test {
  protected:
    void TearDown() override { colecotest::stop(); }
};

// Reads the RAM array directly, not through the bus, so no memory handlers are needed. The mask
// folds the 1 KB copies together: 0x7D00 gives 0x1D00 & 0x3FF = 0x100, the same byte as 0x6100.
int ram(int address) { return coleco_ram[(address - 0x6000) & 0x3FF]; }

TEST_F(ColecoMachine, TheCollisionCartridgeReadsEachCasesStatusWithAndWithoutFrameSkip) {
    // In the order in which the cartridge stores its results, one byte a case. 0xA0 is the frame
    // flag 0x80 with the sprite collision flag 0x20; 0x80 is a frame without a collision.
    struct {
        const char* name;
        int status;
    } cases[] = {
        {"8 x 8 at dx 0", 0xA0},
        {"8 x 8 at dx 7", 0xA0},
        {"8 x 8 at dy 7", 0xA0},
        {"magnified 16 x 16 at dx 31", 0xA0},
        {"8 x 8 at dx 8", 0x80},
        {"magnified 16 x 16 at dx 32", 0x80},
        {"colour 0 on one", 0x80},
        {"Y byte 0 on one", 0x80},
        {"a terminator before the pair", 0x80},
        {"a pair parked at Y 0xD1", 0x80},
        {"a pair at X 0 with early clock", 0x80},
        {"five on one line apart", 0x80},
    };
    const std::vector<uint8_t> cart = colecotest::built_cart("collision");
    const int results = colecotest::cart_label("collision", "results");
    const int finished = colecotest::cart_label("collision", "finished");
    // The cartridge's own case count must match this table, or results would be compared with the
    // wrong rows.
    ASSERT_EQ(colecotest::cart_label("collision", "CASES"), static_cast<int>(std::size(cases)));
    // The expected statuses are the same for both skips: collisions must be found on frames that
    // are not drawn too.
    for (int skip : {0, 2}) {
        SCOPED_TRACE("frame skip " + std::to_string(skip));
        // Five frames a case and 20 to spare: 80 frames for the 12 cases.
        colecotest::run(cart, 5 * static_cast<int>(std::size(cases)) + 20, skip);
        EXPECT_EQ(ram(finished), 0xFF) << "not every case was held";
        for (size_t k = 0; k < std::size(cases); k++)
            EXPECT_EQ(ram(results + static_cast<int>(k)), cases[k].status) << cases[k].name;
        colecotest::stop();
    }
}

TEST_F(ColecoMachine, NmisComeWhateverDiOrEiRanAndNoMaskableInterruptEver) {
    colecotest::run(colecotest::built_cart("machine"), 60, 0);
    auto at = [](const char* label) { return ram(colecotest::cart_label("machine", label)); };
    // The counts below mean something only once the cartridge has gone through all its phases.
    ASSERT_EQ(at("done"), 0xFF);
    // A tolerance of one allows for where a phase starts and ends within a frame, so 9 to 11 pass.
    EXPECT_NEAR(at("nmi_di"), 10, 1) << "DI, interrupt bit set";
    EXPECT_EQ(at("nmi_ei_off"), 0) << "EI, interrupt bit clear";
    EXPECT_EQ(at("rst38_ei_off"), 0);
    EXPECT_NEAR(at("nmi_ei_on"), 10, 1) << "EI, interrupt bit set";
    EXPECT_EQ(at("rst38_ei_on"), 0);
    const int mirrors = colecotest::cart_label("machine", "mirrors");
    // The seven copies above the first, from 0x6400 to 0x7C00.
    for (int k = 0; k < 7; k++) EXPECT_EQ(ram(mirrors + k), 0x5A) << "copy at " << std::hex << 0x6400 + 0x400 * k;
    EXPECT_EQ(at("ran"), 0x77) << "the routine copied through 0x6100 did not run at 0x7D00";
}

TEST_F(ColecoMachine, ControllersAnswerInKeypadOrJoystickModeAsLastSelected) {
    colecotest::serve("COLECO.ROM", colecotest::built_bios());
    ASSERT_EQ(colecotest::load(""), 0);
    // No frames are run here, so the test sets up the CPU and memory handlers itself and selects
    // CPU 0 before it uses the ports and the bus.
    cpu_init();
    ASSERT_NE(initmemoryhandlers(), 0);
    memorycontextswap(0);
    // A held key clears its bit. Ports 0 to 2 belong to controller 1 and 3 to 5 to controller 2,
    // the last of each three being the joystick. With 0x7E bits 0 and 7 are both clear, and the
    // lower one decides: key 0, read as 0xFA.
    struct Case {
        const char* name;
        int select; // the port written first
        int ports[6];
        int controller1, controller2;
    } cases[] = {
        {"nothing held", 0x80, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF, 0xFF},
        {"3", 0x9F, {0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFC, 0xFF},
        {"3 and 8: the first port first", 0x80, {0xF7, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFC, 0xFF},
        {"0 and 7: the lowest bit first", 0x80, {0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFA, 0xFF},
        {"#", 0x80, {0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF}, 0xF6, 0xFF},
        {".", 0x80, {0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF}, 0xF9, 0xFF},
        {"button 1 in keypad mode", 0x80, {0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xBF, 0xFF},
        {"controller 2's 0", 0x80, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}, 0xFF, 0xFA},
        {"controller 2's 9", 0x85, {0xFF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF}, 0xFF, 0xFB},
        {"up in joystick mode", 0xDF, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, 0xFE, 0xFF},
        {"keys do not reach joystick mode", 0xC0, {0x00, 0x00, 0xBF, 0xFF, 0xFF, 0xF7}, 0xBF, 0xF7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < 6; p++) colecotest::ports[p] = c.ports[p];
        // The port number selects the mode, not the value written: 0x80-0x9F give the keypad,
        // 0xC0-0xDF the joystick. The mode stays until the next select, so every case sets its
        // own.
        cpu_writeport(c.select, 0x00);
        // Offset bit 1 picks the controller anywhere in 0xE0-0xFF.
        EXPECT_EQ(cpu_readport(0xFC), c.controller1);
        EXPECT_EQ(cpu_readport(0xE0), c.controller1);
        EXPECT_EQ(cpu_readport(0xFF), c.controller2);
        EXPECT_EQ(cpu_readport(0xE2), c.controller2);
    }
    // The RAM's eight copies, through the bus.
    cpu_writemem16(0x7C05, 0x42);
    // 0x7C05 lies in the last copy, and offset 5 of all eight must show the byte.
    for (int copy = 0x6000; copy < 0x8000; copy += 0x400) EXPECT_EQ(cpu_readmem16(copy + 5), 0x42) << std::hex << copy;
    cpu_writemem16(0x1000, 0x99);
    // Holds only while the BIOS byte at 0x1000 is not itself 0x99.
    EXPECT_NE(cpu_readmem16(0x1000), 0x99) << "the BIOS is read-only";
    shutdownmemoryhandler();
}

} // namespace
