// The effective-address family: every ModRM form's offset, segment, cycles
// and displacement length.
#include "cpu/I86/state.h"
#include "cpu/I86/tests/cpu86.h"

namespace {
using namespace t86;

// One call of a GetEA entry: the registers and displacement bytes that go in, and the offset,
// segment, cycles and IP movement expected back.
struct EACase {
    int modrm;
    std::initializer_list<int> disp;
    uint16_t bx, bp, si, di;
    int prefix; // -1 none, else segment number
    uint16_t offset;
    int ip_advance;
    int cycles;
    int segment; // segment whose base is used
};

// No two register sums agree, so the offset alone tells which registers were added: 0x1040 can
// only be BX+DI and 0x2300 only BP+SI.
constexpr uint16_t BX_ = 0x1000, BP_ = 0x2000, SI_ = 0x0300, DI_ = 0x0040;

// Forms that use BP default to SS, but modrm 0x06 is a bare disp16 and stays with DS. A disp8 is
// sign-extended: 0xFE with SI = 0x0010 gives 0x0010 - 2 = 0x000E.
const EACase ea_cases[] = {
    // mod 0
    {0x00, {}, BX_, BP_, SI_, DI_, -1, 0x1300, 0, 7, i86::DS},
    {0x01, {}, BX_, BP_, SI_, DI_, -1, 0x1040, 0, 8, i86::DS},
    {0x02, {}, BX_, BP_, SI_, DI_, -1, 0x2300, 0, 8, i86::SS},
    {0x03, {}, BX_, BP_, SI_, DI_, -1, 0x2040, 0, 7, i86::SS},
    {0x04, {}, BX_, BP_, SI_, DI_, -1, 0x0300, 0, 5, i86::DS},
    {0x05, {}, BX_, BP_, SI_, DI_, -1, 0x0040, 0, 5, i86::DS},
    {0x06, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x1234, 2, 6, i86::DS}, // no BP involved
    {0x07, {}, BX_, BP_, SI_, DI_, -1, 0x1000, 0, 5, i86::DS},
    // mod 1, disp8 0x05
    {0x40, {0x05}, BX_, BP_, SI_, DI_, -1, 0x1305, 1, 11, i86::DS},
    {0x41, {0x05}, BX_, BP_, SI_, DI_, -1, 0x1045, 1, 12, i86::DS},
    {0x42, {0x05}, BX_, BP_, SI_, DI_, -1, 0x2305, 1, 12, i86::SS},
    {0x43, {0x05}, BX_, BP_, SI_, DI_, -1, 0x2045, 1, 11, i86::SS},
    {0x44, {0x05}, BX_, BP_, SI_, DI_, -1, 0x0305, 1, 9, i86::DS},
    {0x45, {0x05}, BX_, BP_, SI_, DI_, -1, 0x0045, 1, 9, i86::DS},
    {0x46, {0x05}, BX_, BP_, SI_, DI_, -1, 0x2005, 1, 9, i86::SS},
    {0x47, {0x05}, BX_, BP_, SI_, DI_, -1, 0x1005, 1, 9, i86::DS},
    // mod 2, disp16 0x1234
    {0x80, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x2534, 2, 11, i86::DS},
    {0x81, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x2274, 2, 12, i86::DS},
    {0x82, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x3534, 2, 12, i86::SS},
    {0x83, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x3274, 2, 11, i86::SS},
    {0x84, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x1534, 2, 9, i86::DS},
    {0x85, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x1274, 2, 9, i86::DS},
    {0x86, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x3234, 2, 9, i86::SS},
    {0x87, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x2234, 2, 9, i86::DS},
    // the reg field selects nothing
    {0xBF, {0x34, 0x12}, BX_, BP_, SI_, DI_, -1, 0x2234, 2, 9, i86::DS},
    // register sums wrap at 16 bits before the base is added
    {0x00, {}, 0xFFFF, 0, 0x0002, 0, -1, 0x0001, 0, 7, i86::DS},
    {0x44, {0xFE}, 0, 0, 0x0010, 0, -1, 0x000E, 1, 9, i86::DS},
    {0x44, {0xFF}, 0, 0, 0x0000, 0, -1, 0xFFFF, 1, 9, i86::DS},
    {0x86, {0x00, 0x80}, 0, 0x9000, 0, 0, -1, 0x1000, 2, 9, i86::SS},
    // an override replaces DS and SS alike
    {0x03, {}, BX_, BP_, SI_, DI_, i86::ES, 0x2040, 0, 7, i86::ES},
    {0x07, {}, BX_, BP_, SI_, DI_, i86::ES, 0x1000, 0, 5, i86::ES},
    {0x06, {0x10, 0x00}, BX_, BP_, SI_, DI_, i86::CS, 0x0010, 2, 6, i86::CS},
    {0x46, {0x05}, BX_, BP_, SI_, DI_, i86::DS, 0x2005, 1, 9, i86::DS},
};

TEST_F(Cpu86, EffectiveAddressFamily) {
    for (const EACase& c : ea_cases) {
        I86_RegisterSet r = start_regs();
        // Four unequal segments, so that a base taken from the wrong one changes the address.
        r.ES = 0x2000;
        r.SS = 0x5000;
        r.DS = 0x1234;
        r.CS = 0xF000;
        r.IP = 0x0100;
        r.BX = c.bx;
        r.BP = c.bp;
        r.SI = c.si;
        r.DI = c.di;
        testmachine::enter();
        i86_SetRegs(&r);
        // 0xF0100 is CS:IP (F000:0100). Only the displacement goes there, with no ModRM byte
        // before it, so ip_advance counts displacement bytes alone.
        poke(0xF0100, c.disp);
        // Sets by hand the state of a prefix in force. The base is read after i86_SetRegs, as it
        // must belong to this row's registers.
        i86::seg_prefix = c.prefix >= 0;
        i86::prefix_base = c.prefix >= 0 ? i86::base[c.prefix] : 0;
        i86_ICount = 1000;
        int32_t ea = i86::GetEA[c.modrm]();
        // Indexed by segment number, so the order must follow the values of i86::ES, CS, SS and
        // DS.
        const uint16_t seg_values[] = {r.ES, r.CS, r.SS, r.DS};
        // For the first row, DS 0x1234 * 16 = 0x12340, plus 0x1300 gives 0x13640.
        uint32_t want = (seg_values[c.segment] * 16u + c.offset) & 0xFFFFF;
        SCOPED_TRACE(testing::Message() << "modrm " << std::hex << c.modrm << " prefix " << c.prefix);
        EXPECT_EQ(ea, static_cast<int32_t>(want));
        EXPECT_EQ(i86::EA, static_cast<int32_t>(want));
        EXPECT_EQ(i86::ip, 0x0100 + c.ip_advance);
        EXPECT_EQ(1000 - i86_ICount, c.cycles);
        // The last row sets a prefix and the next test calls GetEA without i86_Reset, so the flag
        // must not stay on after the loop.
        i86::seg_prefix = 0;
    }
}

// A physical address past 1 MB wraps to the bottom of memory.
TEST_F(Cpu86, EffectiveAddressWrapsAtOneMegabyte) {
    // 0xFFFF * 16 + 0x0020 = 0x100010, of which the low 20 bits are 0x00010. The offset itself
    // does not wrap here.
    I86_RegisterSet r = start_regs();
    r.DS = 0xFFFF;
    r.BX = 0x0020;
    testmachine::enter();
    i86_SetRegs(&r);
    i86_ICount = 100;
    EXPECT_EQ(i86::GetEA[0x07](), 0x00010);
}

// The family as instructions see it: a prefix lasts one instruction.
TEST_F(Cpu86, OverrideLastsOneInstruction) {
    I86_RegisterSet r = start_regs();
    r.ES = 0x2000;
    r.DS = 0x3000;
    r.BX = 0x0010;
    poke(0x20010, {0x11});
    poke(0x30010, {0x22});
    // ES: MOV AL,[BX]; MOV AH,[BX]
    poke(code, {0x26, 0x8A, 0x07, 0x8A, 0x27});
    // A budget of one cycle still covers the prefix and its MOV, as the slice does not end between
    // them. The 5 in the sum is the [BX] cost from the table above.
    Result o = run(r, 1);
    EXPECT_EQ(o.r.AX, 0x0011);
    EXPECT_EQ(o.cycles, 2 + 2 + 5 + 6);
    // resume does not reset the core, so a prefix still in force would show: AH would come from ES
    // and AX would be 0x1111.
    o = resume(1);
    EXPECT_EQ(o.r.AX, 0x2211);
}

} // namespace
