// The run-time of the 68000 core: reset, the execute loop, exception and
// interrupt entry, and the operations of its cpuintf row.
#include <cstdio>
#include <cstdlib>

#include "cpu/m68000/m68kops.h"

int MC68000_ICount = 0;

namespace m68k {

MC68000_RegisterSet regs;
Flags regflags;
int32_t pending_interrupts = 0;
int32_t InitStatus = 0;
cpuop_func cpufunctbl[65536];

// No element value reaches this, so nothing is fetched directly until the
// opcode base has been looked at.
constexpr unsigned NO_DIRECT = 0x100;
unsigned fetch_hw = NO_DIRECT;

// RAM and bank elements are read through the opcode base; every other
// element (handlers, unmapped, sub-tables) goes through the bus. A bank moves
// OP_ROM only when the RAM and ROM images are one.
void refresh_fetch_hw() {
    const bool direct = ophw == ELEM_RAM || (ophw <= ELEM_BANK1 + 7 && RAM == ROM);
    fetch_hw = direct ? ophw : NO_DIRECT;
}

// The word itself comes over the bus; moving the opcode base only serves the fetches after it.
// Elements are looked up per 1 KB, so 0x1234 uses entry 4.
uint16_t fetch_slow(uint32_t a) {
    const uint16_t w = static_cast<uint16_t>(cpu_readmem24_word(static_cast<int>(a)));
    if (cur_mrhard[a >> 10] != ophw) cpu_setOPbase24(static_cast<int>(a));
    refresh_fetch_hw();
    return w;
}

void* allocmem(int size) {
    void* p = std::malloc(static_cast<size_t>(size));
    if (!p) {
        std::printf("No enough memory !\n");
        std::abort();
    }
    return p;
}

void Initialisation() {
    BuildCPU();
    initCPU();
}

namespace {

// Callers compose SR and switch to the supervisor stack first. The frame is 6 bytes with SR
// lowest: from A7 = 0x1000, PC goes to 0xFFC and SR to 0xFFA.
void push_frame() {
    regs.A[7] -= 4;
    wr<SL>(regs.A[7], regs.PC);
    regs.A[7] -= 2;
    wr<SW>(regs.A[7], regs.SR);
}

void enter_supervisor() {
    // Already in supervisor mode, A7 is the right stack; swapping again would overwrite USP and
    // lose the nested frames.
    if (!regs.S) {
        regs.S = 1;
        regs.USP = regs.A[7];
        regs.A[7] = regs.ISP;
    }
}

// Level 7 cannot be masked.
inline bool level_taken(int level) { return level == 7 || level > regs.IMASK; }

// Level n is held in bit 24 + n, so with bits 26 and 28 set the result is 4; 0 means no request.
inline int highest_level() {
    for (int n = 7; n >= 1; --n)
        if (pending_interrupts & static_cast<int32_t>(1u << (24 + n))) return n;
    return 0;
}

void interrupt_entry(int n) {
    // Composed before S and IMASK change, so the stacked SR holds the interrupted state.
    sr_compose();
    enter_supervisor();
    push_frame();
    regs.PC = rd<SL>(regs.VBR + 4u * static_cast<uint32_t>(24 + n));
    update_opbase24();
    regs.M = regs.T0 = regs.T1 = 0;
    regs.IMASK = n;
    // Only the level being entered is dropped, along with the stop state; other requests stay
    // pending.
    pending_interrupts &= ~(static_cast<int32_t>(1u << (24 + n)) | MC68000_STOP_FLAG);
    sr_compose();
}

} // namespace

void Exception(int vector) {
    sr_compose();
    enter_supervisor();
    push_frame();
    regs.PC = rd<SL>(regs.VBR + 4u * static_cast<uint32_t>(vector));
    update_opbase24();
    regs.M = regs.T0 = regs.T1 = 0;
}

void Interrupt68k(int level) {
    if (level >= 1 && level <= 7 && level_taken(level)) interrupt_entry(level);
}

void op_illg(unsigned int opcode) {
    // The execute loop has already stepped past the opcode; stepping back makes the stacked PC
    // point at it.
    regs.PC -= 2;
    if ((opcode & 0xF000) == 0xF000) Exception(11);
    else if ((opcode & 0xF000) == 0xA000) Exception(10);
    else Exception(4);
}

} // namespace m68k

using namespace m68k;

void MC68000_Reset() {
    if (!InitStatus) {
        BuildCPU();
        initCPU();
        InitStatus = 1;
    }
    regs.A[7] = rd<SL>(0);
    regs.PC = rd<SL>(4);
    update_opbase24();
    // S is set directly because enter_supervisor() would replace the A7 just loaded with ISP.
    regs.S = 1;
    regs.M = regs.Stopped = regs.T1 = regs.T0 = 0;
    regflags = Flags{0, 0, 0, 0};
    regs.IMASK = 7;
    regs.VBR = 0;
    regs.reserved[0] = regs.reserved[1] = 0;
    regs.FPCR = regs.FPSR = regs.FPIAR = 0;
    pending_interrupts = 0;
    sr_compose();
}

int MC68000_Execute(int cycles) {
    // A stopped CPU uses up the whole slice unless a request gets past the mask: with IMASK 3,
    // level 3 leaves it waiting and level 4 wakes it.
    if ((pending_interrupts & MC68000_STOP_FLAG) &&
        !((pending_interrupts & static_cast<int32_t>(0xFF000000u)) && level_taken(highest_level())))
        return cycles;
    refresh_fetch_hw();
    MC68000_ICount = cycles;
    do {
        if (pending_interrupts & static_cast<int32_t>(0xFF000000u)) {
            const int n = highest_level();
            if (n && level_taken(n)) interrupt_entry(n);
        }
        previouspc = static_cast<int>(regs.PC);
        const unsigned opcode = fetch_at(regs.PC);
        regs.PC += 2;
        MC68000_ICount -= 12;
        cpufunctbl[opcode](opcode);
    } while (MC68000_ICount > 0);
    // The last instruction may overrun: if handlers charge nothing extra, a request for 20 cycles
    // runs two instructions and returns 24.
    return cycles - MC68000_ICount;
}

void MC68000_SetRegs(const MC68000_Context* c) {
    regs = c->regs;
    // The handlers' N, Z, V and C live outside regs, so they are unpacked here and merged back in
    // MC68000_GetRegs().
    regflags.N = (regs.SR >> 3) & 1;
    regflags.Z = (regs.SR >> 2) & 1;
    regflags.V = (regs.SR >> 1) & 1;
    regflags.C = regs.SR & 1;
    pending_interrupts = c->pending_interrupts;
}

void MC68000_GetRegs(MC68000_Context* c) {
    regs.SR = static_cast<uint16_t>((regs.SR & 0xFFF0) | regflags.N << 3 | regflags.Z << 2 |
                                    regflags.V << 1 | regflags.C);
    c->regs = regs;
    c->pending_interrupts = pending_interrupts;
}

int MC68000_GetPC() { return static_cast<int>(regs.PC); }

void MC68000_Cause_Interrupt(int level) {
    if (level >= 1 && level <= 7) pending_interrupts |= static_cast<int32_t>(1u << (24 + level));
}

// The mask keeps the stop flag, so a stopped CPU remains stopped.
void MC68000_Clear_Pending_Interrupts() { pending_interrupts &= 0x00FFFFFF; }
