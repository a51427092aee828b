// The decode build: the instruction definitions are expanded once into a
// 65536-entry decode table, every opcode is given the representative whose
// handler serves it, and the dispatch table is filled from the handler list.
#include <cstdio>
#include <cstring>

#include "cpu/m68000/m68kcore.h"

namespace m68k {

namespace {

// Kind codes of the variable bits.
enum Kind : uint8_t {
    // The codes index the arrays of Variant, and k_count sizes them. Upper and lower case are
    // separate kinds so that one opcode can carry two fields of a sort, such as the mode bits
    // "sss" and register bits "SSS" of an operand.
    k_c = 2, k_C, k_f, k_i, k_I, k_j, k_J, k_k, k_K, k_s, k_S, k_d, k_D, k_r, k_R, k_z,
    k_count
};

// A letter missing here yields 0xFF, which lies outside the Variant arrays, so a new pattern
// letter needs both an enumerator and a case.
constexpr uint8_t kind_of(char ch) {
    switch (ch) {
    case 'c': return k_c; case 'C': return k_C; case 'f': return k_f; case 'i': return k_i;
    case 'I': return k_I; case 'j': return k_j; case 'J': return k_J; case 'k': return k_k;
    case 'K': return k_K; case 's': return k_s; case 'S': return k_S; case 'd': return k_d;
    case 'D': return k_D; case 'r': return k_r; case 'R': return k_R; case 'z': return k_z;
    default: return 0xFF;
    }
}

// A row is written as its bit pattern, most significant bit first; the fixed
// bits, the mask and the kind list are derived from it at compile time.
constexpr M68kOpcodeDef def(const char* pattern, int plev, const char* text) {
    // For "0111 rrr0 iiii iiii" the result is mask 0xF100, bits 0x7000 and n = 11, with three k_r
    // entries followed by eight k_i.
    M68kOpcodeDef d{0, 0, {}, 0, plev, text};
    int bit = 15;
    for (const char* p = pattern; *p; ++p) {
        // Spaces are for reading only and must not use up a bit position.
        if (*p == ' ') continue;
        if (*p == '0' || *p == '1') {
            d.mask |= static_cast<uint16_t>(1u << bit);
            if (*p == '1') d.bits |= static_cast<uint16_t>(1u << bit);
        } else {
            // Kinds are stored in the order of the variable bits, high to low; build_insn walks
            // the bits the same way and relies on it.
            d.kinds[d.n++] = kind_of(*p);
        }
        --bit;
    }
    return d;
}

} // namespace

// Patterns may overlap as long as the brackets or the skips in build_insn keep the accepted
// opcodes apart. SWAP and PEA share 0x4840 to 0x487F, but the first accepts Dreg alone and the
// second excludes it. The first operand in the text goes into the source fields even when it is
// written "d", as in CLR.
const M68kOpcodeDef defs68k[] = {
    def("0000 0000 0011 1100", 0, "ORSR.B  #1"),
    def("0000 0000 0111 1100", 2, "ORSR.W  #1"),
    def("0000 0000 zzdd dDDD", 0, "OR.z    #z,d[!Areg]"),
    def("0000 0010 0011 1100", 0, "ANDSR.B #1"),
    def("0000 0010 0111 1100", 2, "ANDSR.W #1"),
    def("0000 0010 zzdd dDDD", 0, "AND.z   #z,d[!Areg]"),
    def("0000 0100 zzdd dDDD", 0, "SUB.z   #z,d[!Areg]"),
    def("0000 0110 zzdd dDDD", 0, "ADD.z   #z,d[!Areg]"),
    def("0000 1000 00ss sSSS", 0, "BTST    #1,s[!Areg]"),
    def("0000 1000 01ss sSSS", 0, "BCHG    #1,s[!Areg,Immd]"),
    def("0000 1000 10ss sSSS", 0, "BCLR    #1,s[!Areg,Immd]"),
    def("0000 1000 11ss sSSS", 0, "BSET    #1,s[!Areg,Immd]"),
    def("0000 1010 0011 1100", 0, "EORSR.B #1"),
    def("0000 1010 0111 1100", 2, "EORSR.W #1"),
    def("0000 1010 zzdd dDDD", 0, "EOR.z   #z,d[!Areg]"),
    def("0000 1100 zzss sSSS", 0, "CMP.z   #z,s[!Areg,Immd]"),
    def("0000 rrr1 00dd dDDD", 0, "MVPMR.W d[Areg-Ad16],Dr"),
    def("0000 rrr1 01dd dDDD", 0, "MVPMR.L d[Areg-Ad16],Dr"),
    def("0000 rrr1 10dd dDDD", 0, "MVPRM.W Dr,d[Areg-Ad16]"),
    def("0000 rrr1 11dd dDDD", 0, "MVPRM.L Dr,d[Areg-Ad16]"),
    def("0000 rrr1 00ss sSSS", 0, "BTST    Dr,s[!Areg]"),
    def("0000 rrr1 01ss sSSS", 0, "BCHG    Dr,s[!Areg,Immd]"),
    def("0000 rrr1 10ss sSSS", 0, "BCLR    Dr,s[!Areg,Immd]"),
    def("0000 rrr1 11ss sSSS", 0, "BSET    Dr,s[!Areg,Immd]"),
    def("0001 DDDd ddss sSSS", 0, "MOVE.B  s,d[!Areg]"),
    def("0010 DDDd ddss sSSS", 0, "MOVEA.L s,d[Areg]"),
    def("0010 DDDd ddss sSSS", 0, "MOVE.L  s,d[!Areg]"),
    def("0011 DDDd ddss sSSS", 0, "MOVEA.W s,d[Areg]"),
    def("0011 DDDd ddss sSSS", 0, "MOVE.W  s,d[!Areg]"),
    def("0100 0000 zzdd dDDD", 0, "NEGX.z  d[!Areg]"),
    def("0100 0000 11dd dDDD", 1, "MVSR2.W d[!Areg]"),
    def("0100 0010 zzdd dDDD", 0, "CLR.z   d[!Areg]"),
    def("0100 0100 zzdd dDDD", 0, "NEG.z   d[!Areg]"),
    def("0100 0100 11ss sSSS", 0, "MV2SR.B s[!Areg]"),
    def("0100 0110 zzdd dDDD", 0, "NOT.z   d[!Areg]"),
    def("0100 0110 11ss sSSS", 2, "MV2SR.W s[!Areg]"),
    def("0100 1000 00dd dDDD", 0, "NBCD.B  d[!Areg]"),
    def("0100 1000 01ss sSSS", 0, "SWAP.W  s[Dreg]"),
    def("0100 1000 01ss sSSS", 0, "PEA.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("0100 1000 10dd dDDD", 0, "EXT.W   d[Dreg]"),
    def("0100 1000 10dd dDDD", 0, "MVMLE.W #1,d[!Dreg,Areg,Aipi]"),
    def("0100 1000 11dd dDDD", 0, "EXT.L   d[Dreg]"),
    def("0100 1000 11dd dDDD", 0, "MVMLE.L #1,d[!Dreg,Areg,Aipi]"),
    def("0100 1001 11dd dDDD", 0, "EXT.B   d[Dreg]"),
    def("0100 1010 zzss sSSS", 0, "TST.z   s"),
    def("0100 1010 11dd dDDD", 0, "TAS.B   d[!Areg]"),
    def("0100 1010 1111 1100", 0, "ILLEGAL"),
    def("0100 1100 10ss sSSS", 0, "MVMEL.W #1,s[!Dreg,Areg,Apdi,Immd]"),
    def("0100 1100 11ss sSSS", 0, "MVMEL.L #1,s[!Dreg,Areg,Apdi,Immd]"),
    def("0100 1110 0100 JJJJ", 0, "TRAP    #J"),
    def("0100 1110 0101 0rrr", 0, "LINK.W  Ar,#1"),
    def("0100 1110 0101 1rrr", 0, "UNLK.L  Ar"),
    def("0100 1110 0110 0rrr", 2, "MVR2USP.L Ar"),
    def("0100 1110 0110 1rrr", 2, "MVUSP2R.L Ar"),
    def("0100 1110 0111 0000", 2, "RESET"),
    def("0100 1110 0111 0001", 0, "NOP"),
    def("0100 1110 0111 0010", 2, "STOP    #1"),
    def("0100 1110 0111 0011", 2, "RTE"),
    def("0100 1110 0111 0100", 0, "RTD     #1"),
    def("0100 1110 0111 0101", 0, "RTS"),
    def("0100 1110 0111 0110", 0, "TRAPV"),
    def("0100 1110 0111 0111", 0, "RTR"),
    def("0100 1110 10ss sSSS", 0, "JSR.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("0100 rrr1 00ss sSSS", 0, "CHK.L   s[!Areg],Dr"),
    def("0100 rrr1 10ss sSSS", 0, "CHK.W   s[!Areg],Dr"),
    def("0100 1110 11ss sSSS", 0, "JMP.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("0100 rrr1 11ss sSSS", 0, "LEA.L   s[!Dreg,Areg,Aipi,Apdi,Immd],Ar"),
    def("0101 jjj0 zzdd dDDD", 0, "ADDA.z  #j,d[Areg]"),
    def("0101 jjj0 zzdd dDDD", 0, "ADD.z   #j,d[!Areg]"),
    def("0101 jjj1 zzdd dDDD", 0, "SUBA.z  #j,d[Areg]"),
    def("0101 jjj1 zzdd dDDD", 0, "SUB.z   #j,d[!Areg]"),
    def("0101 cccc 1100 1rrr", 0, "DBcc.W  Dr,#1"),
    def("0101 cccc 11dd dDDD", 0, "Scc.B   d[!Areg]"),
    def("0110 0001 0000 0000", 0, "BSR.W   #1"),
    def("0110 0001 IIII IIII", 0, "BSR.B   #i"),
    def("0110 0001 1111 1111", 0, "BSR.L   #2"),
    def("0110 CCCC 0000 0000", 0, "Bcc.W   #1"),
    def("0110 CCCC IIII IIII", 0, "Bcc.B   #i"),
    def("0110 CCCC 1111 1111", 0, "Bcc.L   #2"),
    def("0111 rrr0 iiii iiii", 0, "MOVE.L  #i,Dr"),
    def("1000 rrr0 zzss sSSS", 0, "OR.z    s[!Areg],Dr"),
    def("1000 rrr0 11ss sSSS", 0, "DIVU.W  s[!Areg],Dr"),
    def("1000 rrr1 00dd dDDD", 0, "SBCD.B  d[Dreg],Dr"),
    def("1000 rrr1 00dd dDDD", 0, "SBCD.B  d[Areg-Apdi],Arp"),
    def("1000 rrr1 zzdd dDDD", 0, "OR.z    Dr,d[!Areg,Dreg]"),
    def("1000 rrr1 11ss sSSS", 0, "DIVS.W  s[!Areg],Dr"),
    def("1001 rrr0 zzss sSSS", 0, "SUB.z   s,Dr"),
    def("1001 rrr0 11ss sSSS", 0, "SUBA.W  s,Ar"),
    def("1001 rrr1 zzdd dDDD", 0, "SUBX.z  d[Dreg],Dr"),
    def("1001 rrr1 zzdd dDDD", 0, "SUBX.z  d[Areg-Apdi],Arp"),
    def("1001 rrr1 zzdd dDDD", 0, "SUB.z   Dr,d[!Areg,Dreg]"),
    def("1001 rrr1 11ss sSSS", 0, "SUBA.L  s,Ar"),
    def("1011 rrr0 zzss sSSS", 0, "CMP.z   s,Dr"),
    def("1011 rrr0 11ss sSSS", 0, "CMPA.W  s,Ar"),
    def("1011 rrr1 11ss sSSS", 0, "CMPA.L  s,Ar"),
    def("1011 rrr1 zzdd dDDD", 0, "CMPM.z  d[Areg-Aipi],ArP"),
    def("1011 rrr1 zzdd dDDD", 0, "EOR.z   Dr,d[!Areg]"),
    def("1100 rrr0 zzss sSSS", 0, "AND.z   s[!Areg],Dr"),
    def("1100 rrr0 11ss sSSS", 0, "MULU.W  s[!Areg],Dr"),
    def("1100 rrr1 00dd dDDD", 0, "ABCD.B  d[Dreg],Dr"),
    def("1100 rrr1 00dd dDDD", 0, "ABCD.B  d[Areg-Apdi],Arp"),
    def("1100 rrr1 zzdd dDDD", 0, "AND.z   Dr,d[!Areg,Dreg]"),
    def("1100 rrr1 01dd dDDD", 0, "EXG.L   Dr,d[Dreg]"),
    def("1100 rrr1 01dd dDDD", 0, "EXG.L   Ar,d[Areg]"),
    def("1100 rrr1 10dd dDDD", 0, "EXG.L   Dr,d[Areg]"),
    def("1100 rrr1 11ss sSSS", 0, "MULS.W  s[!Areg],Dr"),
    def("1101 rrr0 zzss sSSS", 0, "ADD.z   s,Dr"),
    def("1101 rrr0 11ss sSSS", 0, "ADDA.W  s,Ar"),
    def("1101 rrr1 zzdd dDDD", 0, "ADDX.z  d[Dreg],Dr"),
    def("1101 rrr1 zzdd dDDD", 0, "ADDX.z  d[Areg-Apdi],Arp"),
    def("1101 rrr1 zzdd dDDD", 0, "ADD.z   Dr,d[!Areg,Dreg]"),
    def("1101 rrr1 11ss sSSS", 0, "ADDA.L  s,Ar"),
    def("1110 jjjf zz00 0RRR", 0, "ASf.z   #j,DR"),
    def("1110 jjjf zz00 1RRR", 0, "LSf.z   #j,DR"),
    def("1110 jjjf zz01 0RRR", 0, "ROXf.z  #j,DR"),
    def("1110 jjjf zz01 1RRR", 0, "ROf.z   #j,DR"),
    def("1110 rrrf zz10 0RRR", 0, "ASf.z   Dr,DR"),
    def("1110 rrrf zz10 1RRR", 0, "LSf.z   Dr,DR"),
    def("1110 rrrf zz11 0RRR", 0, "ROXf.z  Dr,DR"),
    def("1110 rrrf zz11 1RRR", 0, "ROf.z   Dr,DR"),
    def("1110 000f 11dd dDDD", 0, "ASfW.W  d[!Dreg,Areg]"),
    def("1110 001f 11dd dDDD", 0, "LSfW.W  d[!Dreg,Areg]"),
    def("1110 010f 11dd dDDD", 0, "ROXfW.W d[!Dreg,Areg]"),
    def("1110 011f 11dd dDDD", 0, "ROfW.W  d[!Dreg,Areg]"),
};
const int n_defs68k = sizeof(defs68k) / sizeof(defs68k[0]);
// Adding or removing a row means changing this count as well.
static_assert(sizeof(defs68k) / sizeof(defs68k[0]) == 124);

// Searched by name while building, so it keeps the order it was written in.
const M68kMnemonic lookuptab[] = {
    {0, "ILLEGAL"}, {1, "OR"}, {80, "CHK"}, {81, "CHK2"}, {2, "AND"}, {3, "EOR"},
    {4, "ORSR"}, {5, "ANDSR"}, {6, "EORSR"}, {7, "SUB"}, {8, "SUBA"}, {9, "SUBX"},
    {10, "SBCD"}, {11, "ADD"}, {12, "ADDA"}, {13, "ADDX"}, {14, "ABCD"}, {15, "NEG"},
    {16, "NEGX"}, {17, "NBCD"}, {18, "CLR"}, {19, "NOT"}, {20, "TST"}, {21, "BTST"},
    {22, "BCHG"}, {23, "BCLR"}, {24, "BSET"}, {25, "CMP"}, {26, "CMPM"}, {27, "CMPA"},
    {28, "MVPRM"}, {29, "MVPMR"}, {30, "MOVE"}, {31, "MOVEA"}, {32, "MVSR2"},
    {33, "MV2SR"}, {34, "SWAP"}, {35, "EXG"}, {36, "EXT"}, {37, "MVMEL"}, {38, "MVMLE"},
    {39, "TRAP"}, {40, "MVR2USP"}, {41, "MVUSP2R"}, {43, "NOP"}, {42, "RESET"},
    {45, "RTE"}, {46, "RTD"}, {47, "LINK"}, {48, "UNLK"}, {49, "RTS"}, {44, "STOP"},
    {50, "TRAPV"}, {51, "RTR"}, {52, "JSR"}, {53, "JMP"}, {54, "BSR"}, {55, "Bcc"},
    {56, "LEA"}, {57, "PEA"}, {58, "DBcc"}, {59, "Scc"}, {60, "DIVU"}, {61, "DIVS"},
    {62, "MULU"}, {63, "MULS"}, {64, "ASR"}, {65, "ASL"}, {66, "LSR"}, {67, "LSL"},
    {68, "ROL"}, {69, "ROR"}, {70, "ROXL"}, {71, "ROXR"}, {72, "ASRW"}, {73, "ASLW"},
    {74, "LSRW"}, {75, "LSLW"}, {76, "ROLW"}, {77, "RORW"}, {78, "ROXLW"}, {79, "ROXRW"},
    {83, "MOVE2C"}, {82, "MOVEC2"}, {84, "CAS"}, {85, "CAS2"}, {87, "MULL"}, {86, "DIVL"},
    {88, "BFTST"}, {89, "BFEXTU"}, {90, "BFCHG"}, {91, "BFEXTS"}, {92, "BFCLR"},
    {93, "BFFFO"}, {94, "BFSET"}, {95, "BFINS"}, {96, "PACK"}, {97, "UNPK"}, {98, "TAS"},
    {99, "BKPT"}, {100, "CALLM"}, {101, "RTM"}, {102, "TRAPcc"}, {103, "MOVES"},
    {104, "FPP"}, {105, "FDBcc"}, {106, "FScc"}, {107, "FTRAPcc"}, {108, "FBcc"},
    {108, "FBcc"}, {109, "FSAVE"}, {110, "FRESTORE"}, {111, "MMUOP"}, {0, ""},
};

// Null until read_table68k allocates it, so the listing and anything else that indexes it must
// wait for BuildCPU.
M68kDecodedOpcode* table68k = nullptr;
// A three-bit count field where 0 stands for 8; build_insn applies the same rule to the "j" field.
const int32_t imm8_table[8] = {8, 1, 2, 3, 4, 5, 6, 7};
// Byte steps of (An)+ and -(An). A7 moves by 2 so that the stack pointer stays even.
const int32_t areg_byteinc[8] = {1, 1, 1, 1, 1, 1, 1, 2};
// The three MOVEM tables are indexed by one byte of the register mask and hold nothing useful
// until initCPU has run.
int32_t movem_index1[256];
int32_t movem_index2[256];
int32_t movem_next[256];

namespace {

// Counts the opcodes that handle_merges visited but could not join to a group.
int mismatch = 0;

// Ends the build on a malformed definition. Being noreturn, it lets the parsers finish a path
// without a return value.
[[noreturn]] void table_fault() { abort(); }

struct ModeName {
    const char* name;
    AddrMode mode;
};
// Each name has exactly four characters, which the bracket parser depends on when it compares four
// and steps by four.
constexpr ModeName mode_names[] = {
    {"Dreg", Dreg}, {"Areg", Areg}, {"Aind", Aind}, {"Aipi", Aipi}, {"Apdi", Apdi},
    {"Ad16", Ad16}, {"Ad8r", Ad8r}, {"absw", absw}, {"absl", absl}, {"PC16", PC16},
    {"PC8r", PC8r}, {"Immd", Immd},
};

// Only four characters are compared, so p may point into the middle of a bracket. An unknown name
// stops the build.
AddrMode mode_named(const char* p) {
    for (const ModeName& m : mode_names)
        if (std::strncmp(p, m.name, 4) == 0) return m.mode;
    table_fault();
}

AddrMode ea_mode(unsigned mode, unsigned reg) {
    // The cast needs the first seven AddrMode values, Dreg to Ad8r, to be numbered like the
    // opcode's mode field.
    if (mode < 7) return static_cast<AddrMode>(mode);
    // Under mode 7 the register field selects the mode instead: mode 7 with register 1 is absl.
    // Values 5 to 7 give illg, which makes parse_operand reject the variant.
    switch (reg) {
    case 0: return absw;
    case 1: return absl;
    case 2: return PC16;
    case 3: return PC8r;
    case 4: return Immd;
    default: return illg;
    }
}

// One parsed operand of a variant.
struct Operand {
    AddrMode mode = none;
    // A register number, or for immi the value of the quick operand itself.
    int reg = -1;
    int pos = -1;  // bit position it is gathered from, -1 when not gathered
    // Tells handle_merges how wide the gathered field is: 0, 3 and 4 mean 8 values, 1 means 256, 2
    // means 16 and 5 means 64.
    int type = 0;  // source type
};

struct Variant {
    // Field values by kind, built up bit by bit from the high end.
    unsigned val[k_count] = {};
    // Ends up as the lowest bit of the field, because the bits are visited downwards. It has no
    // initializer here; build_insn sets it to -1 for kinds the row lacks.
    int pos[k_count];
    int cnt[k_count] = {};
};

// Applies the bracket after an "s" or "d" operand. Returns false when the
// variant is rejected; p is left past the bracket.
bool apply_bracket(const char*& p, Operand& op, bool is_d) {
    bool named = false; // third form names the mode
    bool third_form = false;
    if (*p == '[') {
        ++p;
        // "[!a,b]" accepts every mode but those listed.
        if (*p == '!') {
            ++p;
            bool hit = false;
            for (;;) {
                if (mode_named(p) == op.mode) hit = true;
                p += 4;
                if (*p == ',') { ++p; continue; }
                break;
            }
            if (*p != ']') table_fault();
            ++p;
            if (hit) return false;
        } else if (p[4] == '-') {
            // "[a-b]" accepts mode a alone and relabels it as b. MVPMR has "d[Areg-Ad16]", so
            // opcode 0x0108, whose mode field says address register, is decoded as a displacement
            // operand.
            AddrMode from = mode_named(p);
            AddrMode to = mode_named(p + 5);
            // Two names of four characters and the dash between them.
            p += 9;
            if (*p != ']') table_fault();
            ++p;
            if (op.mode != from) return false;
            op.mode = to;
        } else {
            // "[a,b]" accepts only the modes listed.
            third_form = true;
            for (;;) {
                if (mode_named(p) == op.mode) named = true;
                p += 4;
                if (*p == ',') { ++p; continue; }
                break;
            }
            if (*p != ']') table_fault();
            ++p;
            if (!named) return false;
        }
    }
    // Immediate and PC-relative modes are refused for a "d" operand unless a plain list names
    // them, so rows need not exclude them by hand. That is how 0x40FC drops out of MVSR2, whose
    // bracket mentions only Areg.
    if (is_d && (op.mode == Immd || op.mode == PC16 || op.mode == PC8r) &&
        !(third_form && named))
        return false;
    return true;
}

// Parses one operand form; false rejects the variant.
bool parse_operand(const char*& p, const Variant& v, Operand& op) {
    switch (*p) {
    case 'D':
    case 'A': {
        bool is_a = *p == 'A';
        ++p;
        // "r" and "R" are two different opcode fields, so a row can name two registers, as the
        // shifts do with "Dr,DR".
        int k = *p == 'r' ? k_r : *p == 'R' ? k_R : -1;
        if (k < 0) table_fault();
        ++p;
        op.mode = is_a ? Areg : Dreg;
        op.reg = static_cast<int>(v.val[k]);
        op.pos = v.pos[k];
        // A trailing "p" makes the address register predecrement, "P" postincrement. Rows like
        // ADDX and CMPM need this because no mode bits in the opcode say so.
        if (is_a && *p == 'p') { op.mode = Apdi; ++p; }
        else if (is_a && *p == 'P') { op.mode = Aipi; ++p; }
        return true;
    }
    case '#': {
        ++p;
        char c = *p++;
        switch (c) {
        case 'z': op.mode = Immd; return true;
        case '0': op.mode = imm0; return true;
        case '1': op.mode = imm1; return true;
        case '2': op.mode = imm2; return true;
        case 'i':
            op.mode = immi;
            // The byte is kept signed: 0xFE becomes -2, which the listing later uses as a branch
            // displacement.
            op.reg = static_cast<int8_t>(v.val[k_i] & 0xFF);
            op.pos = v.pos[k_i];
            op.type = 1;
            return true;
        case 'j': op.mode = immi; op.reg = static_cast<int>(v.val[k_j]); op.pos = v.pos[k_j]; op.type = 3; return true;
        case 'J': op.mode = immi; op.reg = static_cast<int>(v.val[k_J]); op.pos = v.pos[k_J]; op.type = 2; return true;
        case 'k': op.mode = immi; op.reg = static_cast<int>(v.val[k_k]); op.pos = v.pos[k_k]; op.type = 4; return true;
        case 'K': op.mode = immi; op.reg = static_cast<int>(v.val[k_K]); op.pos = v.pos[k_K]; op.type = 5; return true;
        default: table_fault();
        }
    }
    case 's':
    case 'd': {
        bool is_d = *p == 'd';
        ++p;
        int km = is_d ? k_d : k_s, kr = is_d ? k_D : k_S;
        op.mode = ea_mode(v.val[km], v.val[kr]);
        if (op.mode == illg) return false;
        op.reg = static_cast<int>(v.val[kr]);
        // Only modes up to Ad8r have a register number in the field. For the others the same bits
        // chose the mode, and gathering them would merge opcodes of different modes.
        if (op.mode <= Ad8r) op.pos = v.pos[kr];
        return apply_bracket(p, op, is_d);
    }
    default:
        table_fault();
    }
}

} // namespace

// Expands one definition row into table68k. Each of the 2^n settings of its variable bits is one
// candidate opcode, which is either dropped by a continue or parsed and written to its entry.
// table68k must be allocated and cleared first.
void build_insn(int row) {
    const M68kOpcodeDef& def = defs68k[row];
    int lookup = -1;
    const unsigned variants = 1u << def.n;
    for (unsigned vv = 0; vv < variants; ++vv) {
        Variant v;
        for (int& p : v.pos) p = -1;
        unsigned opc = def.bits;
        int next = 0;
        for (int bit = 15; bit >= 0; --bit) {
            if (def.mask & (1u << bit)) continue;
            int kind = def.kinds[next];
            // The highest of the n bits of vv goes to the first variable bit, so stepping vv
            // visits the row's opcodes in ascending order.
            unsigned b = (vv >> (def.n - 1 - next)) & 1;
            ++next;
            if (b) opc |= 1u << bit;
            v.pos[kind] = bit;
            v.cnt[kind]++;
            v.val[kind] = (v.val[kind] << 1) | b;
        }
        // Done before the operands are parsed, which is where the value is read. Rows without a
        // "j" field get the 8 too, but do not use it.
        if (v.val[k_j] == 0) v.val[k_j] = 8;
        // Size bits 11 are no size; those opcodes belong to other rows. 0xD0C0 fits the ADD.z
        // pattern but is ADDA.W.
        if (v.cnt[k_z] && v.val[k_z] == 3) continue;
        // Condition 1 in the branch group is the BSR encoding, which has rows of its own.
        if (v.cnt[k_C] && v.val[k_C] == 1) continue;
        // A displacement byte of 0x00 or 0xFF marks the word and long forms, which have their own
        // rows.
        if (v.cnt[k_I] && (v.val[k_I] == 0x00 || v.val[k_I] == 0xFF)) continue;
        // The restricted fields are copied to their plain kinds, so the code below has to handle
        // only "i" and "c".
        if (v.cnt[k_I]) { v.val[k_i] = v.val[k_I]; v.pos[k_i] = v.pos[k_I]; }
        if (v.cnt[k_C]) v.val[k_c] = v.val[k_C];

        // Mnemonic and size.
        char mnemo[16];
        int mlen = 0;
        int size = 0;
        bool has_f = false;
        const char* p = def.name;
        while (*p && *p != ' ') {
            if (*p == '.') {
                ++p;
                switch (*p) {
                case 'B': size = 1; break;
                case 'W': size = 2; break;
                case 'L': size = 3; break;
                // Codes 0, 1 and 2 become 1, 2 and 3 for byte, word and long; 0 is left for
                // instructions without a size.
                case 'z': size = static_cast<int>(v.val[k_z]) + 1; break;
                default: table_fault();
                }
                ++p;
                continue;
            }
            // The direction bit supplies the letter, so "ROXfW" becomes ROXLW or ROXRW. The "cc"
            // of a conditional name is copied as it stands, since lookuptab spells it that way.
            if (*p == 'f') {
                if (v.val[k_f] > 1) table_fault();
                mnemo[mlen++] = v.val[k_f] ? 'L' : 'R';
                has_f = true;
            } else {
                mnemo[mlen++] = *p;
            }
            ++p;
        }
        mnemo[mlen] = 0;
        while (*p == ' ') ++p;

        Operand src, dst;
        bool suse = false, duse = false;
        bool ok = true;
        if (*p) {
            suse = true;
            ok = parse_operand(p, v, src);
            if (ok) {
                // Operands held in extension words have no field in the opcode, so nothing may be
                // gathered for them.
                if (!(src.mode <= Ad8r || src.mode == immi)) src.pos = -1;
                // An address register has no byte form. 0xD008, ADD.B with A0 as source, is
                // dropped here, keeps its empty entry and ends up on op_illg.
                if (src.mode == Areg && size == 1) ok = false;
            }
            if (ok && *p == ',') {
                ++p;
                duse = true;
                ok = parse_operand(p, v, dst);
                if (ok) {
                    if (dst.mode > Ad8r) dst.pos = -1;
                    if (dst.mode == Areg && size == 1) ok = false;
                }
            }
        }
        if (!ok) continue;

        M68kDecodedOpcode& e = table68k[opc];
        // A clash is reported but does not stop the build, and the later row wins. A clash with
        // ILLEGAL goes unreported, as its mnemonic number is 0, the same as an empty entry.
        if (e.mnemo() != 0)
            std::fprintf(stderr, "Double match: %x: %s\n", opc, def.name);

        // The name is searched once per row and kept, except where the direction letter changes it
        // from one variant to the next.
        if (lookup < 0 || has_f) {
            int i = 0;
            for (; lookuptab[i].name[0]; ++i)
                if (std::strcmp(lookuptab[i].name, mnemo) == 0) break;
            if (!lookuptab[i].name[0]) table_fault();
            lookup = i;
        }
        unsigned code = static_cast<unsigned>(lookuptab[lookup].mnemonic);
        // The bit instructions have no size in the opcode: they work on a long in a data register
        // and on a byte in memory. 0x0100 gets size 3, 0x0110 gets size 1. The range test needs
        // the four mnemonic numbers to be consecutive.
        if (code >= i_BTST && code <= i_BSET) size = dst.mode == Dreg ? 3 : 1;
        unsigned cc = (v.cnt[k_c] || v.cnt[k_C]) ? v.val[k_c] : 0;
        // The shifts must agree with the accessors of M68kDecodedOpcode. ADD.W D1,D0, opcode
        // 0xD041, packs to 0x0B002C00: 11 in the top byte, size 2 at bit 12, both use bits set and
        // both modes 0.
        e.packed = code << 24 | (static_cast<unsigned>(dst.mode) & 31) << 19 |
                   (static_cast<unsigned>(src.mode) & 31) << 14 |
                   (static_cast<unsigned>(size) & 3) << 12 | (suse ? 1u : 0u) << 11 |
                   (duse ? 1u : 0u) << 10 | (static_cast<unsigned>(src.type) & 7) << 7 |
                   (cc & 15) << 3 | (static_cast<unsigned>(def.plev) & 3) << 1;
        e.dreg = static_cast<int8_t>(dst.reg);
        e.sreg = static_cast<int8_t>(src.reg);
        e.dpos = static_cast<int8_t>(dst.pos);
        e.spos = static_cast<int8_t>(src.pos);
    }
}

// Makes opcode the representative of all entries that differ from it only in the register or
// quick-value fields, so that one handler can serve them. From 0xD040 the source field at bit 0
// and the destination field at bit 9 give 64 codes, of which 63 are pointed back at 0xD040.
void handle_merges(int opcode) {
    const M68kDecodedOpcode& me = table68k[opcode];
    unsigned smax = 1, smask = 0, dmax = 1, dmask = 0;
    if (me.spos != -1) {
        switch (me.stype()) {
        case 0: case 3: case 4: smax = 8; smask = 7; break;
        case 1: smax = 256; smask = 0xFF; break;
        case 2: smax = 16; smask = 0xF; break;
        case 5: smax = 64; smask = 0x3F; break;
        default: table_fault();
        }
        smask <<= me.spos;
    }
    if (me.dpos != -1) {
        dmax = 8;
        dmask = 7u << me.dpos;
    }
    for (unsigned s = 0; s < smax; ++s) {
        for (unsigned d = 0; d < dmax; ++d) {
            unsigned code = static_cast<unsigned>(opcode);
            // The field is cleared before the new value goes in, so the loops cover all its values
            // whichever one the starting opcode has.
            if (me.spos != -1) code = (code & ~smask) | (s << me.spos);
            if (me.dpos != -1) code = (code & ~dmask) | (d << me.dpos);
            M68kDecodedOpcode& c = table68k[code];
            // Neighbours in the bit pattern need not be the same instruction, so the decoded
            // entries are compared, operand by operand where an operand is used.
            bool same = c.mnemo() == me.mnemo() && c.size() == me.size() &&
                        c.suse() == me.suse() && c.duse() == me.duse();
            if (same && me.suse())
                same = c.spos == me.spos && c.smode() == me.smode() && c.stype() == me.stype();
            if (same && me.duse()) same = c.dpos == me.dpos && c.dmode() == me.dmode();
            if (!same) {
                // Expected for short branches: 0x6001 also reaches 0x6000 and 0x60FF, which are
                // the word and long forms.
                ++mismatch;
                continue;
            }
            // The representative itself keeps -1, which do_merges and BuildCPU read as "stands for
            // itself".
            if (code != static_cast<unsigned>(opcode))
                c.representative = opcode;
        }
    }
}

void read_table68k() {
    table68k = static_cast<M68kDecodedOpcode*>(allocmem(65536 * sizeof(M68kDecodedOpcode)));
    if (!table68k) abort();
    for (int i = 0; i < 65536; ++i) {
        // A cleared entry carries mnemonic 0 and no operands, so an opcode that no row claims
        // reads as ILLEGAL.
        table68k[i].packed = 0;
        table68k[i].dreg = table68k[i].sreg = table68k[i].dpos = table68k[i].spos = -1;
        table68k[i].representative = -1;
    }
    for (int row = 0; row < n_defs68k; ++row) build_insn(row);
}

// Opcodes are taken in ascending order and members already assigned are passed over, so the lowest
// opcode of a group becomes its representative. The handler list has to supply its handlers under
// those opcodes.
void do_merges() {
    mismatch = 0;
    for (int op = 0; op < 65536; ++op)
        if (table68k[op].representative == -1 && table68k[op].mnemo() != 0)
            handle_merges(op);
}

// Valid after do_merges, which restarts the count. A result above zero is normal because of the
// short branches.
int get_no_mismatches() { return mismatch; }

// Decodes, merges and then fills the dispatch table, in that order, since the merge reads decoded
// entries and the fill reads representatives. An opcode that gets no handler stays on op_illg.
void BuildCPU() {
    read_table68k();
    do_merges();
    for (cpuop_func& f : cpufunctbl) f = op_illg;
    // General handlers go in first, because the loop below copies them from each representative to
    // the rest of its group.
    for (const M68kHandlerEntry* h = smallcputbl; h->handler; ++h)
        if (h->specific == 0) cpufunctbl[h->opcode] = h->handler;
    for (int op = 0; op < 65536; ++op) {
        const M68kDecodedOpcode& e = table68k[op];
        if (e.mnemo() == 0 || e.representative == -1) continue;
        // A group whose representative has no handler stops the build instead of leaving its
        // members on op_illg.
        if (cpufunctbl[e.representative] == op_illg) table_fault();
        cpufunctbl[op] = cpufunctbl[e.representative];
    }
    // Specific handlers go in last: placed earlier, they would be overwritten by the copy or
    // spread to a whole group.
    for (const M68kHandlerEntry* h = smallcputbl; h->handler; ++h)
        if (h->specific != 0) cpufunctbl[h->opcode] = h->handler;
}

// Fills the MOVEM tables, which let a handler walk a mask one set bit at a time. For mask 0x0C the
// lowest set bit is 2, so index1 is 2, index2 is 5 and next is 0x08.
void initCPU() {
    for (int m = 0; m < 256; ++m) {
        // Stays 8 for an empty mask, giving indexes 8 and -1, so a loop has to test the mask for
        // zero before it uses them.
        int j = 8;
        for (int b = 0; b < 8; ++b)
            if (m & (1 << b)) { j = b; break; }
        movem_index1[m] = j;
        // The mirrored number, for masks whose bits list the registers in reverse, as with
        // predecrement.
        movem_index2[m] = 7 - j;
        movem_next[m] = j < 8 ? (m & ~(1 << j)) : 0;
    }
}

} // namespace m68k
