// One-line 68000 disassembler: decodes the opcode word by its bit fields.
#include "dasm/m68kdasm.h"

#include <cstdarg>
#include <cstdio>

const char ccodes[16][3] = {"T ", "F ", "HI", "LS", "CC", "CS", "NE", "EQ",
                            "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};

namespace {

char ea_text[2][DASM68000_LINE];
int ea_next; // which of ea_text the next MakeEA call fills

constexpr int MNEMONIC_COLUMNS = 9;
constexpr int size_bytes[3] = {1, 2, 4};

uint32_t long_at(const uint16_t* p) { return uint32_t(p[0]) << 16 | p[1]; }

// "(d8,base,Xn.s)": a negative d8 is shown as its magnitude after "-$".
void indexed_ea(char* out, uint16_t w, const char* base) {
    unsigned d = w & 0xFF;
    char kind = (w & 0x8000) ? 'A' : 'D';
    unsigned xn = (w >> 12) & 7;
    char xs = (w & 0x0800) ? 'L' : 'W';
    if (d & 0x80)
        snprintf(out, DASM68000_LINE, "(-$%X,%s,%c%u.%c)", (0x100 - d) & 0xFF, base, kind, xn, xs);
    else
        snprintf(out, DASM68000_LINE, "($%X,%s,%c%u.%c)", d, base, kind, xn, xs);
}

// "(d16,base)"
void displaced_ea(char* out, uint16_t w, const char* base) {
    if (w & 0x8000)
        snprintf(out, DASM68000_LINE, "(-$%X,%s)", (0x10000u - w) & 0xFFFF, base);
    else
        snprintf(out, DASM68000_LINE, "($%X,%s)", unsigned(w), base);
}

// Writes the consecutive runs of the 8 bits of group as "R1", "R1-R4", ...
char* reg_runs(char* p, unsigned group, char kind, bool after_item) {
    for (int i = 0; i < 8;) {
        if (!(group >> i & 1)) {
            ++i;
            continue;
        }
        int last = i;
        while (last < 7 && (group >> (last + 1) & 1))
            ++last;
        if (after_item)
            *p++ = '/';
        *p++ = kind;
        *p++ = char('0' + i);
        if (last != i) {
            *p++ = '-';
            *p++ = kind;
            *p++ = char('0' + last);
        }
        after_item = true;
        i = last + 1;
    }
    return p;
}

// The decoder's running state: the words still to read and the length so far.
struct Decoder {
    const uint16_t* next;
    int length;
    int lo;

    uint16_t word() {
        length += 2;
        return *next++;
    }
    uint32_t longword() {
        uint32_t v = long_at(next);
        next += 2;
        length += 4;
        return v;
    }
    // The instruction's own effective address, reading its extension words.
    const char* ea(int size) { return ea_field(lo, size); }
    const char* ea_field(int field, int size) {
        int used = 0;
        const char* text = MakeEA(field, next, size, &used);
        next += used / 2;
        length += used;
        return text;
    }
};

// Mnemonic (base + suffix) padded to the operand column, then the operands.
[[gnu::format(printf, 4, 5)]] void line(char* out, const char* base, const char* suffix,
                                        const char* fmt, ...) {
    char mnemonic[16];
    snprintf(mnemonic, sizeof mnemonic, "%s%s", base, suffix);
    int k = snprintf(out, DASM68000_LINE, "%-*s", MNEMONIC_COLUMNS, mnemonic);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(out + k, size_t(DASM68000_LINE - k), fmt, ap);
    va_end(ap);
}

// ".B", ".W" or ".L" for a 2-bit size field of 0 to 2.
const char* suffix_of(int s) {
    static const char* const names[3] = {".B", ".W", ".L"};
    return names[s];
}

int dc_w(char* out, unsigned op) {
    snprintf(out, DASM68000_LINE, "DC.W     $%X", op);
    return 2;
}

// "*+$dist [target]" or "*-$dist [target]"; dist is the target's distance
// from the opcode, shown after the sign as a 32-bit pattern.
void branch_operand(char* out, size_t size, int32_t d, uint32_t pc) {
    uint32_t target = pc + 2 + uint32_t(d);
    if (d < 0)
        snprintf(out, size, "*-$%X [%X]", uint32_t(-(d + 2)), target);
    else
        snprintf(out, size, "*+$%X [%X]", uint32_t(d + 2), target);
}

int line0(Decoder& in, char* out, unsigned op) {
    int lo = in.lo, rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    if (op & 0x0100) {
        if ((lo & 0x38) == 8) {
            uint16_t w = in.word();
            const char* sfx = (s & 1) ? ".L" : ".W";
            if (s < 2)
                line(out, "MOVEP", sfx, "($%X,A%d),D%d", unsigned(w), ry, rx);
            else
                line(out, "MOVEP", sfx, "D%d,($%X,A%d)", rx, unsigned(w), ry);
            return in.length;
        }
        static const char* const bitop[4] = {"BTST", "BCHG", "BCLR", "BSET"};
        line(out, bitop[s], "", "D%d,%s", rx, in.ea(2));
        return in.length;
    }
    switch (rx) {
    case 0: case 1: case 5: { // ORI, ANDI, EORI, with the CCR and SR forms
        static const char* const name[8] = {"ORI", "ANDI", "", "", "", "EORI", "", ""};
        if (s == 3)
            return dc_w(out, op);
        if (s == 0) {
            unsigned i = in.word() & 0xFF;
            if (lo == 0x3C)
                line(out, name[rx], "", "#$%X,CCR", i);
            else
                line(out, name[rx], ".B", "#$%X,%s", i, in.ea(1));
        } else if (s == 1) {
            unsigned i = in.word();
            if (lo == 0x3C)
                line(out, name[rx], "", "#$%X,SR", i);
            else
                line(out, name[rx], ".W", "#$%X,%s", i, in.ea(2));
        } else {
            uint32_t i = in.longword();
            line(out, name[rx], ".L", "#$%X,%s", i, in.ea(4));
        }
        return in.length;
    }
    case 2: case 3: case 6: { // SUBI, ADDI, CMPI
        static const char* const name[8] = {"", "", "SUBI", "ADDI", "", "", "CMPI", ""};
        if (s == 3)
            return dc_w(out, op);
        uint32_t i = s == 0 ? in.word() & 0xFFu : s == 1 ? in.word() : in.longword();
        line(out, name[rx], suffix_of(s), "#$%X,%s", i, in.ea(size_bytes[s]));
        return in.length;
    }
    case 4: { // static bit number
        static const char* const bitop[4] = {"BTST", "BCHG", "BCLR", "BSET"};
        unsigned i = in.word() & 0xFF;
        line(out, bitop[s], "", "#$%X,%s", i, in.ea(2));
        return in.length;
    }
    default: { // MOVES: the word naming the register comes before the EA's words
        if (s == 3)
            return dc_w(out, op);
        uint16_t e = in.word();
        const char* ea = in.ea(size_bytes[s]);
        char kind = (e & 0x8000) ? 'A' : 'D';
        unsigned r = (e >> 12) & 7;
        if (e & 0x0800)
            line(out, "MOVES", suffix_of(s), "%c%u,%s", kind, r, ea);
        else
            line(out, "MOVES", suffix_of(s), "%s,%c%u", ea, kind, r);
        return in.length;
    }
    }
}

int move(Decoder& in, char* out, unsigned op) {
    int s = (op >> 12) == 1 ? 0 : (op >> 12) == 3 ? 1 : 2;
    int dmode = (op >> 6) & 7, dreg = (op >> 9) & 7;
    if ((dmode == 1 && s == 0) || (dmode == 7 && dreg >= 2))
        return dc_w(out, op);
    // The source's extension words come first, then the destination's.
    const char* src = in.ea(size_bytes[s]);
    if (dmode == 1) {
        line(out, "MOVEA", suffix_of(s), "%s,A%d", src, dreg);
        return in.length;
    }
    const char* dst = in.ea_field(dmode << 3 | dreg, size_bytes[s]);
    line(out, "MOVE", suffix_of(s), "%s,%s", src, dst);
    return in.length;
}

int group_4e40(Decoder& in, char* out, unsigned op) {
    int lo = in.lo, ry = op & 7;
    if (lo < 0x10) {
        line(out, "TRAP", "", "#$%X", unsigned(lo & 15));
    } else if (lo < 0x18) {
        unsigned w = in.word();
        line(out, "LINK", "", "A%d,#$%X", ry, w);
    } else if (lo < 0x20) {
        line(out, "UNLK", "", "A%d", ry);
    } else if (lo < 0x28) {
        line(out, "MOVE", "", "A%d,USP", ry);
    } else if (lo < 0x30) {
        line(out, "MOVE", "", "USP,A%d", ry);
    } else if (lo == 0x3A || lo == 0x3B) {
        uint16_t e = in.word();
        const char* creg;
        switch (e & 0xFFF) {
        case 0x000: creg = "SFC"; break;
        case 0x001: creg = "DFC"; break;
        case 0x800: creg = "USP"; break;
        case 0x801: creg = "VBR"; break;
        default: creg = "???"; break;
        }
        char kind = (e & 0x8000) ? 'A' : 'D';
        unsigned r = (e >> 12) & 7;
        if (lo == 0x3A)
            line(out, "MOVEC", "", "%s,%c%u", creg, kind, r);
        else
            line(out, "MOVEC", "", "%c%u,%s", kind, r, creg);
    } else {
        static const char* const bare[16] = {"RESET", "NOP", "STOP", "RTE", nullptr, "RTS",
                                             "TRAPV", "RTR"};
        const char* name = bare[lo - 0x30];
        if (!name)
            return dc_w(out, op);
        if (lo == 0x32)
            in.word(); // STOP's immediate is skipped, not shown
        snprintf(out, DASM68000_LINE, "%s", name);
    }
    return in.length;
}

int line4(Decoder& in, char* out, unsigned op) {
    int lo = in.lo, rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    if (op & 0x0100) {
        if (s == 2)
            line(out, "CHK", ".W", "%s,D%d", in.ea(2), rx);
        else if (s == 3)
            line(out, "LEA", "", "%s,A%d", in.ea(4), rx);
        else
            return dc_w(out, op);
        return in.length;
    }
    switch ((op >> 8) & 0xF) {
    case 0x0: case 0x2: case 0x4: case 0x6: {
        static const char* const unary[4] = {"NEGX", "CLR", "NEG", "NOT"};
        int k = (op >> 9) & 3;
        if (s == 3) {
            const char* ea = in.ea(2);
            switch (k) {
            case 0: line(out, "MOVE", "", "SR,%s", ea); break;
            case 1: line(out, "MOVE", "", "CCR,%s", ea); break;
            case 2: line(out, "MOVE", "", "%s,CCR", ea); break;
            default: line(out, "MOVE", "", "%s,SR", ea); break;
            }
        } else {
            line(out, unary[k], suffix_of(s), "%s", in.ea(size_bytes[s]));
        }
        return in.length;
    }
    case 0x8:
        if (s == 0) {
            line(out, "NBCD", ".B", "%s", in.ea(1));
        } else if (s == 1) {
            if ((lo & 0x38) == 0)
                line(out, "SWAP", "", "D%d", ry);
            else
                line(out, "PEA", "", "%s", in.ea(4));
        } else if ((lo & 0x38) == 0) {
            line(out, "EXT", suffix_of(s - 1), "D%d", ry);
        } else {
            // The mask word comes before the EA's words.
            uint16_t mask = in.word();
            char list[40];
            if ((lo & 0x38) == 0x20)
                MakeRevRegList(list, mask);
            else
                MakeRegList(list, mask);
            line(out, "MOVEM", suffix_of(s - 1), "%s,%s", list, in.ea(s == 2 ? 2 : 4));
        }
        return in.length;
    case 0xA:
        if (s < 3)
            line(out, "TST", suffix_of(s), "%s", in.ea(size_bytes[s]));
        else if (op == 0x4AFC)
            snprintf(out, DASM68000_LINE, "ILLEGAL");
        else
            line(out, "TAS", ".B", "%s", in.ea(1));
        return in.length;
    case 0xC: {
        if (s < 2)
            return dc_w(out, op);
        uint16_t mask = in.word();
        char list[40];
        MakeRegList(list, mask);
        line(out, "MOVEM", suffix_of(s - 1), "%s,%s", in.ea(s == 2 ? 2 : 4), list);
        return in.length;
    }
    default: // 0xE
        if (s == 0)
            return dc_w(out, op);
        if (s == 1)
            return group_4e40(in, out, op);
        line(out, s == 2 ? "JSR" : "JMP", "", "%s", in.ea(4));
        return in.length;
    }
}

int line5(Decoder& in, char* out, unsigned op, uint32_t pc) {
    int lo = in.lo, rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    if (s == 3) {
        const char* cc = ccodes[(op >> 8) & 15];
        char mnemonic[8];
        if ((lo & 0x38) == 8) {
            int32_t d = int16_t(in.word());
            char target[40];
            branch_operand(target, sizeof target, d, pc);
            snprintf(mnemonic, sizeof mnemonic, "DB%s", cc);
            line(out, mnemonic, "", "D%d,%s", ry, target);
        } else {
            snprintf(mnemonic, sizeof mnemonic, "S%s", cc);
            line(out, mnemonic, ".B", "%s", in.ea(1));
        }
        return in.length;
    }
    int q = rx ? rx : 8;
    line(out, (op & 0x0100) ? "SUBQ" : "ADDQ", suffix_of(s), "#%d,%s", q, in.ea(size_bytes[s]));
    return in.length;
}

int line6(Decoder& in, char* out, unsigned op, uint32_t pc) {
    int cond = (op >> 8) & 15;
    char mnemonic[8];
    if (cond == 0)
        snprintf(mnemonic, sizeof mnemonic, "BRA");
    else if (cond == 1)
        snprintf(mnemonic, sizeof mnemonic, "BSR");
    else
        snprintf(mnemonic, sizeof mnemonic, "B%s", ccodes[cond]);
    int32_t d = int8_t(op & 0xFF);
    bool word = d == 0;
    if (word)
        d = int16_t(in.word());
    char target[40];
    branch_operand(target, sizeof target, d, pc);
    line(out, mnemonic, word ? "" : ".S", "%s", target);
    return in.length;
}

// Lines 8, 9, B, C and D share one layout: size field 3 is a word or long
// operation on a whole register, bit 8 picks the direction, and the
// register-to-register forms hide in EA modes 0 and 1 of the "Dn,<ea>" side.
int line8(Decoder& in, char* out, unsigned op) {
    int lo = in.lo, rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    if (s == 3) {
        line(out, (op & 0x0100) ? "DIVS" : "DIVU", ".W", "%s,D%d", in.ea(2), rx);
    } else if (!(op & 0x0100)) {
        line(out, "OR", suffix_of(s), "%s,D%d", in.ea(size_bytes[s]), rx);
    } else if (s == 0 && (lo & 0x30) == 0) {
        if (lo & 8)
            line(out, "SBCD", ".B", "-(A%d),-(A%d)", ry, rx);
        else
            line(out, "SBCD", ".B", "D%d,D%d", ry, rx);
    } else {
        line(out, "OR", suffix_of(s), "D%d,%s", rx, in.ea(size_bytes[s]));
    }
    return in.length;
}

// SUB and ADD, with their X and A forms.
int line9d(Decoder& in, char* out, unsigned op, const char* base, const char* x, const char* a) {
    int lo = in.lo, rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    if (s == 3) {
        bool is_long = op & 0x0100;
        line(out, a, is_long ? ".L" : ".W", "%s,A%d", in.ea(is_long ? 4 : 2), rx);
    } else if (!(op & 0x0100)) {
        line(out, base, suffix_of(s), "%s,D%d", in.ea(size_bytes[s]), rx);
    } else if ((lo & 0x30) == 0) {
        if (lo & 8)
            line(out, x, suffix_of(s), "-(A%d),-(A%d)", ry, rx);
        else
            line(out, x, suffix_of(s), "D%d,D%d", ry, rx);
    } else {
        line(out, base, suffix_of(s), "D%d,%s", rx, in.ea(size_bytes[s]));
    }
    return in.length;
}

int lineb(Decoder& in, char* out, unsigned op) {
    int lo = in.lo, rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    if (s == 3) {
        bool is_long = op & 0x0100;
        line(out, "CMPA", is_long ? ".L" : ".W", "%s,A%d", in.ea(is_long ? 4 : 2), rx);
    } else if (!(op & 0x0100)) {
        line(out, "CMP", suffix_of(s), "%s,D%d", in.ea(size_bytes[s]), rx);
    } else if ((lo & 0x38) == 8) {
        line(out, "CMPM", suffix_of(s), "(A%d)+,(A%d)+", ry, rx);
    } else {
        line(out, "EOR", suffix_of(s), "D%d,%s", rx, in.ea(size_bytes[s]));
    }
    return in.length;
}

int linec(Decoder& in, char* out, unsigned op) {
    int lo = in.lo, rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    if (s == 3) {
        line(out, (op & 0x0100) ? "MULS" : "MULU", ".W", "%s,D%d", in.ea(2), rx);
    } else if (!(op & 0x0100)) {
        line(out, "AND", suffix_of(s), "%s,D%d", in.ea(size_bytes[s]), rx);
    } else if (s == 0 && (lo & 0x30) == 0) {
        if (lo & 8)
            line(out, "ABCD", ".B", "-(A%d),-(A%d)", ry, rx);
        else
            line(out, "ABCD", ".B", "D%d,D%d", ry, rx);
    } else if (s == 1 && (lo & 0x30) == 0) {
        if (lo & 8)
            line(out, "EXG", "", "A%d,A%d", rx, ry);
        else
            line(out, "EXG", "", "D%d,D%d", rx, ry);
    } else if (s == 2 && (lo & 0x38) == 8) {
        line(out, "EXG", "", "D%d,A%d", rx, ry);
    } else {
        line(out, "AND", suffix_of(s), "D%d,%s", rx, in.ea(size_bytes[s]));
    }
    return in.length;
}

int linee(Decoder& in, char* out, unsigned op) {
    int rx = (op >> 9) & 7, ry = op & 7, s = (op >> 6) & 3;
    char mnemonic[8];
    if (s == 3) {
        if (op & 0x0800)
            return dc_w(out, op);
        // Memory is shifted one bit at a time and only as a word.
        static const char* const mem[8] = {"ASR", "ASL", "LSR", "LSL", "ROXR", "ROXL", "ROR", "ROL"};
        line(out, mem[(op >> 8) & 7], ".W", "#1,%s", in.ea(4));
        return in.length;
    }
    static const char* const kind[4] = {"AS", "LS", "ROX", "RO"};
    snprintf(mnemonic, sizeof mnemonic, "%s%c", kind[(op >> 3) & 3], (op & 0x0100) ? 'L' : 'R');
    if (op & 0x20)
        line(out, mnemonic, suffix_of(s), "D%d,D%d", rx, ry);
    else
        line(out, mnemonic, suffix_of(s), "#%d,D%d", rx ? rx : 8, ry);
    return in.length;
}

} // namespace

const char* MakeEA(int ea, const uint16_t* ext, int size, int* used) {
    char* out = ea_text[ea_next];
    ea_next ^= 1;
    int r = ea & 7;
    *used = 0;
    switch ((ea >> 3) & 7) {
    case 0: snprintf(out, DASM68000_LINE, "D%d", r); break;
    case 1: snprintf(out, DASM68000_LINE, "A%d", r); break;
    case 2: snprintf(out, DASM68000_LINE, "(A%d)", r); break;
    case 3: snprintf(out, DASM68000_LINE, "(A%d)+", r); break;
    case 4: snprintf(out, DASM68000_LINE, "-(A%d)", r); break;
    case 5: {
        char base[4] = {'A', char('0' + r), 0, 0};
        displaced_ea(out, ext[0], base);
        *used = 2;
        break;
    }
    case 6: {
        char base[4] = {'A', char('0' + r), 0, 0};
        indexed_ea(out, ext[0], base);
        *used = 2;
        break;
    }
    default:
        switch (r) {
        case 0:
            snprintf(out, DASM68000_LINE, "$%X", unsigned(ext[0]));
            *used = 2;
            break;
        case 1:
            snprintf(out, DASM68000_LINE, "$%X", long_at(ext));
            *used = 4;
            break;
        case 2:
            displaced_ea(out, ext[0], "PC");
            *used = 2;
            break;
        case 3:
            indexed_ea(out, ext[0], "PC");
            *used = 2;
            break;
        case 4:
            if (size == 4) {
                snprintf(out, DASM68000_LINE, "#$%X", long_at(ext));
                *used = 4;
            } else {
                snprintf(out, DASM68000_LINE, "#$%X", size == 1 ? ext[0] & 0xFFu : unsigned(ext[0]));
                *used = 2;
            }
            break;
        default:
            out[0] = 0;
            break;
        }
        break;
    }
    return out;
}

char* MakeRegList(char* p, uint16_t mask) {
    p = reg_runs(p, mask & 0xFF, 'D', false);
    p = reg_runs(p, mask >> 8, 'A', (mask & 0xFF) != 0);
    *p = 0;
    return p;
}

char* MakeRevRegList(char* p, uint16_t mask) {
    unsigned normal = 0;
    for (int i = 0; i < 16; ++i)
        if (mask >> i & 1)
            normal |= 0x8000u >> i;
    return MakeRegList(p, uint16_t(normal));
}

int Dasm68000(const uint16_t* code, char* buffer, int pc) {
    unsigned op = code[0];
    Decoder in{code + 1, 2, int(op & 0x3F)};
    uint32_t here = uint32_t(pc);
    switch (op >> 12) {
    case 0x0: return line0(in, buffer, op);
    case 0x1: case 0x2: case 0x3: return move(in, buffer, op);
    case 0x4: return line4(in, buffer, op);
    case 0x5: return line5(in, buffer, op, here);
    case 0x6: return line6(in, buffer, op, here);
    case 0x7:
        if (op & 0x0100)
            return dc_w(buffer, op);
        if (op & 0x80)
            line(buffer, "MOVEQ", "", "#$-%X,D%d", 0x100 - (op & 0xFF), int((op >> 9) & 7));
        else
            line(buffer, "MOVEQ", "", "#$%X,D%d", op & 0xFF, int((op >> 9) & 7));
        return 2;
    case 0x8: return line8(in, buffer, op);
    case 0x9: return line9d(in, buffer, op, "SUB", "SUBX", "SUBA");
    case 0xB: return lineb(in, buffer, op);
    case 0xC: return linec(in, buffer, op);
    case 0xD: return line9d(in, buffer, op, "ADD", "ADDX", "ADDA");
    case 0xE: return linee(in, buffer, op);
    default: return dc_w(buffer, op); // lines A and F
    }
}
