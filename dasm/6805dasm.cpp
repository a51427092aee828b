// Each opcode's text is a mnemonic, optionally "_" and an addressing-mode
// suffix; a text without one is inherent, a branch or a bit instruction.
#include "dasm/6805dasm.h"

#include <cstdio>

#include "dasm/op_text.h"

namespace {

// Indexed directly by the opcode byte, so the order and the count of 256 must hold. The suffixes
// are im (immediate), di (direct), ex (extended), and ix, ix1 and ix2 (indexed with no, one or two
// offset bytes). bsr at 0xAD has no suffix although it stands among the im entries, so Dasm6805
// picks it out by number.
const char* const opcode_strings[256] = {
    "brset0",  "brclr0",  "brset1",  "brclr1",  "brset2",  "brclr2",  "brset3",  "brclr3",
    "brset4",  "brclr4",  "brset5",  "brclr5",  "brset6",  "brclr6",  "brset7",  "brclr7",
    "bset0",   "bclr0",   "bset1",   "bclr1",   "bset2",   "bclr2",   "bset3",   "bclr3",
    "bset4",   "bclr4",   "bset5",   "bclr5",   "bset6",   "bclr6",   "bset7",   "bclr7",
    "bra",     "brn",     "bhi",     "bls",     "bcc",     "bcs",     "bne",     "beq",
    "bhcc",    "bhcs",    "bpl",     "bmi",     "bmc",     "bms",     "bil",     "bih",
    "neg_di",  "illegal", "illegal", "com_di",  "lsr_di",  "illegal", "ror_di",  "asr_di",
    "asl_di",  "rol_di",  "dec_di",  "illegal", "inc_di",  "tst_di",  "illegal", "clr_di",
    "nega",    "illegal", "illegal", "coma",    "lsra",    "illegal", "rora",    "asra",
    "asla",    "rola",    "deca",    "illegal", "inca",    "tsta",    "illegal", "clra",
    "negx",    "illegal", "illegal", "comx",    "lsrx",    "illegal", "rorx",    "asrx",
    "aslx",    "rolx",    "decx",    "illegal", "incx",    "tstx",    "illegal", "clrx",
    "neg_ix1", "illegal", "illegal", "com_ix1", "lsr_ix1", "illegal", "ror_ix1", "asr_ix1",
    "asl_ix1", "rol_ix1", "dec_ix1", "illegal", "inc_ix1", "tst_ix1", "illegal", "clr_ix1",
    "neg_ix",  "illegal", "illegal", "com_ix",  "lsr_ix",  "illegal", "ror_ix",  "asr_ix",
    "asl_ix",  "rol_ix",  "dec_ix",  "illegal", "inc_ix",  "tst_ix",  "illegal", "clr_ix",
    "rti",     "rts",     "illegal", "swi",     "illegal", "illegal", "illegal", "illegal",
    "illegal", "illegal", "illegal", "illegal", "illegal", "illegal", "illegal", "illegal",
    "illegal", "illegal", "illegal", "illegal", "illegal", "illegal", "illegal", "tax",
    "clc",     "sec",     "cli",     "sei",     "rsp",     "nop",     "illegal", "txa",
    "suba_im", "cmpa_im", "sbca_im", "cpx_im",  "anda_im", "bita_im", "lda_im",  "illegal",
    "eora_im", "adca_im", "ora_im",  "adda_im", "illegal", "bsr",     "ldx_im",  "illegal",
    "suba_di", "cmpa_di", "sbca_di", "cpx_di",  "anda_di", "bita_di", "lda_di",  "sta_di",
    "eora_di", "adca_di", "ora_di",  "adda_di", "jmp_di",  "jsr_di",  "ldx_di",  "stx_di",
    "suba_ex", "cmpa_ex", "sbca_ex", "cpx_ex",  "anda_ex", "bita_ex", "lda_ex",  "sta_ex",
    "eora_ex", "adca_ex", "ora_ex",  "adda_ex", "jmp_ex",  "jsr_ex",  "ldx_ex",  "stx_ex",
    "suba_ix2", "cmpa_ix2", "sbca_ix2", "cpx_ix2", "anda_ix2", "bita_ix2", "lda_ix2", "sta_ix2",
    "eora_ix2", "adca_ix2", "ora_ix2", "adda_ix2", "jmp_ix2", "jsr_ix2", "ldx_ix2", "stx_ix2",
    "suba_ix1", "cmpa_ix1", "sbca_ix1", "cpx_ix1", "anda_ix1", "bita_ix1", "lda_ix1", "sta_ix1",
    "eora_ix1", "adca_ix1", "ora_ix1", "adda_ix1", "jmp_ix1", "jsr_ix1", "ldx_ix1", "stx_ix1",
    "suba_ix", "cmpa_ix", "sbca_ix", "cpx_ix",  "anda_ix", "bita_ix", "lda_ix",  "sta_ix",
    "eora_ix", "adca_ix", "ora_ix",  "adda_ix", "jmp_ix",  "jsr_ix",  "ldx_ix",  "stx_ix",
};

// The offset is signed and counts from the next instruction: at pc 0x1000 with length 2, offset
// 0xFE (-2) leads back to 0x1000. The mask wraps the result within 64 KB.
int branch_target(int pc, int length, uint8_t offset) {
    return (pc + length + static_cast<int8_t>(offset)) & 0xFFFF;
}

} // namespace

// Works in two stages: texts without a suffix are sorted by opcode range, the others by the
// letters of the suffix. The mnemonic is padded to seven columns; the longest operands take nine
// more, which stays within the 18 bytes given to snprintf.
int Dasm6805(const uint8_t* code, char* buffer, int pc) {
    const int op = code[0];
    const char* text = opcode_strings[op];
    const OpText split = split_op_text(text);

    if (split.form == nullptr) {
        // The bit test-and-branch group carries a direct address and then the offset: 00 12 05 at
        // 0x0100 gives "brset0 $12,$0108", as 0x0100 + 3 + 5 = 0x0108.
        if (op <= 0x0F) {
            std::snprintf(buffer, 18, "%-7s$%02x,$%04x", text, code[1],
                          branch_target(pc, 3, code[2]));
            return 3;
        }
        // Bit set and clear take a direct address alone. The range test relies on 0x00-0x0F having
        // returned above.
        if (op <= 0x1F) {
            std::snprintf(buffer, 18, "%-7s$%02x", text, code[1]);
            return 2;
        }
        if (op <= 0x2F || op == 0xAD) {
            std::snprintf(buffer, 18, "%-7s$%04x", text, branch_target(pc, 2, code[1]));
            return 2;
        }
        // What is left is inherent or "illegal". Both take one byte, so a listing moves on to the
        // next byte after an illegal opcode.
        std::snprintf(buffer, 18, "%s", text);
        return 1;
    }

    const char* mnemonic = split.mnemonic;
    const char* suffix = split.form;

    // Tested before the plain 'i' below, because "im" starts with the same letter.
    if (suffix[0] == 'i' && suffix[1] == 'x') {
        if (suffix[2] == '1') {
            std::snprintf(buffer, 18, "%-7s(x+$%02x)", mnemonic, code[1]);
            return 2;
        }
        // The 16-bit offset is stored high byte first: D6 12 34 gives "lda    (x+$1234)".
        if (suffix[2] == '2') {
            std::snprintf(buffer, 18, "%-7s(x+$%04x)", mnemonic, (code[1] << 8) | code[2]);
            return 3;
        }
        std::snprintf(buffer, 18, "%-7s(x)", mnemonic);
        return 1;
    }
    // With the ix forms gone, 'i' can only mean immediate: A6 7F gives "lda    #$7f".
    if (suffix[0] == 'i') {
        std::snprintf(buffer, 18, "%-7s#$%02x", mnemonic, code[1]);
        return 2;
    }
    if (suffix[0] == 'd') {
        std::snprintf(buffer, 18, "%-7s$%02x", mnemonic, code[1]);
        return 2;
    }
    // Only "ex" gets this far: a 16-bit address, high byte first, so C6 12 34 gives "lda
    // $1234".
    std::snprintf(buffer, 18, "%-7s$%04x", mnemonic, (code[1] << 8) | code[2]);
    return 3;
}
