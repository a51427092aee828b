// The register dump and the one-line listing of the 68000 core. The listing
// reads through the guarded fetch, so any address it is handed stays inside
// the images or goes to the bus.
#include "cpu/m68000/m68kdump.h"

#include <cstdio>
#include <cstring>

#include "cpu/m68000/m68kops.h"
#include "cpu/m68000/opcond.h"

namespace m68k {

// Every name is exactly two characters, "T " and "F " being padded with a space, because the
// listing copies two bytes over the "cc" of a mnemonic. The index is the condition field of the
// opcode, so the order is fixed.
const char* const ccnames[16] = {"T ", "F ", "HI", "LS", "CC", "CS", "NE", "EQ",
                                 "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};

namespace {

using ulong_t = unsigned long;

// The indexed forms, brief and full; base is the address register or the
// extension word's own address, base_text its name.
void show_indexed(uint32_t base, const char* base_name) {
    // This fetch steps regs.PC, so the caller has to pass base beforehand; for the PC form base is
    // then this word's own address.
    const uint32_t e = next_word();
    const char letter = (e & 0x8000) ? 'A' : 'D';
    const int num = static_cast<int>((e >> 12) & 7);
    const char width = (e & 0x800) ? 'L' : 'W';
    const int scale = 1 << ((e >> 9) & 3);
    uint32_t index = (e & 0x8000) ? regs.A[num] : regs.D[num];
    if (!(e & 0x800)) index = sext16(index);
    index *= static_cast<uint32_t>(scale);
    // With bit 8 clear the low byte is a signed displacement. For base 0x1000, word 0x1004 and D1
    // = 0xFFFE, the index is D1.W = -2 and the address shown is 0x1000 + 4 - 2 = 0x1002.
    if (!(e & 0x100)) {
        const uint32_t d = sext8(e);
        std::printf("(%s, %c%d.%c*%d, $%02x) == $%08lx", base_name, letter, num, width, scale, d,
                    static_cast<ulong_t>(base + d + index));
        return;
    }
    char base_text[16];
    std::snprintf(base_text, sizeof base_text, "%s, ", base_name);
    // Bit 7 takes the base out of both the sum and the text; bit 6 below takes the index out of
    // the sum only, and its register is still printed.
    if (e & 0x80) {
        base = 0;
        base_text[0] = 0;
    }
    if (e & 0x40) index = 0;
    auto displacement = [](uint32_t field) -> uint32_t {
        if (field == 2) return sext16(next_word());
        if (field == 3) return next_long();
        return 0;
    };
    // The two displacements follow each other in the instruction stream and both calls step
    // regs.PC, so these lines cannot change places. Code 2 takes one word, code 3 two, codes 0 and
    // 1 none.
    const uint32_t bd = displacement((e >> 4) & 3);
    const uint32_t od = displacement(e & 3);
    std::printf("(%s%c%d.%c*%d+%ld)+%ld == $%08lx", base_text, letter, num, width, scale,
                static_cast<long>(static_cast<int32_t>(bd)), static_cast<long>(static_cast<int32_t>(od)),
                static_cast<ulong_t>(base + bd + index + od));
}

} // namespace

int32_t ShowEA(int reg, int mode, int size) {
    // reg may be -1 or a whole quick value, so the masked r has a meaning for the register modes
    // only; immi goes back to reg itself.
    const int r = reg & 7;
    switch (mode) {
    case Dreg: std::printf("D%d", r); break;
    case Areg: std::printf("A%d", r); break;
    case Aind: std::printf("(A%d)", r); break;
    case Aipi: std::printf("(A%d)+", r); break;
    case Apdi: std::printf("-(A%d)", r); break;
    case Ad16: {
        const uint32_t w = next_word();
        std::printf("(A%d,$%04x) == $%08lx", r, w, static_cast<ulong_t>(regs.A[r] + sext16(w)));
        break;
    }
    case Ad8r: {
        char name[4] = {'A', static_cast<char>('0' + r), 0, 0};
        show_indexed(regs.A[r], name);
        break;
    }
    case absw: std::printf("$%08lx", static_cast<ulong_t>(next_word())); break;
    case absl: std::printf("$%08lx", static_cast<ulong_t>(next_long())); break;
    case PC16: {
        // Taken before the fetch moves regs.PC, since the displacement counts from its own word:
        // at 0x2002 a word of 0x0010 gives 0x2012.
        const uint32_t at = regs.PC;
        const uint32_t w = next_word();
        std::printf("(PC,$%04x) == $%08lx", w, static_cast<ulong_t>(at + sext16(w)));
        break;
    }
    case PC8r: show_indexed(regs.PC, "PC"); break;
    case Immd:
        // A byte immediate still fills a whole word, so a full word is consumed and its high half
        // dropped.
        if (size == SB) std::printf("#$%02x", next_word() & 0xFF);
        else if (size == SW) std::printf("#$%04x", next_word());
        else if (size == SL) std::printf("#$%08lx", static_cast<ulong_t>(next_long()));
        break;
    // This form and the three after it return their value sign-extended, which MC68000_disasm adds
    // to an address to find a branch target.
    case imm0: {
        const uint32_t v = sext8(next_word());
        std::printf("#$%02x", v & 0xFF);
        return static_cast<int32_t>(v);
    }
    case imm1: {
        const uint32_t v = sext16(next_word());
        std::printf("#$%04x", v & 0xFFFF);
        return static_cast<int32_t>(v);
    }
    case imm2: {
        const uint32_t v = next_long();
        std::printf("#$%08lx", static_cast<ulong_t>(v));
        return static_cast<int32_t>(v);
    }
    case immi: {
        const uint32_t v = sext8(static_cast<uint32_t>(reg));
        std::printf("#$%08lx", static_cast<ulong_t>(v));
        return static_cast<int32_t>(v);
    }
    default: break;
    }
    return 0;
}

void MC68000_disasm(uint32_t address, uint32_t* next, int count) {
    static const char* const sizes[4] = {"   ", ".B ", ".W ", ".L "};
    // The fetch helpers work on regs.PC, so the listing borrows it and puts it back at the end.
    // The opcode base has to follow both moves.
    const uint32_t saved = regs.PC;
    regs.PC = address;
    update_opbase24();
    for (int i = 0; i < count; ++i) {
        std::printf("%08lx: ", static_cast<ulong_t>(regs.PC));
        const unsigned opcode = next_word();
        // An opcode without a handler is listed through the ILLEGAL entry, which has no operands,
        // so just the opcode word is consumed.
        const M68kDecodedOpcode& e = table68k[cpufunctbl[opcode] == op_illg ? 0x4AFC : opcode];
        char name[16] = "";
        for (int k = 0; lookuptab[k].name[0]; ++k)
            if (lookuptab[k].mnemonic == static_cast<int>(e.mnemo())) {
                std::snprintf(name, sizeof name, "%s", lookuptab[k].name);
                break;
            }
        // Entry 6 turns "Bcc" into "BNE". The pointer also serves below as the sign that the
        // instruction is conditional.
        char* cc = std::strstr(name, "cc");
        if (cc) std::memcpy(cc, ccnames[e.cc()], 2);
        std::printf("%s%s", name, sizes[e.size()]);
        uint32_t target = 0;
        if (e.suse()) {
            // Sampled after the opcode but before the operand's own words, as branch displacements
            // count from there. For 0x66FE at 0x1000 this is 0x1002, ShowEA returns -2, and the
            // target is 0x1000.
            target = regs.PC;
            target += static_cast<uint32_t>(ShowEA(e.sreg, static_cast<int>(e.smode()), static_cast<int>(e.size())));
        }
        if (e.suse() && e.duse()) std::printf(",");
        if (e.duse()) {
            // A DBcc has its counter register as source and the displacement as destination, so
            // the second operand replaces the target computed for the first.
            target = regs.PC;
            target += static_cast<uint32_t>(ShowEA(e.dreg, static_cast<int>(e.dmode()), static_cast<int>(e.size())));
        }
        if (cc) std::printf(" == %08lx (%s)", static_cast<ulong_t>(target), cond_at(static_cast<int>(e.cc())) ? "TRUE" : "FALSE");
        else if ((opcode >> 8) == 0x61) std::printf(" == %08lx", static_cast<ulong_t>(target));
        std::printf("\n");
    }
    // Must come before the restore, while regs.PC still points past the last instruction listed.
    // With a count of zero it is the start address.
    if (next) *next = regs.PC;
    regs.PC = saved;
    update_opbase24();
    std::fflush(stdout);
}

void m68k_dumpstate() {
    for (int i = 0; i < 8; ++i) {
        std::printf("D%d: %08lx ", i, static_cast<ulong_t>(regs.D[i]));
        if (i == 3 || i == 7) std::printf("\n");
    }
    for (int i = 0; i < 8; ++i) {
        std::printf("A%d: %08lx ", i, static_cast<ulong_t>(regs.A[i]));
        if (i == 3 || i == 7) std::printf("\n");
    }
    // A7 holds the active stack pointer, and its named copy is updated only on a mode switch, so
    // the copy in use is refreshed before printing.
    if (!regs.S) regs.USP = regs.A[7];
    else if (regs.M) regs.MSP = regs.A[7];
    else regs.ISP = regs.A[7];
    std::printf("USP=%08lx ISP=%08lx MSP=%08lx VBR=%08lx SR=%08x\n", static_cast<ulong_t>(regs.USP),
                static_cast<ulong_t>(regs.ISP), static_cast<ulong_t>(regs.MSP), static_cast<ulong_t>(regs.VBR),
                static_cast<unsigned>(regs.SR));
    std::printf("T=%d%d S=%d M=%d N=%d Z=%d V=%d C=%d IMASK=%d\n", regs.T1, regs.T0, regs.S, regs.M,
                regflags.N, regflags.Z, regflags.V, regflags.C, static_cast<int>(regs.IMASK));
    for (int i = 0; i < 8; ++i) {
        std::printf("FP%d: %g ", i, regs.FP[i]);
        if (i == 3 || i == 7) std::printf("\n");
    }
    std::printf("N=%d Z=%d I=%d NAN=%d\n", static_cast<int>((regs.FPSR >> 27) & 1),
                static_cast<int>((regs.FPSR >> 26) & 1), static_cast<int>((regs.FPSR >> 25) & 1),
                static_cast<int>((regs.FPSR >> 24) & 1));
    // The listing puts regs.PC back, so the address of the following instruction has to come out
    // through next.
    uint32_t next = 0;
    MC68000_disasm(regs.PC, &next, 1);
    std::printf("Next PC = 0x%0lx\n", static_cast<ulong_t>(next));
    std::fflush(stdout);
}

} // namespace m68k
