// Arithmetic and logic: flag results against a first-principles reference,
// decimal adjustment, multiply and divide.
#include <bit>

#include "cpu/I86/tests/cpu86.h"

namespace {
using namespace t86;

// Gives SF, ZF and PF for a result cut to its low 8 or 16 bits. PF counts ones in the low byte
// alone, even for words: 0x0100 has an empty low byte, so PF is set although ZF is not.
uint16_t result_flags(unsigned r, int bits) {
    unsigned mask = (1u << bits) - 1;
    r &= mask;
    uint16_t f = 0;
    if (r == 0) f |= ZF;
    if (r & (1u << (bits - 1))) f |= SF;
    if (!(std::popcount(r & 0xFF) & 1)) f |= PF;
    return f;
}

// Reads v as two's complement by taking 2^bits off when the top bit is set: 0x80 with 8 bits gives
// 128 - 256 = -128. v is not masked here, so it must already fit in the given width.
int as_signed(unsigned v, int bits) {
    return (v & (1u << (bits - 1))) ? static_cast<int>(v) - (1 << bits) : static_cast<int>(v);
}

// ADD, ADC, SUB, SBB and CMP by their arithmetic meaning.
struct Expect {
    // What the destination holds afterwards; for CMP that is the old destination, not the
    // difference.
    unsigned r;
    uint16_t flags;
};
// op counts 0 to 4 in the order of op_names. The sum or difference is worked out twice in plain
// int, once from unsigned and once from signed operands, so CF and OF reduce to range checks. For
// 8-bit 0x80 + 0x80, ur is 256, which sets CF, sr is -256, which sets OF, and the result 0 adds ZF
// and PF.
Expect reference(int op, unsigned d, unsigned s, bool c, int bits) {
    const int lim = 1 << bits;
    // Only ADC and SBB take the incoming carry. The other operations ignore c, so callers can run
    // them with CF both clear and set and expect the same answer.
    const int cin = (op == 1 || op == 3) && c ? 1 : 0;
    int sr, ur;
    uint16_t f = 0;
    if (op <= 1) { // ADD, ADC
        ur = static_cast<int>(d + s) + cin;
        sr = as_signed(d, bits) + as_signed(s, bits) + cin;
        if (ur >= lim) f |= CF;
        // AF is the carry out of bit 3, with the carry-in counted: 0x0F + 0x00 + 1 gives 16, above
        // 15.
        if (static_cast<int>((d & 15) + (s & 15)) + cin > 15) f |= AF;
    } else { // SUB, SBB, CMP
        ur = static_cast<int>(d) - static_cast<int>(s) - cin;
        sr = as_signed(d, bits) - as_signed(s, bits) - cin;
        // A borrow shows as a negative difference, which is why the operands are converted to int
        // before subtracting.
        if (ur < 0) f |= CF;
        if (static_cast<int>(d & 15) - static_cast<int>(s & 15) - cin < 0) f |= AF;
    }
    // OF means that the true signed result does not fit: outside -128..127 for bytes,
    // -32768..32767 for words.
    if (sr < -(lim / 2) || sr >= lim / 2) f |= OF;
    // The mask also wraps negative differences: 0 - 1 is -1, which becomes 0xFF for bytes.
    unsigned r = static_cast<unsigned>(ur) & (lim - 1);
    // The flags always come from the computed r, so CMP reports the flags of the subtraction while
    // returning d untouched.
    return {op == 4 ? d : r, static_cast<uint16_t>(f | result_flags(r, bits))};
}

// Opcodes of op AL,imm8 for ADD ADC SUB SBB CMP.
constexpr int acc_opcodes[] = {0x04, 0x14, 0x2C, 0x1C, 0x3C};
// Indexed by the same op number as acc_opcodes, mem_opcodes and reference(); the orders must stay
// in step.
const char* const op_names[] = {"ADD", "ADC", "SUB", "SBB", "CMP"};

// Runs all 131072 combinations of operands and carry for each of the five operations.
TEST_F(Cpu86, ByteArithmeticMatchesReference) {
    I86_RegisterSet r = start_regs();
    for (int op = 0; op < 5; op++) {
        int bad = 0;
        // The immediate is a placeholder: the inner loop rewrites only the byte at code + 1, so
        // the opcode is stored once per operation.
        poke(code, {acc_opcodes[op], 0});
        for (unsigned d = 0; d < 256; d++)
            for (unsigned s = 0; s < 256; s++)
                for (int c = 0; c < 2; c++) {
                    poke(code + 1, {static_cast<int>(s)});
                    // AH holds a marker that a byte operation must leave alone; the check below
                    // expects 0x5A there again.
                    r.AX = static_cast<uint16_t>(0x5A00 | d);
                    r.FLAGS = c ? CF : 0;
                    Result o = run(r);
                    Expect e = reference(op, d, s, c, 8);
                    if ((o.r.AX & 0xFF) != e.r || (o.r.FLAGS & arith_flags) != e.flags ||
                        (o.r.AX >> 8) != 0x5A || o.cycles != 4) {
                        // Caps the output at five messages per operation, since one wrong flag
                        // rule could fail thousands of cases.
                        if (bad++ < 5)
                            ADD_FAILURE() << op_names[op] << " " << d << "," << s << " CF=" << c
                                          << ": AL " << (o.r.AX & 0xFF) << " want " << e.r << ", flags "
                                          << std::hex << (o.r.FLAGS & arith_flags) << " want " << e.flags;
                    }
                }
    }
}

// Word forms: the memory operand path and the 16-bit carry, sign and overflow
// boundaries.
TEST_F(Cpu86, WordArithmeticEdges) {
    // Each pair is the memory operand, then AX. 0x0F0F + 0xF0F1 wraps to exactly 0 with a carry,
    // 0x7FFF + 1 crosses the signed limit, and 0 - 0x7F00 gives 0x8100, whose empty low byte sets
    // PF on a nonzero result.
    const unsigned pairs[][2] = {{0x0000, 0x0000}, {0xFFFF, 0x0001}, {0x7FFF, 0x0001}, {0x8000, 0x8000},
                                 {0x8000, 0x0001}, {0x0000, 0x0001}, {0x00FF, 0x0001}, {0x0F0F, 0xF0F1},
                                 {0x1234, 0xFFFF}, {0x7FFF, 0xFFFF}, {0x0000, 0x7F00}, {0xFFFF, 0xFFFF}};
    // op [BX+SI+4], AX with the operand in memory; CMP leaves it.
    constexpr int mem_opcodes[] = {0x01, 0x11, 0x29, 0x19, 0x39};
    for (int op = 0; op < 5; op++)
        for (auto& p : pairs)
            for (int c = 0; c < 2; c++) {
                I86_RegisterSet r = start_regs();
                // BX + SI + 4 is 0x0124. The operand is placed at 0x30124, so the test relies on
                // start_regs leaving DS with its base at 0x30000.
                r.BX = 0x0100;
                r.SI = 0x0020;
                r.AX = static_cast<uint16_t>(p[1]);
                r.FLAGS = c ? CF : 0;
                poke(code, {mem_opcodes[op], 0x40, 0x04});
                poke_word(0x30124, p[0]);
                Result o = run(r);
                Expect e = reference(op, p[0], p[1], c, 16);
                SCOPED_TRACE(testing::Message() << op_names[op] << std::hex << " " << p[0] << "," << p[1] << " CF=" << c);
                EXPECT_EQ(peek_word(0x30124), op == 4 ? p[0] : e.r);
                EXPECT_EQ(o.r.FLAGS & arith_flags, e.flags);
                // CMP writes nothing back and has the lower base count; the 11 is added alike for
                // both forms.
                EXPECT_EQ(o.cycles, (op == 4 ? 13 : 24) + 11);
            }
}

// Covers all 65536 values in both directions. INC and DEC act like adding or subtracting 1, except
// that CF must come through unchanged.
TEST_F(Cpu86, IncDecWord) {
    I86_RegisterSet r = start_regs();
    poke(code, {0x40, 0x48}); // INC AX; DEC AX
    for (unsigned v = 0; v < 0x10000; v += 1) {
        for (int dec = 0; dec < 2; dec++) {
            // Both one-byte instructions stay in memory, and the starting IP picks which one runs.
            r.IP = code_ip + dec;
            r.AX = static_cast<uint16_t>(v);
            // CF follows the lowest bit of v, so both carry states get exercised without another
            // loop.
            r.FLAGS = (v & 1) ? CF : 0;
            Result o = run(r);
            Expect e = reference(dec ? 2 : 0, v, 1, false, 16);
            // Swaps the reference's carry for the incoming one. DEC of 0 is 0xFFFF and a real
            // subtraction would set CF, but v is even, so CF must stay clear.
            uint16_t want = static_cast<uint16_t>((e.flags & ~CF) | ((v & 1) ? CF : 0));
            if (o.r.AX != e.r || (o.r.FLAGS & arith_flags) != want || o.cycles != 3) {
                ADD_FAILURE() << (dec ? "DEC " : "INC ") << v;
                // Stops at the first mismatch, because a systematic error would otherwise report
                // up to 131072 times.
                return;
            }
        }
    }
}

TEST_F(Cpu86, LogicClearsCarryOverflowAux) {
    // OR, AND, XOR AL,imm8 and TEST AL,imm8 with every flag set beforehand.
    const int ops[] = {0x0C, 0x24, 0x34, 0xA8};
    for (int opc : ops) {
        I86_RegisterSet r = start_regs();
        r.AX = 0x00F0;
        // The three flags start set, so finding them clear shows that the instruction cleared
        // them. 0xF0 with 0x0F gives 0xFF for OR and XOR, and 0 for AND and TEST.
        r.FLAGS = CF | OF | AF;
        poke(code, {opc, 0x0F});
        Result o = run(r);
        EXPECT_EQ(o.r.FLAGS & (CF | OF | AF), 0) << std::hex << opc;
    }
}

// The SDM's DAA, DAS, AAA and AAS, over every AL, AF and CF.
struct Adjust {
    // ah carries a result only from aaa_ref; daa_ref returns 0 there and the caller keeps the old
    // AH.
    unsigned al, ah;
    bool cf, af;
};
// Both tests look at the incoming AL, not at the value after the first step. For DAA of 0x9A the
// low digit 10 gives 0xA0, and since the original exceeds 0x99, adding 0x60 wraps to 0x00 with CF
// and AF set.
Adjust daa_ref(unsigned al, bool af, bool cf, bool sub) {
    unsigned old = al;
    bool ncf = false, naf = false;
    if ((al & 0x0F) > 9 || af) {
        al = (sub ? al - 6 : al + 6) & 0xFF;
        naf = true;
    }
    if (old > 0x99 || cf) {
        al = (sub ? al - 0x60 : al + 0x60) & 0xFF;
        ncf = true;
    }
    return {al, 0, ncf, naf};
}
// Takes no carry, as the incoming CF has no effect on the result. AL may leave 0..255 in between,
// because only its low digit is kept: 0x0F + 6 is 0x15, giving 5 with AH one higher.
Adjust aaa_ref(unsigned al, unsigned ah, bool af, bool sub) {
    if ((al & 0x0F) > 9 || af) {
        al = sub ? al - 6 : al + 6;
        ah = (sub ? ah - 1 : ah + 1) & 0xFF;
        return {al & 0x0F, ah, true, true};
    }
    // The high digit is dropped even when no adjustment is due, so 0x37 becomes 0x07.
    return {al & 0x0F, ah, false, false};
}

TEST_F(Cpu86, DecimalAdjustOverEveryInput) {
    const int opcodes[] = {0x27, 0x2F, 0x37, 0x3F}; // DAA DAS AAA AAS
    for (int k = 0; k < 4; k++) {
        poke(code, {opcodes[k]});
        int bad = 0;
        for (unsigned al = 0; al < 256; al++)
            for (int af = 0; af < 2; af++)
                for (int cf = 0; cf < 2; cf++) {
                    I86_RegisterSet r = start_regs();
                    r.AX = static_cast<uint16_t>(0x4200 | al);
                    // OF is set on entry, and the check expects it to survive all four
                    // instructions.
                    r.FLAGS = static_cast<uint16_t>((af ? AF : 0) | (cf ? CF : 0) | OF);
                    Result o = run(r);
                    // Opcodes 0 and 1 adjust packed digits and 2 and 3 unpacked ones; the odd
                    // index of each pair is the subtracting form.
                    Adjust e = k < 2 ? daa_ref(al, af, cf, k == 1) : aaa_ref(al, 0x42, af, k == 3);
                    unsigned want_ax = k < 2 ? (0x4200 | e.al) : ((e.ah << 8) | e.al);
                    bool ok = o.r.AX == want_ax && !!(o.r.FLAGS & CF) == e.cf && !!(o.r.FLAGS & AF) == e.af &&
                              (o.r.FLAGS & OF) && o.cycles == (k < 2 ? 4 : 8);
                    // SF, ZF and PF are compared for DAA and DAS only.
                    if (k < 2) ok = ok && (o.r.FLAGS & (SF | ZF | PF)) == result_flags(e.al, 8);
                    if (!ok && bad++ < 5)
                        ADD_FAILURE() << "opcode " << std::hex << opcodes[k] << " AL " << al << " AF " << af
                                      << " CF " << cf << ": AX " << o.r.AX << " want " << want_ax;
                }
    }
}

// A BCD addition with DAA gives the decimal sum and carry.
TEST_F(Cpu86, DaaAfterBcdAddition) {
    poke(code, {0x02, 0xC3, 0x27}); // ADD AL,BL; DAA
    for (int a = 0; a < 100; a++)
        for (int b = 0; b < 100; b++) {
            I86_RegisterSet r = start_regs();
            // Packs two decimal digits into a byte, so 47 becomes 0x47.
            r.AX = static_cast<uint16_t>((a / 10) << 4 | (a % 10));
            r.BX = static_cast<uint16_t>((b / 10) << 4 | (b % 10));
            // The checks read AL after DAA, so this call has to carry the core through both
            // instructions. 99 + 99 shows why the flags between them matter: ADD leaves 0x32 with
            // AF and CF set, and DAA uses these to add 0x66 and reach 0x98.
            Result o = run(r, 4);
            int sum = a + b;
            unsigned want = static_cast<unsigned>(((sum % 100) / 10) << 4 | (sum % 10));
            ASSERT_EQ(o.r.AX & 0xFF, want) << a << "+" << b;
            ASSERT_EQ(!!(o.r.FLAGS & CF), sum >= 100) << a << "+" << b;
        }
}

// One instruction with its inputs and expected outcome. bx is an input only; the result is checked
// in AX, FLAGS and the cycle count.
struct Row {
    const char* what;
    std::initializer_list<int> bytes;
    uint16_t ax, bx, flags_in;
    uint16_t ax_out;
    // Only the flags in flags_mask are compared, so flags_out must not name one outside it.
    uint16_t flags_mask, flags_out;
    int cycles;
};

// Some expected values rest on wrapping or sign extension: 83 /5 widens 0xFF to 0xFFFF, and 5 -
// 0xFFFF is 6 with a borrow. AAM splits 0x2F, which is 47, into 4 and 7, and AAD joins 0x0C and 8
// as 12 * 10 + 8 = 0x80, which sets SF.
const Row arith_rows[] = {
    {"ADD AL,0x80 of 0x80", {0x04, 0x80}, 0x0080, 0, 0, 0x0000, arith_flags, CF | OF | ZF | PF, 4},
    {"ADC AL,0xFF with CF", {0x14, 0xFF}, 0x0037, 0, CF, 0x0037, arith_flags, CF | AF, 4},
    {"ADC AL,0x7F of 0 with CF", {0x14, 0x7F}, 0x0000, 0, CF, 0x0080, CF | OF | SF, OF | SF, 4},
    {"SBB AL,0xFF with CF", {0x1C, 0xFF}, 0x0037, 0, CF, 0x0037, CF | OF, CF, 4},
    {"SUB AX,1 of 0", {0x2D, 0x01, 0x00}, 0x0000, 0, 0, 0xFFFF, arith_flags, CF | SF | AF | PF, 4},
    {"CMP AX,1 of 0", {0x3D, 0x01, 0x00}, 0x0000, 0, 0, 0x0000, arith_flags, CF | SF | AF | PF, 4},
    {"INC AX of 0x7FFF keeps CF", {0x40}, 0x7FFF, 0, CF, 0x8000, arith_flags, CF | OF | SF | AF | PF, 3},
    {"DEC AX of 0x8000", {0x48}, 0x8000, 0, 0, 0x7FFF, OF, OF, 3},
    {"83 /5 with imm8 0xFF subtracts 0xFFFF", {0x83, 0xE8, 0xFF}, 0x0005, 0, 0, 0x0006, CF, CF, 2},
    {"81 /0 on a register", {0x81, 0xC3, 0x01, 0x00}, 0x0000, 0x00FF, 0, 0x0000, 0, 0, 2},
    {"80 /7 on a register", {0x80, 0xFB, 0x10}, 0x0000, 0x0010, 0, 0x0000, ZF, ZF, 4},
    {"DAA of 0x9A", {0x27}, 0x009A, 0, 0, 0x0000, CF | AF, CF | AF, 4},
    {"DAA of 0xFA", {0x27}, 0x00FA, 0, 0, 0x0060, CF | AF, CF | AF, 4},
    {"AAA of 0x0F", {0x37}, 0x000F, 0, 0, 0x0105, CF | AF, CF | AF, 8},
    {"CMC", {0xF5}, 0, 0, CF, 0, CF, 0, 2},
    {"STC", {0xF9}, 0, 0, 0, 0, CF, CF, 2},
    {"CLC", {0xF8}, 0, 0, CF, 0, CF, 0, 2},
    // multiply: SF and PF from the old AL or AX, ZF from the product
    {"MUL of 0x80 by 2", {0xF6, 0xE3}, 0x0080, 0x0002, 0, 0x0100, CF | OF | ZF | SF, CF | OF | SF, 77},
    {"IMUL of 0x80 by 0xFF", {0xF6, 0xEB}, 0x0080, 0x00FF, 0, 0x0080, CF | OF, CF | OF, 80},
    {"IMUL of -1 by 1 in range", {0xF6, 0xEB}, 0x00FF, 0x0001, CF | OF, 0xFFFF, CF | OF, 0, 80},
    {"MUL word of 0x8000 by 2", {0xF7, 0xE3}, 0x8000, 0x0002, 0, 0x0000, CF | OF | ZF, CF | OF, 129},
    {"IMUL AX,BX,0x0100", {0x69, 0xC3, 0x00, 0x01}, 0, 0x0012, 0, 0x1200, CF | OF, 0, 150},
    {"IMUL AX,BX,-1", {0x6B, 0xC3, 0xFF}, 0, 0x0012, 0, 0xFFEE, CF | OF, 0, 150},
    {"AAM 10 of 0x2F", {0xD4, 0x0A}, 0x002F, 0, 0, 0x0407, 0, 0, 83},
    {"AAM 10 of 0x50 sets ZF", {0xD4, 0x0A}, 0x0050, 0, 0, 0x0800, ZF | SF, ZF, 83},
    {"AAM 16 of 0x8F", {0xD4, 0x10}, 0x008F, 0, 0, 0x080F, ZF | SF | PF, PF, 83},
    {"AAD 10 of 0x0407", {0xD5, 0x0A}, 0x0407, 0, 0, 0x002F, SF | ZF, 0, 60},
    {"AAD 10 of 0x0C08 sets SF", {0xD5, 0x0A}, 0x0C08, 0, 0, 0x0080, SF | ZF, SF, 60},
    {"AAD 0 of 0x0380", {0xD5, 0x00}, 0x0380, 0, 0, 0x0080, SF | ZF, SF, 60},
    {"NEG of 0x80", {0xF6, 0xD8}, 0x0080, 0, 0, 0x0080, CF | OF, CF | OF, 3},
    {"NEG of 0", {0xF6, 0xD8}, 0x0000, 0, CF, 0x0000, CF | ZF, ZF, 3},
    {"NOT word", {0xF7, 0xD0}, 0x1234, 0, 0, 0xEDCB, 0, 0, 3},
    {"TEST AL,imm via F6 /0", {0xF6, 0xC0, 0x0F}, 0x00F0, 0, CF, 0x00F0, CF | ZF, ZF, 5},
    {"FE /5 decrements", {0xFE, 0xE8}, 0x0001, 0, 0, 0x0000, ZF, ZF, 3},
    {"FE /0 of 0x7F", {0xFE, 0xC0}, 0x007F, 0, 0, 0x0080, OF | SF, OF | SF, 3},
};

TEST_F(Cpu86, ArithmeticRows) {
    for (const Row& row : arith_rows) {
        // Fresh registers for each row keep one instruction's results out of the next.
        I86_RegisterSet r = start_regs();
        r.AX = row.ax;
        r.BX = row.bx;
        r.FLAGS = row.flags_in;
        poke(code, row.bytes);
        Result o = run(r);
        SCOPED_TRACE(row.what);
        EXPECT_EQ(o.r.AX, row.ax_out);
        EXPECT_EQ(o.r.FLAGS & row.flags_mask, row.flags_out);
        EXPECT_EQ(o.cycles, row.cycles);
    }
}

// Divide: a divide error enters interrupt 0 with the registers unchanged,
// the next IP pushed and the instruction's cycles plus 56 charged.
struct DivCase {
    const char* what;
    std::initializer_list<int> bytes;
    uint16_t ax, dx, bx;
    bool error;
    // Read only when error is false; the error rows leave them 0.
    uint16_t ax_out, dx_out;
    int cycles; // without the interrupt entry
};

// The rows sit on both sides of the quotient limits. 0x0200 / 2 is 0x100 and too big for AL, while
// 0x01FE / 2 is 0xFF and fits. Signed quotients of -128 and -32768 are expected to raise the error
// too. -7 / 2 gives -3 in AL and remainder -1 in AH, hence 0xFFFD.
const DivCase div_cases[] = {
    {"DIV BL by 0", {0xF6, 0xF3}, 0x1234, 0, 0x0000, true, 0, 0, 90},
    {"DIV BX by 0", {0xF7, 0xF3}, 0x1234, 0x0001, 0x0000, true, 0, 0, 158},
    {"IDIV BL by 0", {0xF6, 0xFB}, 0x1234, 0, 0x0000, true, 0, 0, 106},
    {"DIV BL quotient 0x100", {0xF6, 0xF3}, 0x0200, 0, 0x0002, true, 0, 0, 90},
    {"DIV BL quotient 0xFF", {0xF6, 0xF3}, 0x01FE, 0, 0x0002, false, 0x00FF, 0, 90},
    {"IDIV BL quotient 127", {0xF6, 0xFB}, 0x00FE, 0, 0x0002, false, 0x007F, 0, 106},
    {"IDIV BL quotient -127", {0xF6, 0xFB}, 0xFF02, 0, 0x0002, false, 0x0081, 0, 106},
    {"IDIV BL quotient 128", {0xF6, 0xFB}, 0x0100, 0, 0x0002, true, 0, 0, 106},
    {"IDIV BL quotient -128", {0xF6, 0xFB}, 0xFF00, 0, 0x0002, true, 0, 0, 106},
    {"IDIV BL remainder takes the dividend's sign", {0xF6, 0xFB}, 0xFFF9, 0, 0x0002, false, 0xFFFD, 0, 106},
    {"IDIV BX quotient -32768", {0xF7, 0xFB}, 0x0000, 0xFFFF, 0x0002, true, 0, 0, 180},
    {"IDIV BX quotient -32767", {0xF7, 0xFB}, 0x0002, 0xFFFF, 0x0002, false, 0x8001, 0x0000, 180},
    {"IDIV BX 0x80000000 by -1", {0xF7, 0xFB}, 0x0000, 0x8000, 0xFFFF, true, 0, 0, 180},
    {"DIV BX 0x0001FFFE by 2", {0xF7, 0xF3}, 0xFFFE, 0x0001, 0x0002, false, 0xFFFF, 0x0000, 158},
    {"AAM 0", {0xD4, 0x00}, 0x1234, 0, 0, true, 0, 0, 83},
};

TEST_F(Cpu86, DivideTable) {
    poke_word(0x0000, 0x0040); // vector 0 -> 0500:0040
    poke_word(0x0002, 0x0500);
    // Puts a NOP at the handler's first byte. IP is expected to be still 0x0040 afterwards, so the
    // run must end before it executes.
    poke(0x05040, {0x90});
    for (const DivCase& c : div_cases) {
        I86_RegisterSet r = start_regs();
        r.AX = c.ax;
        r.DX = c.dx;
        r.BX = c.bx;
        // IF is clear, yet the error rows still expect interrupt 0 to be entered.
        r.FLAGS = 0;
        poke(code, c.bytes);
        Result o = run(r);
        SCOPED_TRACE(c.what);
        if (c.error) {
            EXPECT_EQ(o.r.AX, c.ax);
            EXPECT_EQ(o.r.DX, c.dx);
            EXPECT_EQ(o.r.CS, 0x0500);
            EXPECT_EQ(o.r.IP, 0x0040);
            // Interrupt entry pushes FLAGS, CS and IP, three words, so the return IP lies lowest,
            // at the new SP, with CS just above it.
            EXPECT_EQ(o.r.SP, 0x1000 - 6);
            // The fixed + 2 holds because each instruction in div_cases is two bytes long; a
            // longer one would need its own length here and in the success branch.
            EXPECT_EQ(peek_word(0x20000 + 0x1000 - 6), code_ip + 2u); // the next instruction
            EXPECT_EQ(peek_word(0x20000 + 0x1000 - 4), code_cs);
            EXPECT_EQ(o.cycles, c.cycles + 56);
        } else {
            EXPECT_EQ(o.r.AX, c.ax_out);
            EXPECT_EQ(o.r.DX, c.dx_out);
            EXPECT_EQ(o.r.IP, code_ip + 2);
            EXPECT_EQ(o.cycles, c.cycles);
        }
    }
}

} // namespace
