// Writes the assembler source of a 68000 instruction stream: every form of
// the table below in every addressing mode the 68000 allows it, in each of its
// sizes. Assembled with "as -m68000" at address 0, it is the reference input
// for the disassembler's comparison with objdump.
//
// Absolute operands are plain numbers and branch targets are "." expressions,
// so the object file needs no relocation; every branch names its size so the
// assembler cannot relax it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

enum Mode { DN, AN, IND, POST, PRE, DISP, INDEX, ABSW, ABSL, PCDISP, PCINDEX, IMM, MODES };

constexpr unsigned bit(Mode m) { return 1u << m; }
constexpr unsigned ALL = (1u << MODES) - 1;
constexpr unsigned DATA = ALL & ~bit(AN);
constexpr unsigned MEMORY = DATA & ~bit(DN);
constexpr unsigned ALTERABLE = ALL & ~(bit(PCDISP) | bit(PCINDEX) | bit(IMM));
constexpr unsigned DATA_ALT = ALTERABLE & ~bit(AN);
constexpr unsigned MEM_ALT = DATA_ALT & ~bit(DN);
constexpr unsigned CONTROL =
    bit(IND) | bit(DISP) | bit(INDEX) | bit(ABSW) | bit(ABSL) | bit(PCDISP) | bit(PCINDEX);
constexpr unsigned CONTROL_ALT = CONTROL & ~(bit(PCDISP) | bit(PCINDEX));

// An operand is either an effective address from a set of modes, or one of a
// null-terminated list of fixed texts (every text is emitted).
struct Operand {
    unsigned modes;
    const char* const* texts;
};
constexpr Operand none{0, nullptr};
constexpr Operand ea(unsigned modes) { return {modes, nullptr}; }
constexpr Operand fixed(const char* const* texts) { return {0, texts}; }

const char* const quick[] = {"#1", "#8", "#5", nullptr};
const char* const bit_number[] = {"#0", "#7", nullptr};
const char* const bit_number_long[] = {"#31", "#12", nullptr};
const char* const ccr[] = {"%ccr", nullptr};
const char* const sr[] = {"%sr", nullptr};
const char* const usp[] = {"%usp", nullptr};
const char* const trap_vector[] = {"#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8",
                                   "#9", "#10", "#11", "#12", "#13", "#14", "#15", nullptr};
const char* const link_size[] = {"#-8", "#0x100", nullptr};
const char* const stop_data[] = {"#0x2700", nullptr};
const char* const moveq_data[] = {"#0", "#1", "#127", "#-1", "#-128", nullptr};
const char* const ccr_data[] = {"#0x12", "#0xff", nullptr};
const char* const sr_data[] = {"#0x2700", "#0x8001", nullptr};
// Single registers, runs ending at D7 and at A7, runs on both sides of the
// D7/A0 boundary, alternating bits and all sixteen.
const char* const masks[] = {"%d3", "%a5", "%d2-%d5", "%d4-%d7", "%a3-%a7", "%d5-%d7/%a0-%a2",
                             "%d0/%d2/%d4/%d6/%a1/%a3/%a5/%a7", "%d0-%d7/%a0-%a7", nullptr};
// .S: forwards, the largest each way, and the branch to itself (*-$0).
const char* const short_targets[] = {".+0x12", ".+0x80", ".-0x7e", ".", ".-0x20", nullptr};
// .W: displacement 0, forwards and backwards, and the largest forwards.
const char* const word_targets[] = {".+2", ".+0x1000", ".-0x100", ".+0x8000", nullptr};
const char* const db_targets[] = {".+0x12", ".-2", ".+2", ".-0x200", nullptr};

// Every instruction form: mnemonic ("%s" takes each condition name), its
// sizes (one suffix letter each; "" for none) and its operands. raw_base is
// the opcode of an "<ea>,Dn" form that the assembler would turn into its
// immediate instruction when given "#imm": that case is written as words.
struct Form {
    const char* mnemonic;
    const char* sizes;
    Operand a, b;
    int conditions; // 0 none, 1 the 16 condition names, 2 the branch names
    uint16_t raw_base;
};

const Form forms[] = {
    // Immediate instructions, with the CCR and SR forms.
    {"ori", "bwl", ea(bit(IMM)), ea(DATA_ALT), 0, 0},
    {"andi", "bwl", ea(bit(IMM)), ea(DATA_ALT), 0, 0},
    {"eori", "bwl", ea(bit(IMM)), ea(DATA_ALT), 0, 0},
    {"subi", "bwl", ea(bit(IMM)), ea(DATA_ALT), 0, 0},
    {"addi", "bwl", ea(bit(IMM)), ea(DATA_ALT), 0, 0},
    {"cmpi", "bwl", ea(bit(IMM)), ea(DATA_ALT), 0, 0},
    {"ori", "b", fixed(ccr_data), fixed(ccr), 0, 0},
    {"andi", "b", fixed(ccr_data), fixed(ccr), 0, 0},
    {"eori", "b", fixed(ccr_data), fixed(ccr), 0, 0},
    {"ori", "w", fixed(sr_data), fixed(sr), 0, 0},
    {"andi", "w", fixed(sr_data), fixed(sr), 0, 0},
    {"eori", "w", fixed(sr_data), fixed(sr), 0, 0},
    // Bit instructions: a register is a long operand, memory a byte.
    {"btst", "", fixed(bit_number), ea(DATA & ~bit(IMM) & ~bit(DN)), 0, 0},
    {"btst", "", fixed(bit_number_long), ea(bit(DN)), 0, 0},
    {"bchg", "", fixed(bit_number), ea(MEM_ALT), 0, 0},
    {"bchg", "", fixed(bit_number_long), ea(bit(DN)), 0, 0},
    {"bclr", "", fixed(bit_number), ea(MEM_ALT), 0, 0},
    {"bclr", "", fixed(bit_number_long), ea(bit(DN)), 0, 0},
    {"bset", "", fixed(bit_number), ea(MEM_ALT), 0, 0},
    {"bset", "", fixed(bit_number_long), ea(bit(DN)), 0, 0},
    {"btst", "", ea(bit(DN)), ea(DATA), 0, 0},
    {"bchg", "", ea(bit(DN)), ea(DATA_ALT), 0, 0},
    {"bclr", "", ea(bit(DN)), ea(DATA_ALT), 0, 0},
    {"bset", "", ea(bit(DN)), ea(DATA_ALT), 0, 0},
    {"movep", "wl", ea(bit(DISP)), ea(bit(DN)), 0, 0},
    {"movep", "wl", ea(bit(DN)), ea(bit(DISP)), 0, 0},
    // Moves.
    {"move", "bwl", ea(ALL), ea(DATA_ALT), 0, 0},
    {"movea", "wl", ea(ALL), ea(bit(AN)), 0, 0},
    {"move", "w", fixed(sr), ea(DATA_ALT), 0, 0},
    {"move", "w", ea(DATA), fixed(ccr), 0, 0},
    {"move", "w", ea(DATA), fixed(sr), 0, 0},
    {"move", "l", ea(bit(AN)), fixed(usp), 0, 0},
    {"move", "l", fixed(usp), ea(bit(AN)), 0, 0},
    {"moveq", "", fixed(moveq_data), ea(bit(DN)), 0, 0},
    {"movem", "wl", fixed(masks), ea(CONTROL_ALT | bit(PRE)), 0, 0},
    {"movem", "wl", ea(CONTROL | bit(POST)), fixed(masks), 0, 0},
    // Single-operand instructions.
    {"negx", "bwl", ea(DATA_ALT), none, 0, 0},
    {"clr", "bwl", ea(DATA_ALT), none, 0, 0},
    {"neg", "bwl", ea(DATA_ALT), none, 0, 0},
    {"not", "bwl", ea(DATA_ALT), none, 0, 0},
    {"tst", "bwl", ea(DATA_ALT), none, 0, 0},
    {"nbcd", "", ea(DATA_ALT), none, 0, 0},
    {"tas", "", ea(DATA_ALT), none, 0, 0},
    {"swap", "", ea(bit(DN)), none, 0, 0},
    {"ext", "wl", ea(bit(DN)), none, 0, 0},
    {"pea", "", ea(CONTROL), none, 0, 0},
    {"jsr", "", ea(CONTROL), none, 0, 0},
    {"jmp", "", ea(CONTROL), none, 0, 0},
    {"s%s", "", ea(DATA_ALT), none, 1, 0},
    {"chk", "w", ea(DATA), ea(bit(DN)), 0, 0},
    {"lea", "", ea(CONTROL), ea(bit(AN)), 0, 0},
    // The 0x4E40 group.
    {"trap", "", fixed(trap_vector), none, 0, 0},
    {"link", "", ea(bit(AN)), fixed(link_size), 0, 0},
    {"unlk", "", ea(bit(AN)), none, 0, 0},
    {"reset", "", none, none, 0, 0},
    {"nop", "", none, none, 0, 0},
    {"stop", "", fixed(stop_data), none, 0, 0},
    {"rte", "", none, none, 0, 0},
    {"rts", "", none, none, 0, 0},
    {"trapv", "", none, none, 0, 0},
    {"rtr", "", none, none, 0, 0},
    {"illegal", "", none, none, 0, 0},
    // Quick arithmetic.
    {"addq", "bwl", fixed(quick), ea(ALTERABLE), 0, 0},
    {"subq", "bwl", fixed(quick), ea(ALTERABLE), 0, 0},
    // Two-operand arithmetic and logic.
    {"or", "bwl", ea(DATA), ea(bit(DN)), 0, 0x8000},
    {"or", "bwl", ea(bit(DN)), ea(MEM_ALT), 0, 0},
    {"and", "bwl", ea(DATA), ea(bit(DN)), 0, 0xC000},
    {"and", "bwl", ea(bit(DN)), ea(MEM_ALT), 0, 0},
    {"sub", "bwl", ea(ALL), ea(bit(DN)), 0, 0x9000},
    {"sub", "bwl", ea(bit(DN)), ea(MEM_ALT), 0, 0},
    {"add", "bwl", ea(ALL), ea(bit(DN)), 0, 0xD000},
    {"add", "bwl", ea(bit(DN)), ea(MEM_ALT), 0, 0},
    {"cmp", "bwl", ea(ALL), ea(bit(DN)), 0, 0xB000},
    {"eor", "bwl", ea(bit(DN)), ea(DATA_ALT), 0, 0},
    {"suba", "wl", ea(ALL), ea(bit(AN)), 0, 0},
    {"adda", "wl", ea(ALL), ea(bit(AN)), 0, 0},
    {"cmpa", "wl", ea(ALL), ea(bit(AN)), 0, 0},
    {"subx", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"subx", "bwl", ea(bit(PRE)), ea(bit(PRE)), 0, 0},
    {"addx", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"addx", "bwl", ea(bit(PRE)), ea(bit(PRE)), 0, 0},
    {"cmpm", "bwl", ea(bit(POST)), ea(bit(POST)), 0, 0},
    {"abcd", "", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"abcd", "", ea(bit(PRE)), ea(bit(PRE)), 0, 0},
    {"sbcd", "", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"sbcd", "", ea(bit(PRE)), ea(bit(PRE)), 0, 0},
    {"exg", "", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"exg", "", ea(bit(AN)), ea(bit(AN)), 0, 0},
    {"exg", "", ea(bit(DN)), ea(bit(AN)), 0, 0},
    {"mulu", "w", ea(DATA), ea(bit(DN)), 0, 0},
    {"muls", "w", ea(DATA), ea(bit(DN)), 0, 0},
    {"divu", "w", ea(DATA), ea(bit(DN)), 0, 0},
    {"divs", "w", ea(DATA), ea(bit(DN)), 0, 0},
    // Shifts and rotates: register by count or by register, memory by one.
    {"asr", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"asl", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"lsr", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"lsl", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"roxr", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"roxl", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"ror", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"rol", "bwl", fixed(quick), ea(bit(DN)), 0, 0},
    {"asr", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"asl", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"lsr", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"lsl", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"roxr", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"roxl", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"ror", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"rol", "bwl", ea(bit(DN)), ea(bit(DN)), 0, 0},
    {"asr", "w", ea(MEM_ALT), none, 0, 0},
    {"asl", "w", ea(MEM_ALT), none, 0, 0},
    {"lsr", "w", ea(MEM_ALT), none, 0, 0},
    {"lsl", "w", ea(MEM_ALT), none, 0, 0},
    {"roxr", "w", ea(MEM_ALT), none, 0, 0},
    {"roxl", "w", ea(MEM_ALT), none, 0, 0},
    {"ror", "w", ea(MEM_ALT), none, 0, 0},
    {"rol", "w", ea(MEM_ALT), none, 0, 0},
    // Branches last, so that the backward ones stay inside the stream.
    {"db%s", "", ea(bit(DN)), fixed(db_targets), 1, 0},
    {"b%s", "s", fixed(short_targets), none, 2, 0},
    {"b%s", "w", fixed(word_targets), none, 2, 0},
};

const char* const condition[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                   "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
const char* const branch[16] = {"ra", "sr", "hi", "ls", "cc", "cs", "ne", "eq",
                                "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};

// Each mode's sample operands, taken in turn so that displacements are
// positive and negative and the index is D or A, word or long.
const std::vector<std::vector<const char*>> samples = {
    /* DN */ {"%d0", "%d3", "%d7"},
    /* AN */ {"%a0", "%a4", "%a7"},
    /* IND */ {"(%a1)", "(%a6)"},
    /* POST */ {"(%a2)+", "(%a7)+"},
    /* PRE */ {"-(%a3)", "-(%a0)"},
    /* DISP */ {"(0x7ffe,%a5)", "(-2,%a6)", "(0x12,%a0)", "(-0x8000,%a1)"},
    /* INDEX */ {"(4,%a0,%d1.w)", "(-128,%a2,%a3.l)", "(0,%a4,%d7.l)", "(0x7f,%a5,%a0.w)",
                 "(-1,%a6,%d2.w)"},
    /* ABSW */ {"(0x1234).w", "(-16).w"},
    /* ABSL */ {"(0x123456).l", "(0xfffff0).l"},
    /* PCDISP */ {"(0x10,%pc)", "(-6,%pc)"},
    /* PCINDEX */ {"(6,%pc,%d2.l)", "(-4,%pc,%a4.w)", "(0x7e,%pc,%a1.l)", "(0,%pc,%d0.w)"},
};
const uint32_t immediates[3][2] = {{0x5A, 0x81}, {0x1234, 0x8001}, {0x12345678, 0x87654321}};

unsigned turn; // rotates through the samples of every mode

int size_index(char size) { return size == 'l' ? 2 : size == 'w' ? 1 : 0; }

std::string operand_text(Mode m, char size, uint32_t* imm) {
    if (m == IMM) {
        *imm = immediates[size_index(size)][turn++ % 2];
        char text[16];
        snprintf(text, sizeof text, "#0x%X", *imm);
        return text;
    }
    const auto& list = samples[m];
    return list[turn++ % list.size()];
}

// The texts an operand stands for at the given size; imm_mode marks an
// immediate whose value is returned through imm.
struct Choice {
    std::string text;
    bool immediate;
    uint32_t imm;
};

std::vector<Choice> choices(const Operand& o, char size) {
    std::vector<Choice> out;
    if (o.texts) {
        for (const char* const* t = o.texts; *t; ++t)
            out.push_back({*t, false, 0});
        return out;
    }
    unsigned modes = o.modes;
    if (size == 'b')
        modes &= ~bit(AN); // no byte access to an address register
    for (int m = 0; m < MODES; ++m) {
        if (!(modes >> m & 1))
            continue;
        uint32_t imm = 0;
        std::string text = operand_text(Mode(m), size, &imm);
        out.push_back({text, m == IMM, imm});
    }
    return out;
}

// "<ea>,Dn" with an immediate source, written as the words themselves.
void raw_immediate(FILE* f, uint16_t base, char size, uint32_t imm) {
    int s = size_index(size);
    unsigned op = base | 3u << 9 | unsigned(s) << 6 | 0x3C;
    if (s == 2)
        fprintf(f, "\t.short 0x%04X,0x%04X,0x%04X\n", op, imm >> 16, imm & 0xFFFF);
    else
        fprintf(f, "\t.short 0x%04X,0x%04X\n", op, imm & 0xFFFF);
}

void emit(FILE* f, const std::string& mnemonic, const Form& form, char size) {
    std::string name = mnemonic;
    if (size) {
        name += '.';
        name += size;
    }
    std::vector<Choice> first = form.a.modes || form.a.texts ? choices(form.a, size)
                                                            : std::vector<Choice>{};
    if (first.empty()) {
        fprintf(f, "\t%s\n", name.c_str());
        return;
    }
    for (const Choice& a : first) {
        if (!form.b.modes && !form.b.texts) {
            fprintf(f, "\t%s %s\n", name.c_str(), a.text.c_str());
            continue;
        }
        for (const Choice& b : choices(form.b, size)) {
            if (a.immediate && form.raw_base)
                raw_immediate(f, form.raw_base, size, a.imm);
            else
                fprintf(f, "\t%s %s,%s\n", name.c_str(), a.text.c_str(), b.text.c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.s\n", argv[0]);
        return 2;
    }
    FILE* f = fopen(argv[1], "w");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    fprintf(f, "| Generated by m68k_stream_gen: 68000 instruction forms in every allowed mode.\n");
    fprintf(f, "\t.text\n");
    for (const Form& form : forms) {
        int names = form.conditions ? 16 : 1;
        for (int c = 0; c < names; ++c) {
            std::string mnemonic = form.mnemonic;
            if (form.conditions)
                mnemonic.replace(mnemonic.find("%s"), 2,
                                 form.conditions == 1 ? condition[c] : branch[c]);
            if (!*form.sizes)
                emit(f, mnemonic, form, 0);
            for (const char* s = form.sizes; *s; ++s)
                emit(f, mnemonic, form, *s);
        }
    }
    // The listings that go wrong without care: ILLEGAL, SBCD, a memory
    // shift, and an address register as index.
    fprintf(f, "\tillegal\n\tsbcd %%d1,%%d0\n\tsbcd -(%%a1),-(%%a0)\n\tasr.w (%%a0)\n");
    fprintf(f, "\tmove.w (4,%%a0,%%a1.w),%%d0\n");
    if (fclose(f) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
