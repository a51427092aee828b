// String instructions: every operation under both directions, no prefix,
// REPE and REPNE, with CX 0, 1 and 3, checking the accesses in order.
#include <vector>

#include "cpu/I86/tests/cpu86.h"

namespace {
using namespace t86;
using testmachine::Access;

// One row drives both the run and the expected result: the read, write and port flags build the
// access list and decide which of SI and DI must move.
struct StringOp {
    const char* name;
    int opcode;
    // Bytes per element, and so also the distance SI and DI move for each one.
    int size;
    bool reads_src, reads_dst, writes_dst, port_in, port_out;
    bool compares;   // CMPS, SCAS: REPE/REPNE test ZF
    bool gives_back; // MOVS, STOS, INS, OUTS: REP gives one cycle back per element
    // Cost of one element without a prefix; a REP run adds 9 for the prefix and takes one off per
    // element where gives_back is set.
    int cycles;
};

const StringOp string_ops[] = {
    {"MOVSB", 0xA4, 1, true, false, true, false, false, false, true, 18},
    {"MOVSW", 0xA5, 2, true, false, true, false, false, false, true, 52},
    {"CMPSB", 0xA6, 1, true, true, false, false, false, true, false, 22},
    {"CMPSW", 0xA7, 2, true, true, false, false, false, true, false, 54},
    {"STOSB", 0xAA, 1, false, false, true, false, false, false, true, 11},
    {"STOSW", 0xAB, 2, false, false, true, false, false, false, true, 18},
    {"LODSB", 0xAC, 1, true, false, false, false, false, false, false, 12},
    {"LODSW", 0xAD, 2, true, false, false, false, false, false, false, 28},
    {"SCASB", 0xAE, 1, false, true, false, false, false, true, false, 15},
    {"SCASW", 0xAF, 2, false, true, false, false, false, true, false, 31},
    {"INSB", 0x6C, 1, false, false, true, true, false, false, true, 12},
    {"INSW", 0x6D, 2, false, false, true, true, false, false, true, 19},
    {"OUTSB", 0x6E, 1, true, false, false, false, true, false, true, 11},
    {"OUTSW", 0x6F, 2, true, false, false, false, true, false, true, 17},
};

// Linear addresses, multiples of 16, so that a shift by 4 gives the segment: 0x30000 becomes DS
// 0x3000. Two separate segments let the log show which one an access went through.
constexpr uint32_t src_base = 0x30000, dst_base = 0x40000;
// SI and DI start with the same low byte, which lets one value formula serve both sides. Counting
// down from 0x0100 also borrows from the high byte.
constexpr uint16_t si0 = 0x0100, di0 = 0x0200, port = 0x0300;

// The accesses of one element, in order, and whether it compared equal.
void element_accesses(const StringOp& op, int k, int df, std::vector<Access>& out) {
    // Distance from the start to element k: MOVSW with DF set and k = 2 gives -4, so SI is 0x00FC.
    const int stepv = (df ? -op.size : op.size) * k;
    const uint32_t si = static_cast<uint16_t>(si0 + stepv), di = static_cast<uint16_t>(di0 + stepv);
    auto src = [&](int b) { return src_base + si + b; };
    auto dst = [&](int b) { return dst_base + di + b; };
    // Memory was filled with the low byte of each offset, so the expected value follows from the
    // address. The destination holds the same bytes, so this serves reads of ES:DI too.
    auto src_val = [&](int b) { return static_cast<unsigned>((si + b) & 0xFF); };
    // Port and memory accesses alternate byte by byte: INSW reads port 0x300, writes DI, reads
    // port 0x301, writes DI + 1. The port answers 0xFF each time.
    if (op.port_in) {
        for (int b = 0; b < op.size; b++) {
            out.push_back({'i', static_cast<uint32_t>(port + b), 0xFF});
            out.push_back({'w', dst(b), 0xFF});
        }
        return;
    }
    // OUTS alternates in the same way, with the memory read ahead of the port write that sends its
    // value.
    if (op.port_out) {
        for (int b = 0; b < op.size; b++) {
            out.push_back({'r', src(b), src_val(b)});
            out.push_back({'o', static_cast<uint32_t>(port + b), src_val(b)});
        }
        return;
    }
    if (op.reads_dst) // CMPS and SCAS read ES:DI first
        for (int b = 0; b < op.size; b++) out.push_back({'r', dst(b), src_val(b)});
    if (op.reads_src)
        for (int b = 0; b < op.size; b++) out.push_back({'r', src(b), src_val(b)});
    // The writes follow all the reads of the element, so MOVSW is read, read, write, write. STOS
    // has no source and writes AX instead: AL = 0x00 ^ 0x55 = 0x55, then AH = 0xAA.
    if (op.writes_dst)
        for (int b = 0; b < op.size; b++)
            out.push_back({'w', dst(b), op.reads_src ? src_val(b) : (b ? 0xAAu : (si0 & 0xFF) ^ 0x55u)});
}

// Runs 14 operations in 2 directions with 3 prefix choices and 3 counts, 252 cases, and works out
// the expected accesses, registers and cycles of each from its table row.
TEST_F(Cpu86Logged, StringTable) {
    for (const StringOp& op : string_ops)
        for (int df = 0; df < 2; df++)
            for (int prefix : {0, 0xF3, 0xF2})
                for (uint16_t cx : {0, 1, 3}) {
                    // Source and destination hold the same bytes (the low byte of the
                    // offset), so REPE goes on and REPNE stops after one element.
                    for (int i = -8; i < 8; i++) {
                        // Eight bytes on each side are enough: three words reach offsets -4 to +5.
                        // The fill is repeated for each case because an earlier one may have
                        // overwritten the destination.
                        uint16_t s = static_cast<uint16_t>(si0 + i), d = static_cast<uint16_t>(di0 + i);
                        poke(src_base + s, {s & 0xFF});
                        poke(dst_base + d, {s & 0xFF});
                    }
                    I86_RegisterSet r = start_regs();
                    r.DS = src_base >> 4;
                    r.ES = dst_base >> 4;
                    r.SI = si0;
                    r.DI = di0;
                    r.DX = port;
                    r.CX = cx;
                    // Two different bytes, 0xAA55, so that STOSW shows its byte order. SCAS gets
                    // 0x0100 instead, which equals the first element as a byte (00) and as a word
                    // (bytes 00, 01).
                    r.AX = static_cast<uint16_t>(0xAA00 | ((si0 & 0xFF) ^ 0x55));
                    // AL equals no element, except that SCAS compares AL to ES:DI.
                    if (op.opcode == 0xAE || op.opcode == 0xAF) r.AX = static_cast<uint16_t>(0x0100 | (di0 & 0xFF));
                    r.FLAGS = df ? DF : 0;
                    if (prefix) poke(code, {prefix, op.opcode});
                    else poke(code, {op.opcode});
                    // Leaves just this run's accesses to compare; those of the case before would
                    // otherwise still be in the list.
                    testmachine::log().clear();
                    Result o = run(r);

                    // Without a prefix one element is done whatever CX holds, even 0, and CX is
                    // left alone.
                    int elements = 1;
                    uint16_t cx_out = cx;
                    if (prefix) {
                        // With CX = 0 this gives no elements: no access is expected, SI and DI
                        // stay, and just the prefix is paid for.
                        elements = cx;
                        cx_out = 0;
                        if (op.compares) {
                            // Every element compares equal except for SCAS beyond the first.
                            bool scas = op.opcode == 0xAE || op.opcode == 0xAF;
                            int run_n = 0;
                            // The element that ends the loop still counts. With CX = 3, REPE CMPS
                            // runs 3 and leaves CX 0, REPE SCAS stops at the second and leaves 1,
                            // and REPNE stops at the first and leaves 2.
                            for (int k = 0; k < cx; k++) {
                                run_n++;
                                bool equal = !scas || k == 0;
                                if (equal != (prefix == 0xF3)) break;
                            }
                            elements = run_n;
                            cx_out = static_cast<uint16_t>(cx - run_n);
                        }
                    }
                    std::vector<Access> want;
                    for (int k = 0; k < elements; k++) element_accesses(op, k, df, want);
                    const std::vector<Access>& got = testmachine::log();
                    // REP MOVSB with CX = 3 costs 9 + 3 * 17 = 60; REPE CMPSB, which gives nothing
                    // back, costs 9 + 3 * 22 = 75.
                    int cycles = prefix ? 9 + elements * (op.cycles - (op.gives_back ? 1 : 0)) : op.cycles;
                    const int stepv = (df ? -op.size : op.size) * elements;
                    SCOPED_TRACE(testing::Message() << op.name << " DF=" << df << " prefix " << std::hex
                                                    << prefix << std::dec << " CX=" << cx);
                    EXPECT_EQ(got, want);
                    EXPECT_EQ(o.r.CX, cx_out);
                    EXPECT_EQ(o.cycles, cycles);
                    // An index register the operation does not use must keep its value, such as SI
                    // in STOS or DI in LODS.
                    bool moves_si = op.reads_src, moves_di = op.reads_dst || op.writes_dst;
                    EXPECT_EQ(o.r.SI, static_cast<uint16_t>(si0 + (moves_si ? stepv : 0)));
                    EXPECT_EQ(o.r.DI, static_cast<uint16_t>(di0 + (moves_di ? stepv : 0)));
                }
}

// Flag results of the compares: s - d for CMPS, AL - d for SCAS; REPE and
// REPNE with CX = 0 keep the flags.
TEST_F(Cpu86, CompareFlagsAndEmptyRepeat) {
    // flags_mask selects the flags a row checks; others may have any value.
    struct Case {
        const char* what;
        std::initializer_list<int> bytes;
        uint16_t cx, flags_in;
        uint16_t cx_out, flags_mask, flags_out;
    };
    // 1 - 2 gives 0xFF, hence CF and SF without ZF; 3 - 2 gives 1, which must also clear the CF
    // passed in. The last row compares one element and stops, so CX goes from 5 to 4.
    const Case cases[] = {
        {"CMPSB s=1 d=2 borrows", {0xA6}, 0, 0, 0, CF | ZF | SF, CF | SF},
        {"SCASB AL=3 d=2", {0xAE}, 0, CF, 0, CF | ZF | SF, 0},
        {"REPE CMPSB CX=0 keeps ZF clear", {0xF3, 0xA6}, 0, 0, 0, ZF, 0},
        {"REPE CMPSB CX=0 keeps ZF set", {0xF3, 0xA6}, 0, ZF, 0, ZF, ZF},
        {"REPNE SCASB CX=0 keeps ZF set", {0xF2, 0xAE}, 0, ZF | CF, 0, ZF | CF, ZF | CF},
        {"REPE CMPSB stops at the first difference", {0xF3, 0xA6}, 5, 0, 4, ZF | CF, CF},
    };
    for (const Case& c : cases) {
        I86_RegisterSet r = start_regs();
        r.SI = 0x10;
        r.DI = 0x20;
        r.AX = 3;
        r.CX = c.cx;
        r.FLAGS = c.flags_in;
        poke(0x30010, {1});
        poke(0x40020, {2});
        poke(code, c.bytes);
        Result o = run(r);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(o.r.CX, c.cx_out);
        EXPECT_EQ(o.r.FLAGS & c.flags_mask, c.flags_out);
    }
}

// What the REP prefix does not repeat, and prefixes around string operations.
TEST_F(Cpu86, RepeatPrefixForms) {
    struct Case {
        const char* what;
        std::initializer_list<int> bytes;
        uint16_t ax_out, cx_out, si_out;
        int cycles;
    };
    // The cycle sums follow the order of the prefixes: 9 for REP, 2 for ES:, then the elements.
    // INC costs its own 3 and leaves CX at 3, so the prefix before it is free and has no effect.
    const Case cases[] = {
        {"REP before INC runs it once", {0xF3, 0x40}, 0x0001, 3, 0x10, 3},
        {"REP before ES: MOVSB takes the ES source", {0xF3, 0x26, 0xA4}, 0x0000, 0, 0x13, 9 + 2 + 3 * 17},
        {"ES: before REP LODSB", {0x26, 0xF3, 0xAC}, 0x0077, 0, 0x13, 2 + 9 + 3 * 12},
        {"REP LODSB", {0xF3, 0xAC}, 0x0066, 0, 0x13, 9 + 3 * 12},
    };
    for (const Case& c : cases) {
        I86_RegisterSet r = start_regs();
        r.SI = 0x10;
        r.DI = 0x20;
        r.CX = 3;
        // The same offsets hold 0x66 in one segment and 0x77 in the other, so the value loaded or
        // copied tells which segment was read.
        for (int i = 0; i < 3; i++) {
            poke(0x30010 + i, {0x66});
            poke(0x40010 + i, {0x77});
        }
        poke(code, c.bytes);
        Result o = run(r);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(o.r.AX, c.ax_out);
        EXPECT_EQ(o.r.CX, c.cx_out);
        EXPECT_EQ(o.r.SI, c.si_out);
        EXPECT_EQ(o.cycles, c.cycles);
    }
    // MOVSB from ES: copies the ES bytes.
    EXPECT_EQ(peek(0x40020), 0x77u);
}

} // namespace
