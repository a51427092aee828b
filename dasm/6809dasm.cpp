// 6809 disassembler. The opcode tables are searched in order; a row's length
// counts the operand bytes after the opcode (page 1) or the bytes after the
// prefix, second opcode byte included (pages 2 and 3); an indexed row counts
// only its postbyte, the offset bytes being found from the postbyte.
#include "dasm/6809dasm.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/memory.h"

namespace {

// The table rows write these values as plain numbers, so renumbering a mode means changing the
// rows too. PG2 and PG3 are not addressing modes: they mark the prefix bytes 0x10 and 0x11, which
// send the lookup to another table.
enum Mode : int32_t {
    INH = 0, DIR = 1, IND = 2, REL = 3, EXT = 4, IMM = 5, LREL = 6, PG2 = 7, PG3 = 8
};

// One instruction of one page. In the page 2 and 3 tables, opcode is the byte after the prefix, so
// the same number can stand for different instructions on different pages.
struct Opcode {
    int32_t opcode;
    int32_t length;
    // Room for seven characters and the NUL.
    char name[8];
    int32_t mode;
    int32_t cycles; // for reference; the listing does not use it
};

// Opcodes missing from this table are reported as illegal. EXG and TFR are listed as immediate and
// the push and pull instructions as inherent, but Dasm6809 formats these six before it looks at
// the mode.
constexpr Opcode pg1opcodes[] = {
    {0x00, 1, "NEG", 1, 6},
    {0x03, 1, "COM", 1, 6},
    {0x04, 1, "LSR", 1, 6},
    {0x06, 1, "ROR", 1, 6},
    {0x07, 1, "ASR", 1, 6},
    {0x08, 1, "ASL", 1, 6},
    {0x09, 1, "ROL", 1, 6},
    {0x0A, 1, "DEC", 1, 6},
    {0x0C, 1, "INC", 1, 6},
    {0x0D, 1, "TST", 1, 6},
    {0x0E, 1, "JMP", 1, 3},
    {0x0F, 1, "CLR", 1, 6},
    {0x10, 1, "page2", 7, 0},
    {0x11, 1, "page3", 8, 0},
    {0x12, 0, "NOP", 0, 2},
    {0x13, 0, "SYNC", 0, 2},
    {0x16, 2, "LBRA", 6, 5},
    {0x17, 2, "LBSR", 6, 9},
    {0x19, 0, "DAA", 0, 2},
    {0x1A, 1, "ORCC", 5, 3},
    {0x1C, 1, "ANDCC", 5, 3},
    {0x1D, 0, "SEX", 0, 2},
    {0x1E, 1, "EXG", 5, 8},
    {0x1F, 1, "TFR", 5, 7},
    {0x20, 1, "BRA", 3, 3},
    {0x21, 1, "BRN", 3, 3},
    {0x22, 1, "BHI", 3, 3},
    {0x23, 1, "BLS", 3, 3},
    {0x24, 1, "BCC", 3, 3},
    {0x25, 1, "BCS", 3, 3},
    {0x26, 1, "BNE", 3, 3},
    {0x27, 1, "BEQ", 3, 3},
    {0x28, 1, "BVC", 3, 3},
    {0x29, 1, "BVS", 3, 3},
    {0x2A, 1, "BPL", 3, 3},
    {0x2B, 1, "BMI", 3, 3},
    {0x2C, 1, "BGE", 3, 3},
    {0x2D, 1, "BLT", 3, 3},
    {0x2E, 1, "BGT", 3, 3},
    {0x2F, 1, "BLE", 3, 3},
    {0x30, 1, "LEAX", 2, 4},
    {0x31, 1, "LEAY", 2, 4},
    {0x32, 1, "LEAS", 2, 4},
    {0x33, 1, "LEAU", 2, 4},
    {0x34, 1, "PSHS", 0, 5},
    {0x35, 1, "PULS", 0, 5},
    {0x36, 1, "PSHU", 0, 5},
    {0x37, 1, "PULU", 0, 5},
    {0x39, 0, "RTS", 0, 5},
    {0x3A, 0, "ABX", 0, 3},
    {0x3B, 0, "RTI", 0, 6},
    {0x3C, 1, "CWAI", 5, 0},
    {0x3D, 0, "MUL", 0, 11},
    {0x3F, 0, "SWI", 0, 19},
    {0x40, 0, "NEGA", 0, 2},
    {0x43, 0, "COMA", 0, 2},
    {0x44, 0, "LSRA", 0, 2},
    {0x46, 0, "RORA", 0, 2},
    {0x47, 0, "ASRA", 0, 2},
    {0x48, 0, "ASLA", 0, 2},
    {0x49, 0, "ROLA", 0, 2},
    {0x4A, 0, "DECA", 0, 2},
    {0x4C, 0, "INCA", 0, 2},
    {0x4D, 0, "TSTA", 0, 2},
    {0x4F, 0, "CLRA", 0, 2},
    {0x50, 0, "NEGB", 0, 2},
    {0x53, 0, "COMB", 0, 2},
    {0x54, 0, "LSRB", 0, 2},
    {0x56, 0, "RORB", 0, 2},
    {0x57, 0, "ASRB", 0, 2},
    {0x58, 0, "ASLB", 0, 2},
    {0x59, 0, "ROLB", 0, 2},
    {0x5A, 0, "DECB", 0, 2},
    {0x5C, 0, "INCB", 0, 2},
    {0x5D, 0, "TSTB", 0, 2},
    {0x5F, 0, "CLRB", 0, 2},
    {0x60, 1, "NEG", 2, 6},
    {0x63, 1, "COM", 2, 6},
    {0x64, 1, "LSR", 2, 6},
    {0x66, 1, "ROR", 2, 6},
    {0x67, 1, "ASR", 2, 6},
    {0x68, 1, "ASL", 2, 6},
    {0x69, 1, "ROL", 2, 6},
    {0x6A, 1, "DEC", 2, 6},
    {0x6C, 1, "INC", 2, 6},
    {0x6D, 1, "TST", 2, 6},
    {0x6E, 1, "JMP", 2, 3},
    {0x6F, 1, "CLR", 2, 6},
    {0x70, 2, "NEG", 4, 7},
    {0x73, 2, "COM", 4, 7},
    {0x74, 2, "LSR", 4, 7},
    {0x76, 2, "ROR", 4, 7},
    {0x77, 2, "ASR", 4, 7},
    {0x78, 2, "ASL", 4, 7},
    {0x79, 2, "ROL", 4, 7},
    {0x7A, 2, "DEC", 4, 7},
    {0x7C, 2, "INC", 4, 7},
    {0x7D, 2, "TST", 4, 7},
    {0x7E, 2, "JMP", 4, 4},
    {0x7F, 2, "CLR", 4, 7},
    {0x80, 1, "SUBA", 5, 2},
    {0x81, 1, "CMPA", 5, 2},
    {0x82, 1, "SBCA", 5, 2},
    {0x83, 2, "SUBD", 5, 4},
    {0x84, 1, "ANDA", 5, 2},
    {0x85, 1, "BITA", 5, 2},
    {0x86, 1, "LDA", 5, 2},
    {0x88, 1, "EORA", 5, 2},
    {0x89, 1, "ADCA", 5, 2},
    {0x8A, 1, "ORA", 5, 2},
    {0x8B, 1, "ADDA", 5, 2},
    {0x8C, 2, "CMPX", 5, 4},
    {0x8D, 1, "BSR", 3, 7},
    {0x8E, 2, "LDX", 5, 3},
    {0x90, 1, "SUBA", 1, 4},
    {0x91, 1, "CMPA", 1, 4},
    {0x92, 1, "SBCA", 1, 4},
    {0x93, 1, "SUBD", 1, 6},
    {0x94, 1, "ANDA", 1, 4},
    {0x95, 1, "BITA", 1, 4},
    {0x96, 1, "LDA", 1, 4},
    {0x97, 1, "STA", 1, 4},
    {0x98, 1, "EORA", 1, 4},
    {0x99, 1, "ADCA", 1, 4},
    {0x9A, 1, "ORA", 1, 4},
    {0x9B, 1, "ADDA", 1, 4},
    {0x9C, 1, "CPX", 1, 6},
    {0x9D, 1, "JSR", 1, 7},
    {0x9E, 1, "LDX", 1, 5},
    {0x9F, 1, "STX", 1, 5},
    {0xA0, 1, "SUBA", 2, 4},
    {0xA1, 1, "CMPA", 2, 4},
    {0xA2, 1, "SBCA", 2, 4},
    {0xA3, 1, "SUBD", 2, 6},
    {0xA4, 1, "ANDA", 2, 4},
    {0xA5, 1, "BITA", 2, 4},
    {0xA6, 1, "LDA", 2, 4},
    {0xA7, 1, "STA", 2, 4},
    {0xA8, 1, "EORA", 2, 4},
    {0xA9, 1, "ADCA", 2, 4},
    {0xAA, 1, "ORA", 2, 4},
    {0xAB, 1, "ADDA", 2, 4},
    {0xAC, 1, "CPX", 2, 6},
    {0xAD, 1, "JSR", 2, 7},
    {0xAE, 1, "LDX", 2, 5},
    {0xAF, 1, "STX", 2, 5},
    {0xB0, 2, "SUBA", 4, 5},
    {0xB1, 2, "CMPA", 4, 5},
    {0xB2, 2, "SBCA", 4, 5},
    {0xB3, 2, "SUBD", 4, 7},
    {0xB4, 2, "ANDA", 4, 5},
    {0xB5, 2, "BITA", 4, 5},
    {0xB6, 2, "LDA", 4, 5},
    {0xB7, 2, "STA", 4, 5},
    {0xB8, 2, "EORA", 4, 5},
    {0xB9, 2, "ADCA", 4, 5},
    {0xBA, 2, "ORA", 4, 5},
    {0xBB, 2, "ADDA", 4, 5},
    {0xBC, 2, "CPX", 4, 7},
    {0xBD, 2, "JSR", 4, 8},
    {0xBE, 2, "LDX", 4, 6},
    {0xBF, 2, "STX", 4, 6},
    {0xC0, 1, "SUBB", 5, 2},
    {0xC1, 1, "CMPB", 5, 2},
    {0xC2, 1, "SBCB", 5, 2},
    {0xC3, 2, "ADDD", 5, 4},
    {0xC4, 1, "ANDB", 5, 2},
    {0xC5, 1, "BITB", 5, 2},
    {0xC6, 1, "LDB", 5, 2},
    {0xC8, 1, "EORB", 5, 2},
    {0xC9, 1, "ADCB", 5, 2},
    {0xCA, 1, "ORB", 5, 2},
    {0xCB, 1, "ADDB", 5, 2},
    {0xCC, 2, "LDD", 5, 3},
    {0xCE, 2, "LDU", 5, 3},
    {0xD0, 1, "SUBB", 1, 4},
    {0xD1, 1, "CMPB", 1, 4},
    {0xD2, 1, "SBCB", 1, 4},
    {0xD3, 1, "ADDD", 1, 6},
    {0xD4, 1, "ANDB", 1, 4},
    {0xD5, 1, "BITB", 1, 4},
    {0xD6, 1, "LDB", 1, 4},
    {0xD7, 1, "STB", 1, 4},
    {0xD8, 1, "EORB", 1, 4},
    {0xD9, 1, "ADCB", 1, 4},
    {0xDA, 1, "ORB", 1, 4},
    {0xDB, 1, "ADDB", 1, 4},
    {0xDC, 1, "LDD", 1, 5},
    {0xDD, 1, "STD", 1, 5},
    {0xDE, 1, "LDU", 1, 5},
    {0xDF, 1, "STU", 1, 5},
    {0xE0, 1, "SUBB", 2, 4},
    {0xE1, 1, "CMPB", 2, 4},
    {0xE2, 1, "SBCB", 2, 4},
    {0xE3, 1, "ADDD", 2, 6},
    {0xE4, 1, "ANDB", 2, 4},
    {0xE5, 1, "BITB", 2, 4},
    {0xE6, 1, "LDB", 2, 4},
    {0xE7, 1, "STB", 2, 4},
    {0xE8, 1, "EORB", 2, 4},
    {0xE9, 1, "ADCB", 2, 4},
    {0xEA, 1, "ORB", 2, 4},
    {0xEB, 1, "ADDB", 2, 4},
    {0xEC, 1, "LDD", 2, 5},
    {0xED, 1, "STD", 2, 5},
    {0xEE, 1, "LDU", 2, 5},
    {0xEF, 1, "STU", 2, 5},
    {0xF0, 2, "SUBB", 4, 5},
    {0xF1, 2, "CMPB", 4, 5},
    {0xF2, 2, "SBCB", 4, 5},
    {0xF3, 2, "ADDD", 4, 7},
    {0xF4, 2, "ANDB", 4, 5},
    {0xF5, 2, "BITB", 4, 5},
    {0xF6, 2, "LDB", 4, 5},
    {0xF7, 2, "STB", 4, 5},
    {0xF8, 2, "EORB", 4, 5},
    {0xF9, 2, "ADCB", 4, 5},
    {0xFA, 2, "ORB", 4, 5},
    {0xFB, 2, "ADDB", 4, 5},
    {0xFC, 2, "LDD", 4, 6},
    {0xFD, 2, "STD", 4, 6},
    {0xFE, 2, "LDU", 4, 6},
    {0xFF, 2, "STU", 4, 6},
};
// Reached through prefix 0x10. Lengths include the second opcode byte: LDY immediate has length 3
// for 8E and two value bytes, four bytes in all with the prefix.
constexpr Opcode pg2opcodes[] = {
    {0x21, 3, "LBRN", 6, 5},
    {0x22, 3, "LBHI", 6, 6},
    {0x23, 3, "LBLS", 6, 6},
    {0x24, 3, "LBCC", 6, 6},
    {0x25, 3, "LBCS", 6, 6},
    {0x26, 3, "LBNE", 6, 6},
    {0x27, 3, "LBEQ", 6, 6},
    {0x28, 3, "LBVC", 6, 6},
    {0x29, 3, "LBVS", 6, 6},
    {0x2A, 3, "LBPL", 6, 6},
    {0x2B, 3, "LBMI", 6, 6},
    {0x2C, 3, "LBGE", 6, 6},
    {0x2D, 3, "LBLT", 6, 6},
    {0x2E, 3, "LBGT", 6, 6},
    {0x2F, 3, "LBLE", 6, 6},
    {0x3F, 1, "SWI2", 0, 20},
    {0x83, 3, "CMPD", 5, 5},
    {0x8C, 3, "CMPY", 5, 5},
    {0x8E, 3, "LDY", 5, 4},
    {0x93, 2, "CMPD", 1, 7},
    {0x9C, 2, "CMPY", 1, 7},
    {0x9E, 2, "LDY", 1, 6},
    {0x9F, 2, "STY", 1, 6},
    {0xA3, 2, "CMPD", 2, 7},
    {0xAC, 2, "CMPY", 2, 7},
    {0xAE, 2, "LDY", 2, 6},
    {0xAF, 2, "STY", 2, 6},
    {0xB3, 3, "CMPD", 4, 8},
    {0xBC, 3, "CMPY", 4, 8},
    {0xBE, 3, "LDY", 4, 7},
    {0xBF, 3, "STY", 4, 7},
    {0xCE, 3, "LDS", 5, 4},
    {0xDE, 2, "LDS", 1, 6},
    {0xDF, 2, "STS", 1, 6},
    {0xEE, 2, "LDS", 2, 6},
    {0xEF, 2, "STS", 2, 6},
    {0xFE, 3, "LDS", 4, 7},
    {0xFF, 3, "STS", 4, 7},
};
// Reached through prefix 0x11, with lengths counted as on page 2.
constexpr Opcode pg3opcodes[] = {
    {0x3F, 1, "SWI3", 0, 20},
    {0x83, 3, "CMPU", 5, 5},
    {0x8C, 3, "CMPS", 5, 5},
    {0x93, 2, "CMPU", 1, 7},
    {0x9C, 2, "CMPS", 1, 7},
    {0xA3, 2, "CMPU", 2, 7},
    {0xAC, 2, "CMPS", 2, 7},
    {0xB3, 3, "CMPU", 4, 8},
    {0xBC, 3, "CMPS", 4, 8},
};

constexpr int numops[3] = {static_cast<int>(std::size(pg1opcodes)),
                           static_cast<int>(std::size(pg2opcodes)),
                           static_cast<int>(std::size(pg3opcodes))};
// Indexed by page number in step with numops: 0 for unprefixed opcodes, 1 after 0x10, 2 after
// 0x11.
constexpr const Opcode* pgpointers[3] = {pg1opcodes, pg2opcodes, pg3opcodes};
// Pins the row counts, so a row added or lost by accident stops the build; a deliberate change
// must update the numbers here.
static_assert(numops[0] == 223 && numops[1] == 38 && numops[2] == 9);

[[maybe_unused]] constexpr const char* modenames[] = {
    "inherent", "direct",        "indexed", "relative", "extended",
    "immediate", "long relative", "page 2",  "page 3"};
// Entries 0 to 3 match bits 5-6 of an indexed postbyte. PC cannot be chosen by those bits; the
// PC-relative cases take it by its index, 4.
constexpr const char* regs_6809[] = {"X", "Y", "U", "S", "PC"};
// Indexed by one half of an EXG or TFR postbyte: 0-5 are the 16-bit registers, 8-11 the 8-bit
// ones, and "inv" marks codes that name no register.
constexpr const char* teregs[16] = {"D", "X",   "Y",   "U",   "S",   "PC",  "inv", "inv",
                                    "A", "B",   "CC",  "DP",  "inv", "inv", "inv", "inv"};

// Scratch space for one operand, shared by all calls. It keeps the previous operand's text, so a
// path that appends it has to write it first, even if only with an empty string.
char labtemp[32];

// Searches one page from the top and returns a pointer into the constant table, or null when the
// opcode has no row.
const Opcode* find(int page, int op) {
    for (int i = 0; i < numops[page]; i++)
        if (pgpointers[page][i].opcode == op) return &pgpointers[page][i];
    return nullptr;
}

void append(char* buffer, const char* text) { strcat(buffer, text); }

// The register list of a PSH (bit 7 first) or PUL (bit 0 first) postbyte;
// bit 6 is the stack pointer that the instruction does not use.
void register_list(char* buffer, int post, bool pull, const char* other) {
    // Indexed by postbyte bit. Bit 6 is U for the S-stack instructions and S for the U-stack ones,
    // which the caller passes as other.
    const char* names[8] = {"CC", "A", "B", "DP", "X", "Y", other, "PC"};
    bool first = true;
    for (int k = 0; k < 8; k++) {
        // The same postbyte lists in opposite orders: 0x16 has bits 1, 2 and 4 set, giving "A,B,X"
        // for a pull and "X,B,A" for a push.
        int bit = pull ? k : 7 - k;
        if (!(post & (1 << bit))) continue;
        if (!first) append(buffer, ",");
        append(buffer, names[bit]);
        first = false;
    }
    // Pulling PC makes the instruction act as a return, so the listing says so.
    if (pull && (post & 0x80)) append(buffer, " ; (PUL? PC=RTS)");
}

} // namespace

// Looks up the opcode, works out where its operands start and how many there are, then appends the
// operand text to the padded name. The longest line is a PULS or PULU with postbyte 0xFF: 6
// columns of name, 18 of registers and 16 of note, so buffer needs 41 bytes with the NUL. Returns
// the number of bytes the instruction takes.
int Dasm6809(char* buffer, int pc) {
    // Opcode bytes come from OP_ROM and operand bytes from OP_RAM, so the two must not be swapped
    // where those images differ. Both offsets count from pc and wrap at 64 KB.
    auto opbyte = [&](int k) { return static_cast<int>(OP_ROM[(pc + k) & 0xFFFF]); };
    auto byte = [&](int k) { return static_cast<int>(OP_RAM[(pc + k) & 0xFFFF]); };
    buffer[0] = '\0';

    const Opcode* row = find(0, opbyte(0));
    if (row == nullptr) {
        strcpy(buffer, "Illegal Opcode");
        // One byte is consumed, so a listing carries on at the next address.
        return 1;
    }
    int page = 0;
    int first;   // offset of the first operand byte
    int noperands;
    int size;
    // A prefix row only selects the page; the instruction itself is found from the second byte.
    if (row->mode == PG2 || row->mode == PG3) {
        page = row->mode == PG2 ? 1 : 2;
        row = find(page, opbyte(1));
        if (row == nullptr) {
            strcpy(buffer, "Illegal Opcode");
            // Both the prefix and the unknown second byte are skipped.
            return 2;
        }
        first = 2;
        // The page 2 and 3 lengths include the second opcode byte, which is not an operand. For
        // LDY immediate, length 3 gives two operand bytes starting at offset 2 and a size of 4.
        noperands = row->length - 1;
        size = row->length + 1;
    } else {
        first = 1;
        // On page 1 the length is the operand count itself: LDX immediate has length 2, so its
        // size is 3.
        noperands = row->length;
        size = row->length + 1;
    }

    char* out = buffer;
    snprintf(out, 41, "%-6s", row->name);
    int op = row->opcode;
    // Instructions without operands read nothing beyond the opcode.
    int b0 = noperands > 0 ? byte(first) : 0;

    // The operand is a register pair, source in the high half and destination in the low: 1F 8B
    // gives "TFR   A,DP". Left to the switch, it would print as an immediate number.
    if (page == 0 && (op == 0x1E || op == 0x1F)) {
        snprintf(labtemp, sizeof labtemp, "%s,%s", teregs[b0 >> 4], teregs[b0 & 15]);
        append(out, labtemp);
        return size;
    }
    // Odd opcodes pull and even ones push. 0x34 and 0x35 use the S stack, so bit 6 of their
    // postbyte means U; for 0x36 and 0x37 it means S. These rows are marked inherent, so the
    // switch would leave the register list out.
    if (page == 0 && op >= 0x34 && op <= 0x37) {
        register_list(out, b0, op & 1, op < 0x36 ? "U" : "S");
        return size;
    }

    switch (row->mode) {
    // Immediate differs from direct and extended only by the '#', so it falls through to the
    // shared number formatting.
    case IMM:
        append(out, "#");
        [[fallthrough]];
    case DIR:
    case EXT:
        // The operand count sets the width: two bytes print as four digits, high byte first, and
        // one byte as two digits.
        if (noperands == 2)
            snprintf(labtemp, sizeof labtemp, "$%04hX",
                     static_cast<unsigned short>((b0 << 8) | byte(first + 1)));
        else if (noperands == 1)
            snprintf(labtemp, sizeof labtemp, "$%02X", b0);
        else
            labtemp[0] = '\0';
        append(out, labtemp);
        break;
    // The signed offset counts from the next instruction: 20 FE at 0x1000 gives 0x1000 + 2 - 2,
    // shown as $1000. The cast to unsigned short wraps the target at 64 KB.
    case REL:
        snprintf(labtemp, sizeof labtemp, "$%04hX",
                 static_cast<unsigned short>(pc + size + static_cast<int8_t>(b0)));
        append(out, labtemp);
        break;
    // size already includes any prefix, so both long forms come out right: at 0x2000, 16 00 10 is
    // three bytes and leads to $2013, while 10 27 00 10 is four and leads to $2014.
    case LREL:
        snprintf(labtemp, sizeof labtemp, "$%04hX",
                 static_cast<unsigned short>(
                     pc + size + static_cast<int16_t>((b0 << 8) | byte(first + 1))));
        append(out, labtemp);
        break;
    case IND: {
        int p = b0;
        const char* reg = regs_6809[(p >> 5) & 3];
        // Bit 4 means indirect only when bit 7 is set as well. With bit 7 clear it is the sign of
        // the 5-bit offset.
        bool indirect = (p & 0x90) == 0x90;
        int o8 = 0, o16 = 0;
        // Offset bytes after the postbyte are not in the table's length, so they are read and
        // added to size here, before end is computed. Types 8 and C have one such byte, types 9, D
        // and F two, and the others none.
        if (p & 0x80) {
            switch (p & 0x0F) {
            case 0x8: case 0xC:
                o8 = static_cast<int8_t>(byte(first + 1));
                size += 1;
                break;
            case 0x9: case 0xD: case 0xF:
                o16 = (byte(first + 1) << 8) | byte(first + 2);
                size += 2;
                break;
            default:
                break;
            }
        }
        // The address of the next instruction, from which the PC-relative types measure. It is
        // only right once the offset bytes have been counted.
        int end = pc + size;
        if (indirect) append(out, "[");
        if (!(p & 0x80)) {
            // With bit 7 clear the postbyte holds a 5-bit signed offset. It prints as 16 bits:
            // postbyte 0x1F has offset 31 - 32 = -1 and shows as "$FFFF,X".
            int o = p & 0x1F;
            if (o >= 16) o -= 32;
            snprintf(labtemp, sizeof labtemp, "$%04hX,%s", static_cast<unsigned short>(o), reg);
        } else {
            switch (p & 0x0F) {
            case 0x0: snprintf(labtemp, sizeof labtemp, ",%s+", reg); break;
            case 0x1: snprintf(labtemp, sizeof labtemp, ",%s++", reg); break;
            case 0x2: snprintf(labtemp, sizeof labtemp, ",-%s", reg); break;
            case 0x3: snprintf(labtemp, sizeof labtemp, ",--%s", reg); break;
            case 0x4: snprintf(labtemp, sizeof labtemp, ",%s", reg); break;
            case 0x5: snprintf(labtemp, sizeof labtemp, "B,%s", reg); break;
            case 0x6: snprintf(labtemp, sizeof labtemp, "A,%s", reg); break;
            case 0x8:
                // Eight-bit offsets print as a sign and a magnitude, so 0xF0 shows as "-$10,X".
                // The 5-bit and 16-bit forms show the 16-bit pattern instead.
                if (o8 >= 0) snprintf(labtemp, sizeof labtemp, "$%02X,%s", o8, reg);
                else snprintf(labtemp, sizeof labtemp, "-$%02X,%s", -o8, reg);
                break;
            case 0x9: snprintf(labtemp, sizeof labtemp, "$%04X,%s", o16, reg); break;
            case 0xB: snprintf(labtemp, sizeof labtemp, "D,%s", reg); break;
            // The register bits of the postbyte are ignored here. The address reached follows as a
            // note: A6 8C 10 at 0x1000 is three bytes long, so end is 0x1003 and the operand reads
            // "$0010,PC ; ($1013)".
            case 0xC:
                snprintf(labtemp, sizeof labtemp, "$%04hX,%s ; ($%04X)",
                         static_cast<unsigned short>(o8), regs_6809[4], (end + o8) & 0xFFFF);
                break;
            // As type C but with a two-byte offset, so the instruction is one byte longer: 30 8D
            // 00 20 at 0x1000 ends at 0x1004 and points to $1024.
            case 0xD:
                snprintf(labtemp, sizeof labtemp, "$%04hX,%s ; ($%04X)",
                         static_cast<unsigned short>(o16), regs_6809[4],
                         (end + static_cast<int16_t>(o16)) & 0xFFFF);
                break;
            // The two bytes are an address in their own right and no register takes part: postbyte
            // 0x9F followed by 12 34 prints "[$1234]".
            case 0xF: snprintf(labtemp, sizeof labtemp, "$%04X", o16); break;
            default: labtemp[0] = '\0'; break; // 7, A, E: no mode
            }
        }
        append(out, labtemp);
        // Closed after the whole operand text, so for a PC-relative operand the bracket comes
        // after the address note.
        if (indirect) append(out, "]");
        break;
    }
    // The padded name is the whole line for these instructions.
    default: // inherent
        break;
    }
    // For indexed operands this includes the offset bytes found from the postbyte, so pc plus the
    // result is the address of the next instruction.
    return size;
}
