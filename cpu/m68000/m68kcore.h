// Internal state of the 68000 core shared by the run-time, the decode build
// and the instruction handlers. Everything lives in namespace m68k: the names
// regs and pending_interrupts belong to other cores too.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "core/memory.h"
#include "cpu/m68000/m68000.h"

namespace m68k {

using cpuop_func = void (*)(unsigned int opcode);

struct Flags {
    uint8_t V, C, N, Z; // each 0 or 1; X lives in regs
};

extern MC68000_RegisterSet regs;
extern Flags regflags;
extern int32_t pending_interrupts;
extern int32_t InitStatus;

extern cpuop_func cpufunctbl[65536];
extern const int32_t imm8_table[8];
extern const int32_t areg_byteinc[8];
// ASL's overflow masks: entry k has the top k + 1 bits of the size set.
extern const std::array<uint8_t, 8> aslmask_ubyte;
extern const std::array<uint16_t, 16> aslmask_uword;
extern const std::array<uint32_t, 32> aslmask_ulong;
extern int32_t movem_index1[256];
extern int32_t movem_index2[256];
extern int32_t movem_next[256];

void Exception(int vector);
void Interrupt68k(int level);
void op_illg(unsigned int opcode);
void Initialisation();
void* allocmem(int size);

// ---- decode tables -------------------------------------------------------

enum AddrMode : int {
    Dreg = 0, Areg, Aind, Aipi, Apdi, Ad16, Ad8r, absw, absl, PC16, PC8r, Immd,
    imm0, imm1, imm2, immi, none, illg
};

enum Mnemonic : int {
    i_ILLG = 0, i_OR = 1, i_AND, i_EOR, i_ORSR, i_ANDSR, i_EORSR, i_SUB, i_SUBA, i_SUBX,
    i_SBCD, i_ADD, i_ADDA, i_ADDX, i_ABCD, i_NEG, i_NEGX, i_NBCD, i_CLR, i_NOT, i_TST,
    i_BTST, i_BCHG, i_BCLR, i_BSET, i_CMP, i_CMPM, i_CMPA, i_MVPRM, i_MVPMR, i_MOVE,
    i_MOVEA, i_MVSR2, i_MV2SR, i_SWAP, i_EXG, i_EXT, i_MVMEL, i_MVMLE, i_TRAP,
    i_MVR2USP, i_MVUSP2R, i_RESET, i_NOP, i_STOP, i_RTE, i_RTD, i_LINK, i_UNLK, i_RTS,
    i_TRAPV, i_RTR, i_JSR, i_JMP, i_BSR, i_Bcc, i_LEA, i_PEA, i_DBcc, i_Scc, i_DIVU,
    i_DIVS, i_MULU, i_MULS, i_ASR, i_ASL, i_LSR, i_LSL, i_ROL, i_ROR, i_ROXL, i_ROXR,
    i_ASRW, i_ASLW, i_LSRW, i_LSLW, i_ROLW, i_RORW, i_ROXLW, i_ROXRW, i_CHK, i_CHK2,
    i_MOVEC2, i_MOVE2C, i_CAS, i_CAS2, i_DIVL, i_MULL, i_BFTST, i_BFEXTU, i_BFCHG,
    i_BFEXTS, i_BFCLR, i_BFFFO, i_BFSET, i_BFINS, i_PACK, i_UNPK, i_TAS, i_BKPT,
    i_CALLM, i_RTM, i_TRAPcc, i_MOVES, i_FPP, i_FDBcc, i_FScc, i_FTRAPcc, i_FBcc,
    i_FSAVE, i_FRESTORE, i_MMUOP
};

struct M68kOpcodeDef {
    uint16_t bits;     // fixed bits
    int32_t n;         // variable count
    uint8_t kinds[16]; // most significant variable bit first
    uint16_t mask;     // 1 for each fixed bit
    int32_t plev;
    const char* name;
};

// One entry of table68k. The first word packs, from bit 31 down: mnemonic (8),
// destination mode (5), source mode (5), size (2), source used, destination
// used, source type (3), condition (4), privilege (2), one spare bit.
struct M68kDecodedOpcode {
    uint32_t packed;
    int8_t dreg, sreg, dpos, spos;
    int32_t representative;

    unsigned mnemo() const { return packed >> 24; }
    unsigned dmode() const { return (packed >> 19) & 31; }
    unsigned smode() const { return (packed >> 14) & 31; }
    unsigned size() const { return (packed >> 12) & 3; }
    unsigned suse() const { return (packed >> 11) & 1; }
    unsigned duse() const { return (packed >> 10) & 1; }
    unsigned stype() const { return (packed >> 7) & 7; }
    unsigned cc() const { return (packed >> 3) & 15; }
    unsigned plev() const { return (packed >> 1) & 3; }
};

struct M68kMnemonic {
    int32_t mnemonic;
    const char* name;
};

struct M68kHandlerEntry {
    cpuop_func handler;
    int32_t specific;
    uint16_t opcode;
};

extern const M68kOpcodeDef defs68k[];
extern const int n_defs68k;
extern const M68kMnemonic lookuptab[];
extern M68kDecodedOpcode* table68k;
extern const M68kHandlerEntry smallcputbl[];

void BuildCPU();
void build_insn(int row);
void handle_merges(int opcode);
void initCPU();
void read_table68k();
void do_merges();
int get_no_mismatches();

} // namespace m68k
