// Test-only: checks every disassembler of one-byte opcodes of up to three
// bytes must pass, over all 256 opcodes and over the opcode stream assembled
// from its CPU core's test source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "cpu/m6808/tests/asm_source.h"

namespace dasmtest {

using ByteDasm = int (*)(const uint8_t* code, char* buffer, int pc);

// Each opcode, given exactly the bytes it claims and nothing beyond (the
// sanitizer build sees any read past them), writes a bounded line.
inline void expect_reads_only_own_bytes(ByteDasm dasm) {
    for (int op = 0; op < 256; op++) {
        auto three = std::make_unique<uint8_t[]>(3);
        three[0] = static_cast<uint8_t>(op);
        three[1] = 0xFF;
        three[2] = 0xFF;
        char buffer[64];
        std::memset(buffer, 0x55, sizeof buffer);
        const int length = dasm(three.get(), buffer, 0xFFFF);
        ASSERT_GE(length, 1) << op;
        ASSERT_LE(length, 3) << op;
        const size_t chars = std::strlen(buffer);
        EXPECT_LE(chars, 17u) << op;
        for (size_t i = chars + 1; i < sizeof buffer; i++) ASSERT_EQ(buffer[i], 0x55) << op;

        auto exact = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
        std::memcpy(exact.get(), three.get(), static_cast<size_t>(length));
        char again[64];
        EXPECT_EQ(dasm(exact.get(), again, 0xFFFF), length) << op;
        EXPECT_STREQ(again, buffer) << op;
    }
}

// Disassembles the stream from its first line on: every instruction must
// end where the next label stands and print the name the source wrote, as
// `source_name` gives it, once `assembler_name` has turned the printed one
// into the assembler's spelling.
inline void expect_walks_stream(const asm_source::OpStream& s, size_t instructions, ByteDasm dasm,
                                const std::function<std::string(const asm_source::Line&)>& source_name,
                                const std::function<std::string(const std::string&)>& assembler_name) {
    ASSERT_EQ(s.lines.size(), instructions + 1); // and the end label
    int pc = s.origin;
    for (size_t i = 0; i < s.lines.size(); i++) {
        const int address = s.address(i);
        if (s.is_end(i)) {
            EXPECT_EQ(pc, address);
            break;
        }
        const std::string name = source_name(s.lines[i]);
        ASSERT_EQ(pc, address) << "out of step before the " << name << " line";
        char buffer[32];
        pc += dasm(&s.image[static_cast<size_t>(pc - s.origin)], buffer, pc);
        std::string printed(buffer, std::strcspn(buffer, " "));
        EXPECT_EQ(assembler_name(printed), name) << "at " << std::hex << address;
    }
}

// The opcodes listed as illegal are exactly those the stream leaves out,
// which are the CPU's undefined ones.
inline void expect_illegal_is_undefined(const asm_source::OpStream& s, ByteDasm dasm) {
    const std::set<int> defined = s.opcodes();
    ASSERT_EQ(defined.size() + 1, s.lines.size()); // each opcode once
    for (int op = 0; op < 256; op++) {
        uint8_t code[3] = {static_cast<uint8_t>(op), 0, 0};
        char buffer[32];
        dasm(code, buffer, 0);
        EXPECT_EQ(std::string(buffer) == "illegal", defined.count(op) == 0) << std::hex << op;
    }
}

} // namespace dasmtest
