// One-line disassembler for the HMOS 6805.
#pragma once

#include <cstdint>

// Disassembles the instruction at `code` (at least three readable bytes;
// only those the instruction uses are read), whose address `pc` places
// branch targets. Writes at most 17 characters and a NUL into `buffer`;
// returns the instruction's length, 1 to 3.
int Dasm6805(const uint8_t* code, char* buffer, int pc);
