// 6809 disassembler: one line of assembler text for the instruction at an
// address of the running CPU's memory.
#pragma once

// Writes the text of the instruction at pc (41 bytes of buffer are enough)
// and returns the number of bytes it occupies. Bytes are read at
// (pc + k) & 0xFFFF, so an instruction at the top of memory continues at 0.
int Dasm6809(char* buffer, int pc);
