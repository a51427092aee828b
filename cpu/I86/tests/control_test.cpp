// Execution loop, interrupts, the register record, and the control-transfer,
// stack and data-transfer instructions.
#include <cstring>
#include <functional>
#include <vector>

#include "cpu/I86/tests/cpu86.h"

namespace {
using namespace t86;

// The start records in these tests have SP = 0x1000, so the first word pushed lands at stack +
// 0x0FFE and the first word popped comes from stack + 0x1000.
constexpr uint32_t stack = 0x20000; // SS = 0x2000

// Loads a dirty record, resets, and reads the record back. One instruction is then run from the
// reset address to show that execution really starts there.
TEST_F(Cpu86, ResetState) {
    testmachine::enter();
    I86_RegisterSet r;
    // The 0xAA pattern makes the fields nonzero, so one that the reset leaves alone shows up in
    // the checks below.
    std::memset(&r, 0xAA, sizeof r);
    i86_SetRegs(&r);
    i86_Reset();
    i86_GetRegs(&r);
    EXPECT_EQ(r.CS, 0xFFFF);
    EXPECT_EQ(r.IP, 0);
    EXPECT_EQ(r.FLAGS, 0);
    // The OR is zero only if every register in it is zero, so one check covers them all.
    EXPECT_EQ(r.AX | r.CX | r.DX | r.BX | r.SP | r.BP | r.SI | r.DI | r.ES | r.SS | r.DS, 0);
    EXPECT_EQ(r.pending, 0);
    EXPECT_EQ(r.halted | r.shadow | r.trap, 0);
    // FFFF:0000 is physical 0xFFFF * 16 + 0 = 0xFFFF0, which is where the first opcode byte has to
    // be.
    poke(0xFFFF0, {0xB0, 0x42}); // MOV AL,0x42
    // A budget of 1 still runs one whole instruction, and the return value is what it cost, here
    // 4. The tests below rely on this to step one instruction at a time.
    EXPECT_EQ(i86_Execute(1), 4);
    EXPECT_EQ(i86_GetPC(), 2); // an offset in CS, not a physical address
    i86_GetRegs(&r);
    EXPECT_EQ(r.AX, 0x42);
    // A zero or negative budget runs nothing and returns 0, so IP is still 2 afterwards.
    EXPECT_EQ(i86_Execute(0), 0);
    EXPECT_EQ(i86_Execute(-5), 0);
    i86_GetRegs(&r);
    EXPECT_EQ(r.IP, 2);
}

// Writes a record and reads it straight back without executing, so the pending request, the halt
// and the trap state come back as stored instead of being acted on.
TEST_F(Cpu86, RecordRoundTrip) {
    testmachine::enter();
    // 0x0FD5 has just the bits of the nine defined flags. The second value, 0xFFFF, must come back
    // as 0x0FD5 too, because the other bits are dropped on loading.
    for (uint16_t flags : {0x0FD5, 0xFFFF}) {
        I86_RegisterSet in = start_regs();
        in.FLAGS = flags;
        in.IP = 0x12345; // IP is masked to 16 bits
        in.pending = 8;
        in.halted = 1;
        in.shadow = I86_SHADOW_ALL;
        in.trap = 2;
        i86_SetRegs(&in);
        I86_RegisterSet out{};
        i86_GetRegs(&out);
        EXPECT_EQ(out.FLAGS, 0x0FD5);
        EXPECT_EQ(out.IP, 0x2345);
        EXPECT_EQ(out.pending, 8);
        EXPECT_EQ(out.halted, 1);
        EXPECT_EQ(out.shadow, I86_SHADOW_ALL);
        EXPECT_EQ(out.trap, 2);
    }
}

// ZF and SF together cannot come from one arithmetic result, since zero has a clear sign bit. A
// core that keeps flags as a last result must still let both jumps be taken after such a record is
// loaded.
TEST_F(Cpu86, LoadedFlagsSeenByJumps) {
    I86_RegisterSet r = start_regs();
    r.FLAGS = ZF | SF;
    poke(code, {0x78, 0x10, 0x74, 0x10}); // JS +0x10 ; JZ +0x10
    Result o = run(r);
    EXPECT_EQ(o.r.IP, code_ip + 2 + 0x10);
    // Restarts at the second jump with the same loaded flags, as the taken JS went past it. The
    // target counts from the end of the JZ: 2 + 2 + 0x10 bytes after code_ip.
    r.IP = code_ip + 2;
    o = run(r);
    EXPECT_EQ(o.r.IP, code_ip + 4 + 0x10);
}

// Vectors 2 and 8 point at handlers that start with a NOP.
void install_vectors() {
    // Vector n takes four bytes at n * 4, the offset word first and then the segment word. Vector
    // 2 therefore points to 0600:0010, which is physical 0x06010.
    poke_word(2 * 4, 0x0010);
    poke_word(2 * 4 + 2, 0x0600);
    // Vector 8 points to 0700:0020, physical 0x07020. The two segments differ, so CS alone tells
    // which handler was entered.
    poke_word(8 * 4, 0x0020);
    poke_word(8 * 4 + 2, 0x0700);
    poke(0x06010, {0x90});
    poke(0x07020, {0x90});
}

// What the core has just done when the request arrives. STI, MOV SS and POP SS can hold interrupts
// back for one instruction, and HLT leaves the core waiting for one.
enum Before { plain, after_sti, after_mov_ss, after_pop_ss, halted_state };

// One combination of request, IF and preceding instruction. InterruptTable builds the code bytes
// from it and checks the slice that follows the request.
struct IntCase {
    // Interrupt 2 is the non-maskable one and gets in with IF clear. Interrupt 8 needs IF set.
    int number;
    bool if_flag; // IF before the preparing instruction
    Before before;
    // Whether the first slice after the request enters the handler. If false, the request must
    // still be pending after that slice.
    bool entered;
};

// STI holds back only interrupt 8, and only when it changes IF from 0 to 1. A load of SS holds
// back both interrupts whatever IF is, so that the instruction after it can load SP before
// anything is pushed.
const IntCase int_cases[] = {
    {2, false, plain, true},          {2, true, plain, true},
    {8, false, plain, false},         {8, true, plain, true},
    {2, false, after_sti, true},      {2, true, after_sti, true},
    {8, false, after_sti, false},     {8, true, after_sti, true}, // STI of an IF already set holds nothing
    {2, false, after_mov_ss, false},  {2, true, after_mov_ss, false},
    {8, false, after_mov_ss, false},  {8, true, after_mov_ss, false},
    {2, true, after_pop_ss, false},   {8, true, after_pop_ss, false},
    {2, false, halted_state, true},   {2, true, halted_state, true},
    {8, false, halted_state, false},  {8, true, halted_state, true},
};

// Each case takes two slices of one instruction: the first runs the preparing instruction, then
// the request is raised, and the second either enters the handler or goes on in the old code.
TEST_F(Cpu86, InterruptTable) {
    install_vectors();
    for (const IntCase& c : int_cases) {
        SCOPED_TRACE(testing::Message() << "interrupt " << c.number << " IF=" << c.if_flag << " case " << c.before);
        I86_RegisterSet r = start_regs();
        r.FLAGS = c.if_flag ? IF : 0;
        // MOV SS,AX in one of the cases loads this value. It equals the current SS, so the stack
        // stays where the checks look for it.
        r.AX = 0x2000;
        // The preparing instruction, then NOPs.
        switch (c.before) {
        case plain: poke(code, {0x90, 0x90, 0x90}); break;
        case after_sti: poke(code, {0xFB, 0x90, 0x90}); break;
        case after_mov_ss: poke(code, {0x8E, 0xD0, 0x90, 0x90}); break;
        // POP SS takes its word from the top of the stack. It is again 0x2000, so only SP changes,
        // by 2.
        case after_pop_ss: poke(code, {0x17, 0x90, 0x90}); poke_word(stack + 0x1000, 0x2000); break;
        case halted_state: poke(code, {0xF4, 0x90, 0x90}); break;
        }
        // A budget of 1 stops right after the preparing instruction, before any request exists.
        run(r, 1);
        I86_RegisterSet mid{};
        // The expected stack frame is worked out from this state and not from r, because STI has
        // changed FLAGS, POP SS has moved SP, and IP has moved past the preparing instruction.
        i86_GetRegs(&mid);
        const uint16_t resume_ip = static_cast<uint16_t>(mid.IP);
        const uint16_t flags_then = mid.FLAGS;
        i86_Cause_Interrupt(c.number);
        // Continues from the core's present state. Starting again from a record would run the
        // preparing instruction a second time.
        Result o = resume(1);
        if (c.entered) {
            uint16_t handler_cs = c.number == 2 ? 0x0600 : 0x0700;
            uint16_t handler_ip = c.number == 2 ? 0x0010 : 0x0020;
            EXPECT_EQ(o.r.CS, handler_cs);
            EXPECT_EQ(o.r.IP, handler_ip + 1); // the handler's NOP ran
            // Entry costs 56 cycles and does not end the slice by itself: the handler's first NOP,
            // 3 cycles, still runs although the budget was 1.
            EXPECT_EQ(o.cycles, 56 + 3);
            EXPECT_EQ(o.r.pending, 0);
            EXPECT_EQ(o.r.FLAGS & (IF | TF), 0);
            uint32_t sp = mid.SS * 16u + mid.SP;
            // FLAGS are pushed as they were before entry cleared IF and TF, with the top four bits
            // set. With only IF set the word is 0xF000 | 0x0200 = 0xF200.
            EXPECT_EQ(peek_word(sp - 2), flags_then | 0xF000u);
            // The frame grows downward: FLAGS at SP - 2, CS at SP - 4, IP at SP - 6, which is the
            // order IRET takes back.
            EXPECT_EQ(peek_word(sp - 4), code_cs);
            EXPECT_EQ(peek_word(sp - 6), resume_ip); // after HLT: the byte after it
            EXPECT_EQ(o.r.halted, 0);
        } else {
            EXPECT_EQ(o.r.CS, code_cs);
            // A request that is not entered is kept, so it can still be taken in a later slice.
            EXPECT_EQ(o.r.pending, c.number);
            // Only interrupt 8 with IF clear gets here when halted. The core stays on the byte
            // after HLT and uses up the slice.
            if (c.before == halted_state) {
                EXPECT_EQ(o.r.IP, resume_ip);
                EXPECT_EQ(o.cycles, 1); // the whole budget
            } else {
                // The held request lets the next NOP run, one byte for 3 cycles.
                EXPECT_EQ(o.r.IP, resume_ip + 1u);
                EXPECT_EQ(o.cycles, 3);
            }
        }
    }
}

// A halted core must report the full budget as used. A caller that counts time by the returned
// cycles would otherwise stand still while waiting for an interrupt.
TEST_F(Cpu86, HaltedSlicesUseTheWholeBudget) {
    install_vectors();
    I86_RegisterSet r = start_regs();
    poke(code, {0xF4, 0x90});
    // The cost of HLT itself is part of the 1000: the rest of the slice is idled away, so the
    // total is the budget and not more.
    Result o = run(r, 1000);
    EXPECT_EQ(o.cycles, 1000);
    EXPECT_EQ(o.r.IP, code_ip + 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(resume(1000).cycles, 1000);
    i86_Cause_Interrupt(8); // IF = 0: it waits, the core stays halted
    EXPECT_EQ(resume(1000).cycles, 1000);
    // Interrupt 2 ignores IF. It takes the place of the waiting 8, wakes the core and goes through
    // vector 2.
    i86_Cause_Interrupt(2);
    o = resume(1000);
    EXPECT_EQ(o.r.CS, 0x0600);
    EXPECT_EQ(o.r.halted, 0);
}

// Steps one program through three ways a request can end without its handler running: withdrawn
// with 0, cleared by the call for that, or replaced by a later request.
TEST_F(Cpu86, PendingRequestsHeldAndWithdrawn) {
    install_vectors();
    I86_RegisterSet r = start_regs();
    r.FLAGS = IF;
    poke(code, {0xFA, 0x90, 0x90, 0x90, 0xFB, 0x90, 0x90}); // CLI; NOP x3; STI; NOP; NOP
    // Runs only the CLI, so IF is already clear when the request is made.
    run(r, 1);
    i86_Cause_Interrupt(8);
    // Two NOPs at 3 cycles each use exactly 6, which leaves IP on the third NOP.
    Result o = resume(6); // two NOPs, held
    EXPECT_EQ(o.r.pending, 8);
    EXPECT_EQ(o.r.CS, code_cs);
    // Number 0 stands for no request, so here it does not ask for vector 0.
    i86_Cause_Interrupt(0); // withdrawn
    o = resume(3);
    EXPECT_EQ(o.r.pending, 0);
    i86_Cause_Interrupt(8);
    i86_Clear_Pending_Interrupts();
    o = resume(2); // STI
    // This NOP uses up the one-instruction hold that STI started, so the request made below can be
    // entered at once.
    o = resume(3);
    EXPECT_EQ(o.r.CS, code_cs);
    // Six bytes have run: CLI, three NOPs, STI and one NOP.
    EXPECT_EQ(o.r.IP, code_ip + 6);
    // A new request replaces an earlier one.
    i86_Cause_Interrupt(2);
    i86_Cause_Interrupt(8);
    // Only vector 8 is entered, with CS = 0x0700. If the first request had been kept, CS would be
    // 0x0600.
    o = resume(1);
    EXPECT_EQ(o.r.CS, 0x0700);
}

// Memory and port handlers run in the middle of an instruction and may read
// the core (for the PC, the cycle count or the registers) or end the slice.
struct HandlerCase {
    const char* name;
    std::vector<int> bytes; // at 1000:0100, or at 0500:0200 after a far jump there
    char kind;              // the first access of this kind is observed
    uint32_t address;
    // IP is already past the whole instruction, prefix and operand bytes included, when the access
    // happens.
    uint16_t cs, ip; // as the handler sees them
    // For pushes SP has already been lowered when the write is made, hence 0x0FFE in the PUSH and
    // INT rows.
    uint16_t sp;
    // Memory instructions here have their cost charged before the access. IN and OUT have charged
    // nothing yet, and INT only part.
    int charged;      // cycles charged before the access
    // Once the handler zeroes the counter, the budget counts as spent and later charges come on
    // top. IN AL,DX charges its 8 cycles after the access, so the slice returns 1008.
    int ended_slice;  // what i86_Execute(1000) returns when the handler zeroes i86_ICount
};
// BX is 0x10, so plain [BX] is 0x30010 through DS and 0x40010 with the ES prefix. The prefix adds
// 2 cycles, 16 against 14. INT 3 splits its 72 cycles into 30 before the first push and 42 after
// it.
const HandlerCase handler_cases[] = {
    {"MOV [BX],AL", {0x88, 0x07}, 'w', 0x30010, code_cs, code_ip + 2, 0x1000, 14, 1000},
    {"MOV AL,[BX]", {0x8A, 0x07}, 'r', 0x30010, code_cs, code_ip + 2, 0x1000, 13, 1000},
    {"ES: MOV [BX],AL", {0x26, 0x88, 0x07}, 'w', 0x40010, code_cs, code_ip + 3, 0x1000, 16, 1000},
    {"IN AL,DX", {0xEC}, 'i', 0x0077, code_cs, code_ip + 1, 0x1000, 0, 1008},
    {"OUT DX,AL", {0xEE}, 'o', 0x0077, code_cs, code_ip + 1, 0x1000, 0, 1008},
    {"PUSH AX", {0x50}, 'w', stack + 0x0FFE, code_cs, code_ip + 1, 0x0FFE, 15, 1000},
    // The pushed FLAGS come first; the rest of the entry follows the write.
    {"INT 3", {0xCC}, 'w', stack + 0x0FFE, code_cs, code_ip + 1, 0x0FFE, 30, 1000 + 42},
    {"JMP FAR; MOV [BX],AL", {0xEA, 0x00, 0x02, 0x00, 0x05}, 'w', 0x30010, 0x0500, 0x0202, 0x1000,
     15 + 14, 1000},
};

// Runs each case twice. The first pass only watches the core from inside the access, the second
// also ends the slice there, and both must see the same state.
TEST_F(Cpu86Logged, HandlersSeeTheCoreAtTheAccess) {
    for (const HandlerCase& c : handler_cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote, so leftover code, vectors or data cannot cause an
        // access of the kind being watched.
        std::memset(testmachine::ram(), 0, testmachine::memory_size);
        // Fills up to eight bytes with NOPs, which make no data access, so the instruction under
        // test is the first to do so.
        for (size_t i = 0; i < 8; i++) poke(code + i, {i < c.bytes.size() ? c.bytes[i] : 0x90});
        // The target of the far jump, 0500:0200. Its MOV is what makes the observed write, so the
        // handler must see the new CS and an IP counted from it.
        poke(0x05200, {0x88, 0x07, 0x90, 0x90});
        poke_word(0x0C, 0x0000); // vector 3 at 0800:0000
        poke_word(0x0E, 0x0800);
        I86_RegisterSet r = start_regs();
        r.BX = 0x0010;
        r.DX = 0x0077;
        for (bool end_slice : {false, true}) {
            int seen = 0;
            I86_RegisterSet at{};
            int pc = -1, count = 0;
            testmachine::observe([&](const testmachine::Access& a) {
                // The kind is compared first, so seen counts only matching accesses. The first one
                // goes on to the checks and later ones in the same slice return here.
                if (a.kind != c.kind || seen++) return;
                EXPECT_EQ(a.address, c.address);
                pc = i86_GetPC();
                // i86_ICount holds the cycles left in the slice. With a budget of 100 and 14
                // charged, it reads 86.
                count = i86_ICount;
                i86_GetRegs(&at);
                // The current instruction still finishes, and no further one is started. The count
                // was saved before this, so it can be checked in both passes.
                if (end_slice) i86_ICount = 0;
            });
            Result o = run(r, end_slice ? 1000 : 100);
            // Stops the test if the access never came, because pc, count and the record would then
            // still hold their initial values.
            ASSERT_GE(seen, 1);
            EXPECT_EQ(pc, c.ip);
            EXPECT_EQ(at.IP, c.ip);
            EXPECT_EQ(at.CS, c.cs);
            EXPECT_EQ(at.SP, c.sp);
            if (end_slice) {
                EXPECT_EQ(o.cycles, c.ended_slice);
                EXPECT_EQ(count, 1000 - c.charged);
            } else {
                EXPECT_EQ(count, 100 - c.charged);
            }
        }
    }
}

// POPF and IRET that leave TF set let one instruction run, then enter
// interrupt 1 once.
TEST_F(Cpu86, TrapAfterPopfAndIret) {
    // Vector 1 leads to 0800:0030, physical 0x08030, where two NOPs allow one more step after the
    // trap.
    poke_word(1 * 4, 0x0030);
    poke_word(1 * 4 + 2, 0x0800);
    poke(0x08030, {0x90, 0x90});
    for (int iret = 0; iret < 2; iret++) {
        SCOPED_TRACE(iret ? "IRET" : "POPF");
        I86_RegisterSet r = start_regs();
        if (iret) {
            // The return address is the byte after the IRET, so both variants go on to the same
            // INC AX.
            poke_word(stack + 0x1000, code_ip + 1); // IP
            poke_word(stack + 0x1002, code_cs);     // CS
            poke_word(stack + 0x1004, TF);          // FLAGS
            poke(code, {0xCF, 0x40, 0x40, 0x40});
        } else {
            poke_word(stack + 0x1000, TF);
            poke(code, {0x9D, 0x40, 0x40, 0x40});
        }
        // Only loads TF. No trap may come yet, as the instruction after the load has to run first.
        run(r, 1);
        Result o = resume(1); // INC AX runs
        EXPECT_EQ(o.r.AX, 1);
        EXPECT_EQ(o.r.CS, code_cs);
        o = resume(1); // trap, then the handler's NOP
        EXPECT_EQ(o.r.CS, 0x0800);
        EXPECT_EQ(o.r.IP, 0x0031);
        // The saved IP is two bytes past the start: the one-byte POPF or IRET and one INC AX.
        EXPECT_EQ(peek_word(o.r.SS * 16u + o.r.SP) , code_ip + 2u);
        // The saved FLAGS, at SP + 4 above IP and CS, still have TF, while entry cleared it in the
        // core. That is why the handler's own instructions are not trapped.
        EXPECT_EQ(peek_word(o.r.SS * 16u + o.r.SP + 4) & TF, TF);
        EXPECT_EQ(o.r.AX, 1);
        o = resume(1);
        EXPECT_EQ(o.r.IP, 0x0032); // no second trap
    }
}

// On each of these opcodes the core makes no progress: IP stays on the opcode while the slice runs
// down to its end, and the returned count is the budget exactly.
TEST_F(Cpu86, InvalidOpcodesRepeat) {
    for (int op : {0x0F, 0x63, 0x64, 0x65, 0x66, 0x67, 0x82, 0xD6, 0xF1}) {
        I86_RegisterSet r = start_regs();
        poke(code, {op});
        Result o = run(r, 100);
        EXPECT_EQ(o.cycles, 100) << op;
        EXPECT_EQ(o.r.IP, code_ip) << op;
    }
}

// Instruction rows: bytes at 1000:0100, a setup and a check of the outcome.
struct Row {
    // Shown with a failure through SCOPED_TRACE, so a row can be found without counting.
    const char* what;
    std::initializer_list<int> bytes;
    // Runs after the bytes are in memory and before execution. It may therefore change registers,
    // write operands, place code elsewhere or clear the access log.
    std::function<void(I86_RegisterSet&)> setup;
    std::function<void(const Result&)> check;
    // Total for all instructions of the row, not only the last.
    int cycles;
    // Rows that need a second instruction to show an effect, such as a jump on flags just
    // computed, set this to 2.
    int instructions = 1;
};

// Cycle sums give the instruction's cost plus that of its operand address: 5 for [BX], 9 for
// [BX+disp], 11 for [BX+SI+disp]. Adding 0x8000 to 0x8000 gives 0 with OF set and SF clear, so the
// operands compare as less although the result has no sign: JL and JLE jump, JNL does not. LOOP
// decrements CX before testing it, so CX = 0 wraps to 0xFFFF and jumps.
const Row rows[] = {
    {"JZ back to itself", {0x74, 0xFE}, [](I86_RegisterSet& r) { r.FLAGS = ZF; },
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip); }, 16},
    {"JZ not taken", {0x74, 0xFE}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 2); }, 4},
    {"JMP short wraps", {0xEB, 0x10}, [](I86_RegisterSet& r) { r.IP = 0xFFFE; poke(code_cs * 16u + 0xFFFE, {0xEB, 0x10}); },
     [](const Result& o) { EXPECT_EQ(o.r.IP, 0x0010); }, 15},
    {"JL after 0x8000 + 0x8000", {0x03, 0xC3, 0x7C, 0x10}, [](I86_RegisterSet& r) { r.AX = 0x8000; r.BX = 0x8000; },
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 4 + 0x10); }, 3 + 16, 2},
    {"JNL after 0x8000 + 0x8000", {0x03, 0xC3, 0x7D, 0x10}, [](I86_RegisterSet& r) { r.AX = 0x8000; r.BX = 0x8000; },
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 4); }, 3 + 4, 2},
    {"JLE after 0x8000 + 0x8000", {0x03, 0xC3, 0x7E, 0x10}, [](I86_RegisterSet& r) { r.AX = 0x8000; r.BX = 0x8000; },
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 4 + 0x10); }, 3 + 16, 2},
    {"LOOP with CX=1 falls through", {0xE2, 0xFE}, [](I86_RegisterSet& r) { r.CX = 1; },
     [](const Result& o) { EXPECT_EQ(o.r.CX, 0); EXPECT_EQ(o.r.IP, code_ip + 2); }, 5},
    {"LOOP with CX=0 jumps", {0xE2, 0xFE}, [](I86_RegisterSet& r) { r.CX = 0; },
     [](const Result& o) { EXPECT_EQ(o.r.CX, 0xFFFF); EXPECT_EQ(o.r.IP, code_ip); }, 17},
    {"LOOPNE with ZF set falls through", {0xE0, 0xFE}, [](I86_RegisterSet& r) { r.CX = 5; r.FLAGS = ZF; },
     [](const Result& o) { EXPECT_EQ(o.r.CX, 4); EXPECT_EQ(o.r.IP, code_ip + 2); }, 5},
    {"LOOPE with ZF set jumps", {0xE1, 0xFE}, [](I86_RegisterSet& r) { r.CX = 5; r.FLAGS = ZF; },
     [](const Result& o) { EXPECT_EQ(o.r.CX, 4); EXPECT_EQ(o.r.IP, code_ip); }, 18},
    {"JCXZ leaves CX", {0xE3, 0x10}, [](I86_RegisterSet& r) { r.CX = 0; },
     [](const Result& o) { EXPECT_EQ(o.r.CX, 0); EXPECT_EQ(o.r.IP, code_ip + 0x12); }, 18},
    {"CALL near", {0xE8, 0x00, 0x10}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 3 + 0x1000); EXPECT_EQ(peek_word(stack + 0x0FFE), code_ip + 3u); }, 23},
    {"CALL far", {0x9A, 0x34, 0x12, 0x00, 0x50}, [](I86_RegisterSet&) {},
     [](const Result& o) {
         // The operand is stored offset first, low byte first: 34 12 00 50 is 5000:1234.
         EXPECT_EQ(o.r.CS, 0x5000); EXPECT_EQ(o.r.IP, 0x1234);
         // CS is pushed before the return IP, so IP lies on top at 0x0FFC. It points past all five
         // bytes.
         EXPECT_EQ(peek_word(stack + 0x0FFE), code_cs); EXPECT_EQ(peek_word(stack + 0x0FFC), code_ip + 5u);
     }, 36},
    {"JMP far", {0xEA, 0x34, 0x12, 0x00, 0x50}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.CS, 0x5000); EXPECT_EQ(o.r.IP, 0x1234); }, 15},
    {"RET 4", {0xC2, 0x04, 0x00}, [](I86_RegisterSet&) { poke_word(stack + 0x1000, 0x0777); },
     [](const Result& o) { EXPECT_EQ(o.r.SP, 0x1006); EXPECT_EQ(o.r.IP, 0x0777); }, 24},
    {"RETF", {0xCB}, [](I86_RegisterSet&) { poke_word(stack + 0x1000, 0x0777); poke_word(stack + 0x1002, 0x0888); },
     [](const Result& o) { EXPECT_EQ(o.r.SP, 0x1004); EXPECT_EQ(o.r.IP, 0x0777); EXPECT_EQ(o.r.CS, 0x0888); }, 34},
    {"RETF 2", {0xCA, 0x02, 0x00}, [](I86_RegisterSet&) { poke_word(stack + 0x1000, 0x0777); poke_word(stack + 0x1002, 0x0888); },
     [](const Result& o) { EXPECT_EQ(o.r.SP, 0x1006); EXPECT_EQ(o.r.CS, 0x0888); }, 33},
    {"INT 0x21", {0xCD, 0x21}, [](I86_RegisterSet& r) { r.FLAGS = IF | CF; poke_word(0x84, 0x0100); poke_word(0x86, 0x0900); },
     [](const Result& o) {
         // Vector 0x21 is at 0x21 * 4 = 0x84, offset 0x0100 and then segment 0x0900.
         EXPECT_EQ(o.r.CS, 0x0900); EXPECT_EQ(o.r.IP, 0x0100); EXPECT_EQ(o.r.FLAGS & IF, 0);
         // The saved word still has IF, which entry clears only in the core: 0xF000 | 0x0200 |
         // 0x0001 = 0xF201.
         EXPECT_EQ(peek_word(stack + 0x0FFE), 0xF000u | IF | CF);
         EXPECT_EQ(peek_word(stack + 0x0FFC), code_cs); EXPECT_EQ(peek_word(stack + 0x0FFA), code_ip + 2u);
     }, 71},
    {"INT 3", {0xCC}, [](I86_RegisterSet&) { poke_word(0x0C, 0x0100); poke_word(0x0E, 0x0900); },
     [](const Result& o) { EXPECT_EQ(o.r.CS, 0x0900); EXPECT_EQ(peek_word(stack + 0x0FFA), code_ip + 1u); }, 72},
    {"INTO with OF clear", {0xCE}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 1); }, 4},
    {"INTO with OF set", {0xCE}, [](I86_RegisterSet& r) { r.FLAGS = OF; poke_word(0x10, 0x0100); poke_word(0x12, 0x0900); },
     [](const Result& o) { EXPECT_EQ(o.r.CS, 0x0900); }, 17 + 56},
    {"IRET", {0xCF}, [](I86_RegisterSet&) { poke_word(stack + 0x1000, 0x0777); poke_word(stack + 0x1002, 0x0888); poke_word(stack + 0x1004, 0x0ED5); },
     [](const Result& o) { EXPECT_EQ(o.r.IP, 0x0777); EXPECT_EQ(o.r.CS, 0x0888); EXPECT_EQ(o.r.FLAGS, 0x0ED5); }, 44},
    {"CALL m16:16 through [BX+4]", {0xFF, 0x5F, 0x04}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(0x30014, 0x4321); poke_word(0x30016, 0x0A00); },
     [](const Result& o) {
         // The pointer is read at DS:BX+4 = 0x30014, with the offset word first and the segment
         // two bytes higher.
         EXPECT_EQ(o.r.CS, 0x0A00); EXPECT_EQ(o.r.IP, 0x4321);
         EXPECT_EQ(peek_word(stack + 0x0FFC), code_ip + 3u); EXPECT_EQ(peek_word(stack + 0x0FFE), code_cs);
     }, 53 + 9},
    {"JMP m16:16 through [BX]", {0xFF, 0x2F}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(0x30010, 0x4321); poke_word(0x30012, 0x0A00); },
     [](const Result& o) { EXPECT_EQ(o.r.CS, 0x0A00); EXPECT_EQ(o.r.IP, 0x4321); }, 24 + 5},
    {"CALL BX", {0xFF, 0xD3}, [](I86_RegisterSet& r) { r.BX = 0x2222; },
     [](const Result& o) { EXPECT_EQ(o.r.IP, 0x2222); EXPECT_EQ(peek_word(stack + 0x0FFE), code_ip + 2u); }, 20},
    {"JMP [BX]", {0xFF, 0x27}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(0x30010, 0x3333); },
     [](const Result& o) { EXPECT_EQ(o.r.IP, 0x3333); }, 21 + 5},
    {"INC word [BX]", {0xFF, 0x07}, [](I86_RegisterSet& r) { r.BX = 0x10; r.FLAGS = CF; poke_word(0x30010, 0xFFFF); },
     [](const Result& o) { EXPECT_EQ(peek_word(0x30010), 0u); EXPECT_EQ(o.r.FLAGS & (CF | ZF), CF | ZF); }, 24 + 5},
    {"PUSH word [BX]", {0xFF, 0x37}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(0x30010, 0xBEEF); },
     [](const Result&) { EXPECT_EQ(peek_word(stack + 0x0FFE), 0xBEEFu); }, 24 + 5},
    {"FF /6 on SP pushes the decremented SP", {0xFF, 0xF4}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(peek_word(stack + 0x0FFE), 0x0FFEu); EXPECT_EQ(o.r.SP, 0x0FFE); }, 14},
    {"FF /7 takes its displacement", {0xFF, 0xBF, 0x34, 0x12}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 4); EXPECT_EQ(o.r.SP, 0x1000); }, 2 + 9},
    {"FF /3 with a register changes nothing", {0xFF, 0xD8}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 2); EXPECT_EQ(o.r.CS, code_cs); }, 2},
    {"IN AX,0xFF reads ports 0xFF and 0x100", {0xE5, 0xFF}, [](I86_RegisterSet&) { testmachine::log().clear(); },
     [](const Result& o) {
         // Both port reads give 0xFF, so the word is 0xFFFF.
         EXPECT_EQ(o.r.AX, 0xFFFF);
         // A word access is two byte accesses. The size is asserted so that the entries below
         // exist before they are indexed.
         ASSERT_EQ(testmachine::log().size(), 2u);
         EXPECT_EQ(testmachine::log()[0].address, 0xFFu);
         // The second port number carries past 8 bits and does not wrap to 0.
         EXPECT_EQ(testmachine::log()[1].address, 0x100u);
     }, 14},
    {"OUT DX,AX writes p then p+1", {0xEF}, [](I86_RegisterSet& r) { r.DX = 0xFFFF; r.AX = 0x1234; testmachine::log().clear(); },
     [](const Result&) {
         ASSERT_EQ(testmachine::log().size(), 2u);
         // The low byte goes out first, to the port in DX itself.
         EXPECT_EQ(testmachine::log()[0], (testmachine::Access{'o', 0xFFFF, 0x34}));
         // The second port is 0xFFFF + 1 = 0x10000, passed on without being cut to 16 bits.
         EXPECT_EQ(testmachine::log()[1], (testmachine::Access{'o', 0x10000, 0x12}));
     }, 12},
    {"OUT 0x10,AL", {0xE6, 0x10}, [](I86_RegisterSet& r) { r.AX = 0x1234; testmachine::log().clear(); },
     [](const Result&) { EXPECT_EQ(testmachine::log().at(0), (testmachine::Access{'o', 0x10, 0x34})); }, 10},
    {"IN AL,DX", {0xEC}, [](I86_RegisterSet& r) { r.AX = 0x1234; },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x12FF); }, 8},
    {"WAIT", {0x9B}, [](I86_RegisterSet&) {}, [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 1); }, 4},
    {"LOCK NOP", {0xF0, 0x90}, [](I86_RegisterSet&) {}, [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 2); }, 5},
    {"ESC with memory reads a byte", {0xD9, 0x47, 0x02}, [](I86_RegisterSet& r) { r.BX = 0x10; },
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 3); }, 2 + 6 + 9},
    {"STD", {0xFD}, [](I86_RegisterSet&) {}, [](const Result& o) { EXPECT_EQ(o.r.FLAGS & DF, DF); }, 2},
    // data transfer and stack
    {"PUSH SP stores the decremented SP", {0x54}, [](I86_RegisterSet& r) { r.SP = 0x100; },
     [](const Result&) { EXPECT_EQ(peek_word(stack + 0xFE), 0x00FEu); }, 15},
    {"POP SP keeps the popped value", {0x5C}, [](I86_RegisterSet&) { poke_word(stack + 0x1000, 0x1234); },
     [](const Result& o) { EXPECT_EQ(o.r.SP, 0x1234); }, 12},
    {"PUSH imm8 sign-extends", {0x6A, 0x80}, [](I86_RegisterSet&) {},
     [](const Result&) { EXPECT_EQ(peek_word(stack + 0x0FFE), 0xFF80u); }, 14},
    {"PUSH imm16", {0x68, 0x34, 0x12}, [](I86_RegisterSet&) {},
     [](const Result&) { EXPECT_EQ(peek_word(stack + 0x0FFE), 0x1234u); }, 14},
    {"PUSHF after POPF of 0", {0x9D, 0x9C}, [](I86_RegisterSet&) { poke_word(stack + 0x1000, 0); },
     [](const Result&) { EXPECT_EQ(peek_word(stack + 0x1000), 0xF000u); }, 12 + 14, 2},
    {"LAHF after POPF of 0", {0x9D, 0x9F}, [](I86_RegisterSet& r) { r.AX = 0xFFFF; poke_word(stack + 0x1000, 0); },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x00FF); }, 12 + 4, 2},
    {"SAHF of 0xFF", {0x9E}, [](I86_RegisterSet& r) { r.AX = 0xFF00; r.FLAGS = OF | DF; },
     [](const Result& o) { EXPECT_EQ(o.r.FLAGS, OF | DF | SF | ZF | AF | PF | CF); }, 4},
    {"POP word [BX] pops first", {0x8F, 0x07}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(stack + 0x1000, 0xCAFE); },
     [](const Result& o) { EXPECT_EQ(peek_word(0x30010), 0xCAFEu); EXPECT_EQ(o.r.SP, 0x1002); }, 25 + 5},
    {"PUSH ES / POP DS", {0x06, 0x1F}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.DS, 0x4000); EXPECT_EQ(o.r.SP, 0x1000); }, 14 + 12, 2},
    {"LEAVE", {0xC9}, [](I86_RegisterSet& r) { r.BP = 0x0800; poke_word(stack + 0x0800, 0x0ABC); },
     [](const Result& o) { EXPECT_EQ(o.r.SP, 0x0802); EXPECT_EQ(o.r.BP, 0x0ABC); }, 15},
    {"ENTER 4,0", {0xC8, 0x04, 0x00, 0x00}, [](I86_RegisterSet& r) { r.BP = 0x0777; },
     [](const Result& o) { EXPECT_EQ(o.r.BP, 0x0FFE); EXPECT_EQ(o.r.SP, 0x0FFA); EXPECT_EQ(peek_word(stack + 0x0FFE), 0x0777u); }, 22},
    {"ENTER 4,1", {0xC8, 0x04, 0x00, 0x01}, [](I86_RegisterSet& r) { r.BP = 0x0777; },
     [](const Result& o) { EXPECT_EQ(o.r.BP, 0x0FFE); EXPECT_EQ(o.r.SP, 0x0FF8); EXPECT_EQ(peek_word(stack + 0x0FFC), 0x0FFEu); }, 33},
    {"ENTER 0,3 copies two frame pointers", {0xC8, 0x00, 0x00, 0x03},
     [](I86_RegisterSet& r) { r.BP = 0x0800; poke_word(stack + 0x07FE, 0x1111); poke_word(stack + 0x07FC, 0x2222); },
     [](const Result& o) {
         // ENTER first pushes the old BP at 0x0FFE, then copies the words just below the old
         // frame, from 0x07FE and 0x07FC. Level 3 gives 3 - 1 = 2 copies, at 59 cycles each.
         EXPECT_EQ(peek_word(stack + 0x0FFC), 0x1111u); EXPECT_EQ(peek_word(stack + 0x0FFA), 0x2222u);
         // The new frame pointer, 0x0FFE, is pushed last, below the copies. With a local size of
         // 0, SP stays on that word.
         EXPECT_EQ(peek_word(stack + 0x0FF8), 0x0FFEu); EXPECT_EQ(o.r.SP, 0x0FF8); EXPECT_EQ(o.r.BP, 0x0FFE);
     }, 22 + 2 * 59 + 11},
    {"PUSHA then POPA restores everything", {0x60, 0x61},
     [](I86_RegisterSet& r) { r.AX = 1; r.CX = 2; r.DX = 3; r.BX = 4; r.BP = 6; r.SI = 7; r.DI = 8; },
     [](const Result& o) {
         // Each register holds a different value, so two swapped in the push or pop order would
         // show.
         EXPECT_EQ(o.r.AX, 1); EXPECT_EQ(o.r.CX, 2); EXPECT_EQ(o.r.DX, 3); EXPECT_EQ(o.r.BX, 4);
         EXPECT_EQ(o.r.SP, 0x1000); EXPECT_EQ(o.r.BP, 6); EXPECT_EQ(o.r.SI, 7); EXPECT_EQ(o.r.DI, 8);
         // SP is the fifth of the eight words pushed, after AX, CX, DX and BX, hence 5 * 2 = 10
         // bytes down. POPA drops this word, and SP gets back to 0x1000 by popping eight words.
         EXPECT_EQ(peek_word(stack + 0x1000 - 10), 0x1000u); // the SP from before PUSHA
     }, 105 + 99, 2},
    {"BOUND inside", {0x62, 0x07}, [](I86_RegisterSet& r) { r.BX = 0x10; r.AX = 5; poke_word(0x30010, 5); poke_word(0x30012, 9); },
     [](const Result& o) { EXPECT_EQ(o.r.IP, code_ip + 2); }, 5 + 20},
    {"BOUND below enters interrupt 5 at the opcode", {0x62, 0x07},
     [](I86_RegisterSet& r) { r.BX = 0x10; r.AX = 4; poke_word(0x30010, 5); poke_word(0x30012, 9); poke_word(0x14, 0x0100); poke_word(0x16, 0x0900); },
     [](const Result& o) { EXPECT_EQ(o.r.CS, 0x0900); EXPECT_EQ(peek_word(stack + 0x0FFA), code_ip); }, 5 + 20 + 56},
    {"LEA of [BX+SI+4]", {0x8D, 0x40, 0x04}, [](I86_RegisterSet& r) { r.BX = 0x10; r.SI = 0x20; },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x0034); }, 2 + 11},
    {"LEA with a register changes nothing", {0x8D, 0xC3}, [](I86_RegisterSet& r) { r.AX = 0x5555; },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x5555); EXPECT_EQ(o.r.IP, code_ip + 2); }, 2},
    {"LES", {0xC4, 0x07}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(0x30010, 0x1234); poke_word(0x30012, 0x5678); },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x1234); EXPECT_EQ(o.r.ES, 0x5678); }, 24 + 5},
    {"LDS", {0xC5, 0x1F}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(0x30010, 0x1234); poke_word(0x30012, 0x5678); },
     [](const Result& o) { EXPECT_EQ(o.r.BX, 0x1234); EXPECT_EQ(o.r.DS, 0x5678); }, 24 + 5},
    {"MOV CS,AX loads nothing", {0x8E, 0xC8}, [](I86_RegisterSet& r) { r.AX = 0x7777; },
     [](const Result& o) { EXPECT_EQ(o.r.CS, code_cs); EXPECT_EQ(o.r.IP, code_ip + 2); }, 2},
    {"MOV DS,[BX]", {0x8E, 0x1F}, [](I86_RegisterSet& r) { r.BX = 0x10; poke_word(0x30010, 0x0123); },
     [](const Result& o) { EXPECT_EQ(o.r.DS, 0x0123); }, 12 + 5},
    {"MOV AX,ES with reg field 4 stores ES", {0x8C, 0xE0}, [](I86_RegisterSet&) {},
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x4000); }, 2},
    {"MOV [BX],CS", {0x8C, 0x0F}, [](I86_RegisterSet& r) { r.BX = 0x10; },
     [](const Result&) { EXPECT_EQ(peek_word(0x30010), code_cs); }, 13 + 5},
    {"MOV AL,[addr] with a CS override", {0x2E, 0xA0, 0x10, 0x00}, [](I86_RegisterSet&) { poke(code_cs * 16u + 0x10, {0x99}); },
     [](const Result& o) { EXPECT_EQ(o.r.AX & 0xFF, 0x99); }, 2 + 10},
    {"MOV [addr],AX", {0xA3, 0x10, 0x00}, [](I86_RegisterSet& r) { r.AX = 0x4455; },
     [](const Result&) { EXPECT_EQ(peek_word(0x30010), 0x4455u); }, 17},
    {"MOV AX,[addr]", {0xA1, 0x10, 0x00}, [](I86_RegisterSet&) { poke_word(0x30010, 0x6677); },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x6677); }, 16},
    {"MOV word [BX+2],imm16", {0xC7, 0x47, 0x02, 0x34, 0x12}, [](I86_RegisterSet& r) { r.BX = 0x10; },
     [](const Result&) { EXPECT_EQ(peek_word(0x30012), 0x1234u); }, 15 + 9},
    {"MOV BH,imm8", {0xB7, 0x5A}, [](I86_RegisterSet& r) { r.BX = 0x1234; },
     [](const Result& o) { EXPECT_EQ(o.r.BX, 0x5A34); }, 4},
    {"MOV AH,BL", {0x8A, 0xE3}, [](I86_RegisterSet& r) { r.BX = 0x0042; },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x4200); }, 2},
    {"XCHG [BX],CL", {0x86, 0x0F}, [](I86_RegisterSet& r) { r.BX = 0x10; r.CX = 0x1122; poke(0x30010, {0x33}); },
     [](const Result& o) { EXPECT_EQ(o.r.CX, 0x1133); EXPECT_EQ(peek(0x30010), 0x22u); }, 17 + 5},
    {"XCHG AX,SI", {0x96}, [](I86_RegisterSet& r) { r.AX = 1; r.SI = 2; },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 2); EXPECT_EQ(o.r.SI, 1); }, 3},
    {"CBW of 0x80", {0x98}, [](I86_RegisterSet& r) { r.AX = 0x0080; },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0xFF80); }, 2},
    {"CWD of 0x8000", {0x99}, [](I86_RegisterSet& r) { r.AX = 0x8000; },
     [](const Result& o) { EXPECT_EQ(o.r.DX, 0xFFFF); }, 5},
    {"XLAT", {0xD7}, [](I86_RegisterSet& r) { r.BX = 0x0100; r.AX = 0x0005; poke(0x30105, {0xEE}); },
     [](const Result& o) { EXPECT_EQ(o.r.AX, 0x00EE); }, 11},
};

// Registers start fresh for each row, but this loop does not clear memory. Rows that depend on a
// memory word, a vector or a stack word therefore write it in their setup.
TEST_F(Cpu86Logged, InstructionRows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        I86_RegisterSet r = start_regs();
        poke(code, row.bytes);
        // Comes after the poke, so a log cleared in setup holds only what the instruction itself
        // does.
        row.setup(r);
        Result o = run(r);
        // Starts at 1 because run has already executed the first instruction.
        for (int i = 1; i < row.instructions; i++) {
            Result next = resume(1);
            // Each Result counts only its own slice. The earlier cycles are carried over, while
            // the registers come from the latest step, which is the state that check sees.
            next.cycles += o.cycles;
            o = next;
        }
        row.check(o);
        EXPECT_EQ(o.cycles, row.cycles);
    }
}

} // namespace
