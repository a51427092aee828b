// Helpers for the 8086 core's tests: place bytes, set registers, run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "cpu/I86/i86.h"
#include "cpu/I86/tests/testmachine.h"

namespace t86 {

// Test programs start at 1000:0100 with distinct segments for the data.
constexpr uint16_t code_cs = 0x1000, code_ip = 0x0100;
constexpr uint32_t code = code_cs * 16u + code_ip;

inline I86_RegisterSet start_regs() {
    I86_RegisterSet r{};
    r.CS = code_cs;
    r.IP = code_ip;
    r.SS = 0x2000;
    r.SP = 0x1000;
    r.DS = 0x3000;
    r.ES = 0x4000;
    return r;
}

inline void poke(uint32_t a, std::initializer_list<int> bytes) {
    for (int b : bytes) testmachine::ram()[a++ & 0xFFFFF] = static_cast<uint8_t>(b);
}
inline void poke_word(uint32_t a, unsigned w) { poke(a, {static_cast<int>(w & 0xFF), static_cast<int>(w >> 8)}); }
inline unsigned peek(uint32_t a) { return testmachine::ram()[a & 0xFFFFF]; }
inline unsigned peek_word(uint32_t a) { return peek(a) | (peek(a + 1) << 8); }

struct Result {
    I86_RegisterSet r;
    int cycles;
};

// Loads the registers and runs one slice (by default one instruction).
inline Result run(const I86_RegisterSet& in, int budget = 1) {
    testmachine::enter();
    i86_Reset();
    i86_SetRegs(&in);
    Result out{};
    out.cycles = i86_Execute(budget);
    i86_GetRegs(&out.r);
    return out;
}

// Continues from the core's current state.
inline Result resume(int budget = 1) {
    Result out{};
    out.cycles = i86_Execute(budget);
    i86_GetRegs(&out.r);
    return out;
}

// FLAGS bits.
constexpr uint16_t CF = 0x001, PF = 0x004, AF = 0x010, ZF = 0x040, SF = 0x080, TF = 0x100,
                   IF = 0x200, DF = 0x400, OF = 0x800;
constexpr uint16_t arith_flags = CF | PF | AF | ZF | SF | OF;

// Test fixture: a fresh 1 MB machine per test.
class Cpu86 : public ::testing::Test {
protected:
    void SetUp() override { testmachine::open(); }
    void TearDown() override { testmachine::close(); }
};
class Cpu86Logged : public ::testing::Test {
protected:
    void SetUp() override { testmachine::open(true); }
    void TearDown() override { testmachine::close(); }
};

} // namespace t86
