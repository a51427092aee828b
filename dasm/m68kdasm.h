// One-line 68000 disassembler (with the 68010's MOVEC, MOVES and MOVE from
// CCR). It decodes the opcode word itself from the words the caller passes
// and shares nothing with the CPU core.
#pragma once

#include <cstdint>

// Size of the line buffer a caller passes to Dasm68000, and of each of the
// two buffers MakeEA writes into.
constexpr int DASM68000_LINE = 80;

// Condition names by condition code; "T " and "F " keep their blank.
extern const char ccodes[16][3];

// Writes one instruction as text into buffer (DASM68000_LINE chars) and
// returns its length in bytes, 2 to 10. code holds the opcode word and the
// words after it, each a 16-bit value with the first byte in memory high; at
// most length / 2 of them are read. pc is the opcode's address, used only
// for branch targets. Undecodable words give "DC.W     $<op>" and 2.
int Dasm68000(const uint16_t* code, char* buffer, int pc);

// Renders the effective address whose 6-bit field is ea (mode in bits 5-3,
// register in bits 2-0), reading extension words from ext. size is 1, 2 or
// 4 and matters only for immediates. Stores the extension bytes read (0, 2
// or 4) in *used. The text lives in one of two static buffers used in turn,
// so it stays valid until the second call after this one.
const char* MakeEA(int ea, const uint16_t* ext, int size, int* used);

// Write a MOVEM register list at p ("D0-D3/A0/A6"), NUL-terminated, and
// return the position of the NUL. Bits 0-7 are D0-D7 and 8-15 A0-A7;
// MakeRevRegList reads the predecrement layout (bit 15 = D0, bit 0 = A7).
// An empty mask writes only the NUL. The longest list has 35 characters.
char* MakeRegList(char* p, uint16_t mask);
char* MakeRevRegList(char* p, uint16_t mask);
