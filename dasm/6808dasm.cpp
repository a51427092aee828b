// Each opcode's text is a mnemonic, optionally "_" and an addressing-mode
// suffix; the suffix alone decides the operand layout.
#include "dasm/6808dasm.h"

#include <cstdio>

#include "dasm/op_text.h"

namespace {

// Indexed directly by the opcode byte, so the order and the count of 256 must hold. The suffixes
// are im (immediate), di (direct), ix (indexed) and ex (extended). In the 0x70 row aim, oim, eim
// and tim are marked di while their neighbours are ex, and bsr at 0x8D has no suffix among im
// entries.
const char* const opcode_strings[256] = {
    "illegal", "illegal", "illegal", "illegal", "lsrd",    "asld",    "tap",     "tpa",
    "inx",     "dex",     "clv",     "sev",     "clc",     "sec",     "cli",     "sei",
    "sba",     "cba",     "illegal", "illegal", "illegal", "illegal", "tab",     "tba",
    "xgdx",    "daa",     "illegal", "aba",     "illegal", "illegal", "illegal", "illegal",
    "bra",     "brn",     "bhi",     "bls",     "bcc",     "bcs",     "bne",     "beq",
    "bvc",     "bvs",     "bpl",     "bmi",     "bge",     "blt",     "bgt",     "ble",
    "tsx",     "ins",     "pula",    "pulb",    "des",     "txs",     "psha",    "pshb",
    "pulx",    "rts",     "abx",     "rti",     "pshx",    "mul",     "wai",     "swi",
    "nega",    "illegal", "illegal", "coma",    "lsra",    "illegal", "rora",    "asra",
    "asla",    "rola",    "deca",    "illegal", "inca",    "tsta",    "illegal", "clra",
    "negb",    "illegal", "illegal", "comb",    "lsrb",    "illegal", "rorb",    "asrb",
    "aslb",    "rolb",    "decb",    "illegal", "incb",    "tstb",    "illegal", "clrb",
    "neg_ix",  "aim_ix",  "oim_ix",  "com_ix",  "lsr_ix",  "eim_ix",  "ror_ix",  "asr_ix",
    "asl_ix",  "rol_ix",  "dec_ix",  "tim_ix",  "inc_ix",  "tst_ix",  "jmp_ix",  "clr_ix",
    "neg_ex",  "aim_di",  "oim_di",  "com_ex",  "lsr_ex",  "eim_di",  "ror_ex",  "asr_ex",
    "asl_ex",  "rol_ex",  "dec_ex",  "tim_di",  "inc_ex",  "tst_ex",  "jmp_ex",  "clr_ex",
    "suba_im", "cmpa_im", "sbca_im", "subd_im", "anda_im", "bita_im", "lda_im",  "sta_im",
    "eora_im", "adca_im", "ora_im",  "adda_im", "cmpx_im", "bsr",     "lds_im",  "sts_im",
    "suba_di", "cmpa_di", "sbca_di", "subd_di", "anda_di", "bita_di", "lda_di",  "sta_di",
    "eora_di", "adca_di", "ora_di",  "adda_di", "cmpx_di", "jsr_di",  "lds_di",  "sts_di",
    "suba_ix", "cmpa_ix", "sbca_ix", "subd_ix", "anda_ix", "bita_ix", "lda_ix",  "sta_ix",
    "eora_ix", "adca_ix", "ora_ix",  "adda_ix", "cmpx_ix", "jsr_ix",  "lds_ix",  "sts_ix",
    "suba_ex", "cmpa_ex", "sbca_ex", "subd_ex", "anda_ex", "bita_ex", "lda_ex",  "sta_ex",
    "eora_ex", "adca_ex", "ora_ex",  "adda_ex", "cmpx_ex", "jsr_ex",  "lds_ex",  "sts_ex",
    "subb_im", "cmpb_im", "sbcb_im", "addd_im", "andb_im", "bitb_im", "ldb_im",  "stb_im",
    "eorb_im", "adcb_im", "orb_im",  "addb_im", "ldd_im",  "std_im",  "ldx_im",  "stx_im",
    "subb_di", "cmpb_di", "sbcb_di", "addd_di", "andb_di", "bitb_di", "ldb_di",  "stb_di",
    "eorb_di", "adcb_di", "orb_di",  "addb_di", "ldd_di",  "std_di",  "ldx_di",  "stx_di",
    "subb_ix", "cmpb_ix", "sbcb_ix", "addd_ix", "andb_ix", "bitb_ix", "ldb_ix",  "stb_ix",
    "eorb_ix", "adcb_ix", "orb_ix",  "addb_ix", "ldd_ix",  "std_ix",  "ldx_ix",  "stx_ix",
    "subb_ex", "cmpb_ex", "sbcb_ex", "addd_ex", "andb_ex", "bitb_ex", "ldb_ex",  "stb_ex",
    "eorb_ex", "adcb_ex", "orb_ex",  "addb_ex", "ldd_ex",  "std_ex",  "ldx_ex",  "stx_ex",
};

} // namespace

// Texts without a suffix are branches or single bytes. For the rest the suffix picks the layout,
// and the ending of the mnemonic decides the operand size or whether there is a second operand.
int Dasm6808(const uint8_t* code, char* buffer, int pc) {
    const int op = code[0];
    const char* text = opcode_strings[op];
    const OpText split = split_op_text(text);

    if (split.form == nullptr) {
        // The signed offset counts from the next instruction and the target wraps at 64 KB: offset
        // 0x20 at 0xFFF0 gives 0xFFF0 + 2 + 0x20, shown as $0012. bsr is matched by number because
        // it lies outside the branch row.
        if ((op >= 0x20 && op <= 0x2F) || op == 0x8D) {
            const int target = (pc + 2 + static_cast<int8_t>(code[1])) & 0xFFFF;
            std::snprintf(buffer, 18, "%-5s$%04x", text, target);
            return 2;
        }
        std::snprintf(buffer, 18, "%s", text);
        return 1;
    }

    const char* mnemonic = split.mnemonic;
    const size_t mlen = split.length;
    // The mnemonic ends before the suffix, so "ldx_im" yields 'x' here.
    const char last = mnemonic[mlen - 1];
    // True for aim, oim, eim and tim, which carry a mask byte ahead of the address or offset. The
    // length test keeps the index from falling before the start of the text.
    const bool mask_form = mlen >= 2 && mnemonic[mlen - 2] == 'i' && last == 'm';
    const char* suffix = split.form;

    if (suffix[0] == 'i' && suffix[1] != 'x') { // immediate
        // Mnemonics ending in x, s or d work on 16-bit registers and take a two-byte value, high
        // byte first: 8E 01 FF gives "lds  #$01ff". Those ending in a or b take one byte.
        if (last == 'x' || last == 's' || last == 'd') {
            std::snprintf(buffer, 18, "%-5s#$%04x", mnemonic, (code[1] << 8) | code[2]);
            return 3;
        }
        std::snprintf(buffer, 18, "%-5s#$%02x", mnemonic, code[1]);
        return 2;
    }
    if (suffix[0] == 'i') { // indexed
        // The mask comes first: 61 0F 10 gives "aim  #$0f,(x+$10)". That is 17 characters, which
        // with the NUL fills the 18 bytes exactly, so a wider mnemonic column would cut off the
        // bracket.
        if (mask_form) {
            std::snprintf(buffer, 18, "%-5s#$%02x,(x+$%02x)", mnemonic, code[1], code[2]);
            return 3;
        }
        std::snprintf(buffer, 18, "%-5s(x+$%02x)", mnemonic, code[1]);
        return 2;
    }
    if (suffix[0] == 'd') { // direct
        // Here the second byte is the mask and the third the direct address: 71 0F 10 gives "aim
        // #$0f,$10".
        if (mask_form) {
            std::snprintf(buffer, 18, "%-5s#$%02x,$%02x", mnemonic, code[1], code[2]);
            return 3;
        }
        std::snprintf(buffer, 18, "%-5s$%02x", mnemonic, code[1]);
        return 2;
    }
    // Extended is the one form left, with its address stored high byte first.
    std::snprintf(buffer, 18, "%-5s$%04x", mnemonic, (code[1] << 8) | code[2]);
    return 3;
}
