// The 68000 test program run through the core's cpuintf row to its end, with
// every result computed here without the core.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "cpu/m68000/tests/m68k/progmachine.h"
#include "cpu/m68000/tests/m68k/testmachine.h"

namespace pm = progmachine;

namespace {

// Loads the program, resets the core and runs it in slices until it reaches pm::DONE, then
// compares what it left in RAM, the I/O log and the final registers with values worked out in C++.
// The small helpers do the decimal and rotate arithmetic; bcd_to_int reads eight digits from the
// top, so 0x98765432 becomes 98765432.
uint32_t bcd_to_int(uint32_t b) {
    uint32_t v = 0;
    for (int s = 28; s >= 0; s -= 4) v = v * 10 + ((b >> s) & 15);
    return v;
}
// Keeps the low eight decimal digits; anything above is lost.
uint32_t int_to_bcd(uint32_t v) {
    uint32_t b = 0;
    for (int s = 0; s < 32; s += 4, v /= 10) b |= (v % 10) << s;
    return b;
}
// k must be 1 to 31, since a shift by 32 is undefined.
uint32_t rol32(uint32_t v, int k) { return v << k | v >> (32 - k); }

TEST(Program, RunsToItsEndState) {
    tm_frame_hook = nullptr; // no frames here: only the run unit's doubles are wanted
    ASSERT_TRUE(pm::start(KIVO_M68K_PROG)) << "cannot load " << KIVO_M68K_PROG;
    pm::cpu().reset();
    const int slices = pm::run_until(pm::DONE, 1000, 10000);
    ASSERT_LT(slices, 10000) << "the program did not reach its end; PC " << std::hex << pm::regs().regs.PC;

    const uint32_t R = pm::RES;
    EXPECT_EQ(pm::ram16(R + 0x00), 5050u) << "sum in the RAM routine";

    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * 37 + 11);
    EXPECT_EQ(pm::ram32(R + 0x04), static_cast<uint32_t>(crc32(0, table, 256))) << "CRC-32";

    // 56781234 + 98765432 = 155546666, so RAM holds 0x55546666 and the carry byte is 0xFF.
    const uint32_t sum = bcd_to_int(0x56781234) + bcd_to_int(0x98765432);
    EXPECT_EQ(pm::ram32(0x3004), int_to_bcd(sum % 100000000)) << "decimal sum";
    EXPECT_EQ(pm::ram[R + 0x10], sum >= 100000000 ? 0xFF : 0x00) << "decimal carry";
    // Signed 64-bit, because the result is negative: -75308643 wraps to 24691357 with a borrow.
    const int64_t diff = int64_t(bcd_to_int(0x12345678)) - bcd_to_int(0x87654321);
    EXPECT_EQ(pm::ram32(0x3008), int_to_bcd(static_cast<uint32_t>((diff + 100000000) % 100000000)))
        << "decimal difference";
    EXPECT_EQ(pm::ram[R + 0x11], diff < 0 ? 0xFF : 0x00) << "decimal borrow";

    EXPECT_EQ(pm::ram32(R + 0x20), 40000u * 50000u);
    EXPECT_EQ(pm::ram32(R + 0x24), static_cast<uint32_t>(-300 * 1234));
    // Remainder in the high word, quotient in the low: 1000000 = 777 * 1287 + 1 gives 0x00010507.
    EXPECT_EQ(pm::ram32(R + 0x28), (1000000u % 777) << 16 | 1000000u / 777);
    // C++ and DIVS both truncate toward zero, so the remainder is -1 and the long is 0xFFFFFAF9.
    EXPECT_EQ(pm::ram32(R + 0x2C), (static_cast<uint32_t>(-1000000 % 777) & 0xFFFF) << 16 |
                                       (static_cast<uint32_t>(-1000000 / 777) & 0xFFFF));
    EXPECT_EQ(pm::ram16(R + 0x30), 1u) << "zero divides caught";
    EXPECT_EQ(pm::ram32(R + 0x34), 1234u) << "the dividend survives a zero divide";
    EXPECT_EQ(pm::ram[R + 0x38], 0xFF) << "DIVS overflow sets V";
    EXPECT_EQ(pm::ram32(R + 0x3C), 0x80000000u) << "and keeps the register";

    // "KIVO-68000" against "KIVO-68010": eight bytes agree, the ninth is
    // higher in the second string.
    EXPECT_EQ(pm::ram[R + 0x40], 0xFF);
    EXPECT_EQ(pm::ram[R + 0x41], 0x00);
    EXPECT_EQ(pm::ram16(R + 0x42), 9u - 8u);

    uint32_t v = rol32(0x12345678, 12);
    const uint32_t w = static_cast<uint32_t>(static_cast<int16_t>(v) >> 3) & 0xFFFF;
    // The last bit shifted out by 3, which becomes X and enters at bit 7 of the byte rotate below.
    // It must be taken before v is overwritten.
    const uint32_t x = (v >> 2) & 1;
    v = (v & 0xFFFF0000) | w;
    v = (v & 0xFFFFFF00) | ((v & 0xFF) >> 1) | (x << 7);
    EXPECT_EQ(pm::ram32(R + 0x50), v << 4) << "shifts and rotates";

    EXPECT_EQ(pm::ram32(R + 0x44), 0x00FFFD00u) << "the user stack in user mode";
    EXPECT_EQ(pm::ram16(R + 0x48), 1u) << "TRAP #0 taken";
    EXPECT_EQ(pm::ram16(R + 0x4A), 3u) << "level 6 taken once per STOP";
    // A byte written at an even address reaches a handler in the high lane,
    // with the mask of the other lane above.
    auto even_byte = [](int v) { return v << 8 | 0x00FF0000; };
    // Compared as a whole, so the order of accesses counts as well as their values.
    const std::vector<pm::Access> log = {
        {'w', 0x100, even_byte(1)}, {'r', 0x200, 0}, {'w', 0x100, even_byte(2)},
        {'r', 0x200, 0},            {'w', 0x100, even_byte(3)}, {'r', 0x200, 0},
    };
    EXPECT_EQ(pm::io_log, log);

    const MC68000_Context c = pm::regs();
    EXPECT_EQ(c.regs.S, 1);
    EXPECT_EQ(c.regs.A[7], 0x00FFFE00u) << "every call and frame popped";
}

} // namespace
