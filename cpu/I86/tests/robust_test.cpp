// Programs that must not hang the host, overrun the 1 MB memory or nest host
// calls: prefix floods, SS loads and POPF in a row, and operands and code
// that run off the end of a segment or of memory.
#include <cstring>
#include <vector>

#include "cpu/I86/tests/cpu86.h"

namespace {
using namespace t86;

struct Flood {
    const char* what;
    std::vector<int> pattern; // repeated over the whole segment
};

const Flood floods[] = {
    {"ES:", {0x26}}, {"CS:", {0x2E}}, {"SS:", {0x36}}, {"DS:", {0x3E}},
    {"LOCK", {0xF0}}, {"REPNE", {0xF2}}, {"REPE", {0xF3}},
    {"MOV SS,AX", {0x8E, 0xD0}}, {"POP SS", {0x17}}, {"POPF", {0x9D}},
};

TEST_F(Cpu86, FloodsReturn) {
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.what);
        std::memset(testmachine::ram(), 0, testmachine::memory_size);
        // The code segment and the vectors' targets hold the pattern.
        for (uint32_t i = 0; i < 0x10000; i++) testmachine::ram()[code_cs * 16u + i] = static_cast<uint8_t>(f.pattern[i % f.pattern.size()]);
        for (int v = 0; v < 256; v++) {
            poke_word(v * 4, 0);
            poke_word(v * 4 + 2, code_cs);
        }
        I86_RegisterSet r = start_regs();
        r.IP = 0;
        // POPF pops from a stack of 0x0100 words of 0x9D9D (TF among them).
        r.SS = 0x6000;
        r.SP = 0;
        for (uint32_t i = 0; i < 0x200; i++) testmachine::ram()[0x60000 + i] = 0x9D;
        r.AX = 0x6000;
        Result o = run(r, 100000);
        EXPECT_GE(o.cycles, 100000);
        EXPECT_LT(o.cycles, 100000 + 1000);
        // Later slices return as well.
        EXPECT_GE(resume(100).cycles, 100);
    }
}

TEST_F(Cpu86, IpWrapsInsideTheSegment) {
    for (uint32_t a = 0x0FFE0; a < 0x10000; a++) poke(a, {0x90}); // FFFF:FFF0 is 0x0FFE0
    poke(0xFFFF0, {0x90, 0x90});
    I86_RegisterSet r = start_regs();
    r.CS = 0xFFFF;
    r.IP = 0xFFF0;
    Result o = run(r, 16 * 3 + 2 * 3);
    EXPECT_EQ(o.r.CS, 0xFFFF);
    EXPECT_EQ(o.r.IP, 0x0002);
}

struct WrapCase {
    const char* what;
    std::vector<int> bytes;
    void (*setup)(I86_RegisterSet&);
    void (*check)(const Result&);
};

const WrapCase wraps[] = {
    // MOV AX,[BX] with BX = 0xFFFF: the high byte is at offset 0 of DS.
    {"ModRM word at offset 0xFFFF", {0x8B, 0x07},
     [](I86_RegisterSet& r) { r.DS = 0x1000; r.BX = 0xFFFF; poke(0x1FFFF, {0x34}); poke(0x10000, {0x12}); },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x1234); }},
    // ADD [BX],AX there, at the top of memory: read and write wrap alike.
    {"ModRM word at FFFF:FFFF", {0x01, 0x07},
     [](I86_RegisterSet& r) { r.DS = 0xFFFF; r.BX = 0xFFFF; r.AX = 0x0101; poke(0x0FFEF, {0x01}); poke(0xFFFF0, {0x02}); },
     [](const Result&) { EXPECT_EQ(peek(0x0FFEF), 0x02u); EXPECT_EQ(peek(0xFFFF0), 0x03u); }},
    // PUSH AX with SS:SP = FFFF:0001: SP becomes 0xFFFF.
    {"push at FFFF:FFFF", {0x50},
     [](I86_RegisterSet& r) { r.SS = 0xFFFF; r.SP = 0x0001; r.AX = 0xABCD; },
     [](const Result& o) { EXPECT_EQ(o.r.SP, 0xFFFF); EXPECT_EQ(peek(0x0FFEF), 0xCDu); EXPECT_EQ(peek(0xFFFF0), 0xABu); }},
    {"LODSW at offset 0xFFFF", {0xAD},
     [](I86_RegisterSet& r) { r.DS = 0xF800; r.SI = 0xFFFF; poke(0x07FFF, {0x78}); poke(0xF8000, {0x56}); },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x5678); EXPECT_EQ(o.r.SI, 0x0001); }},
    // LES AX,[BX] with BX = 0xFFFE: the segment word is at offsets 0 and 1.
    {"LES at offset 0xFFFE", {0xC4, 0x07},
     [](I86_RegisterSet& r) {
         r.DS = 0xF000; r.BX = 0xFFFE;
         poke(0xFFFFE, {0x11, 0x22}); poke(0xF0000, {0x33, 0x44});
     },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x2211); EXPECT_EQ(o.r.ES, 0x4433); }},
    {"XLAT with BX = 0xFFFF and AL = 0xFF", {0xD7},
     [](I86_RegisterSet& r) { r.DS = 0xFFFF; r.BX = 0xFFFF; r.AX = 0x00FF; poke(0xFFFF0 + 0xFE, {0x5A}); },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x005A); }},
    // MOV AL,[0xFFFF] with DS = 0xFFFF reaches 0x0FFEF, not past 1 MB.
    {"direct address past 1 MB", {0xA0, 0xFF, 0xFF},
     [](I86_RegisterSet& r) { r.DS = 0xFFFF; poke(0x0FFEF, {0x77}); },
     [](const Result& o) { EXPECT_EQ(o.r.AX & 0xFF, 0x77); }},
};

TEST_F(Cpu86, OperandsWrap) {
    for (const WrapCase& w : wraps) {
        SCOPED_TRACE(w.what);
        std::memset(testmachine::ram(), 0, testmachine::memory_size);
        I86_RegisterSet r = start_regs();
        for (size_t i = 0; i < w.bytes.size(); i++) poke(code + i, {w.bytes[i]});
        w.setup(r);
        w.check(run(r));
    }
}

} // namespace
