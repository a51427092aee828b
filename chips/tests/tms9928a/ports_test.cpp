// The two ports as a program drives them: the control byte pairs, the VRAM
// addresses, the status byte and the frame interrupt.
#include <gtest/gtest.h>

#include "chips/TMS9928A.h"
#include "chips/tests/tms9928a/doubles.h"
#include "core/kivo.h"

namespace {

using tmstest::Chip;

TEST(TmsPorts, ControlPairsSetTheAddressesAndRegistersAndLeaveTheLatchAsTheChipDoes) {
    {
        SCOPED_TRACE("write address 0x0734, then two data bytes");
        Chip chip;
        // The low byte comes first; 0x47 is the write flag 0x40 with the high address bits 0x07,
        // which gives 0x0734.
        chip.control(0x34);
        chip.control(0x47);
        TMS9928A_vram_w(0xA1);
        TMS9928A_vram_w(0xB2);
        // Looks at the memory directly, so the write is checked without relying on the read port.
        EXPECT_EQ(TMS9928A_vram()[0x0734], 0xA1);
        EXPECT_EQ(TMS9928A_vram()[0x0735], 0xB2);
        EXPECT_EQ(chip.read(0x0734), 0xA1);
        EXPECT_EQ(TMS9928A_vram_r(), 0xB2) << "reads step on too";
    }
    {
        SCOPED_TRACE("register numbers");
        Chip chip;
        chip.control(0x05);
        chip.control(0x82);
        EXPECT_EQ(TMS9928A_reg(2), 5);
        // Register numbers 10, 8 and 63. If only the low three bits counted, these would put 7
        // into R2, R0 and R7, which the loop below would catch.
        for (int second : {0x8A, 0x88, 0xBF}) {
            chip.control(0x07);
            chip.control(second);
            for (int r = 0; r < 8; r++) EXPECT_EQ(TMS9928A_reg(r), r == 1 ? 0x10 : r == 2 ? 5 : 0) << second;
        }
    }
    {
        SCOPED_TRACE("a 0xC0 second byte keeps the first");
        Chip chip;
        chip.control(0x12);
        chip.control(0xC5);
        // The 0x12 is still waiting, so this byte completes the pair as write address 0x0712.
        chip.control(0x47);
        TMS9928A_vram_w(0x99);
        EXPECT_EQ(TMS9928A_vram()[0x0712], 0x99);
        EXPECT_EQ(TMS9928A_vram()[0x0547], 0);
    }
    {
        SCOPED_TRACE("a data access empties the latch");
        Chip chip;
        chip.control(0x34);
        // Drops the waiting 0x34. If it stayed, it would pair with the 0x00 below and leave 0x47
        // waiting, and the next data byte would miss 0x0700.
        TMS9928A_vram_w(0x11);
        chip.control(0x00);
        chip.control(0x47);
        TMS9928A_vram_w(0x22);
        EXPECT_EQ(TMS9928A_vram()[0x0700], 0x22);
    }
}

TEST(TmsPorts, AddressesWrapAtTheTopOfVideoMemory) {
    Chip chip;
    // The second byte has to carry on at address 0.
    chip.write(0x3FFF, {0x5A, 0xA5});
    EXPECT_EQ(TMS9928A_vram()[0x3FFF], 0x5A);
    EXPECT_EQ(TMS9928A_vram()[0x0000], 0xA5);
    EXPECT_EQ(chip.read(0x3FFF), 0x5A);
    EXPECT_EQ(TMS9928A_vram_r(), 0xA5);
}

TEST(TmsPorts, TheFrameFlagReadsOnceAndNoInterruptComesWhileAControlByteWaits) {
    Chip chip;
    framecount = frameskip = 0;
    // The read that returns the flag also clears it, so the next one finds 0.
    EXPECT_EQ(TMS9928A_register_r() & 0x80, 0x80) << "set at start";
    EXPECT_EQ(TMS9928A_register_r() & 0x80, 0);
    EXPECT_EQ(TMS9928A_interrupt(), 0) << "interrupt disabled";
    // Bit 5 enables the interrupt and bit 6 the display. At start R1 is 0x10, with both clear.
    chip.reg(1, 0x60);
    EXPECT_EQ(TMS9928A_interrupt(), 1);
    EXPECT_EQ(TMS9928A_register_r(), 0x80);
    EXPECT_EQ(TMS9928A_register_r(), 0x00);
    // Leaves half a pair waiting. The interrupt is held back but its flag is still set, and the
    // status read then empties the latch, so the next frame interrupts again.
    chip.control(0x12);
    EXPECT_EQ(TMS9928A_interrupt(), 0) << "first control byte latched";
    EXPECT_EQ(TMS9928A_register_r(), 0x80) << "the flag is set all the same";
    EXPECT_EQ(TMS9928A_interrupt(), 1) << "the status read emptied the latch";
}

TEST(TmsPorts, StartTakesWholeKilobytesOnlyAndBeginsWithABlankTextScreen) {
    struct {
        // Start returns 0 for success. 0x4100 is 16640, not a multiple of 1024, and is refused
        // like zero and negative sizes.
        int size;
        int result;
    } cases[] = {{0, 1}, {-1024, 1}, {0x4100, 1}, {0x4000, 0}, {0x1000, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TMS9928A_start(c.size), c.result) << c.size;
        EXPECT_EQ(TMS9928A_vram() != nullptr, c.result == 0) << c.size << ": nothing kept after a failure";
        TMS9928A_stop();
    }
    // Made after the loop because the chip's state is global and the loop starts and stops it.
    Chip chip;
    EXPECT_EQ(TMS9928A_reg(1), 0x10);
    chip.refresh();
    EXPECT_EQ(chip.differences("blank start"), 0);
    EXPECT_EQ(chip.colour(100, 100), 0);
    chip.reg(7, 0x05);
    chip.refresh();
    EXPECT_EQ(chip.colour(100, 100), 5) << "display off shows the backdrop";
}

} // namespace
