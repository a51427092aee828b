// The handlers of opcode lines 0-4, family by family, as tables of cases.
#include "cpu/m68000/tests/m68k/cpucase.h"

namespace {

// Runs short instruction sequences, nearly all of them one instruction long, and compares the
// machine afterwards with a table row. A row gives, in order, a name, the code words, registers
// and memory before, registers and memory after, then optionally the exception vector (-1 for
// none), the number of instructions and the start address. run_table hands each row to check_case.
// What a row leaves out starts as the expected values imply: PC 0x1000, A7 0x8000, USP 0x7000 and
// SR 0x2700.
constexpr uint32_t X_ = 0x10, N_ = 0x08, Z_ = 0x04, V_ = 0x02, C_ = 0x01;
// Supervisor mode with mask 7 plus the given flags, so sup(Z_ | C_) is 0x2705.
constexpr uint32_t sup(uint32_t ccr) { return 0x2700 | ccr; }

void run_table(const std::vector<Case>& rows) {
    for (const Case& c : rows) check_case(c);
}

// (mode, registers, extension words) -> (address, PC advance, register after),
// seen through LEA where no step is involved and through MOVE where it is.
TEST(Handlers, Addressing) {
    // Byte steps on A7 are 2, which keeps the stack even: 0x8000 - 2 = 0x7FFE. Addresses are cut
    // to 24 bits on access only, so A0 = 0x00FFFFFC steps to 0x01000000 and the next read lands on
    // address 0. An index word counts as brief even with bit 8 set: 0x0104 adds D0.W (0xFFFE, -2)
    // and 4 to 0x3000, giving 0x3002. In the privileged row the trap comes before the operand, so
    // A0 does not step, and the six-byte frame holds the instruction's own address, 0x1000.
    run_table({
        {"MOVE.B D0,-(A7) steps A7 by 2", {0x1F00}, {{D0, 0x5A}}, {}, {{A7, 0x7FFE}}, {{0x7FFE, 0x5A, 1}}},
        {"MOVE.B (A7)+,D0 steps A7 by 2", {0x101F}, {}, {{0x8000, 0x77, 1}}, {{A7, 0x8002}, {D0, 0x77}}, {}},
        {"MOVE.B (A0)+,D0 steps A0 by 1", {0x1018}, {{A0, 0x3000}}, {{0x3000, 0x66, 1}}, {{A0, 0x3001}, {D0, 0x66}}, {}},
        {"MOVE.W -(A0),D0 steps by 2", {0x3020}, {{A0, 0x3000}}, {{0x2FFE, 0x1234, 2}}, {{A0, 0x2FFE}, {D0, 0x1234}}, {}},
        {"MOVE.L -(A0),D0 steps by 4", {0x2020}, {{A0, 0x3000}}, {{0x2FFC, 0xCAFEF00D, 4}}, {{A0, 0x2FFC}, {D0, 0xCAFEF00D}}, {}},
        {"(An) long", {0x2010}, {{A0, 0x3000}}, {{0x3000, 0x01020304, 4}}, {{D0, 0x01020304}, {PC, 0x1002}}, {}},
        {"absw 0xFFFE addresses 0xFFFFFE", {0x1038, 0xFFFE}, {}, {{0xFFFFFE, 0x42, 1}}, {{D0, 0x42}, {PC, 0x1004}}, {}},
        {"absl 0x12345678 addresses 0x345678", {0x1039, 0x1234, 0x5678}, {}, {{0x345678, 0x24, 1}}, {{D0, 0x24}, {PC, 0x1006}}, {}},
        {"(An)+ past 0xFFFFFF keeps its carry, the next access wraps",
         {0x2018, 0x2210}, {{A0, 0x00FFFFFC}}, {{0xFFFFFC, 0xAABBCCDD, 4}, {0x000000, 0x00008000, 4}},
         {{A0, 0x01000000}, {D0, 0xAABBCCDD}, {D1, 0x00008000}}, {}, -1, 2},
        {"(d16,PC) base is its extension word", {0x41FA, 0xFFFE}, {}, {}, {{A0, 0x1000}, {PC, 0x1004}}, {}},
        {"(d16,An) sign-extends", {0x41E8, 0x8000}, {{A0, 0x00010000}}, {}, {{A0, 0x00008000}}, {}},
        {"brief index F8FC adds the whole A7 and -4", {0x41F1, 0xF8FC}, {{A1, 0x3000}}, {}, {{A0, 0x3000 + 0x8000 - 4}, {PC, 0x1004}}, {}},
        {"brief index 0104 adds D0.W and 4, bit 8 ignored", {0x41F1, 0x0104}, {{A1, 0x3000}, {D0, 0x0001FFFE}}, {}, {{A0, 0x3002}}, {}},
        {"(d8,PC,Xn) base is its extension word", {0x41FB, 0x1002}, {{D1, 0x10}}, {}, {{A0, 0x1002 + 2 + 0x10}}, {}},
        {"byte immediate is the low byte", {0x103C, 0x12FF}, {}, {}, {{D0, 0xFF}, {PC, 0x1004}}, {}},
        {"long immediate takes two words", {0x203C, 0x1234, 0x5678}, {}, {}, {{D0, 0x12345678}, {PC, 0x1006}}, {}},
        {"a word written to D3 keeps bits 31-16", {0x363C, 0x1234}, {{D3, 0xAAAAAAAA}}, {}, {{D3, 0xAAAA1234}}, {}},
        {"MOVEA.W #0x8000 sign-extends and keeps the flags", {0x307C, 0x8000}, {{SR, sup(Z_ | C_)}}, {}, {{A0, 0xFFFF8000}, {SR, sup(Z_ | C_)}}, {}},
        {"a word at an odd address is read from there", {0x3010}, {{A0, 0x3001}}, {{0x3001, 0xBEEF, 2}}, {{D0, 0xBEEF}}, {}},
        {"privileged with (An)+ in user mode touches nothing", {0x46D8}, {{SR, 0x0000}, {A0, 0x3000}, {A7, 0x7000}, {ISP, 0x8000}},
         {}, {{A0, 0x3000}, {A7, 0x8000 - 6}, {USP, 0x7000}}, {{0x8000 - 6, 0x0000, 2}, {0x8000 - 4, 0x1000, 4}}, 8},
    });
}

// Every source mode at every size, through MOVE <ea>,D0 with A2 and A7 as the
// address register: the operand found, the PC advance and the register after.
TEST(Handlers, AddressingModesBySize) {
    struct Size {
        uint16_t base;
        int bytes;
        uint32_t marker;
    };
    // In a MOVE opcode the size field is 1 for byte, 3 for word and 2 for long, hence the order of
    // the bases.
    const Size sizes[] = {{0x1000, 1, 0x5A}, {0x3000, 2, 0x5AA5}, {0x2000, 4, 0x5AA5C33C}};
    std::vector<Case> rows;
    for (const Size& z : sizes) {
        for (unsigned an : {2u, 7u}) {
            const int areg = A0 + static_cast<int>(an);
            // Only the byte size separates A7 from A2: 2 against 1.
            const uint32_t step = z.bytes == 1 ? (an == 7 ? 2 : 1) : static_cast<uint32_t>(z.bytes);
            struct Mode {
                const char* name;
                unsigned field; // mode << 3 | register
                std::vector<uint16_t> ext;
                uint32_t addr;   // where the operand is read, 0: not from memory
                uint32_t an_after;
            };
            // Built inside the loops because the register field and the stepped address depend on
            // an and step. With An = 0x3000 and D3 = 0x10, 0x3804 means D3.L + 4 and gives 0x3014,
            // while 0x3004 from the PC gives 0x1002 + 0x10 + 4 = 0x1016.
            const Mode modes[] = {
                {"Aind", 2u << 3 | an, {}, 0x3000, 0x3000},
                {"Aipi", 3u << 3 | an, {}, 0x3000, 0x3000 + step},
                {"Apdi", 4u << 3 | an, {}, 0x3000 - step, 0x3000 - step},
                {"Ad16", 5u << 3 | an, {0xFFF0}, 0x2FF0, 0x3000},
                {"Ad8r", 6u << 3 | an, {0x3804}, 0x3014, 0x3000},
                {"absw", 0x38, {0x4000}, 0x4000, 0x3000},
                {"absl", 0x39, {0x0012, 0x3456}, 0x123456, 0x3000},
                {"PC16", 0x3A, {0x0100}, 0x1102, 0x3000},
                {"PC8r", 0x3B, {0x3004}, 0x1016, 0x3000},
            };
            for (const Mode& m : modes) {
                Case c;
                c.what = std::string(m.name) + " size " + std::to_string(z.bytes) + " A" + std::to_string(an);
                // The source mode and register fill the low six bits; the destination bits stay
                // zero, which selects D0.
                c.code = {static_cast<uint16_t>(z.base | m.field)};
                c.code.insert(c.code.end(), m.ext.begin(), m.ext.end());
                c.regs = {{areg, 0x3000}, {D3, 0x10}};
                c.mem = {{m.addr, z.marker, z.bytes}};
                // For byte and word the whole of D0 equals the marker only because D0 is not
                // listed above and starts at zero.
                c.want = {{D0, z.marker}, {PC, 0x1002 + 2 * static_cast<uint32_t>(m.ext.size())}, {areg, m.an_after}};
                rows.push_back(c);
            }
        }
        Case imm{"Immd size " + std::to_string(z.bytes), {static_cast<uint16_t>(z.base | 0x3C)}, {}, {}, {}, {}};
        // The byte case puts 0xFF above the marker, 0xFF5A, to show that the high half of the
        // extension word is ignored.
        if (z.bytes == 4) imm.code.insert(imm.code.end(), {0x5AA5, 0xC33C});
        else imm.code.push_back(static_cast<uint16_t>(z.marker | (z.bytes == 1 ? 0xFF00 : 0)));
        // Counts the extension words from the code, so it has to come after they are appended.
        imm.want = {{D0, z.marker}, {PC, 0x1002 + 2 * static_cast<uint32_t>(imm.code.size() - 1)}};
        rows.push_back(imm);
        // The 0xFF in the top byte of D1 must reach D0 only for a long: 0xFF000000 | 0x5AA5C33C =
        // 0xFFA5C33C, but 0x5A for a byte.
        rows.push_back({"Dreg size " + std::to_string(z.bytes), {static_cast<uint16_t>(z.base | 0x01)},
                        {{D1, 0xFF000000 | z.marker}}, {}, {{D0, z.bytes == 4 ? 0xFF000000 | z.marker : z.marker}, {PC, 0x1002}}, {}});
        // A byte move from an address register is an undefined opcode, covered in the Move test as
        // vector 4.
        if (z.bytes > 1)
            rows.push_back({"Areg size " + std::to_string(z.bytes), {static_cast<uint16_t>(z.base | 0x0A)},
                            {{A2, 0xFF000000 | z.marker}}, {}, {{D0, z.bytes == 4 ? 0xFF000000 | z.marker : z.marker}}, {}});
    }
    run_table(rows);
}

// Any instruction that writes SR can clear S, and the stack pointers must then change over in the
// same step: A7 is saved in ISP and USP is loaded into A7. The opposite change cannot come from
// such a write, since in user mode it traps with vector 8 before its operand is read or SR is
// touched. CCR forms and MOVE from SR are not privileged, so they run in user mode.
TEST(Handlers, StatusRegister) {
    // Only the bits in 0xA71F are stored, which is why 0xFFFF reads back as 0xA71F and why 0x00E0
    // and 0x0800 leave no trace. A CCR write replaces the low byte alone: 0xA500 with 0xFF1F
    // becomes 0xA51F. ANDI #0xDFFF clears just bit 13, turning 0x2700 into 0x0700. A trap from
    // user mode builds its frame on the supervisor stack, with SR at 0x7FFA and PC at 0x7FFC.
    run_table({
        {"S 1->0 stores A7 into ISP and loads USP", {0x46FC, 0x0000}, {}, {}, {{SR, 0x0000}, {ISP, 0x8000}, {A7, 0x7000}}, {}},
        {"S 0->1 is not reachable by a move; S stays 1: no swap", {0x46FC, 0x2000}, {}, {}, {{SR, 0x2000}, {A7, 0x8000}, {USP, 0x7000}}, {}},
        {"MOVE to CCR keeps the high byte", {0x44C0}, {{D0, 0xFF1F}, {SR, 0xA500}}, {}, {{SR, 0xA51F}}, {}},
        {"ORI to CCR keeps the high byte", {0x003C, 0x0001}, {{SR, 0x2300}}, {}, {{SR, 0x2301}}, {}},
        {"ORI #0x00E0,CCR stores nothing in bits 7-5", {0x003C, 0x00E0}, {{SR, 0x2700}}, {}, {{SRWORD, 0x2700}}, {}},
        {"ORI #0x0800,SR changes nothing", {0x007C, 0x0800}, {{SR, 0x2300}}, {}, {{SRWORD, 0x2300}, {SR, 0x2300}}, {}},
        {"MOVE #0xFFFF,SR then MOVE from SR reads 0xA71F", {0x46FC, 0xFFFF, 0x40C0}, {}, {}, {{D0, 0xA71F}}, {}, -1, 2},
        {"ANDI #0xDFFF,SR leaves supervisor mode", {0x027C, 0xDFFF}, {{A7, 0x00FF0000}, {USP, 0x1000}}, {},
         {{SR, 0x0700}, {ISP, 0x00FF0000}, {A7, 0x1000}}, {}},
        {"ORI #0x0700,SR sets the mask", {0x007C, 0x0700}, {{SR, 0x2000}}, {}, {{SR, 0x2700}}, {}},
        {"EORI #0x2000,SR leaves supervisor mode", {0x0A7C, 0x2000}, {}, {}, {{SR, 0x0700}, {A7, 0x7000}}, {}},
        {"ORI #imm,SR in user mode traps at its opcode", {0x007C, 0x0700}, {{SR, 0x0000}, {A7, 0x7000}, {ISP, 0x8000}}, {},
         {{PC, vec(8)}, {USP, 0x7000}}, {{0x7FFA, 0x0000, 2}, {0x7FFC, 0x1000, 4}}, 8},
        {"ORI #imm,CCR runs in user mode", {0x003C, 0x0004}, {{SR, 0x0000}}, {}, {{SR, 0x0004}}, {}},
        {"ANDI #0xFF00,CCR clears all five", {0x023C, 0xFF00}, {{SR, sup(0x1F)}}, {}, {{SR, sup(0)}}, {}},
        {"ANDI #0x001F,CCR changes nothing", {0x023C, 0x001F}, {{SR, sup(0x15)}}, {}, {{SR, sup(0x15)}}, {}},
        {"EORI #0x001F,CCR inverts all five", {0x0A3C, 0x001F}, {{SR, sup(0x15)}}, {}, {{SR, sup(0x0A)}}, {}},
        {"MOVE from SR in user mode", {0x40C0}, {{SR, 0x0015}, {D0, 0xFFFFFFFF}}, {}, {{D0, 0xFFFF0015}}, {}},
        {"MOVE from SR to -(A0) steps by 2", {0x40E0}, {{A0, 0x3000}}, {}, {{A0, 0x2FFE}}, {{0x2FFE, 0x2700, 2}}},
        {"MOVE to SR #0x0700 switches to user mode", {0x46FC, 0x0700}, {}, {}, {{SR, 0x0700}, {ISP, 0x8000}, {A7, 0x7000}}, {}},
        {"MOVE to SR (d16,A0) in user mode reads nothing", {0x46E8, 0x0010}, {{SR, 0x0000}, {A7, 0x7000}, {ISP, 0x8000}}, {},
         {{USP, 0x7000}}, {{0x7FFC, 0x1000, 4}}, 8},
        {"MOVE to SR with the same S swaps nothing", {0x46FC, 0x2300}, {}, {}, {{SR, 0x2300}, {A7, 0x8000}, {USP, 0x7000}}, {}},
    });
}

// MOVE sets N and Z from the moved value, clears V and C and leaves X. A byte or word destination
// register keeps its upper bits. The source is finished, including its step and its extension
// words, before the destination address is formed, and several rows use one register on both sides
// to hold that order in place.
TEST(Handlers, Move) {
    // With (A0)+,(A0)+ the read is at 0x3000, the write at 0x3004 and A0 ends at 0x3008. MOVE.L
    // A0,-(A0) stores 0x3000, the value before the decrement, and MOVEA.L (A0)+,A0 lets the loaded
    // value replace the stepped one. (A7)+,-(A7) goes up 2 and down 2, writing back to 0x8000. In
    // the indexed row the source takes the first extension word, 0x3000 + 0x100 + 2 = 0x3102, and
    // the destination the second. Undefined opcodes stack their own address, 0x1000.
    run_table({
        {"MOVE.B D1,D0", {0x1001}, {{D1, 0x80}, {D0, 0xFFFFFFFF}, {SR, sup(X_ | Z_ | V_ | C_)}}, {}, {{D0, 0xFFFFFF80}, {SR, sup(X_ | N_)}}, {}},
        {"MOVE.W #0,D0", {0x303C, 0x0000}, {{D0, 0x12345678}, {SR, sup(N_ | V_ | C_)}}, {}, {{D0, 0x12340000}, {SR, sup(Z_)}}, {}},
        {"MOVE.L #0x80000000,D0", {0x203C, 0x8000, 0x0000}, {}, {}, {{D0, 0x80000000}, {SR, sup(N_)}}, {}},
        {"MOVE.B #0x1234 moves 0x34", {0x103C, 0x1234}, {}, {}, {{D0, 0x34}}, {}},
        {"MOVEA.L (A0)+,A0 keeps the loaded value", {0x2058}, {{A0, 0x3000}}, {{0x3000, 0xDEADBEEF, 4}}, {{A0, 0xDEADBEEF}}, {}},
        {"MOVE.L (A0)+,(A0)+", {0x20D8}, {{A0, 0x3000}}, {{0x3000, 0x11223344, 4}}, {{A0, 0x3008}}, {{0x3004, 0x11223344, 4}}},
        {"MOVE.L A0,-(A0)", {0x2108}, {{A0, 0x3000}}, {}, {{A0, 0x2FFC}}, {{0x2FFC, 0x3000, 4}}},
        {"MOVE.B (A7)+,-(A7)", {0x1F1F}, {}, {{0x8000, 0x5A, 1}}, {{A7, 0x8000}}, {{0x8000, 0x5A, 1}}},
        {"MOVE.B D0,(A0)+", {0x10C0}, {{A0, 0x3000}, {D0, 0x99}}, {}, {{A0, 0x3001}}, {{0x3000, 0x99, 1}}},
        {"MOVE.B D0,(A7)+", {0x1EC0}, {{D0, 0x99}}, {}, {{A7, 0x8002}}, {{0x8000, 0x99, 1}}},
        {"MOVE.W (d16,PC),D0 at 0x2000", {0x303A, 0x0010}, {}, {{0x2012, 0x4321, 2}}, {{D0, 0x4321}}, {}, -1, 1, 0x2000},
        {"MOVE.L D0,(xxx).L", {0x23C0, 0xAB12, 0x3456}, {{D0, 0xFEEDFACE}}, {}, {{PC, 0x1006}}, {{0x123456, 0xFEEDFACE, 4}}},
        {"MOVE.W D0,(xxx).W 0x8000", {0x31C0, 0x8000}, {{D0, 0x7777}}, {}, {}, {{0xFF8000, 0x7777, 2}}},
        {"MOVE.B #imm,(xxx).L takes the immediate first", {0x13FC, 0x00AB, 0x0012, 0x3456}, {}, {}, {{PC, 0x1008}}, {{0x123456, 0xAB, 1}}},
        {"MOVE.W (d8,A0,D1.L),(d16,A1)", {0x3370, 0x1802, 0x0010}, {{A0, 0x3000}, {D1, 0x100}, {A1, 0x4000}}, {{0x3102, 0xABCD, 2}},
         {{PC, 0x1006}}, {{0x4010, 0xABCD, 2}}},
        {"MOVE.B An,D0 is undefined", {0x1008}, {}, {}, {{PC, vec(4)}}, {{0x7FFC, 0x1000, 4}}, 4},
        {"MOVE.W to mode 7 register 7 is undefined", {0x3FC0}, {}, {}, {}, {}, 4},
    });
}

TEST(Handlers, Immediate) {
    // ORI, ANDI and EORI clear V and C and keep X. ADDI and SUBI copy the carry or borrow into X,
    // while CMPI leaves X and the operand alone: 0 - 1 gives N and C, and X stays as it was.
    // Signed overflow is checked at the edges: 0x7F + 1 = 0x80 sets N and V, 0x80 - 1 = 0x7F sets
    // V only. The word carry 0xFFFF + 1 must not spill into the upper half, so 0x1234FFFF becomes
    // 0x12340000.
    run_table({
        {"ORI.B ignores the high byte", {0x0000, 0xAB80}, {{D0, 0x12345601}, {SR, sup(X_)}}, {}, {{D0, 0x12345681}, {SR, sup(X_ | N_)}}, {}},
        {"EORI.L to zero", {0x0A81, 0xFFFF, 0xFFFF}, {{D1, 0xFFFFFFFF}}, {}, {{D1, 0}, {SR, sup(Z_)}}, {}},
        {"ANDI.W #0,(A0)", {0x0250, 0x0000}, {{A0, 0x3000}}, {{0x3000, 0x8234, 2}}, {{SR, sup(Z_)}}, {{0x3000, 0, 2}}},
        {"ADDI.B overflow", {0x0600, 0x0001}, {{D0, 0x7F}}, {}, {{D0, 0x80}, {SR, sup(N_ | V_)}}, {}},
        {"ADDI.W carry", {0x0640, 0x0001}, {{D0, 0x1234FFFF}}, {}, {{D0, 0x12340000}, {SR, sup(X_ | Z_ | C_)}}, {}},
        {"SUBI.L borrow", {0x0480, 0x0000, 0x0001}, {{D0, 0}}, {}, {{D0, 0xFFFFFFFF}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"SUBI.B overflow", {0x0400, 0x0001}, {{D0, 0x80}}, {}, {{D0, 0x7F}, {SR, sup(V_)}}, {}},
        {"CMPI.W equal keeps X and D0", {0x0C40, 0x0005}, {{D0, 0xFFFF0005}, {SR, sup(X_ | N_ | V_ | C_)}}, {}, {{D0, 0xFFFF0005}, {SR, sup(X_ | Z_)}}, {}},
        {"CMPI.B #1 against 0", {0x0C00, 0x0001}, {{SR, sup(X_)}}, {}, {{SR, sup(X_ | N_ | C_)}}, {}},
        {"CMPI.B #imm,(d16,PC) bases on the second word", {0x0C3A, 0x0042, 0x0010}, {}, {{0x1014, 0x42, 1}}, {{SR, sup(Z_)}, {PC, 0x1006}}, {}},
        {"CMPI.L #imm,(d16,PC) bases on the third word", {0x0CBA, 0x0000, 0x0007, 0x0010}, {}, {{0x1016, 7, 4}}, {{SR, sup(Z_)}, {PC, 0x1008}}, {}},
        {"ADDI.B #1,-(A7)", {0x0627, 0x0001}, {}, {{0x7FFE, 0x41, 1}}, {{A7, 0x7FFE}}, {{0x7FFE, 0x42, 1}}},
        {"SUBI.W #1,(A0)+", {0x0458, 0x0001}, {{A0, 0x2000}}, {{0x2000, 0x0100, 2}}, {{A0, 0x2002}}, {{0x2000, 0x00FF, 2}}},
        {"SUBI.L #imm,(xxx).L order", {0x04B9, 0x0000, 0x0001, 0x0000, 0x3000}, {}, {{0x3000, 5, 4}}, {{PC, 0x100A}}, {{0x3000, 4, 4}}},
    });
}

// Z reports the bit as it was before the change, and no other flag moves. The bit number wraps at
// 32 for a data register and at 8 for memory: 33 tests bit 1 of D0, 9 sets bit 1 of a byte (0x02),
// and 8 clears bit 0 (0xFF to 0xFE). Memory operands are bytes, so A7 steps by 2.
TEST(Handlers, BitsAndMovep) {
    // BTST accepts an immediate as its data: bit 4 of 0xF0 is set, so Z clears, while bit 4 of
    // 0xEF is clear, so Z sets. MOVEP moves its bytes high first to every second address, so the
    // long goes to 0x3000, 0x3002, 0x3004 and 0x3006 while 0x3001 stays 0. Its addresses are cut
    // to 24 bits one by one: the byte after 0xFFFFFE comes from address 0.
    run_table({
        {"BTST D1,D0 takes the number mod 32", {0x0300}, {{D1, 33}, {D0, 2}, {SR, sup(Z_)}}, {}, {{SR, sup(0)}}, {}},
        {"BSET D1,(A0) takes it mod 8", {0x03D0}, {{D1, 9}, {A0, 0x3000}}, {}, {{SR, sup(Z_)}}, {{0x3000, 0x02, 1}}},
        {"BCHG #31,D0", {0x0840, 0x001F}, {{D0, 0x80000000}}, {}, {{D0, 0}, {SR, sup(0)}}, {}},
        {"BCLR #8,(A0) clears bit 0", {0x0890, 0x0008}, {{A0, 0x3000}}, {{0x3000, 0xFF, 1}}, {}, {{0x3000, 0xFE, 1}}},
        {"BTST #imm word 0x0105 tests bit 5", {0x0800, 0x0105}, {{D0, 0x20}, {SR, sup(Z_)}}, {}, {{SR, sup(0)}}, {}},
        {"BTST D0,#imm tests the low byte", {0x013C, 0x12F0}, {{D0, 4}, {SR, sup(Z_)}}, {}, {{SR, sup(0)}, {PC, 0x1004}}, {}},
        {"BTST #n,#imm takes the number, then the data", {0x083C, 0x0004, 0x00EF}, {}, {}, {{SR, sup(Z_)}, {PC, 0x1006}}, {}},
        {"BSET D0,-(A7) steps A7 by 2", {0x01E7}, {{D0, 0}}, {}, {{A7, 0x7FFE}}, {{0x7FFE, 0x01, 1}}},
        {"BSET D0,(A0)+ steps A0 by 1", {0x01D8}, {{D0, 0}, {A0, 0x3000}}, {}, {{A0, 0x3001}}, {}},
        {"BSET #3,(d16,PC) writes back", {0x08FA, 0x0003, 0x0010}, {}, {{0x1014, 0x01, 1}}, {{PC, 0x1006}}, {{0x1014, 0x09, 1}}},
        {"bit instructions keep N, V, C and X", {0x01C0}, {{D0, 0}, {SR, sup(X_ | N_ | V_ | C_)}}, {}, {{SR, sup(X_ | N_ | Z_ | V_ | C_)}, {D0, 1}}, {}},
        {"MOVEP.W (0xFFFE,A0),D0", {0x0108, 0xFFFE}, {{A0, 0x3000}, {D0, 0xAAAA5555}}, {{0x2FFE, 0x12, 1}, {0x3000, 0x34, 1}}, {{D0, 0xAAAA1234}}, {}},
        {"MOVEP.L D0,(0,A0)", {0x01C8, 0x0000}, {{A0, 0x3000}, {D0, 0x11223344}}, {},
         {}, {{0x3000, 0x11, 1}, {0x3002, 0x22, 1}, {0x3004, 0x33, 1}, {0x3006, 0x44, 1}, {0x3001, 0, 1}}},
        {"MOVEP masks each byte address", {0x0108, 0x0000}, {{A0, 0x00FFFFFE}}, {{0xFFFFFE, 0xAB, 1}, {0x000000, 0x00, 1}}, {{D0, 0xAB00}}, {}},
        {"BCHG on Immd is undefined", {0x087C, 0x0001}, {}, {}, {}, {}, 4},
    });
}

// NEGX and NBCD only ever clear Z, so a chain over several operands ends with Z set only if every
// part was zero; a zero result leaves Z as it was. NEG sets Z from its own result. TAS takes its
// flags from the old byte and then sets bit 7, so 0 gives Z and stores 0x80.
TEST(Handlers, SingleOperand) {
    // NEGX.B computes 0 - D0 - X: for 0x80 that is 0x80 with overflow, but with X set it is 0x7F
    // and V stays clear. NBCD does the same in decimal, so 0 with X and 1 without both give 0x99
    // with a borrow, 0x10 gives 0x90, and V keeps its old value. EXT.W changes only the low word,
    // while SWAP takes N from bit 31 of the swapped long. The byte forms on A7 again step by 2,
    // and on A6 by 1.
    run_table({
        {"NEGX.B 0 with X", {0x4000}, {{D0, 0}, {SR, sup(X_ | Z_)}}, {}, {{D0, 0xFF}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"NEGX.L 0 without X keeps Z", {0x4080}, {{D0, 0}, {SR, sup(Z_)}}, {}, {{D0, 0}, {SR, sup(Z_)}}, {}},
        {"NEGX.B 0x80", {0x4000}, {{D0, 0x80}}, {}, {{D0, 0x80}, {SR, sup(X_ | N_ | V_ | C_)}}, {}},
        {"NEGX.B 0x80 with X", {0x4000}, {{D0, 0x80}, {SR, sup(X_)}}, {}, {{D0, 0x7F}, {SR, sup(X_ | C_)}}, {}},
        {"NEG.W 0x8000", {0x4440}, {{D0, 0x8000}}, {}, {{D0, 0x8000}, {SR, sup(X_ | N_ | V_ | C_)}}, {}},
        {"NEG.B 0", {0x4400}, {{D0, 0}, {SR, sup(X_)}}, {}, {{SR, sup(Z_)}}, {}},
        {"CLR.L (A0)", {0x4290}, {{A0, 0x3000}}, {{0x3000, 0xFFFFFFFF, 4}}, {{SR, sup(Z_)}}, {{0x3000, 0, 4}}},
        {"TAS 0x80", {0x4AD0}, {{A0, 0x3000}, {SR, sup(Z_ | V_ | C_)}}, {{0x3000, 0x80, 1}}, {{SR, sup(N_)}}, {{0x3000, 0x80, 1}}},
        {"TAS 0", {0x4AD0}, {{A0, 0x3000}}, {}, {{SR, sup(Z_)}}, {{0x3000, 0x80, 1}}},
        {"TST.W A0 tests the low word", {0x4A48}, {{A0, 0x12348000}}, {}, {{SR, sup(N_)}}, {}},
        {"TST.B #imm", {0x4A3C, 0x12FF}, {}, {}, {{SR, sup(N_)}, {PC, 0x1004}}, {}},
        {"NBCD 0", {0x4800}, {{D0, 0}, {SR, sup(Z_ | V_)}}, {}, {{D0, 0}, {SR, sup(Z_ | V_)}}, {}},
        {"NBCD 0 with X", {0x4800}, {{D0, 0}, {SR, sup(X_)}}, {}, {{D0, 0x99}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"NBCD 1", {0x4800}, {{D0, 0x01}}, {}, {{D0, 0x99}, {SR, sup(X_ | N_ | C_)}}, {}},
        {"NBCD 0x99", {0x4800}, {{D0, 0x99}}, {}, {{D0, 0x01}, {SR, sup(X_ | C_)}}, {}},
        {"NBCD 0x10", {0x4800}, {{D0, 0x10}, {SR, sup(V_)}}, {}, {{D0, 0x90}, {SR, sup(X_ | N_ | V_ | C_)}}, {}},
        {"EXT.W", {0x4880}, {{D0, 0x12345680}}, {}, {{D0, 0x1234FF80}, {SR, sup(N_)}}, {}},
        {"EXTB.L", {0x49C0}, {{D0, 0x00000080}}, {}, {{D0, 0xFFFFFF80}, {SR, sup(N_)}}, {}},
        {"EXT.L", {0x48C0}, {{D0, 0x0000FFFF}}, {}, {{D0, 0xFFFFFFFF}, {SR, sup(N_)}}, {}},
        {"SWAP", {0x4840}, {{D0, 0x00008000}}, {}, {{D0, 0x80000000}, {SR, sup(N_)}}, {}},
        {"NEG.B -(A7) steps 2", {0x4427}, {}, {}, {{A7, 0x7FFE}}, {}},
        {"NOT.B (A7)+ steps 2", {0x461F}, {}, {}, {{A7, 0x8002}}, {{0x8000, 0xFF, 1}}},
        {"NEG.B -(A6) steps 1", {0x4426}, {{A6, 0x3000}}, {}, {{A6, 0x2FFF}}, {}},
        {"TST.B An is undefined", {0x4A08}, {}, {}, {}, {}, 4},
        {"0x42C0 is undefined", {0x42C0}, {}, {}, {}, {}, 4},
        {"ILLEGAL", {0x4AFC}, {}, {}, {}, {{0x7FFC, 0x1000, 4}}, 4},
    });
}

// CHK traps with vector 6 when the register is below zero or above the bound, and equality passes.
// N is set for the negative case and cleared for the high one; a value in range leaves the flags
// alone. The stacked PC is the next instruction, so an immediate bound moves it from 0x1002 to
// 0x1004.
TEST(Handlers, ChkLeaPea) {
    // The size decides the outcome: 0x00010000 exceeds 0x0000FFFF as a long, but its low word is 0
    // and passes CHK.W. LEA keeps the full 32-bit sum, 0x00FFFFFF + 0x7FFE = 0x01007FFD. PEA forms
    // the address before it lowers A7, so (A7) pushes 0x8000 and 4(A7) pushes 0x8004, both at
    // 0x7FFC.
    run_table({
        {"CHK.W negative", {0x4181}, {{D0, 0xFFFF}, {D1, 10}}, {}, {{SR, sup(N_)}}, {{0x7FFC, 0x1002, 4}}, 6},
        {"CHK.W above", {0x4181}, {{D0, 5}, {D1, 4}, {SR, sup(N_)}}, {}, {{SR, sup(0)}}, {}, 6},
        {"CHK.W at the bound", {0x4181}, {{D0, 4}, {D1, 4}, {SR, sup(N_ | Z_)}}, {}, {{SR, sup(N_ | Z_)}}, {}},
        {"CHK.W zero and zero", {0x4181}, {{D0, 0}, {D1, 0}}, {}, {}, {}},
        {"CHK.L compares all 32 bits", {0x4101}, {{D0, 0x00010000}, {D1, 0x0000FFFF}}, {}, {{SR, sup(0)}}, {}, 6},
        {"CHK.W compares the low word", {0x4181}, {{D0, 0x00010000}, {D1, 0x10}}, {}, {}, {}},
        {"CHK.W #imm stacks the next address", {0x41BC, 0x0003}, {{D0, 4}}, {}, {}, {{0x7FFC, 0x1004, 4}}, 6},
        {"LEA does not mask", {0x41E8, 0x7FFE}, {{A0, 0x00FFFFFF}}, {}, {{A0, 0x01007FFD}}, {}},
        {"LEA -2(PC)", {0x43FA, 0xFFFE}, {}, {}, {{A1, 0x1000}}, {}},
        {"PEA (A7) pushes the old A7", {0x4857}, {}, {}, {{A7, 0x7FFC}}, {{0x7FFC, 0x8000, 4}}},
        {"PEA 4(A7)", {0x486F, 0x0004}, {}, {}, {{A7, 0x7FFC}}, {{0x7FFC, 0x8004, 4}}},
    });
}

// For -(An) the mask runs backwards, bit 15 for D0 down to bit 0 for A7; elsewhere bit 0 is D0 and
// bit 8 is A0. So 0x0080 with -(A0) and 0x0101 with (A0)+ both include A0. Either way the lowest
// register ends at the lowest address. The mask word comes before the address extension, so 8(PC)
// is 0x1004 + 8 = 0x100C.
TEST(Handlers, Movem) {
    // Fifteen longs take 60 bytes: 0x9000 - 0x3C = 0x8FC4, with D0 there and A6 at 0x8FFC. A
    // listed base register is stored with its initial value, and after (A0)+ the final address
    // 0x3004 wins over the loaded 0x1234. In the indexed row the address 0x3000 + 0x10 + 4 is
    // formed once, before D0 and A0 are overwritten. Word loads are sign-extended to the whole
    // register, and an empty mask moves nothing and does not step.
    run_table({
        {"MOVEM.L D0-D7/A0-A6,-(A7)", {0x48E7, 0xFFFE}, {{A7, 0x9000}, {D0, 0xD0D0D0D0}, {A6, 0xA6A6A6A6}}, {},
         {{A7, 0x8FC4}}, {{0x8FFC, 0xA6A6A6A6, 4}, {0x8FC4, 0xD0D0D0D0, 4}}},
        {"MOVEM.W A0,-(A0) stores the initial A0", {0x48A0, 0x0080}, {{A0, 0x3000}}, {}, {{A0, 0x2FFE}}, {{0x2FFE, 0x3000, 2}}},
        {"MOVEM.W (A0)+,D0/A0", {0x4C98, 0x0101}, {{A0, 0x3000}}, {{0x3000, 0x8001, 2}, {0x3002, 0x1234, 2}},
         {{D0, 0xFFFF8001}, {A0, 0x3004}}, {}},
        {"MOVEM.W (A0),D1 fills all 32 bits", {0x4C90, 0x0002}, {{A0, 0x3000}, {D1, 0xFFFFFFFF}}, {{0x3000, 0x7FFF, 2}}, {{D1, 0x7FFF}}, {}},
        {"MOVEM.L empty mask", {0x4CD8, 0x0000}, {{A0, 0x3000}}, {}, {{A0, 0x3000}, {PC, 0x1004}}, {}},
        {"MOVEM.L empty mask to -(A0)", {0x48E0, 0x0000}, {{A0, 0x3000}}, {}, {{A0, 0x3000}, {PC, 0x1004}}, {}},
        {"MOVEM.L 8(PC),D0", {0x4CFA, 0x0001, 0x0008}, {}, {{0x100C, 0x12345678, 4}}, {{D0, 0x12345678}, {PC, 0x1006}}, {}},
        {"MOVEM.L (d8,A0,D0.W),D0/A0 uses the old A0 and D0", {0x4CF0, 0x0101, 0x0004}, {{A0, 0x3000}, {D0, 0x10}},
         {{0x3014, 0x11111111, 4}, {0x3018, 0x22222222, 4}}, {{D0, 0x11111111}, {A0, 0x22222222}}, {}},
        {"MOVEM.W D0/D1,(xxx).W", {0x48B8, 0x0003, 0x3000}, {{D0, 0xAAAA1111}, {D1, 0x2222}}, {}, {}, {{0x3000, 0x11112222, 4}}},
    });
}

// The order of reading, pushing and swapping stacks is what matters here. JSR (A7) takes its
// target, 0x8000, before the push lowers A7. RTE pops all six bytes from the supervisor stack,
// leaving ISP at 0x8006, and only then does the popped SR switch A7 to USP. LINK A7 stores the
// already lowered pointer, and UNLK A7 keeps the long it read without adding 4. Rows with A7 near
// 0x1000 start at 0x6000, so stack and code do not meet.
TEST(Handlers, ProgramControl) {
    // TRAP #15 uses vector 32 + 15 = 47 and stacks the next address, while the privileged
    // instructions stack their own. LINK A6,#-8 pushes at 0x0FFC and ends with A7 = 0x0FFC - 8 =
    // 0x0FF4. RTD #8 drops the return address and 8 more bytes: 0x8000 + 4 + 8 = 0x800C. RTR takes
    // only the flags from its word, so S and the mask survive 0xFF00. JMP to 0xFF001000 fetches at
    // 0x001000, which is the same JMP again, so the second instruction leaves PC unchanged.
    run_table({
        {"TRAP #15", {0x4E4F}, {}, {}, {}, {{0x7FFC, 0x1002, 4}, {0x7FFA, 0x2700, 2}}, 47},
        {"LINK A6,#-8", {0x4E56, 0xFFF8}, {{A7, 0x1000}, {A6, 0x2000}}, {}, {{A6, 0x0FFC}, {A7, 0x0FF4}}, {{0x0FFC, 0x2000, 4}}, -1, 1, 0x6000},
        {"LINK A7,#0 stores the decremented A7", {0x4E57, 0x0000}, {{A7, 0x1000}}, {}, {{A7, 0x0FFC}}, {{0x0FFC, 0x0FFC, 4}}, -1, 1, 0x6000},
        {"UNLK A6", {0x4E5E}, {{A6, 0x0FFC}}, {{0x0FFC, 0x2000, 4}}, {{A7, 0x1000}, {A6, 0x2000}}, {}, -1, 1, 0x6000},
        {"UNLK A7 ends with the long read", {0x4E5F}, {{A7, 0x0FFC}}, {{0x0FFC, 0x3000, 4}}, {{A7, 0x3000}}, {}, -1, 1, 0x6000},
        {"MOVE A0,USP", {0x4E60}, {{A0, 0x1234}}, {}, {{USP, 0x1234}}, {}},
        {"MOVE USP,A7 loads the active stack pointer", {0x4E6F}, {}, {}, {{A7, 0x7000}}, {}},
        {"MOVE USP,A0 in user mode traps", {0x4E68}, {{SR, 0}, {A7, 0x7000}, {ISP, 0x8000}}, {}, {{A0, 0}}, {{0x7FFC, 0x1000, 4}}, 8},
        {"RESET does nothing", {0x4E70}, {}, {}, {{PC, 0x1002}, {SR, 0x2700}}, {}},
        {"STOP #0x2700", {0x4E72, 0x2700}, {}, {}, {{PC, 0x1004}, {SRWORD, 0x2700}, {PENDING, 0x10}}, {}},
        {"STOP #0 switches to the user stack", {0x4E72, 0x0000}, {}, {}, {{A7, 0x7000}, {ISP, 0x8000}, {SR, 0}}, {}},
        {"STOP in user mode leaves its word", {0x4E72, 0x2700}, {{SR, 0}, {A7, 0x7000}, {ISP, 0x8000}}, {}, {{PENDING, 0}}, {{0x7FFC, 0x1000, 4}}, 8},
        {"RTE to user mode", {0x4E73}, {}, {{0x8000, 0x0000, 2}, {0x8002, 0x3000, 4}}, {{PC, 0x3000}, {SR, 0}, {ISP, 0x8006}, {A7, 0x7000}}, {}},
        {"RTR keeps S and the mask", {0x4E77}, {{SR, sup(0x1F)}}, {{0x8000, 0xFF00, 2}, {0x8002, 0x3000, 4}}, {{PC, 0x3000}, {SR, 0x2700}, {A7, 0x8006}}, {}},
        {"RTD #8", {0x4E74, 0x0008}, {}, {{0x8000, 0x3000, 4}}, {{PC, 0x3000}, {A7, 0x800C}}, {}},
        {"RTS", {0x4E75}, {}, {{0x8000, 0x3000, 4}}, {{PC, 0x3000}, {A7, 0x8004}}, {}},
        {"TRAPV without V", {0x4E76}, {}, {}, {{PC, 0x1002}}, {}},
        {"TRAPV with V", {0x4E76}, {{SR, sup(V_)}}, {}, {}, {{0x7FFC, 0x1002, 4}}, 7},
        {"JSR (A7)", {0x4E97}, {}, {}, {{PC, 0x8000}, {A7, 0x7FFC}}, {{0x7FFC, 0x1002, 4}}},
        {"JSR d16(PC)", {0x4EBA, 0x0010}, {}, {}, {{PC, 0x1012}}, {{0x7FFC, 0x1004, 4}}},
        {"JMP (A0) keeps 32 bits and fetches at 24", {0x4ED0}, {{A0, 0xFF001000}}, {}, {{PC, 0xFF001000}}, {}, -1, 2},
        {"JMP (xxx).L", {0x4EF9, 0x0000, 0x3000}, {}, {}, {{PC, 0x3000}}, {}},
    });
}

} // namespace
