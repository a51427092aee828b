// Rotates and shifts: every operation, both widths, the counts that matter,
// register and memory operands, with cycles.
#include <bit>

#include "cpu/I86/tests/cpu86.h"

namespace {
using namespace t86;

struct ShiftOut {
    unsigned v;
    bool cf;
    bool of_defined; // count 1 only
    bool of;
};

// One bit at a time, as the operations are defined.
ShiftOut shift_reference(int op, unsigned v, unsigned count, bool cf, int bits) {
    // op is the reg field of the ModRM byte: 0 ROL, 1 ROR, 2 RCL, 3 RCR, 4 and 6 SHL, 5 SHR, 7
    // SAR.
    const unsigned top = 1u << (bits - 1), mask = (1u << bits) - 1;
    unsigned orig = v;
    // The count is used in full, not cut to five bits, so 32 makes 32 passes. With count 0 the
    // value and CF come back unchanged.
    for (unsigned i = 0; i < count; i++) {
        bool out;
        switch (op) {
        case 0: out = v & top; v = ((v << 1) | (out ? 1 : 0)) & mask; cf = out; break;
        case 1: out = v & 1; v = (v >> 1) | (out ? top : 0); cf = out; break;
        // CF takes part in the rotation, so a byte returns to itself after 9 steps and a word
        // after 17.
        case 2: out = v & top; v = ((v << 1) | (cf ? 1 : 0)) & mask; cf = out; break;
        case 3: out = v & 1; v = (v >> 1) | (cf ? top : 0); cf = out; break;
        case 4: case 6: cf = v & top; v = (v << 1) & mask; break;
        case 5: cf = v & 1; v >>= 1; break;
        default: cf = v & 1; v = (v >> 1) | (v & top); break;
        }
    }
    bool of = false;
    if (count == 1) {
        // After one step OF tells whether the top bit changed: 0xB5 SHL 1 is 0x6A, so OF is set.
        // SHR shifts in a 0, so the old top bit is the answer; SAR keeps the sign, so OF is clear.
        if (op == 5) of = orig & top;
        else if (op == 7) of = false;
        else of = ((orig ^ v) & top) != 0;
    }
    return {v, cf, count == 1, of};
}

TEST_F(Cpu86, ShiftTable) {
    // 9 and 17 are the full turns through CF for a byte and a word; 32 and 255 tell a full count
    // from one cut to five bits.
    const unsigned counts[] = {0, 1, 2, 8, 9, 16, 17, 32, 255};
    int bad = 0;
    for (int word = 0; word < 2; word++)
        for (int op = 0; op < 8; op++)
            for (unsigned n : counts)
                for (int mem = 0; mem < 2; mem++)
                    for (int cl_form = 0; cl_form < 2; cl_form++) {
                        const int bits = word ? 16 : 8;
                        // The top and bottom bits are both 1, so the first step carries out a 1 in
                        // either direction.
                        const unsigned v = word ? 0xB5A3 : 0xB5;
                        I86_RegisterSet r = start_regs();
                        r.AX = word ? static_cast<uint16_t>(v) : static_cast<uint16_t>(0x6600 | v);
                        r.CX = static_cast<uint16_t>(n);
                        r.BX = 0x0010;
                        // CF and OF set, AF clear: OF must survive counts above 1.
                        r.FLAGS = CF | OF;
                        // For op 5 this gives 0xE8 on the register and 0x2F on [BX].
                        const int modrm = (mem ? 0x07 : 0xC0) | (op << 3); // [BX] or AL/AX
                        if (cl_form) poke(code, {word ? 0xD3 : 0xD2, modrm});
                        else if (n == 1) poke(code, {word ? 0xD1 : 0xD0, modrm});
                        else poke(code, {word ? 0xC1 : 0xC0, modrm, static_cast<int>(n)});
                        if (mem) poke_word(0x30010, word ? v : (0x6600 | v));
                        Result o = run(r);
                        ShiftOut e = shift_reference(op, v, n, true, bits);
                        unsigned got = mem ? (word ? peek_word(0x30010) : peek(0x30010)) : (word ? o.r.AX : o.r.AX & 0xFF);
                        int cycles = n == 0 ? 8 : n == 1 ? 2 : 8 + 4 * static_cast<int>(n);
                        // 5 for the [BX] address, then the read, then a write that is charged only
                        // when the count is nonzero. A word in memory shifted by 2 costs 16 + 5 +
                        // 10 + 11 = 42.
                        if (mem) cycles += 5 + (word ? 10 : 6) + (n ? (word ? 11 : 7) : 0);
                        bool ok = got == e.v && !!(o.r.FLAGS & CF) == (n ? e.cf : true) && o.cycles == cycles;
                        ok = ok && !!(o.r.FLAGS & OF) == (e.of_defined ? e.of : true);
                        // Shifts by a nonzero count take SF, ZF and PF from the result and turn AF
                        // on; rotates and a count of 0 leave AF clear as it started. PF looks at
                        // the low byte only, for words too.
                        if (op >= 4 && n)
                            ok = ok && (o.r.FLAGS & AF) && (o.r.FLAGS & (SF | ZF | PF)) ==
                                 (((e.v & (1u << (bits - 1))) ? SF : 0) | (e.v == 0 ? ZF : 0) |
                                  ((std::popcount(e.v & 0xFF) & 1) ? 0 : PF));
                        else
                            ok = ok && !(o.r.FLAGS & AF);
                        // AH held 0x66 at the start, and a byte operation on AL must leave it
                        // alone.
                        if (!word && !mem) ok = ok && (o.r.AX >> 8) == 0x66;
                        if (!ok && bad++ < 10)
                            ADD_FAILURE() << "op " << op << (word ? " word" : " byte") << " count " << n
                                          << (mem ? " memory" : " register") << (cl_form ? " CL" : " imm")
                                          << std::hex << ": value " << got << " want " << e.v << ", flags "
                                          << o.r.FLAGS << ", cycles " << std::dec << o.cycles << " want "
                                          << cycles;
                    }
}

// C0 with a displacement: the count is the byte after the displacement.
TEST_F(Cpu86, ImmediateCountFollowsDisplacement) {
    I86_RegisterSet r = start_regs();
    r.BX = 0x0010;
    poke(code, {0xC0, 0x67, 0x02, 0x03}); // SHL byte [BX+2],3
    poke(0x30012, {0x11});
    Result o = run(r);
    EXPECT_EQ(peek(0x30012), 0x88u);
    EXPECT_EQ(o.r.IP, code_ip + 4);
    // 21 is 8 + 6 + 7, the base, read and write of a byte in ShiftTable; 9 is the cost of a
    // [BX+disp8] address.
    EXPECT_EQ(o.cycles, 21 + 4 * 3 + 9);
}

} // namespace
