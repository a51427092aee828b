// A table-driven fixture for 68000 instruction cases: a row gives the code,
// registers and memory before, and registers, SR, memory and the vector taken
// after. Every vector n points at its own address VEC_BASE + 4n, which nothing
// else reaches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/m68000/tests/m68k/testmachine.h"

enum RegId : int {
    D0 = 0, D1, D2, D3, D4, D5, D6, D7,
    A0, A1, A2, A3, A4, A5, A6, A7,
    SR,      // before: the whole word applied; after: composed from the fields
    SRWORD,  // after: the stored word (N, Z, V and C folded in by GetRegs)
    USP, ISP, PC, PENDING,
};

constexpr uint32_t VEC_BASE = 0x200000;
constexpr uint32_t vec(int n) { return VEC_BASE + 4u * static_cast<uint32_t>(n); }

struct RegVal {
    int reg;
    uint32_t value;
};

struct MemVal {
    uint32_t addr;
    uint32_t value;
    int bytes; // 1, 2 or 4
};

struct Case {
    std::string what;
    std::vector<uint16_t> code;
    std::vector<RegVal> regs;
    std::vector<MemVal> mem;
    std::vector<RegVal> want;
    std::vector<MemVal> want_mem;
    int vector = -1; // the vector whose handler PC ends in, -1: none
    int steps = 1;
    uint32_t pc = 0x1000;
};

// Sets the machine up once per process; each case starts from a supervisor
// state with SR 0x2700, A7 0x8000 and USP 0x7000.
void case_machine();
MC68000_Context run_case(const Case& c);
void check_case(const Case& c);
uint32_t ccr_of(const MC68000_Context& c);
