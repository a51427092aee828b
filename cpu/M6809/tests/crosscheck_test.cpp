// The disassembler against the core: the same instructions, and for each of
// them (and each indexed postbyte) the same number of bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/M6809/tests/machine6809.h"
#include "cpu/tests/errorlog_capture.h"
#include "dasm/6809dasm.h"

using namespace m6809test;

namespace {

constexpr int START = 0x1000;

// The instruction bytes at START, operand bytes 0 after them.
int place(int prefix, int op, int postbyte) {
    memset(mem + START, 0, 16);
    int k = START;
    if (prefix) mem[k++] = static_cast<unsigned char>(prefix);
    mem[k++] = static_cast<unsigned char>(op);
    mem[k] = static_cast<unsigned char>(postbyte);
    set_regs({START, 0x0900, 0x0800, 0x2000, 0x2000, 0, 0, 0, 0x50, 0});
    return k;
}

bool is_call(int prefix, int op) {
    return (prefix == 0 && (op == 0x8D || op == 0x17 || op == 0x9D || op == 0xAD || op == 0xBD ||
                            op == 0x3F)) ||
           (prefix != 0 && op == 0x3F);
}

bool is_swi(int prefix, int op) { return op == 0x3F && (prefix == 0 || prefix == 0x10 || prefix == 0x11); }

// Bytes the core consumes for the instruction at START: the PC advance, or
// for the calls the pushed return address.
int core_length(int prefix, int op) {
    row().execute(1);
    M6809_RegisterSet r = regs();
    if (is_call(prefix, op)) {
        int ret = is_swi(prefix, op) ? peek16(r.s + 10) : peek16(r.s);
        return (ret - START) & 0xFFFF;
    }
    return (r.pc - START) & 0xFFFF;
}

bool dasm_decodes(int* length) {
    char buffer[41];
    *length = Dasm6809(buffer, START);
    return strcmp(buffer, "Illegal Opcode") != 0;
}

class M6809CrossCheck : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
    void TearDown() override { teardown(); }
};

// The opcodes the core runs without reporting them, less the undocumented
// immediate stores, are the ones the disassembler decodes.
TEST_F(M6809CrossCheck, SameOpcodeSet) {
    const int store_immediate[][2] = {{0, 0x87}, {0, 0x8F}, {0, 0xC7}, {0, 0xCD},
                                      {0, 0xCF}, {0x10, 0x8F}, {0x10, 0xCF}};
    int decoded[3] = {0, 0, 0};
    int page = 0;
    for (int prefix : {0, 0x10, 0x11}) {
        for (int op = 0; op < 256; op++) {
            if (prefix == 0 && (op == 0x10 || op == 0x11)) continue;
            SCOPED_TRACE(testing::Message() << std::hex << prefix << " " << op);
            cputest::ErrorLogCapture log;
            place(prefix, op, 0);
            row().execute(1);
            const bool reported = !log.text().empty();

            bool undocumented = false;
            for (const auto& s : store_immediate) undocumented |= s[0] == prefix && s[1] == op;
            place(prefix, op, 0);
            int length;
            const bool listed = dasm_decodes(&length);
            EXPECT_EQ(listed, !reported && !undocumented);
            if (listed) decoded[page]++;
        }
        page++;
    }
    EXPECT_EQ(decoded[0], 221);
    EXPECT_EQ(decoded[1], 38);
    EXPECT_EQ(decoded[2], 9);
}

// JMP, RTS and RTI leave no trace of their length and are checked apart.
TEST_F(M6809CrossCheck, SameLengths) {
    int checked = 0;
    for (int prefix : {0, 0x10, 0x11}) {
        for (int op = 0; op < 256; op++) {
            if (prefix == 0 && (op == 0x10 || op == 0x11 || op == 0x0E || op == 0x6E ||
                                op == 0x7E || op == 0x39 || op == 0x3B))
                continue;
            place(prefix, op, 0);
            int length;
            if (!dasm_decodes(&length)) continue;
            // Indexed instructions: every postbyte.
            const int hi = op >> 4;
            const bool indexed = (prefix == 0 && (op >= 0x30 && op <= 0x33)) || hi == 0x6 ||
                                 hi == 0xA || hi == 0xE;
            for (int post = 0; post < (indexed ? 256 : 1); post++) {
                SCOPED_TRACE(testing::Message() << std::hex << prefix << " " << op << " " << post);
                place(prefix, op, post);
                ASSERT_TRUE(dasm_decodes(&length));
                place(prefix, op, post);
                EXPECT_EQ(core_length(prefix, op), length);
                checked++;
            }
        }
    }
    EXPECT_GT(checked, 268);
}

} // namespace
