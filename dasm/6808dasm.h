// One-line disassembler for the 6800 family with the 6801/6803 and HD6301
// additions.
#pragma once

#include <cstdint>

// Disassembles the instruction at `code` (at least three readable bytes;
// only those the instruction uses are read), whose address `pc` places
// branch targets. Writes at most 17 characters and a NUL into `buffer`;
// returns the instruction's length, 1 to 3.
int Dasm6808(const uint8_t* code, char* buffer, int pc);
