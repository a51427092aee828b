// Intel 8039 (MCS-48) interpreter: one handler per opcode, cycles charged from
// a table before the handler runs, the timer and event counter advanced after
// each instruction.
#include "cpu/I8039/i8039.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

// Keeps the processor state in the record R, on which the opcode handlers act without arguments.
// I8039_Execute drives it: take_pending_cause may enter an interrupt, then an opcode is fetched,
// its cost leaves I8039_ICount and the matching entry of opcode_main runs. A timer or counter
// overflow only sets PendingCause, which is looked at before the next instruction. When a handler
// starts, PC is already past the opcode while previouspc still holds its address. BankOffset and
// the stack depth SP mirror bits of PSW, so instructions that change one side must update the
// other.
int I8039_ICount = 0;

namespace i8039 {

// I8039_GetRegs and I8039_SetRegs copy the record whole, so any field added to it counts against
// this limit.
static_assert(sizeof(I8039_RegisterSet) <= CPU_CONTEXT_SIZE,
              "the 8039 record must fit the machine core's save area");

namespace {

constexpr uint8_t C_FLAG = 0x80;
constexpr uint8_t AC_FLAG = 0x40;
constexpr uint8_t F0_FLAG = 0x20;
constexpr uint8_t BS_FLAG = 0x10;

// A run of this many instructions that charge nothing ends the slice, so that
// memory full of zero-cost opcodes cannot hang the scheduler.
constexpr int ZERO_COST_LIMIT = 256;

// Handlers in the dispatch table take no arguments, so operands, flags and results pass through
// this record.
I8039_RegisterSet R;
// T1 level seen after the last instruction. It lives outside R, so neither a reset nor a register
// exchange changes it.
uint8_t Old_T1 = 0;

// The chip's program counter increments only bits 0-10: sequential code wraps
// inside its 2 KB bank, and PC never leaves 0x000-0xFFF.
inline uint16_t next_pc(uint16_t pc) { return (pc & 0x800) | ((pc + 1) & 0x7FF); }

// Reads the byte after the opcode and steps PC past it. Handlers of two-byte instructions must
// call it even when they ignore the byte, or the operand would run as the next opcode.
inline uint8_t fetch_operand() {
    const uint8_t b = OP_RAM[R.PC];
    R.PC = next_pc(R.PC);
    return b;
}

inline uint8_t port_in(int port) { return static_cast<uint8_t>(cpu_readport(port)); }

// n is 0-7. With BankOffset 24, R3 is InternalRam[27]. The result is a reference, so callers can
// modify the register in place.
inline uint8_t& reg(int n) { return R.InternalRam[R.BankOffset + n]; }
// i is 0 or 1, the pointer register of the active bank. The mask keeps the index inside the 128
// bytes: a pointer of 0x85 reaches InternalRam[5].
inline uint8_t& indirect(int i) { return R.InternalRam[reg(i) & 0x7F]; }

// A level is two bytes, so the level number is SP / 2. The flags and bit 3 of PSW stay as they
// are.
inline void set_stack_level() { R.PSW = (R.PSW & 0xF8) | (R.SP >> 1); }

// Stores the low byte of PC, then the PSW flags joined with PC bits 8-11. With PC 0x123, PSW 0xA8
// and SP 0, InternalRam[8] becomes 0x23, InternalRam[9] becomes 0xA1, SP ends at 2 and PSW at
// 0xA9. SP wraps at 16, so a ninth nested level overwrites the first.
void push_pc() {
    R.InternalRam[8 + R.SP] = R.PC & 0xFF;
    R.SP = (R.SP + 1) & 15;
    set_stack_level();
    R.InternalRam[8 + R.SP] = (R.PSW & 0xF0) | ((R.PC >> 8) & 0x0F);
    R.SP = (R.SP + 1) & 15;
    set_stack_level();
}

// Returns the second byte of the level (PSW nibble and PC bits 8-11).
uint8_t pull_pc() {
    R.SP = (R.SP - 1) & 15;
    set_stack_level();
    const uint8_t high = R.InternalRam[8 + R.SP];
    R.SP = (R.SP - 1) & 15;
    set_stack_level();
    const uint8_t low = R.InternalRam[8 + R.SP];
    R.PC = ((high & 0x0F) << 8) | low;
    return high;
}

// Must follow any whole-byte load of PSW, since reg() looks at BankOffset and not at the flag.
inline void bank_from_psw() {
    R.BankOffset = (R.PSW & BS_FLAG) ? 24 : 0;
}

// Uses previouspc because PC has already moved past the opcode being reported.
void log_opcode(const char* what) {
    if (errorlog)
        std::fprintf(errorlog, "I8039:  PC = %04x,  %s opcode = %02x\n", previouspc, what,
                     cpu_readmem16(previouspc));
}

// Common entry for both vectors. Bit 11 of the return address goes on the stack with PC, but the
// bank chosen for later jumps does not, so it is parked in CodeBankLatch until RETR. Clearing
// CodeBank makes JMP and CALL in the routine stay below 0x800. Returns the 2 cycles of the entry.
int enter(int cause, uint16_t vector) {
    R.CauseInService = cause;
    push_pc();
    R.PC = vector;
    R.CodeBankLatch = R.CodeBank;
    R.CodeBank = 0;
    return 2;
}

int Timer_IRQ() {
    // A zero result means that nothing was entered; take_pending_cause relies on this to tell the
    // two outcomes apart.
    if (!R.TimerIrqEnable || R.CauseInService != 0)
        return 0;
    if (errorlog)
        std::fputs("I8039:  TIMER INTERRUPT\n", errorlog);
    R.TimerPending = 0;
    return enter(-2, 7);
}

// Unlike the timer request, an external one that cannot be entered leaves no trace: I8039_Execute
// clears PendingCause right after this attempt.
int Ext_IRQ() {
    if (!R.ExtIrqEnable || R.CauseInService != 0)
        return 0;
    if (errorlog)
        std::fputs("I8039:  EXT INTERRUPT\n", errorlog);
    return enter(-1, 3);
}

// Takes the cause left pending by the previous instruction or from outside;
// returns the cycles of an entry. The timer/counter request is latched while
// another interrupt is in service and taken as soon as that one ends.
int take_pending_cause() {
    int used = 0;
    switch (R.PendingCause) {
    case I8039_CAUSE_EXT:
        used = Ext_IRQ();
        break;
    case I8039_CAUSE_TIMER:
    case I8039_CAUSE_COUNTER:
        // Set even when the interrupt is disabled, so that a program can poll for the overflow
        // with JTF.
        R.TimerFlag = 1;
        if (R.TimerIrqEnable) {
            if (R.CauseInService == 0)
                used = Timer_IRQ();
            else
                R.TimerPending = 1;
        }
        break;
    default:
        break;
    }
    // Serves a latched request once RETR has cleared CauseInService. An external cause arriving at
    // the same moment was tried first above; if it was entered, the latched request keeps waiting.
    if (used == 0 && R.TimerPending && R.TimerIrqEnable && R.CauseInService == 0)
        used = Timer_IRQ();
    return used;
}

// ---- Accumulator, register and memory instructions --------------------------

void add(uint8_t src, int carry_in) {
    const int sum = R.A + src + carry_in;
    R.PSW &= ~(C_FLAG | AC_FLAG);
    if ((R.A & 0x0F) + (src & 0x0F) + carry_in > 0x0F)
        R.PSW |= AC_FLAG;
    if (sum > 0xFF)
        R.PSW |= C_FLAG;
    R.A = static_cast<uint8_t>(sum);
}
inline int carry() { return (R.PSW & C_FLAG) ? 1 : 0; }

void add_a_n() { add(fetch_operand(), 0); }
template <int N> void add_a_r() { add(reg(N), 0); }
template <int I> void add_a_xr() { add(indirect(I), 0); }
void adc_a_n() { add(fetch_operand(), carry()); }
template <int N> void adc_a_r() { add(reg(N), carry()); }
template <int I> void adc_a_xr() { add(indirect(I), carry()); }

void anl_a_n() { R.A &= fetch_operand(); }
template <int N> void anl_a_r() { R.A &= reg(N); }
template <int I> void anl_a_xr() { R.A &= indirect(I); }
void orl_a_n() { R.A |= fetch_operand(); }
template <int N> void orl_a_r() { R.A |= reg(N); }
template <int I> void orl_a_xr() { R.A |= indirect(I); }
void xrl_a_n() { R.A ^= fetch_operand(); }
template <int N> void xrl_a_r() { R.A ^= reg(N); }
template <int I> void xrl_a_xr() { R.A ^= indirect(I); }

void mov_a_n() { R.A = fetch_operand(); }
template <int N> void mov_a_r() { R.A = reg(N); }
template <int I> void mov_a_xr() { R.A = indirect(I); }
template <int N> void mov_r_a() { reg(N) = R.A; }
template <int I> void mov_xr_a() { indirect(I) = R.A; }
template <int N> void mov_r_n() { reg(N) = fetch_operand(); }
template <int I> void mov_xr_n() {
    const uint8_t data = fetch_operand();
    indirect(I) = data;
}

template <int N> void xch_a_r() {
    const uint8_t t = reg(N);
    reg(N) = R.A;
    R.A = t;
}
template <int I> void xch_a_xr() {
    uint8_t& m = indirect(I);
    const uint8_t t = m;
    m = R.A;
    R.A = t;
}
// Swaps the low nibbles only: A 0x12 and memory 0x34 become 0x14 and 0x32.
template <int I> void xchd_a_xr() {
    uint8_t& m = indirect(I);
    const uint8_t t = m;
    m = (m & 0xF0) | (R.A & 0x0F);
    R.A = (R.A & 0xF0) | (t & 0x0F);
}

void inc_a() { R.A++; }
template <int N> void inc_r() { reg(N)++; }
template <int I> void inc_xr() { indirect(I)++; }
void dec_a() { R.A--; }
template <int N> void dec_r() { reg(N)--; }

void clr_a() { R.A = 0; }
void cpl_a() { R.A ^= 0xFF; }
void swap_a() { R.A = static_cast<uint8_t>((R.A << 4) | (R.A >> 4)); }
void rl_a() { R.A = static_cast<uint8_t>((R.A << 1) | (R.A >> 7)); }
void rr_a() { R.A = static_cast<uint8_t>((R.A >> 1) | (R.A << 7)); }
// Rotates through nine bits, so the old carry is saved before bit 7 replaces it: A 0x81 with C
// clear gives A 0x02 with C set.
void rlc_a() {
    const int c = carry();
    R.PSW = (R.PSW & ~C_FLAG) | ((R.A & 0x80) ? C_FLAG : 0);
    R.A = static_cast<uint8_t>((R.A << 1) | c);
}
// The mirror of rlc_a: A 0x01 with C set gives A 0x80 and C set again.
void rrc_a() {
    const int c = carry();
    R.PSW = (R.PSW & ~C_FLAG) | ((R.A & 0x01) ? C_FLAG : 0);
    R.A = static_cast<uint8_t>((R.A >> 1) | (c << 7));
}
// The data book's decimal adjust: each correction only when its nibble needs
// it; a carry out of either step sets C, and nothing clears it.
void daa_a() {
    int a = R.A;
    // Adding 0x19 and 0x28 leaves 0x41 with AC set, and 6 more gives the decimal 47. For 0x9A
    // without flags, this step yields 0xA0 and the next one wraps to 0 with C set, which is
    // decimal 100.
    if ((a & 0x0F) > 9 || (R.PSW & AC_FLAG)) {
        a += 0x06;
        if (a > 0xFF)
            R.PSW |= C_FLAG;
        a &= 0xFF;
    }
    // Tests the value after the first correction and also the carry that correction may have set,
    // so the two steps cannot be swapped.
    if ((a & 0xF0) > 0x90 || (R.PSW & C_FLAG)) {
        a += 0x60;
        if (a > 0xFF)
            R.PSW |= C_FLAG;
        a &= 0xFF;
    }
    R.A = static_cast<uint8_t>(a);
}

void mov_a_psw() { R.A = R.PSW; }
// Loading PSW also selects the register bank and moves the stack, so both mirrors are derived
// again. A level of 3 puts SP at 6.
void mov_psw_a() {
    R.PSW = R.A;
    bank_from_psw();
    R.SP = (R.A & 7) * 2;
}
void mov_a_t() { R.A = R.Timer; }
void mov_t_a() { R.Timer = R.A; }
void clr_c() { R.PSW &= ~C_FLAG; }
void cpl_c() { R.PSW ^= C_FLAG; }
void clr_f0() { R.PSW &= ~F0_FLAG; }
void cpl_f0() { R.PSW ^= F0_FLAG; }
void clr_f1() { R.F1 = 0; }
void cpl_f1() { R.F1 ^= 1; }

// The table lies in the page of the instruction that follows, since PC has already advanced.
void movp_a_xa() { R.A = static_cast<uint8_t>(cpu_readmem16((R.PC & 0xF00) | R.A)); }
void movp3_a_xa() { R.A = static_cast<uint8_t>(cpu_readmem16(0x300 | R.A)); }
// External data memory is reached through the port handlers, at port numbers 0x00-0xFF taken from
// R0 or R1. The PORT_ constants start at 0x101, so the two ranges do not meet.
template <int I> void movx_a_xr() { R.A = port_in(reg(I)); }
template <int I> void movx_xr_a() { cpu_writeport(reg(I), R.A); }

// ---- Jumps, calls, ports and control -----------------------------------------

template <int P> void jmp() {
    const uint16_t target = R.CodeBank | (P << 8) | OP_ROM[R.PC];
    R.PC = target;
    if constexpr (P == 0) {
        // A page-0 loop onto itself, or onto a NOP just before it, is a wait:
        // give up the rest of the slice.
        if (target == previouspc || (target == previouspc - 1 && OP_ROM[target] == 0x00)) {
            // The cost was already subtracted, so a zero here makes I8039_Execute report exactly
            // the requested cycles. A negative count is kept, or the overrun would go unreported.
            if (I8039_ICount > 0)
                I8039_ICount = 0;
        }
    }
}

template <int P> void call() {
    // The address byte must be fetched before the push, so that the saved PC points behind the
    // two-byte instruction.
    const uint8_t addr = fetch_operand();
    push_pc();
    R.PC = R.CodeBank | (P << 8) | addr;
}

// Reads the new low address byte from a table in the current page, at the offset held in A; the
// jump stays in that page.
void jmpp_xa() {
    const uint16_t page = R.PC & 0xF00;
    R.PC = page | static_cast<uint8_t>(cpu_readmem16(page | R.A));
}
void ret() { pull_pc(); }
void retr() {
    const uint8_t high = pull_pc();
    // The upper nibble comes from the stack, while the lower one keeps the level that pull_pc has
    // just set. The restored flags include the bank bit, hence the call that follows.
    R.PSW = (high & 0xF0) | (R.PSW & 0x0F);
    bank_from_psw();
    // Ends the service, which lets take_pending_cause enter a latched timer request before the
    // next instruction.
    R.CauseInService = 0;
    R.CodeBank = R.CodeBankLatch;
}

// The address byte is consumed whether or not the jump is taken. Only the low eight bits of PC are
// replaced.
inline void jump_if(bool condition) {
    const uint8_t addr = fetch_operand();
    if (condition)
        R.PC = (R.PC & 0xF00) | addr;
}
template <int B> void jb() { jump_if(R.A & (1 << B)); }
void jc() { jump_if(R.PSW & C_FLAG); }
void jnc() { jump_if(!(R.PSW & C_FLAG)); }
void jz() { jump_if(R.A == 0); }
void jnz() { jump_if(R.A != 0); }
void jf0() { jump_if(R.PSW & F0_FLAG); }
void jf_1() { jump_if(R.F1 != 0); }
// The test inputs are read after the address byte.
void jt_0() {
    const uint8_t addr = fetch_operand();
    if (port_in(PORT_T0) != 0)
        R.PC = (R.PC & 0xF00) | addr;
}
void jnt_0() {
    const uint8_t addr = fetch_operand();
    if (port_in(PORT_T0) == 0)
        R.PC = (R.PC & 0xF00) | addr;
}
void jt_1() {
    const uint8_t addr = fetch_operand();
    if (port_in(PORT_T1) != 0)
        R.PC = (R.PC & 0xF00) | addr;
}
void jnt_1() {
    const uint8_t addr = fetch_operand();
    if (port_in(PORT_T1) == 0)
        R.PC = (R.PC & 0xF00) | addr;
}
// Testing the flag consumes it: a second JTF does not jump until another overflow has been seen by
// take_pending_cause.
void jtf() {
    const uint8_t addr = fetch_operand();
    if (R.TimerFlag) {
        R.TimerFlag = 0;
        R.PC = (R.PC & 0xF00) | addr;
    }
}
// The decrement comes before the test, so a register that starts at 0 wraps to 0xFF and the loop
// runs 256 times.
template <int N> void djnz_r() {
    const uint8_t addr = fetch_operand();
    if (--reg(N) != 0)
        R.PC = (R.PC & 0xF00) | addr;
}

// JNI is two bytes long; with no INT input level in this core it never jumps.
void jni() {
    fetch_operand();
    log_opcode("Unimplemented");
}
void ento_clk() { log_opcode("Unimplemented"); }
void illegal() { log_opcode("Illegal"); }

void in_a_p1() { R.A = port_in(PORT_P1); }
void in_a_p2() { R.A = port_in(PORT_P2); }
void ins_a_bus() { R.A = port_in(PORT_BUS); }
void outl_p1_a() { cpu_writeport(PORT_P1, R.A); }
void outl_p2_a() { cpu_writeport(PORT_P2, R.A); }
void outl_bus_a() { cpu_writeport(PORT_BUS, R.A); }
// Reads the port first and the mask second. The separate statement fixes that order, which the
// operands of & alone would not.
template <int PORT> void anl_port_n() {
    const uint8_t v = port_in(PORT);
    cpu_writeport(PORT, v & fetch_operand());
}
template <int PORT> void orl_port_n() {
    const uint8_t v = port_in(PORT);
    cpu_writeport(PORT, v | fetch_operand());
}
template <int P> void movd_a_p() { R.A = port_in(PORT_P4 + P); }
template <int P> void movd_p_a() { cpu_writeport(PORT_P4 + P, R.A); }
template <int P> void anld_p_a() { cpu_writeport(PORT_P4 + P, port_in(PORT_P4 + P) & R.A); }
template <int P> void orld_p_a() { cpu_writeport(PORT_P4 + P, port_in(PORT_P4 + P) | R.A); }

void en_i() { R.ExtIrqEnable = 1; }
void dis_i() { R.ExtIrqEnable = 0; }
void en_tcnti() { R.TimerIrqEnable = 1; }
// Drops a latched request too; otherwise a later EN TCNTI would let the old overflow through.
// TimerFlag is left for JTF.
void dis_tcnti() {
    R.TimerIrqEnable = 0;
    R.TimerPending = 0;
}
// Leaves CounterOn alone, as strt_cnt leaves TimerOn: both can be on together and both feed the
// same Timer register.
void strt_t() { R.TimerOn = 1; }
void strt_cnt() { R.CounterOn = 1; }
void stop_tcnt() { R.TimerOn = R.CounterOn = 0; }
// Changes the flag and the offset together, as reg() depends on the offset only.
void sel_rb0() {
    R.PSW &= ~BS_FLAG;
    R.BankOffset = 0;
}
void sel_rb1() {
    R.PSW |= BS_FLAG;
    R.BankOffset = 24;
}
void sel_mb0() { R.CodeBank = R.CodeBankLatch = 0; }
// Inside an interrupt routine only the latch changes, so the choice takes effect when RETR copies
// it to CodeBank.
void sel_mb1() {
    R.CodeBankLatch = 0x800;
    if (R.CauseInService == 0)
        R.CodeBank = 0x800;
}
void nop() {}

// ---- Tables --------------------------------------------------------------------

using Handler = void (*)();

// Builds the dispatch table in the layout of the MCS-48 opcode map.
constexpr std::array<Handler, 256> build_opcode_main() {
    std::array<Handler, 256> t{};
    // Opcodes that are not assigned below stay on this handler, so no entry is null.
    for (auto& h : t)
        h = illegal;
    // The low three bits of these opcodes name the register, so hs must be listed from R0 to R7.
    auto eight = [&](int first, std::array<Handler, 8> hs) {
        for (int n = 0; n < 8; n++)
            t[first + n] = hs[n];
    };
    auto two = [&](int first, Handler h0, Handler h1) {
        t[first] = h0;
        t[first + 1] = h1;
    };
    auto four = [&](int first, std::array<Handler, 4> hs) {
        for (int n = 0; n < 4; n++)
            t[first + n] = hs[n];
    };

    eight(0x68, {add_a_r<0>, add_a_r<1>, add_a_r<2>, add_a_r<3>, add_a_r<4>, add_a_r<5>,
                 add_a_r<6>, add_a_r<7>});
    eight(0x78, {adc_a_r<0>, adc_a_r<1>, adc_a_r<2>, adc_a_r<3>, adc_a_r<4>, adc_a_r<5>,
                 adc_a_r<6>, adc_a_r<7>});
    eight(0x58, {anl_a_r<0>, anl_a_r<1>, anl_a_r<2>, anl_a_r<3>, anl_a_r<4>, anl_a_r<5>,
                 anl_a_r<6>, anl_a_r<7>});
    eight(0x48, {orl_a_r<0>, orl_a_r<1>, orl_a_r<2>, orl_a_r<3>, orl_a_r<4>, orl_a_r<5>,
                 orl_a_r<6>, orl_a_r<7>});
    eight(0xD8, {xrl_a_r<0>, xrl_a_r<1>, xrl_a_r<2>, xrl_a_r<3>, xrl_a_r<4>, xrl_a_r<5>,
                 xrl_a_r<6>, xrl_a_r<7>});
    eight(0xF8, {mov_a_r<0>, mov_a_r<1>, mov_a_r<2>, mov_a_r<3>, mov_a_r<4>, mov_a_r<5>,
                 mov_a_r<6>, mov_a_r<7>});
    eight(0xA8, {mov_r_a<0>, mov_r_a<1>, mov_r_a<2>, mov_r_a<3>, mov_r_a<4>, mov_r_a<5>,
                 mov_r_a<6>, mov_r_a<7>});
    eight(0xB8, {mov_r_n<0>, mov_r_n<1>, mov_r_n<2>, mov_r_n<3>, mov_r_n<4>, mov_r_n<5>,
                 mov_r_n<6>, mov_r_n<7>});
    eight(0x28, {xch_a_r<0>, xch_a_r<1>, xch_a_r<2>, xch_a_r<3>, xch_a_r<4>, xch_a_r<5>,
                 xch_a_r<6>, xch_a_r<7>});
    eight(0x18, {inc_r<0>, inc_r<1>, inc_r<2>, inc_r<3>, inc_r<4>, inc_r<5>, inc_r<6>,
                 inc_r<7>});
    eight(0xC8, {dec_r<0>, dec_r<1>, dec_r<2>, dec_r<3>, dec_r<4>, dec_r<5>, dec_r<6>,
                 dec_r<7>});
    eight(0xE8, {djnz_r<0>, djnz_r<1>, djnz_r<2>, djnz_r<3>, djnz_r<4>, djnz_r<5>,
                 djnz_r<6>, djnz_r<7>});

    two(0x60, add_a_xr<0>, add_a_xr<1>);
    two(0x70, adc_a_xr<0>, adc_a_xr<1>);
    two(0x50, anl_a_xr<0>, anl_a_xr<1>);
    two(0x40, orl_a_xr<0>, orl_a_xr<1>);
    two(0xD0, xrl_a_xr<0>, xrl_a_xr<1>);
    two(0xF0, mov_a_xr<0>, mov_a_xr<1>);
    two(0xA0, mov_xr_a<0>, mov_xr_a<1>);
    two(0xB0, mov_xr_n<0>, mov_xr_n<1>);
    two(0x20, xch_a_xr<0>, xch_a_xr<1>);
    two(0x30, xchd_a_xr<0>, xchd_a_xr<1>);
    two(0x10, inc_xr<0>, inc_xr<1>);
    two(0x80, movx_a_xr<0>, movx_a_xr<1>);
    two(0x90, movx_xr_a<0>, movx_xr_a<1>);

    t[0x03] = add_a_n;
    t[0x13] = adc_a_n;
    t[0x53] = anl_a_n;
    t[0x43] = orl_a_n;
    t[0xD3] = xrl_a_n;
    t[0x23] = mov_a_n;
    t[0x17] = inc_a;
    t[0x07] = dec_a;
    t[0x27] = clr_a;
    t[0x37] = cpl_a;
    t[0x47] = swap_a;
    t[0xE7] = rl_a;
    t[0x77] = rr_a;
    t[0xF7] = rlc_a;
    t[0x67] = rrc_a;
    t[0x57] = daa_a;
    t[0xC7] = mov_a_psw;
    t[0xD7] = mov_psw_a;
    t[0x42] = mov_a_t;
    t[0x62] = mov_t_a;
    t[0x97] = clr_c;
    t[0xA7] = cpl_c;
    t[0x85] = clr_f0;
    t[0x95] = cpl_f0;
    t[0xA5] = clr_f1;
    t[0xB5] = cpl_f1;
    t[0xA3] = movp_a_xa;
    t[0xE3] = movp3_a_xa;

    // Template arguments must be constants, so the loop below cannot write jmp<p>; it picks from
    // these lists instead.
    const std::array<Handler, 8> jmps = {jmp<0>, jmp<1>, jmp<2>, jmp<3>,
                                         jmp<4>, jmp<5>, jmp<6>, jmp<7>};
    const std::array<Handler, 8> calls = {call<0>, call<1>, call<2>, call<3>,
                                          call<4>, call<5>, call<6>, call<7>};
    const std::array<Handler, 8> jbs = {jb<0>, jb<1>, jb<2>, jb<3>,
                                        jb<4>, jb<5>, jb<6>, jb<7>};
    for (int p = 0; p < 8; p++) {
        // Bits 5-7 of the opcode carry the page or the bit number: 0x44 is JMP to page 2, and 0xB2
        // tests bit 5 of A.
        t[(p << 5) | 0x04] = jmps[p];
        t[(p << 5) | 0x14] = calls[p];
        t[(p << 5) | 0x12] = jbs[p];
    }
    t[0xB3] = jmpp_xa;
    t[0x83] = ret;
    t[0x93] = retr;
    t[0xF6] = jc;
    t[0xE6] = jnc;
    t[0xC6] = jz;
    t[0x96] = jnz;
    t[0xB6] = jf0;
    t[0x76] = jf_1;
    t[0x36] = jt_0;
    t[0x26] = jnt_0;
    t[0x56] = jt_1;
    t[0x46] = jnt_1;
    t[0x16] = jtf;
    t[0x86] = jni;
    t[0x75] = ento_clk;

    t[0x09] = in_a_p1;
    t[0x0A] = in_a_p2;
    t[0x08] = ins_a_bus;
    t[0x39] = outl_p1_a;
    t[0x3A] = outl_p2_a;
    t[0x02] = outl_bus_a;
    t[0x99] = anl_port_n<PORT_P1>;
    t[0x9A] = anl_port_n<PORT_P2>;
    t[0x98] = anl_port_n<PORT_BUS>;
    t[0x89] = orl_port_n<PORT_P1>;
    t[0x8A] = orl_port_n<PORT_P2>;
    t[0x88] = orl_port_n<PORT_BUS>;
    // The low two bits choose the port, from PORT_P4 (0x104) up to 0x107.
    four(0x0C, {movd_a_p<0>, movd_a_p<1>, movd_a_p<2>, movd_a_p<3>});
    four(0x3C, {movd_p_a<0>, movd_p_a<1>, movd_p_a<2>, movd_p_a<3>});
    four(0x9C, {anld_p_a<0>, anld_p_a<1>, anld_p_a<2>, anld_p_a<3>});
    four(0x8C, {orld_p_a<0>, orld_p_a<1>, orld_p_a<2>, orld_p_a<3>});

    t[0x05] = en_i;
    t[0x15] = dis_i;
    t[0x25] = en_tcnti;
    t[0x35] = dis_tcnti;
    t[0x55] = strt_t;
    t[0x45] = strt_cnt;
    t[0x65] = stop_tcnt;
    t[0xC5] = sel_rb0;
    t[0xD5] = sel_rb1;
    t[0xE5] = sel_mb0;
    t[0xF5] = sel_mb1;
    t[0x00] = nop;
    return t;
}

constexpr std::array<Handler, 256> opcode_main = build_opcode_main();

} // namespace

// RET and MOV Rn,A charge nothing, as does the undefined 0x22.
const int cycles_main[256] = {
    1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 2, 2, 2, 2, // 0x
    1, 1, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 1x
    1, 1, 0, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 2x
    1, 1, 2, 1, 2, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2, 2, // 3x
    1, 1, 1, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 4x
    1, 1, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 5x
    1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 6x
    1, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 7x
    2, 2, 1, 0, 2, 1, 2, 1, 2, 2, 2, 1, 2, 2, 2, 2, // 8x
    2, 2, 2, 2, 2, 1, 2, 1, 2, 2, 2, 1, 2, 2, 2, 2, // 9x
    1, 1, 1, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, // Ax
    2, 2, 2, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, // Bx
    1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, // Cx
    1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // Dx
    1, 1, 1, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, // Ex
    1, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, // Fx
};

// Changes only the PSW byte; BankOffset and SP are not derived again.
void CLR(int mask) { R.PSW &= ~mask; }
void SET(int mask) { R.PSW |= mask; }

} // namespace i8039

using i8039::R;

// Timer and Old_T1 are not touched, so the count survives a reset although counting stops.
void I8039_Reset() {
    R.PC = 0;
    R.A = 0;
    R.SP = 0;
    // Only bit 3 is set: flags clear, bank 0, stack level 0, in step with SP and BankOffset.
    R.PSW = 0x08;
    R.BankOffset = 0;
    std::memset(R.InternalRam, 0, sizeof R.InternalRam);
    R.Bus = 0;
    R.F1 = 0;
    R.CauseInService = 0;
    R.PendingCause = 0;
    R.CodeBank = R.CodeBankLatch = 0;
    R.CounterOn = 0;
    R.ExtIrqEnable = 0;
    R.TimerIrqEnable = 0;
    R.TimerOn = 0;
    R.TimerFlag = 0;
    R.TimerPending = 0;
    R.PrescalerCount = 0;
}

// Brings a foreign record back within the rules of the core: PC below 0x1000, banks 0 or 0x800.
// Where the record contradicts itself, PSW wins over BankOffset and SP.
void I8039_SetRegs(const I8039_RegisterSet* regs) {
    std::memcpy(&R, regs, sizeof R);
    R.PC &= 0xFFF;
    R.CodeBank &= 0x800;
    R.CodeBankLatch &= 0x800;
    i8039::bank_from_psw();
    R.SP = (R.PSW & 7) * 2;
}

void I8039_GetRegs(I8039_RegisterSet* regs) { std::memcpy(regs, &R, sizeof R); }

int I8039_GetPC() { return R.PC; }

// There is one slot, so a later cause replaces one not yet looked at. Zero means no cause and
// leaves the slot alone.
void I8039_Cause_Interrupt(int code) {
    if (code != 0)
        R.PendingCause = code;
}

void I8039_Clear_Pending_Interrupts() { R.PendingCause = 0; }

// Runs at least one instruction, even for 0 cycles, and stops only between instructions. The
// result is therefore the time really used, which may exceed the request.
int I8039_Execute(int cycles) {
    using namespace i8039;
    I8039_ICount = cycles;
    int zero_cost_run = 0;
    do {
        const int entry = take_pending_cause();
        I8039_ICount -= entry;
        // Cleared whether or not the cause was entered, and before the instruction runs, so that
        // an overflow raised further down survives until the next pass.
        R.PendingCause = 0;

        const uint8_t op = OP_ROM[R.PC];
        previouspc = R.PC;
        R.PC = next_pc(R.PC);
        const int cost = cycles_main[op];
        // Charged before the handler runs, because a waiting jump sets I8039_ICount to 0 and a
        // later charge would push it below.
        I8039_ICount -= cost;
        opcode_main[op]();

        // The event counter counts falling edges of T1.
        const uint8_t t1 = port_in(PORT_T1);
        if (R.CounterOn && Old_T1 != 0 && t1 == 0) {
            if (++R.Timer == 0)
                I8039_Cause_Interrupt(I8039_CAUSE_COUNTER);
        }
        if (R.TimerOn) {
            // Only the cost of the instruction counts here, not the cycles of an interrupt entry.
            R.PrescalerCount += cost;
            if (R.PrescalerCount > 31) {
                // Keeps the remainder: 31 plus a 2-cycle instruction leaves 1 after one tick. No
                // cost in the table exceeds 2, so from a start below 32 one subtraction is enough.
                R.PrescalerCount -= 32;
                if (++R.Timer == 0)
                    I8039_Cause_Interrupt(I8039_CAUSE_TIMER);
            }
        }
        Old_T1 = t1;

        if (cost == 0 && entry == 0) {
            if (++zero_cost_run >= ZERO_COST_LIMIT) {
                zero_cost_run = 0;
                if (I8039_ICount > 0)
                    I8039_ICount = 0;
            }
        } else {
            zero_cost_run = 0;
        }
    } while (I8039_ICount > 0);
    // A slice of 1 that ran a 2-cycle instruction leaves I8039_ICount at -1 and returns 2.
    return cycles - I8039_ICount;
}
