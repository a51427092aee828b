// The indexed postbyte: every mode nibble, with and without indirection, on
// each index register, observed through LEA (which reads nothing itself).
#include <gtest/gtest.h>

#include <vector>

#include "cpu/M6809/tests/machine6809.h"

using namespace m6809test;

namespace {

// Everything sits in the probe window so that the indirect reads are seen:
// the program at 0xC800, the index register at 0xC040, A = 0xF0 (-16),
// B = 0x08, so D = 0xF008.
constexpr int PROGRAM = 0xC800;
constexpr int R = 0xC040;

struct Mode {
    int nibble;
    std::vector<int> offsets;
    int ea;       // before indirection; -1: no mode (EA 0, never indirect)
    int r_after;
};

const Mode modes[] = {
    {0x0, {}, R, R + 1},
    {0x1, {}, R, R + 2},
    {0x2, {}, R - 1, R - 1},
    {0x3, {}, R - 2, R - 2},
    {0x4, {}, R, R},
    {0x5, {}, R + 8, R},
    {0x6, {}, R - 16, R},
    {0x7, {}, -1, R},
    {0x8, {0x80}, R - 128, R},
    {0x9, {0xF0, 0x00}, (R + 0xF000) & 0xFFFF, R},
    {0xA, {}, -1, R},
    {0xB, {}, (R + 0xF008) & 0xFFFF, R},
    {0xC, {0x10}, PROGRAM + 3 + 0x10, R},
    {0xD, {0x01, 0x00}, PROGRAM + 4 + 0x100, R},
    {0xE, {}, -1, R},
    {0xF, {0xC1, 0x23}, 0xC123, R},
};

class M6809Indexed : public ::testing::Test {
protected:
    void SetUp() override {
        setup(probe_map_r, probe_map_w);
        // A pattern that makes every word in the window different.
        for (int a = PROBE_START; a <= PROBE_END; a++) mem[a] = static_cast<unsigned char>(a * 7 + (a >> 8));
    }
    void TearDown() override { teardown(); }

    // LEA of the postbyte's operand into a register other than the index
    // register; returns the registers after it.
    M6809_RegisterSet lea(int postbyte, const std::vector<int>& offsets, int reg,
                          M6809_RegisterSet r) {
        const bool into_y = reg == 0;
        poke(PROGRAM, {into_y ? 0x31 : 0x30, postbyte});
        for (size_t k = 0; k < offsets.size(); k++) mem[PROGRAM + 2 + k] = static_cast<unsigned char>(offsets[k]);
        r.pc = PROGRAM;
        set_regs(r);
        probe_log.clear();
        EXPECT_EQ(row().execute(1), 4); // no mode adds cycles
        return regs();
    }
};

uint16_t& index_of(M6809_RegisterSet& r, int reg) {
    return reg == 0 ? r.x : reg == 1 ? r.y : reg == 2 ? r.u : r.s;
}

TEST_F(M6809Indexed, EveryModeOnEveryRegister) {
    for (const Mode& m : modes) {
        for (int indirect = 0; indirect < 2; indirect++) {
            for (int reg = 0; reg < 4; reg++) {
                const int postbyte = 0x80 | (reg << 5) | (indirect << 4) | m.nibble;
                SCOPED_TRACE(testing::Message() << "postbyte " << std::hex << postbyte);
                M6809_RegisterSet in{0, 0x1111, 0x2222, 0x3333, 0x4444, 0, 0xF0, 0x08, 0, 0};
                index_of(in, reg) = R;
                M6809_RegisterSet out = lea(postbyte, m.offsets, reg, in);

                int ea = m.ea < 0 ? 0 : m.ea;
                std::vector<Access> reads;
                if (indirect && m.ea >= 0) {
                    reads = {{false, ea, mem[ea]}, {false, (ea + 1) & 0xFFFF, mem[(ea + 1) & 0xFFFF]}};
                    ea = peek16(ea);
                }
                EXPECT_EQ(reg == 0 ? out.y : out.x, ea) << "effective address";
                const bool pc_relative = m.nibble == 0xC || m.nibble == 0xD;
                EXPECT_EQ(index_of(out, reg), pc_relative ? R : m.r_after) << "index register";
                EXPECT_EQ(out.pc, PROGRAM + 2 + static_cast<int>(m.offsets.size()));
                EXPECT_EQ(probe_log, reads);
            }
        }
    }
}

TEST_F(M6809Indexed, FiveBitOffsets) {
    for (int p = 0; p < 0x80; p++) {
        int reg = (p >> 5) & 3;
        int offset = (p & 0x10) ? (p & 0x1F) - 32 : p & 0x1F;
        M6809_RegisterSet in{0, 0x1111, 0x2222, 0x3333, 0x4444, 0, 0, 0, 0, 0};
        index_of(in, reg) = 0x0005; // negative offsets wrap below zero
        M6809_RegisterSet out = lea(p, {}, reg, in);
        EXPECT_EQ(reg == 0 ? out.y : out.x, (0x0005 + offset) & 0xFFFF) << std::hex << p;
        EXPECT_EQ(index_of(out, reg), 0x0005);
        EXPECT_EQ(out.pc, PROGRAM + 2);
        EXPECT_TRUE(probe_log.empty());
    }
}

TEST_F(M6809Indexed, EdgeCases) {
    struct Case {
        const char* what;
        int postbyte;
        std::vector<int> offsets;
        int x, y, s, b;
        int ea;   // -1: the word at `pointer`
        int pointer;
        int x_after;
        size_t reads;
    } cases[] = {
        {"-1 from 0", 0x1F, {}, 0x0000, 0, 0, 0, 0xFFFF, 0, 0x0000, 0},
        {"+15", 0x0F, {}, 0x1000, 0, 0, 0, 0x100F, 0, 0x1000, 0},
        {",X++ wraps", 0x81, {}, 0xFFFF, 0, 0, 0, 0xFFFF, 0, 0x0001, 0},
        {",--X wraps", 0x83, {}, 0x0001, 0, 0, 0, 0xFFFF, 0, 0xFFFF, 0},
        {"[,X+] steps by one", 0x90, {}, 0xC100, 0, 0, 0, -1, 0xC100, 0xC101, 2},
        {"[,-X] steps by one", 0x92, {}, 0xC100, 0, 0, 0, -1, 0xC0FF, 0xC0FF, 2},
        {"B,S sign-extends", 0xE5, {}, 0, 0, 0x0100, 0x80, 0x0080, 0, 0, 0},
        {"off16 ignores Y", 0xAF, {0x40, 0x00}, 0, 0x1234, 0, 0, 0x4000, 0, 0, 0},
        {"undefined 0x87", 0x87, {}, 0x1234, 0, 0, 0, 0x0000, 0, 0x1234, 0},
        {"undefined 0x9E", 0x9E, {}, 0x1234, 0, 0, 0, 0x0000, 0, 0x1234, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M6809_RegisterSet in{0, 0, static_cast<uint16_t>(c.s), static_cast<uint16_t>(c.x),
                             static_cast<uint16_t>(c.y), 0, 0, static_cast<uint8_t>(c.b), 0, 0};
        // LEAU: U is the one register none of these uses.
        poke(PROGRAM, {0x33, c.postbyte});
        for (size_t k = 0; k < c.offsets.size(); k++) mem[PROGRAM + 2 + k] = static_cast<unsigned char>(c.offsets[k]);
        in.pc = PROGRAM;
        set_regs(in);
        probe_log.clear();
        row().execute(1);
        M6809_RegisterSet out = regs();
        EXPECT_EQ(out.u, c.ea < 0 ? peek16(c.pointer) : c.ea);
        EXPECT_EQ(out.x, c.x_after);
        EXPECT_EQ(out.pc, PROGRAM + 2 + static_cast<int>(c.offsets.size()));
        EXPECT_EQ(probe_log.size(), c.reads);
    }

    // [$1234] reads its address there, high byte first; PC moves by 3.
    poke(0x1234, {0xAB, 0xCD});
    poke(PROGRAM, {0x33, 0x9F, 0x12, 0x34});
    set_regs({PROGRAM, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    row().execute(1);
    EXPECT_EQ(regs().u, 0xABCD);
    EXPECT_EQ(regs().pc, PROGRAM + 4);

    // off8,PCR with 0xFE: one before the offset byte.
    poke(PROGRAM, {0x33, 0x8C, 0xFE});
    set_regs({PROGRAM, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    row().execute(1);
    EXPECT_EQ(regs().u, PROGRAM + 2 - 1);
}

// An indexed instruction reads its operand where the postbyte points, and
// the indirect forms read the pointer first.
TEST_F(M6809Indexed, OperandsAreReadAtTheEffectiveAddress) {
    poke(0xC100, {0xC2, 0x00});
    mem[0xC200] = 0x5A;
    poke(PROGRAM, {0xA6, 0x94}); // LDA [,X]
    set_regs({PROGRAM, 0, 0x0800, 0xC100, 0, 0, 0, 0, 0, 0});
    probe_log.clear();
    EXPECT_EQ(row().execute(1), 4);
    EXPECT_EQ(regs().a, 0x5A);
    const std::vector<Access> want = {{false, 0xC100, 0xC2}, {false, 0xC101, 0x00}, {false, 0xC200, 0x5A}};
    EXPECT_EQ(probe_log, want);
}

} // namespace
