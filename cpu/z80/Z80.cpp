// Z80 CPU core. One handler per opcode slot and page, one parallel cycle
// table per page; the loop and the dispatchers charge a slot's cost before its
// handler runs, and handlers charge only the extras of taken branches.
#include "cpu/z80/Z80.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cpu/z80/z80bus.h"

// Cycles left in the current time slice. Z80_Execute loads it and then works on the copy in its
// local Core, so while the loop runs this global is current only between a Core::out() and the
// following Core::in(), which is when memory, port and interrupt callbacks run.
int Z80_ICount = 50000;
int Z80_Running = 1;

namespace z80 {

// Holds the processor state between calls. The shadow registers, I, the interrupt flip-flops and
// the daisy chain state stay here all the time, while the main registers, PC, SP and the refresh
// counter are copied into a Core during execution and written back by Core::out().
Z80_RegisterSet R;

static_assert(sizeof(Z80_RegisterSet) <= CPU_CONTEXT_SIZE, "the machine core's save area holds the record");
// Four daisy entries of three function pointers each make the record 240
// bytes on a 64-bit host; a change of layout shows here first.
static_assert(sizeof(void*) != 8 || sizeof(Z80_RegisterSet) == 240, "Z80_RegisterSet layout");

// ---------------------------------------------------------------------------
// Cycle tables

std::array<int32_t, 256> cycles_main = {
    4, 10, 7,  6,  4,  4,  7, 4,  4, 11, 7,  6,  4,  4,  7, 4,
    8, 10, 7,  6,  4,  4,  7, 4,  7, 11, 7,  6,  4,  4,  7, 4,
    7, 10, 16, 6,  4,  4,  7, 4,  7, 11, 16, 6,  4,  4,  7, 4,
    7, 10, 13, 6,  11, 11, 10, 4, 7, 11, 13, 6,  4,  4,  7, 4,
    4, 4,  4,  4,  4,  4,  7, 4,  4, 4,  4,  4,  4,  4,  7, 4,
    4, 4,  4,  4,  4,  4,  7, 4,  4, 4,  4,  4,  4,  4,  7, 4,
    4, 4,  4,  4,  4,  4,  7, 4,  4, 4,  4,  4,  4,  4,  7, 4,
    7, 7,  7,  7,  7,  7,  4, 7,  4, 4,  4,  4,  4,  4,  7, 4,
    4, 4,  4,  4,  4,  4,  7, 4,  4, 4,  4,  4,  4,  4,  7, 4,
    4, 4,  4,  4,  4,  4,  7, 4,  4, 4,  4,  4,  4,  4,  7, 4,
    4, 4,  4,  4,  4,  4,  7, 4,  4, 4,  4,  4,  4,  4,  7, 4,
    4, 4,  4,  4,  4,  4,  7, 4,  4, 4,  4,  4,  4,  4,  7, 4,
    5, 10, 10, 10, 10, 11, 7, 11, 5, 4,  10, 0,  10, 10, 7, 11,
    5, 10, 10, 11, 10, 11, 7, 11, 5, 4,  10, 11, 10, 0,  7, 11,
    5, 10, 10, 19, 10, 11, 7, 11, 5, 4,  10, 4,  10, 0,  7, 11,
    5, 10, 10, 4,  10, 11, 7, 11, 5, 6,  10, 4,  10, 0,  7, 11,
};

// The CB byte itself costs 0 in cycles_main, so these entries cover the whole instruction. A low
// octal digit of 6 means the operand is (HL): BIT only reads it and costs 12, the others read and
// write it and cost 15, and register forms cost 8.
static constexpr std::array<int32_t, 256> make_cycles_cb() {
    std::array<int32_t, 256> t{};
    for (int op = 0; op < 256; ++op) {
        if ((op & 7) != 6) t[op] = 8;
        else if (op >= 0x40 && op < 0x80) t[op] = 12;
        else t[op] = 15;
    }
    return t;
}

// Slots not set here stay 0, which includes the undefined ones and the patch slot 0xFE; their
// handlers call count_zero_cost so that a run of them still ends. The ED prefix costs 0 in
// cycles_main, so each entry is the price of both bytes.
static constexpr std::array<int32_t, 256> make_cycles_ed() {
    std::array<int32_t, 256> t{};
    for (int op = 0x40; op < 0x80; ++op) {
        switch (op & 7) {
        case 0: case 1: t[op] = 12; break;
        case 2: t[op] = 15; break;
        case 3: t[op] = 20; break;
        case 4: case 5: case 6: t[op] = 8; break;
        case 7: t[op] = op < 0x60 ? 9 : (op < 0x70 ? 18 : 0); break;
        }
    }
    // This is the price of one pass. The repeating forms add 5 more in repeat() when they go round
    // again, which makes 21 for a pass that repeats and 16 for the last one.
    for (int op : {0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB,
                   0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB})
        t[op] = 16;
    return t;
}

// Costs for the DD and FD pages, prefix included. Two kinds of slot stay 0: 0xCB, since dd_cb and
// fd_cb charge from cycles_xx_cb, and opcodes that do not use the index register, since no_op
// hands those back to the main page, which charges them there.
static constexpr std::array<int32_t, 256> make_cycles_xx() {
    std::array<int32_t, 256> t{};
    t[0xE9] = 8;
    for (int op : {0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55,
                   0x5C, 0x5D, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x67, 0x68, 0x69, 0x6A,
                   0x6B, 0x6C, 0x6D, 0x6F, 0x7C, 0x7D, 0x84, 0x85, 0x8C, 0x8D, 0x94, 0x95,
                   0x9C, 0x9D, 0xA4, 0xA5, 0xAC, 0xAD, 0xB4, 0xB5, 0xBC, 0xBD})
        t[op] = 9;
    for (int op : {0x23, 0x2B, 0xF9}) t[op] = 10;
    for (int op : {0x21, 0xE1}) t[op] = 14;
    for (int op : {0x09, 0x19, 0x29, 0x39, 0xE5}) t[op] = 15;
    for (int op : {0x36, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71, 0x72, 0x73, 0x74,
                   0x75, 0x77, 0x7E, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE})
        t[op] = 19;
    for (int op : {0x22, 0x2A}) t[op] = 20;
    for (int op : {0x34, 0x35, 0xE3}) t[op] = 23;
    return t;
}

// Every slot of this page works on memory at index plus displacement, so the low three bits do not
// change the price: BIT reads and costs 20, everything else also writes and costs 23.
static constexpr std::array<int32_t, 256> make_cycles_xx_cb() {
    std::array<int32_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[op] = (op >= 0x40 && op < 0x80) ? 20 : 23;
    return t;
}

// The page tables are filled by constant evaluation but are not const, because Z80_SetWaitStates
// adds to their entries in place.
std::array<int32_t, 256> cycles_cb = make_cycles_cb();
std::array<int32_t, 256> cycles_ed = make_cycles_ed();
std::array<int32_t, 256> cycles_xx = make_cycles_xx();
std::array<int32_t, 256> cycles_xx_cb = make_cycles_xx_cb();

// ---------------------------------------------------------------------------
// Flag tables

uint8_t PTable[512], ZSTable[512], ZSPTable[512];

// Each entry holds the adjusted A in its high byte and the new F in its low byte. The 11-bit index
// is A, then carry in bit 8, half carry in bit 9 and N in bit 10. After 0x15 + 0x27, A is 0x3C
// with those flags clear: the low digit exceeds 9, so 6 is added, giving 0x42 with half carry and
// even parity, and the entry is 0x4214.
static constexpr std::array<uint16_t, 2048> make_daa() {
    std::array<uint16_t, 2048> t{};
    for (int i = 0; i < 2048; ++i) {
        int a = i & 0xFF, c = (i >> 8) & 1, h = (i >> 9) & 1, n = (i >> 10) & 1;
        // The two digit corrections are decided independently from the original A. For A = 0x9A
        // with no flags set both apply, the correction is 0x66, and the sum 0x100 is cut to 0x00
        // with carry set.
        int corr = ((h || (a & 0x0F) > 9) ? 0x06 : 0) + ((c || a > 0x99) ? 0x60 : 0);
        int res = (n ? a - corr : a + corr) & 0xFF;
        int nc = (c || a > 0x99) ? 1 : 0;
        // After a subtraction half carry survives only when taking 6 from the low digit borrows,
        // so it needs the old half carry and a digit below 6. After an addition it reports that
        // the low digit was above 9.
        int nh = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
        int bits = 0;
        for (int b = res; b; b >>= 1) bits += b & 1;
        // The mask 0xA8 copies bits 7, 5 and 3 of the result into F, so DAA also sets the two
        // undocumented flag bits from its result.
        int f = (res & 0xA8) | (res == 0 ? 0x40 : 0) | (nh ? 0x10 : 0) |
                ((bits & 1) == 0 ? 0x04 : 0) | (n << 1) | nc;
        t[i] = static_cast<uint16_t>(res << 8 | f);
    }
    return t;
}
const std::array<uint16_t, 2048> DAATable = make_daa();

// Fills the flag tables on the first call and returns at once afterwards. Z80_Execute calls it
// before running anything, because nearly every arithmetic handler looks its flags up here and
// would get zeros from unfilled tables.
void InitTables() {
    static int virgin = 1;
    if (!virgin) return;
    virgin = 0;
    for (int v = 0; v < 256; ++v) {
        int bits = 0;
        for (int b = v; b; b >>= 1) bits += b & 1;
        // P/V is set for an even number of one bits, and zero counts as even, so ZSPTable[0] comes
        // out as 0x44.
        PTable[v] = (bits & 1) ? 0 : 0x04;
        ZSTable[v] = static_cast<uint8_t>((v & 0x80) | (v == 0 ? 0x40 : 0));
        ZSPTable[v] = ZSTable[v] | PTable[v];
    }
    // Entry 256 + v is entry v with the carry flag added, so ZSTable[0x100] is 0x41. This pass
    // copies from the lower halves, which the first loop must have finished.
    for (int v = 0; v < 256; ++v) {
        ZSTable[256 + v] = ZSTable[v] | 1;
        ZSPTable[256 + v] = ZSPTable[v] | 1;
        PTable[256 + v] = PTable[v] | 1;
    }
}

// ---------------------------------------------------------------------------
// The bus past RAM, out of line: an access site keeps only the test for a
// RAM element and this call.

__attribute__((noinline, cold)) static uint32_t bus_read(uint32_t a) {
    return static_cast<uint32_t>(cpu_readmem16(static_cast<int>(a)));
}
__attribute__((noinline, cold)) static void bus_write(uint32_t a, uint32_t v) {
    cpu_writemem16(static_cast<int>(a), static_cast<int>(v));
}

// Little-endian words of emulated memory, one load or store on a
// little-endian host.
static Z80_INLINE uint32_t le16(const unsigned char* p) {
    // memcpy is used because p may be odd and a cast to a 16-bit pointer would break alignment and
    // aliasing rules. Both branches give the same value, low byte first.
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return p[0] | (p[1] << 8);
}
static Z80_INLINE void set_le16(unsigned char* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
}

// The loop leaves its fast path when the cycle count falls to this: 0, or
// the top of the range while an interrupt is pending. Only calls that leave
// the core change what is pending, and the loop reads the state back after
// each. A global, so that it takes no host register.
static int fast_limit;

// Opcodes that cost nothing: a run of them with the budget untouched.
static int zero_run;
// The cycle count seen by the latest restart of the run. If any instruction with a cost runs in
// between, the count differs and count_zero_cost starts again at 1.
static int zero_run_icount;

// The handlers of each page, by opcode: the execution loop's cases and the
// handler tables are both made from these lists.
#define Z80_MAIN_PAGE(X) \
    X(0x00, nop) X(0x01, ld_bc_word) X(0x02, ld_xbc_a) X(0x03, inc_bc) \
    X(0x04, inc_b) X(0x05, dec_b) X(0x06, ld_b_byte) X(0x07, rlca) \
    X(0x08, ex_af_af) X(0x09, add_hl_bc) X(0x0A, ld_a_xbc) X(0x0B, dec_bc) \
    X(0x0C, inc_c) X(0x0D, dec_c) X(0x0E, ld_c_byte) X(0x0F, rrca) \
    X(0x10, djnz) X(0x11, ld_de_word) X(0x12, ld_xde_a) X(0x13, inc_de) \
    X(0x14, inc_d) X(0x15, dec_d) X(0x16, ld_d_byte) X(0x17, rla) \
    X(0x18, jr) X(0x19, add_hl_de) X(0x1A, ld_a_xde) X(0x1B, dec_de) \
    X(0x1C, inc_e) X(0x1D, dec_e) X(0x1E, ld_e_byte) X(0x1F, rra) \
    X(0x20, jr_nz) X(0x21, ld_hl_word) X(0x22, ld_xword_hl) X(0x23, inc_hl) \
    X(0x24, inc_h) X(0x25, dec_h) X(0x26, ld_h_byte) X(0x27, daa) \
    X(0x28, jr_z) X(0x29, add_hl_hl) X(0x2A, ld_hl_xword) X(0x2B, dec_hl) \
    X(0x2C, inc_l) X(0x2D, dec_l) X(0x2E, ld_l_byte) X(0x2F, cpl) \
    X(0x30, jr_nc) X(0x31, ld_sp_word) X(0x32, ld_xbyte_a) X(0x33, inc_sp) \
    X(0x34, inc_xhl) X(0x35, dec_xhl) X(0x36, ld_xhl_byte) X(0x37, scf) \
    X(0x38, jr_c) X(0x39, add_hl_sp) X(0x3A, ld_a_xbyte) X(0x3B, dec_sp) \
    X(0x3C, inc_a) X(0x3D, dec_a) X(0x3E, ld_a_byte) X(0x3F, ccf) \
    X(0x40, ld_b_b) X(0x41, ld_b_c) X(0x42, ld_b_d) X(0x43, ld_b_e) \
    X(0x44, ld_b_h) X(0x45, ld_b_l) X(0x46, ld_b_xhl) X(0x47, ld_b_a) \
    X(0x48, ld_c_b) X(0x49, ld_c_c) X(0x4A, ld_c_d) X(0x4B, ld_c_e) \
    X(0x4C, ld_c_h) X(0x4D, ld_c_l) X(0x4E, ld_c_xhl) X(0x4F, ld_c_a) \
    X(0x50, ld_d_b) X(0x51, ld_d_c) X(0x52, ld_d_d) X(0x53, ld_d_e) \
    X(0x54, ld_d_h) X(0x55, ld_d_l) X(0x56, ld_d_xhl) X(0x57, ld_d_a) \
    X(0x58, ld_e_b) X(0x59, ld_e_c) X(0x5A, ld_e_d) X(0x5B, ld_e_e) \
    X(0x5C, ld_e_h) X(0x5D, ld_e_l) X(0x5E, ld_e_xhl) X(0x5F, ld_e_a) \
    X(0x60, ld_h_b) X(0x61, ld_h_c) X(0x62, ld_h_d) X(0x63, ld_h_e) \
    X(0x64, ld_h_h) X(0x65, ld_h_l) X(0x66, ld_h_xhl) X(0x67, ld_h_a) \
    X(0x68, ld_l_b) X(0x69, ld_l_c) X(0x6A, ld_l_d) X(0x6B, ld_l_e) \
    X(0x6C, ld_l_h) X(0x6D, ld_l_l) X(0x6E, ld_l_xhl) X(0x6F, ld_l_a) \
    X(0x70, ld_xhl_b) X(0x71, ld_xhl_c) X(0x72, ld_xhl_d) X(0x73, ld_xhl_e) \
    X(0x74, ld_xhl_h) X(0x75, ld_xhl_l) X(0x76, halt) X(0x77, ld_xhl_a) \
    X(0x78, ld_a_b) X(0x79, ld_a_c) X(0x7A, ld_a_d) X(0x7B, ld_a_e) \
    X(0x7C, ld_a_h) X(0x7D, ld_a_l) X(0x7E, ld_a_xhl) X(0x7F, ld_a_a) \
    X(0x80, add_a_b) X(0x81, add_a_c) X(0x82, add_a_d) X(0x83, add_a_e) \
    X(0x84, add_a_h) X(0x85, add_a_l) X(0x86, add_a_xhl) X(0x87, add_a_a) \
    X(0x88, adc_a_b) X(0x89, adc_a_c) X(0x8A, adc_a_d) X(0x8B, adc_a_e) \
    X(0x8C, adc_a_h) X(0x8D, adc_a_l) X(0x8E, adc_a_xhl) X(0x8F, adc_a_a) \
    X(0x90, sub_b) X(0x91, sub_c) X(0x92, sub_d) X(0x93, sub_e) \
    X(0x94, sub_h) X(0x95, sub_l) X(0x96, sub_xhl) X(0x97, sub_a) \
    X(0x98, sbc_a_b) X(0x99, sbc_a_c) X(0x9A, sbc_a_d) X(0x9B, sbc_a_e) \
    X(0x9C, sbc_a_h) X(0x9D, sbc_a_l) X(0x9E, sbc_a_xhl) X(0x9F, sbc_a_a) \
    X(0xA0, and_b) X(0xA1, and_c) X(0xA2, and_d) X(0xA3, and_e) \
    X(0xA4, and_h) X(0xA5, and_l) X(0xA6, and_xhl) X(0xA7, and_a) \
    X(0xA8, xor_b) X(0xA9, xor_c) X(0xAA, xor_d) X(0xAB, xor_e) \
    X(0xAC, xor_h) X(0xAD, xor_l) X(0xAE, xor_xhl) X(0xAF, xor_a) \
    X(0xB0, or_b) X(0xB1, or_c) X(0xB2, or_d) X(0xB3, or_e) \
    X(0xB4, or_h) X(0xB5, or_l) X(0xB6, or_xhl) X(0xB7, or_a) \
    X(0xB8, cp_b) X(0xB9, cp_c) X(0xBA, cp_d) X(0xBB, cp_e) \
    X(0xBC, cp_h) X(0xBD, cp_l) X(0xBE, cp_xhl) X(0xBF, cp_a) \
    X(0xC0, ret_nz) X(0xC1, pop_bc) X(0xC2, jp_nz) X(0xC3, jp) \
    X(0xC4, call_nz) X(0xC5, push_bc) X(0xC6, add_a_byte) X(0xC7, rst_00) \
    X(0xC8, ret_z) X(0xC9, ret) X(0xCA, jp_z) X(0xCB, cb) \
    X(0xCC, call_z) X(0xCD, call) X(0xCE, adc_a_byte) X(0xCF, rst_08) \
    X(0xD0, ret_nc) X(0xD1, pop_de) X(0xD2, jp_nc) X(0xD3, out_byte_a) \
    X(0xD4, call_nc) X(0xD5, push_de) X(0xD6, sub_byte) X(0xD7, rst_10) \
    X(0xD8, ret_c) X(0xD9, exx) X(0xDA, jp_c) X(0xDB, in_a_byte) \
    X(0xDC, call_c) X(0xDD, dd) X(0xDE, sbc_a_byte) X(0xDF, rst_18) \
    X(0xE0, ret_po) X(0xE1, pop_hl) X(0xE2, jp_po) X(0xE3, ex_xsp_hl) \
    X(0xE4, call_po) X(0xE5, push_hl) X(0xE6, and_byte) X(0xE7, rst_20) \
    X(0xE8, ret_pe) X(0xE9, jp_hl) X(0xEA, jp_pe) X(0xEB, ex_de_hl) \
    X(0xEC, call_pe) X(0xED, ed) X(0xEE, xor_byte) X(0xEF, rst_28) \
    X(0xF0, ret_p) X(0xF1, pop_af) X(0xF2, jp_p) X(0xF3, di) \
    X(0xF4, call_p) X(0xF5, push_af) X(0xF6, or_byte) X(0xF7, rst_30) \
    X(0xF8, ret_m) X(0xF9, ld_sp_hl) X(0xFA, jp_m) X(0xFB, ei) \
    X(0xFC, call_m) X(0xFD, fd) X(0xFE, cp_byte) X(0xFF, rst_38)
// ED slots the list leaves out are undefined.
#define Z80_ED_PAGE(X) \
    X(0x40, in_b_c) X(0x41, out_c_b) X(0x42, sbc_hl_bc) X(0x43, ld_xword_bc) \
    X(0x44, neg) X(0x45, retn) X(0x46, im_0) X(0x47, ld_i_a) \
    X(0x48, in_c_c) X(0x49, out_c_c) X(0x4A, adc_hl_bc) X(0x4B, ld_bc_xword) \
    X(0x4C, neg) X(0x4D, reti) X(0x4E, im_0) X(0x4F, ld_r_a) \
    X(0x50, in_d_c) X(0x51, out_c_d) X(0x52, sbc_hl_de) X(0x53, ld_xword_de) \
    X(0x54, neg) X(0x55, retn) X(0x56, im_1) X(0x57, ld_a_i) \
    X(0x58, in_e_c) X(0x59, out_c_e) X(0x5A, adc_hl_de) X(0x5B, ld_de_xword) \
    X(0x5C, neg) X(0x5D, reti) X(0x5E, im_2) X(0x5F, ld_a_r) \
    X(0x60, in_h_c) X(0x61, out_c_h) X(0x62, sbc_hl_hl) X(0x63, ld_xword_hl) \
    X(0x64, neg) X(0x65, retn) X(0x66, im_0) X(0x67, rrd) \
    X(0x68, in_l_c) X(0x69, out_c_l) X(0x6A, adc_hl_hl) X(0x6B, ld_hl_xword) \
    X(0x6C, neg) X(0x6D, reti) X(0x6E, im_0) X(0x6F, rld) \
    X(0x70, in_0_c) X(0x71, out_c_0) X(0x72, sbc_hl_sp) X(0x73, ld_xword_sp) \
    X(0x74, neg) X(0x75, retn) X(0x76, im_1) X(0x78, in_a_c) \
    X(0x79, out_c_a) X(0x7A, adc_hl_sp) X(0x7B, ld_sp_xword) X(0x7C, neg) \
    X(0x7D, reti) X(0x7E, im_2) X(0xA0, ldi) X(0xA1, cpi) \
    X(0xA2, ini) X(0xA3, outi) X(0xA8, ldd) X(0xA9, cpd) \
    X(0xAA, ind) X(0xAB, outd) X(0xB0, ldir) X(0xB1, cpir) \
    X(0xB2, inir) X(0xB3, otir) X(0xB8, lddr) X(0xB9, cpdr) \
    X(0xBA, indr) X(0xBB, otdr) X(0xFE, patch)
// The index pages: one pattern, IX or IY, with its own DD CB / FD CB page;
// the slots left out are undefined.
#define Z80_INDEX_PAGE(X, x, cbpage) \
    X(0x09, add_##x##_bc) X(0x19, add_##x##_de) X(0x29, add_##x##_##x) X(0x39, add_##x##_sp) \
    X(0x21, ld_##x##_word) X(0x22, ld_xword_##x) X(0x23, inc_##x) X(0x2A, ld_##x##_xword) \
    X(0x2B, dec_##x) X(0x24, inc_##x##h) X(0x25, dec_##x##h) X(0x26, ld_##x##h_byte) \
    X(0x2C, inc_##x##l) X(0x2D, dec_##x##l) X(0x2E, ld_##x##l_byte) X(0x34, inc_x##x) \
    X(0x35, dec_x##x) X(0x36, ld_x##x##_byte) X(0x44, ld_b_##x##h) X(0x45, ld_b_##x##l) \
    X(0x4C, ld_c_##x##h) X(0x4D, ld_c_##x##l) X(0x54, ld_d_##x##h) X(0x55, ld_d_##x##l) \
    X(0x5C, ld_e_##x##h) X(0x5D, ld_e_##x##l) X(0x7C, ld_a_##x##h) X(0x7D, ld_a_##x##l) \
    X(0x46, ld_b_x##x) X(0x4E, ld_c_x##x) X(0x56, ld_d_x##x) X(0x5E, ld_e_x##x) \
    X(0x66, ld_h_x##x) X(0x6E, ld_l_x##x) X(0x7E, ld_a_x##x) X(0x60, ld_##x##h_b) \
    X(0x61, ld_##x##h_c) X(0x62, ld_##x##h_d) X(0x63, ld_##x##h_e) X(0x64, ld_##x##h_##x##h) \
    X(0x65, ld_##x##h_##x##l) X(0x67, ld_##x##h_a) X(0x68, ld_##x##l_b) X(0x69, ld_##x##l_c) \
    X(0x6A, ld_##x##l_d) X(0x6B, ld_##x##l_e) X(0x6C, ld_##x##l_##x##h) X(0x6D, ld_##x##l_##x##l) \
    X(0x6F, ld_##x##l_a) X(0x70, ld_x##x##_b) X(0x71, ld_x##x##_c) X(0x72, ld_x##x##_d) \
    X(0x73, ld_x##x##_e) X(0x74, ld_x##x##_h) X(0x75, ld_x##x##_l) X(0x77, ld_x##x##_a) \
    X(0x84, add_a_##x##h) X(0x85, add_a_##x##l) X(0x86, add_a_x##x) X(0x8C, adc_a_##x##h) \
    X(0x8D, adc_a_##x##l) X(0x8E, adc_a_x##x) X(0x94, sub_##x##h) X(0x95, sub_##x##l) \
    X(0x96, sub_x##x) X(0x9C, sbc_a_##x##h) X(0x9D, sbc_a_##x##l) X(0x9E, sbc_a_x##x) \
    X(0xA4, and_##x##h) X(0xA5, and_##x##l) X(0xA6, and_x##x) X(0xAC, xor_##x##h) \
    X(0xAD, xor_##x##l) X(0xAE, xor_x##x) X(0xB4, or_##x##h) X(0xB5, or_##x##l) \
    X(0xB6, or_x##x) X(0xBC, cp_##x##h) X(0xBD, cp_##x##l) X(0xBE, cp_x##x) \
    X(0xCB, cbpage) X(0xE1, pop_##x) X(0xE3, ex_xsp_##x) X(0xE5, push_##x) \
    X(0xE9, jp_##x) X(0xF9, ld_sp_##x)

// Pastes one hex digit h into sixteen literals, so Z80_X16(X, 4) yields X(0x40) to X(0x4F).
// Z80_X256 stacks sixteen of these so that the CB switches get a literal opcode for every case,
// which the handler templates need as their argument.
#define Z80_X16(X, h)                                                                              \
    X(0x##h##0) X(0x##h##1) X(0x##h##2) X(0x##h##3) X(0x##h##4) X(0x##h##5) X(0x##h##6)            \
    X(0x##h##7) X(0x##h##8) X(0x##h##9) X(0x##h##A) X(0x##h##B) X(0x##h##C) X(0x##h##D)            \
    X(0x##h##E) X(0x##h##F)
#define Z80_X256(X)                                                                                \
    Z80_X16(X, 0) Z80_X16(X, 1) Z80_X16(X, 2) Z80_X16(X, 3) Z80_X16(X, 4) Z80_X16(X, 5)            \
    Z80_X16(X, 6) Z80_X16(X, 7) Z80_X16(X, 8) Z80_X16(X, 9) Z80_X16(X, A) Z80_X16(X, B)            \
    Z80_X16(X, C) Z80_X16(X, D) Z80_X16(X, E) Z80_X16(X, F)
// Each case calls its handler by bare name, so these macros work only inside a member of Core.
#define Z80_CASE(op, fn) case op: fn(); break;
#define Z80_CB_CASE(op) case op: cb_handler<op>(); break;
#define Z80_DD_CB_CASE(op) case op: xx_cb_handler<op, false>(); break;
#define Z80_FD_CB_CASE(op) case op: xx_cb_handler<op, true>(); break;

// The execution state that nearly every instruction touches: the main
// registers, PC, SP, the refresh counter, the cycle count and the memory
// context (`previouspc` is only ever stored, so it stays a global). The loop keeps it in one local record, so that byte stores into
// emulated memory, which may alias any global, do not force it back to
// memory; `R` and the globals hold it between calls and across every call
// that leaves the core (memory and port handlers, the opcode-base function,
// the daisy chain and the hooks), which may read or change any of it. Every
// member is forced inline: one call that took the record's address out of
// line would put it back in memory.
struct Core {
    // Register pairs are kept as 16-bit values in wider slots, with the first named register in
    // bits 8 to 15. Code that reads the high half does it by a shift without a mask, so a value
    // left above bit 15 would leak into A, B, D or H.
    uint32_t AF, BC, DE, HL, IX, IY, SP;
    size_t PC; // as wide as a host index: the fetches need no widening
    uint32_t rc; // the refresh counter R
    // Cycles left. It may drop below zero, since an instruction is charged whole; the loop tests
    // it after the handler, and the overrun shows up in the value Z80_Execute returns.
    int icount;
    // Opcode bytes are read through op_rom, operand bytes through op_ram, both indexed by the full
    // PC. They are separate because the two may point at different images of the same addresses.
    const unsigned char* op_rom;
    const unsigned char* op_ram;
    unsigned char* ram;
    // Maps with one element for each 16 addresses, one for reads and one for writes. An element
    // equal to ELEM_RAM means the bytes can be reached directly through ram.
    const unsigned char* mr;
    const unsigned char* mw;

    // Loads the whole working state from R and the globals. It must follow every call that leaves
    // the core, because a callback may have changed registers, switched the opcode base or memory
    // maps, or raised an interrupt.
    Z80_INLINE void in() {
        AF = R.AF;
        BC = R.BC;
        DE = R.DE;
        HL = R.HL;
        IX = R.IX;
        IY = R.IY;
        PC = R.PC;
        SP = R.SP;
        rc = static_cast<uint32_t>(R.R);
        icount = Z80_ICount;
        // With INT_MAX as the limit, the test icount <= fast_limit holds after every instruction,
        // so the loop visits its interrupt check each time while anything is pending, even an IRQ
        // that is masked at the moment.
        fast_limit = R.PendingIrqNmi ? INT_MAX : 0;
        op_rom = OP_ROM;
        op_ram = OP_RAM;
        ram = RAM;
        mr = cur_mrhard;
        mw = cur_mwhard;
    }
    // Writes back just what Core can change. The memory maps and opcode pointers are not stored,
    // since handlers only read them and in() takes them afresh.
    Z80_INLINE void out() const {
        R.AF = AF;
        R.BC = BC;
        R.DE = DE;
        R.HL = HL;
        R.IX = IX;
        R.IY = IY;
        R.PC = static_cast<uint32_t>(PC);
        R.SP = SP;
        R.R = static_cast<int32_t>(rc);
        Z80_ICount = icount;
    }

    // Data bytes: RAM elements in place, everything else through the
    // dispatch with the state where the handlers can see it.
    Z80_INLINE uint32_t RM(uint32_t a) {
        if (mr[a >> 4] == ELEM_RAM) [[likely]]
            return ram[a];
        // The order matters: out() gives the memory handler current registers and cycle count, and
        // in() then picks up its changes. Without out(), in() would reload stale values and undo
        // the work of the instruction so far.
        out();
        uint32_t v = bus_read(a);
        in();
        return v;
    }
    Z80_INLINE void WM(uint32_t a, uint32_t v) {
        if (mw[a >> 4] == ELEM_RAM) [[likely]] {
            ram[a] = static_cast<unsigned char>(v);
            return;
        }
        // A write may switch a bank or raise an interrupt. The reload in in() makes the next fetch
        // use the new pointers and sets fast_limit from the new pending state.
        out();
        bus_write(a, v);
        in();
    }

    // ---------------------------------------------------------------------------
    // Register access. Slots keep their upper 16 bits zero; byte halves are
    // reached with shifts and masks only.

#define HI(slot) ((slot) >> 8)
#define LO(slot) ((slot) & 0xFF)
// v is not masked, so callers must pass at most 0xFF. A larger value would spill above bit 15
// here, or into the high register in SETLO.
#define SETHI(slot, v) ((slot) = ((slot) & 0x00FF) | (static_cast<uint32_t>(v) << 8))
#define SETLO(slot, v) ((slot) = ((slot) & 0xFF00) | static_cast<uint32_t>(v))

// Generates a getter G_name and a setter S_name for one half of a slot. The uniform names let the
// macros below build a handler for any register by pasting its name.
#define REG8(name, slot, half)                                        \
        Z80_INLINE uint32_t G_##name() { return half(slot); }        \
        Z80_INLINE void S_##name(uint32_t v) { SET##half(slot, v); }
    REG8(a, AF, HI)
    REG8(f, AF, LO)
    REG8(b, BC, HI)
    REG8(c, BC, LO)
    REG8(d, DE, HI)
    REG8(e, DE, LO)
    REG8(h, HL, HI)
    REG8(l, HL, LO)
    REG8(ixh, IX, HI)
    REG8(ixl, IX, LO)
    REG8(iyh, IY, HI)
    REG8(iyl, IY, LO)
#undef REG8

    Z80_INLINE uint32_t F() { return AF & 0xFF; }
    // Replaces F and keeps A. v must fit in 8 bits, as a higher bit would be ORed into A.
    Z80_INLINE void setF(uint32_t v) { AF = (AF & 0xFF00) | v; }
    Z80_INLINE uint32_t A() { return AF >> 8; }
    Z80_INLINE void setA(uint32_t v) { AF = (AF & 0x00FF) | (v << 8); }

    // ---------------------------------------------------------------------------
    // Fetches and memory

    Z80_INLINE uint32_t fetch_op() {
        // Does not touch the refresh counter; each dispatcher calls refresh() itself. PC wraps
        // from 0xFFFF to 0, so the index stays within 64K.
        uint32_t op = op_rom[PC];
        PC = (PC + 1) & 0xFFFF;
        return op;
    }
    Z80_INLINE uint32_t arg() {
        uint32_t v = op_ram[PC];
        PC = (PC + 1) & 0xFFFF;
        return v;
    }
    // Takes the two operand bytes, low byte first. At PC = 0xFFFF the second byte lies at address
    // 0, not after the end of the space, so that case goes through arg() twice and its wrap.
    Z80_INLINE uint32_t arg16() {
        if (PC != 0xFFFF) [[likely]] {
            uint32_t v = le16(op_ram + PC);
            PC = (PC + 2) & 0xFFFF;
            return v;
        }
        // The low byte gets its own statement because the operands of | have no fixed evaluation
        // order, and each arg() moves PC.
        uint32_t lo = arg();
        return lo | (arg() << 8);
    }
    // A word within one 16-byte block of RAM is read or written in place
    // with one load or store.
    Z80_INLINE uint32_t rd16(uint32_t a) {
        // An address ending in 15 has its second byte in the next map element, which may not be
        // RAM, so such a word is split and each byte checked by itself. For 0x12FF the bytes come
        // from 0x12FF and 0x1300; for 0xFFFF the second comes from 0.
        if ((a & 15) != 15 && mr[a >> 4] == ELEM_RAM) [[likely]]
            return le16(ram + a);
        // Reading the low byte in a statement of its own fixes the order of the two accesses,
        // which matters when a handler has side effects.
        uint32_t lo = RM(a);
        return lo + 256 * RM((a + 1) & 0xFFFF);
    }
    Z80_INLINE void wr16(uint32_t a, uint32_t v) {
        if ((a & 15) != 15 && mw[a >> 4] == ELEM_RAM) [[likely]] {
            set_le16(ram + a, v);
            return;
        }
        WM(a, v & 0xFF);
        WM((a + 1) & 0xFFFF, (v >> 8) & 0xFF);
    }
    // SP drops by two first, then the word goes in with its low byte at the lower address. With SP
    // = 0xF000, pushing 0x1234 leaves SP = 0xEFFE, 0x34 at 0xEFFE and 0x12 at 0xEFFF. SP wraps
    // below 0.
    Z80_INLINE void push(uint32_t v) {
        SP = (SP - 2) & 0xFFFF;
        wr16(SP, v);
    }
    Z80_INLINE uint32_t pop() {
        uint32_t v = rd16(SP);
        SP = (SP + 2) & 0xFFFF;
        return v;
    }
    // Reads the displacement byte from the code and moves PC past it, so a handler must call it
    // once and keep the result. The byte is signed: with IX = 0x1000, 0xFE gives 0x0FFE.
    Z80_INLINE uint32_t ea_ix() { return (IX + static_cast<int8_t>(arg())) & 0xFFFF; }
    Z80_INLINE uint32_t ea_iy() { return (IY + static_cast<int8_t>(arg())) & 0xFFFF; }

    // Every PC load that may leave the current block checks the opcode base.
    Z80_INLINE void newpc() {
        // Runs after PC is set, and compares the element at the new PC with the current opcode
        // base's element. On a mismatch cpu_setOPbase16 is called and in() reloads op_rom and
        // op_ram; a jump that skipped this could go on fetching through pointers meant for the old
        // region.
        if (mr[PC >> 4] != ophw) [[unlikely]] {
            out();
            cpu_setOPbase16(static_cast<int>(PC));
            in();
        }
    }

    // R counts every fetch and is never masked; it wraps as an unsigned count
    // would (only its low 7 bits are ever seen), since a long run passes 2^31.
    Z80_INLINE void refresh() { ++rc; }

    // Operand sources of the 8-bit arithmetic forms.
#define OPD_b() G_b()
#define OPD_c() G_c()
#define OPD_d() G_d()
#define OPD_e() G_e()
#define OPD_h() G_h()
#define OPD_l() G_l()
#define OPD_a() G_a()
#define OPD_ixh() G_ixh()
#define OPD_ixl() G_ixl()
#define OPD_iyh() G_iyh()
#define OPD_iyl() G_iyl()
#define OPD_xhl() RM(HL)
// The index and immediate operands consume code bytes when expanded, so each may be evaluated once
// per instruction. Passing them as a function argument, as DEF_ALU does, ensures that.
#define OPD_xix() RM(ea_ix())
#define OPD_xiy() RM(ea_iy())
#define OPD_byte() arg()

    // ---------------------------------------------------------------------------
    // 8-bit arithmetic and logic

    Z80_INLINE void do_add(uint32_t x) {
        // r keeps the ninth bit, which becomes carry. Half carry is the carry into bit 4, found by
        // XOR of operands and result; overflow needs operands of equal sign and a result of the
        // other, shifted from bit 7 to bit 2. 0x7F + 0x01 gives A = 0x80 and F = 0x94: sign, half
        // carry and overflow.
        uint32_t a = A(), r = a + x, r8 = r & 0xFF;
        setA(r8);
        setF(ZSTable[r8] | ((a ^ x ^ r8) & 0x10) | (((a ^ x ^ 0x80) & (x ^ r8) & 0x80) >> 5) | (r >> 8));
    }
    Z80_INLINE void do_adc(uint32_t x) {
        // The old carry must be read before setF replaces it. The largest sum is 0x1FF, so r >> 8
        // is still 0 or 1.
        uint32_t a = A(), r = a + x + (F() & 1), r8 = r & 0xFF;
        setA(r8);
        setF(ZSTable[r8] | ((a ^ x ^ r8) & 0x10) | (((a ^ x ^ 0x80) & (x ^ r8) & 0x80) >> 5) | (r >> 8));
    }
    // r is the signed difference before masking, so a borrow shows as a negative number whose bit
    // 8 is set. For 0x10 - 0x20, r is -16, the result byte 0xF0 and the flags 0x83: sign, N and
    // carry. The borrow from SBC is already inside r, which is why do_sub, do_sbc, do_cp and neg
    // can share this.
    Z80_INLINE uint32_t sub_flags(uint32_t a, uint32_t x, int r) {
        uint32_t r8 = static_cast<uint32_t>(r) & 0xFF;
        return ZSTable[r8] | ((a ^ x ^ r8) & 0x10) | (((a ^ x) & (a ^ r8) & 0x80) >> 5) | 0x02 |
               (static_cast<uint32_t>(r >> 8) & 1);
    }
    Z80_INLINE void do_sub(uint32_t x) {
        uint32_t a = A();
        int r = static_cast<int>(a) - static_cast<int>(x);
        setA(static_cast<uint32_t>(r) & 0xFF);
        setF(sub_flags(a, x, r));
    }
    Z80_INLINE void do_sbc(uint32_t x) {
        uint32_t a = A();
        int r = static_cast<int>(a) - static_cast<int>(x) - static_cast<int>(F() & 1);
        setA(static_cast<uint32_t>(r) & 0xFF);
        setF(sub_flags(a, x, r));
    }
    Z80_INLINE void do_cp(uint32_t x) {
        // Flags as for a subtraction, but the difference is dropped and A keeps its value.
        uint32_t a = A();
        setF(sub_flags(a, x, static_cast<int>(a) - static_cast<int>(x)));
    }
    Z80_INLINE void do_and(uint32_t x) {
        // Writes A and F in one store. AND sets half carry, XOR and OR clear it, and all three
        // clear carry and N because the table entry carries neither.
        uint32_t r = A() & x;
        AF = (r << 8) | ZSPTable[r] | 0x10;
    }
    Z80_INLINE void do_xor(uint32_t x) {
        uint32_t r = A() ^ x;
        AF = (r << 8) | ZSPTable[r];
    }
    Z80_INLINE void do_or(uint32_t x) {
        uint32_t r = A() | x;
        AF = (r << 8) | ZSPTable[r];
    }
    Z80_INLINE uint32_t do_inc(uint32_t v) {
        // Carry is kept, so multi-byte loops can step a register without losing it. Tests look at
        // the result: a zero low digit means a carry out of bit 3, and 0x80 can only come from
        // 0x7F, the single overflow.
        v = (v + 1) & 0xFF;
        setF((F() & 1) | ZSTable[v] | ((v & 0x0F) == 0 ? 0x10 : 0) | (v == 0x80 ? 0x04 : 0));
        return v;
    }
    Z80_INLINE uint32_t do_dec(uint32_t v) {
        // Tests look at the value before the step: a zero low digit must borrow, and 0x80 going to
        // 0x7F is the overflow. DEC of 0x80 gives 0x7F with 0x16 in F plus the old carry.
        uint32_t r = (v - 1) & 0xFF;
        setF((F() & 1) | ZSTable[r] | ((v & 0x0F) == 0 ? 0x10 : 0) | (v == 0x80 ? 0x04 : 0) | 0x02);
        return r;
    }

#define ALU_FORMS(X, src) \
        X(add_a_, do_add, src) X(adc_a_, do_adc, src) X(sub_, do_sub, src) X(sbc_a_, do_sbc, src) \
        X(and_, do_and, src) X(xor_, do_xor, src) X(or_, do_or, src) X(cp_, do_cp, src)
// The operand is fetched as the argument, so it is complete before do_* reads A and F. This
// matters for memory operands, where RM may run a handler and reload every register.
#define DEF_ALU(prefix, fn, src) \
        Z80_INLINE void prefix##src() { fn(OPD_##src()); }
#define ALU_ALL(X)                                                                   \
        ALU_FORMS(X, b) ALU_FORMS(X, c) ALU_FORMS(X, d) ALU_FORMS(X, e) ALU_FORMS(X, h) \
        ALU_FORMS(X, l) ALU_FORMS(X, a) ALU_FORMS(X, xhl) ALU_FORMS(X, byte)           \
        ALU_FORMS(X, ixh) ALU_FORMS(X, ixl) ALU_FORMS(X, xix)                         \
        ALU_FORMS(X, iyh) ALU_FORMS(X, iyl) ALU_FORMS(X, xiy)
    ALU_ALL(DEF_ALU)

#define DEF_INCDEC_REG(r) \
        Z80_INLINE void inc_##r() { S_##r(do_inc(G_##r())); } \
        Z80_INLINE void dec_##r() { S_##r(do_dec(G_##r())); }
    DEF_INCDEC_REG(b) DEF_INCDEC_REG(c) DEF_INCDEC_REG(d) DEF_INCDEC_REG(e) DEF_INCDEC_REG(h)
    DEF_INCDEC_REG(l) DEF_INCDEC_REG(a) DEF_INCDEC_REG(ixh) DEF_INCDEC_REG(ixl)
    DEF_INCDEC_REG(iyh) DEF_INCDEC_REG(iyl)
    Z80_INLINE void inc_xhl() { uint32_t a = HL; WM(a, do_inc(RM(a))); }
    // The address is held in a local so that the write goes where the read came from, even if a
    // memory handler changed HL in between.
    Z80_INLINE void dec_xhl() { uint32_t a = HL; WM(a, do_dec(RM(a))); }
    // ea_ix() is called once for both accesses; a second call would take the next code byte as a
    // displacement.
    Z80_INLINE void inc_xix() { uint32_t a = ea_ix(); WM(a, do_inc(RM(a))); }
    Z80_INLINE void dec_xix() { uint32_t a = ea_ix(); WM(a, do_dec(RM(a))); }
    Z80_INLINE void inc_xiy() { uint32_t a = ea_iy(); WM(a, do_inc(RM(a))); }
    Z80_INLINE void dec_xiy() { uint32_t a = ea_iy(); WM(a, do_dec(RM(a))); }

    Z80_INLINE void neg() {
        // Computed as 0 - A, so carry is set for any A except 0, and overflow appears for 0x80,
        // which negates to itself: the flags are then 0x87.
        uint32_t x = A();
        int r = -static_cast<int>(x);
        setA(static_cast<uint32_t>(r) & 0xFF);
        setF(sub_flags(0, x, r));
    }
    Z80_INLINE void daa() {
        // Moves three flags to the table's index bits: carry from bit 0 to 8, half carry from bit
        // 4 to 9, N from bit 1 to 10. The entry then replaces A and F together.
        uint32_t f = F();
        AF = DAATable[A() | ((f & 1) << 8) | ((f & 0x10) << 5) | ((f & 0x02) << 9)];
    }
    Z80_INLINE void cpl() { AF = (AF ^ 0xFF00) | 0x12; }
    // 0xEC drops half carry, N and carry and keeps the rest, after which carry is set.
    Z80_INLINE void scf() { setF((F() & 0xEC) | 0x01); }
    // Half carry receives the old carry before the final XOR flips it, so F = 0x01 becomes 0x10.
    Z80_INLINE void ccf() { setF(((F() & 0xED) | ((F() & 1) << 4)) ^ 0x01); }

    // ---------------------------------------------------------------------------
    // 16-bit arithmetic

    Z80_INLINE uint32_t add16(uint32_t d, uint32_t s) {
        // 16-bit ADD leaves sign, zero and parity as they were (0xC4). Half carry is the carry out
        // of bit 11: in 0x0FFF + 0x0001 the XOR has bit 12 set, and the shift by 8 puts it on bit
        // 4.
        uint32_t r = d + s;
        setF((F() & 0xC4) | (((d ^ s ^ r) >> 8) & 0x10) | (r >> 16));
        return r & 0xFFFF;
    }
    Z80_INLINE void adc_hl(uint32_t s) {
        // Unlike add16 this sets every documented flag from the 16-bit result, with zero tested
        // over the whole word. Overflow moves from bit 15 to bit 2 by the shift of 13. HL = 0x7FFF
        // plus 0 with carry gives 0x8000 and F = 0x94.
        uint32_t d = HL, r = d + s + (F() & 1), r16 = r & 0xFFFF;
        HL = r16;
        setF(((r16 >> 8) & 0x80) | (r16 == 0 ? 0x40 : 0) | (((d ^ s ^ r16) >> 8) & 0x10) |
             ((((d ^ s ^ 0x8000) & (s ^ r16)) >> 13) & 0x04) | (r >> 16));
    }
    Z80_INLINE void sbc_hl(uint32_t s) {
        uint32_t d = HL;
        // The signed difference keeps the borrow in bit 16. HL = 0 minus 1 gives r = -1, HL =
        // 0xFFFF and F = 0x93: sign, half carry, N and carry.
        int r = static_cast<int>(d) - static_cast<int>(s) - static_cast<int>(F() & 1);
        uint32_t r16 = static_cast<uint32_t>(r) & 0xFFFF;
        HL = r16;
        setF(((r16 >> 8) & 0x80) | (r16 == 0 ? 0x40 : 0) | (((d ^ s ^ r16) >> 8) & 0x10) |
             ((((d ^ s) & (d ^ r16)) >> 13) & 0x04) | 0x02 | (static_cast<uint32_t>(r >> 16) & 1));
    }

#define DEF_ADD16(dst, DST)                                          \
        Z80_INLINE void add_##dst##_bc() { DST = add16(DST, BC); }     \
        Z80_INLINE void add_##dst##_de() { DST = add16(DST, DE); }     \
        Z80_INLINE void add_##dst##_##dst() { DST = add16(DST, DST); } \
        Z80_INLINE void add_##dst##_sp() { DST = add16(DST, SP); }
    DEF_ADD16(hl, HL) DEF_ADD16(ix, IX) DEF_ADD16(iy, IY)
    Z80_INLINE void adc_hl_bc() { adc_hl(BC); }
    Z80_INLINE void adc_hl_de() { adc_hl(DE); }
    Z80_INLINE void adc_hl_hl() { adc_hl(HL); }
    Z80_INLINE void adc_hl_sp() { adc_hl(SP); }
    Z80_INLINE void sbc_hl_bc() { sbc_hl(BC); }
    Z80_INLINE void sbc_hl_de() { sbc_hl(DE); }
    Z80_INLINE void sbc_hl_hl() { sbc_hl(HL); }
    Z80_INLINE void sbc_hl_sp() { sbc_hl(SP); }

// These wrap at 16 bits and leave F alone, so programs that count with a pair have to test it for
// zero separately.
#define DEF_INCDEC16(rr, RR)                              \
        Z80_INLINE void inc_##rr() { RR = (RR + 1) & 0xFFFF; } \
        Z80_INLINE void dec_##rr() { RR = (RR - 1) & 0xFFFF; }
    DEF_INCDEC16(bc, BC) DEF_INCDEC16(de, DE) DEF_INCDEC16(hl, HL) DEF_INCDEC16(sp, SP)
    DEF_INCDEC16(ix, IX) DEF_INCDEC16(iy, IY)

    // ---------------------------------------------------------------------------
    // Loads

#define DEF_LD(d, s) Z80_INLINE void ld_##d##_##s() { S_##d(G_##s()); }
#define LD_ROW(dst) \
        DEF_LD(dst, b) DEF_LD(dst, c) DEF_LD(dst, d) DEF_LD(dst, e) DEF_LD(dst, h) DEF_LD(dst, l) DEF_LD(dst, a)
    LD_ROW(b) LD_ROW(c) LD_ROW(d) LD_ROW(e) LD_ROW(h) LD_ROW(l) LD_ROW(a)
    // Index-half forms: H and L become the halves, the others stay.
#define LD_IDX(x)                                                                          \
        DEF_LD(b, x##h) DEF_LD(b, x##l) DEF_LD(c, x##h) DEF_LD(c, x##l) DEF_LD(d, x##h)         \
        DEF_LD(d, x##l) DEF_LD(e, x##h) DEF_LD(e, x##l) DEF_LD(a, x##h) DEF_LD(a, x##l)         \
        DEF_LD(x##h, b) DEF_LD(x##h, c) DEF_LD(x##h, d) DEF_LD(x##h, e) DEF_LD(x##h, x##h)      \
        DEF_LD(x##h, x##l) DEF_LD(x##h, a) DEF_LD(x##l, b) DEF_LD(x##l, c) DEF_LD(x##l, d)      \
        DEF_LD(x##l, e) DEF_LD(x##l, x##h) DEF_LD(x##l, x##l) DEF_LD(x##l, a)                   \
        Z80_INLINE void ld_##x##h_byte() { S_##x##h(arg()); }                                      \
        Z80_INLINE void ld_##x##l_byte() { S_##x##l(arg()); }
    LD_IDX(ix) LD_IDX(iy)

#define DEF_LD_MEM(r)                                                       \
        Z80_INLINE void ld_##r##_byte() { S_##r(arg()); }                           \
        Z80_INLINE void ld_##r##_xhl() { S_##r(RM(HL)); }                         \
        Z80_INLINE void ld_xhl_##r() { WM(HL, G_##r()); }                         \
        Z80_INLINE void ld_##r##_xix() { S_##r(RM(ea_ix())); }                      \
        Z80_INLINE void ld_##r##_xiy() { S_##r(RM(ea_iy())); }                      \
        Z80_INLINE void ld_xix_##r() { uint32_t ea = ea_ix(); WM(ea, G_##r()); }    \
        Z80_INLINE void ld_xiy_##r() { uint32_t ea = ea_iy(); WM(ea, G_##r()); }
    DEF_LD_MEM(b) DEF_LD_MEM(c) DEF_LD_MEM(d) DEF_LD_MEM(e) DEF_LD_MEM(h) DEF_LD_MEM(l) DEF_LD_MEM(a)

    Z80_INLINE void ld_xhl_byte() { WM(HL, arg()); }
    // The displacement comes before the immediate byte in the code, and arguments have no fixed
    // evaluation order, so the address is taken in a statement of its own. DD 36 05 7F stores 0x7F
    // at IX + 5.
    Z80_INLINE void ld_xix_byte() { uint32_t ea = ea_ix(); WM(ea, arg()); }
    Z80_INLINE void ld_xiy_byte() { uint32_t ea = ea_iy(); WM(ea, arg()); }
    Z80_INLINE void ld_a_xbc() { setA(RM(BC)); }
    Z80_INLINE void ld_a_xde() { setA(RM(DE)); }
    Z80_INLINE void ld_xbc_a() { WM(BC, A()); }
    Z80_INLINE void ld_xde_a() { WM(DE, A()); }
    Z80_INLINE void ld_a_xbyte() { setA(RM(arg16())); }
    Z80_INLINE void ld_xbyte_a() { WM(arg16(), A()); }
    Z80_INLINE void ld_i_a() { R.I = static_cast<int32_t>(A()); }
    Z80_INLINE void ld_r_a() {
        // The running counter carries on from A, while RWritten remembers the value for its bit 7,
        // which counting must not disturb.
        rc = A();
        R.RWritten = static_cast<int32_t>(A());
    }
    Z80_INLINE void ld_a_i() {
        // IFF2 goes to the P/V flag by a shift of 2, which relies on it being 0 or 1. This lets a
        // program read the interrupt state.
        uint32_t v = static_cast<uint32_t>(R.I) & 0xFF;
        AF = (v << 8) | ZSTable[v] | (AF & 0x01) | (static_cast<uint32_t>(R.IFF2) << 2);
    }
    Z80_INLINE void ld_a_r() {
        // Bits 0 to 6 come from the live counter and bit 7 from the last LD R,A. Writing 0x80 and
        // reading it back at once gives 0x82, as the two opcode bytes of LD A,R were counted in
        // between.
        uint32_t v = (static_cast<uint32_t>(rc) & 0x7F) | (static_cast<uint32_t>(R.RWritten) & 0x80);
        AF = (v << 8) | ZSTable[v] | (AF & 0x01) | (static_cast<uint32_t>(R.IFF2) << 2);
    }

#define DEF_LD16(rr, RR)                                  \
        Z80_INLINE void ld_##rr##_word() { RR = arg16(); }      \
        Z80_INLINE void ld_##rr##_xword() { RR = rd16(arg16()); } \
        Z80_INLINE void ld_xword_##rr() { wr16(arg16(), RR); }
    DEF_LD16(bc, BC) DEF_LD16(de, DE) DEF_LD16(hl, HL) DEF_LD16(sp, SP) DEF_LD16(ix, IX) DEF_LD16(iy, IY)
    Z80_INLINE void ld_sp_hl() { SP = HL; }
    Z80_INLINE void ld_sp_ix() { SP = IX; }
    Z80_INLINE void ld_sp_iy() { SP = IY; }

    // The shadow registers live in R and are never cached in Core, so exchanging with them
    // directly is enough; out() and in() leave them alone.
    Z80_INLINE void ex_af_af() { uint32_t t = AF; AF = R.AF2; R.AF2 = t; }
    Z80_INLINE void ex_de_hl() { uint32_t t = DE; DE = HL; HL = t; }
    Z80_INLINE void exx() {
        uint32_t t;
        t = BC; BC = R.BC2; R.BC2 = t;
        t = DE; DE = R.DE2; R.DE2 = t;
        t = HL; HL = R.HL2; R.HL2 = t;
    }
// The old stack word must be read before it is overwritten, and the register set last, since wr16
// still needs its old value. SP does not move.
#define DEF_EXSP(rr, RR)                 \
        Z80_INLINE void ex_xsp_##rr() {          \
            uint32_t v = rd16(SP);         \
            wr16(SP, RR);                \
            RR = v;                        \
        }
    DEF_EXSP(hl, HL) DEF_EXSP(ix, IX) DEF_EXSP(iy, IY)
#define DEF_PUSHPOP(rr, RR)                    \
        Z80_INLINE void push_##rr() { push(RR); }    \
        Z80_INLINE void pop_##rr() { RR = pop(); }
    DEF_PUSHPOP(bc, BC) DEF_PUSHPOP(de, DE) DEF_PUSHPOP(hl, HL) DEF_PUSHPOP(af, AF)
    DEF_PUSHPOP(ix, IX) DEF_PUSHPOP(iy, IY)

    // ---------------------------------------------------------------------------
    // Jumps, calls and returns

    Z80_INLINE bool cond_nz() { return !(AF & 0x40); }
    Z80_INLINE bool cond_z() { return AF & 0x40; }
    Z80_INLINE bool cond_nc() { return !(AF & 0x01); }
    Z80_INLINE bool cond_c() { return AF & 0x01; }
    Z80_INLINE bool cond_po() { return !(AF & 0x04); }
    Z80_INLINE bool cond_pe() { return AF & 0x04; }
    Z80_INLINE bool cond_p() { return !(AF & 0x80); }
    Z80_INLINE bool cond_m() { return AF & 0x80; }

    Z80_INLINE void jp() {
        // A is the opcode address as a plain number: a JP at 0xFFFF has A = -1.
        int a = static_cast<int>(PC) - 1;
        // From here the jump is checked for idle loops, which would spin until the slice ends, and
        // the budget is cut short. The checks come after newpc() so that op_rom is valid for the
        // new address.
        PC = arg16();
        newpc();
        int pc = static_cast<int>(PC);
        // A jump to its own address can do nothing until an interrupt arrives, so the remaining
        // budget goes at once. The test for a positive count keeps an overrun from being erased.
        if (pc == a) {
            if (icount > 0) icount = 0;
        } else if (pc == a - 1 && op_rom[PC] == 0x00) {
            if (icount > 0) icount = 0;
        } else if (pc == a - 3 && op_rom[PC] == 0x31) {
            if (icount > 10) icount = 10;
        } else if (pc == a - 1 && op_rom[PC] == 0xFB && R.PendingIrqNmi == 0) {
            if (icount > 4) icount = 4;
        }
    }
    Z80_INLINE void jr() {
        // Same idle checks as jp() for a two-byte jump. The address of the opcode has to be saved
        // before arg() moves PC.
        int a = static_cast<int>(PC) - 1;
        int8_t d = static_cast<int8_t>(arg());
        PC = (PC + d) & 0xFFFF;
        // The table charged 7; the extra 5 make the 12 of a taken jump. It is charged before
        // newpc() so that a callback reached from there sees the right count.
        icount -= 5;
        newpc();
        int pc = static_cast<int>(PC);
        if (pc == a) {
            if (icount > 0) icount = 0;
        } else if (pc == a - 1 && op_rom[PC] == 0xFB && R.PendingIrqNmi == 0) {
            if (icount > 4) icount = 4;
        }
    }
    Z80_INLINE void jr_taken() {
        // The displacement counts from the address after the operand, which is where arg() leaves
        // PC, so 0xFE (-2) leads back to the jump itself. Conditional JR totals 12 when taken and
        // DJNZ 13.
        int8_t d = static_cast<int8_t>(arg());
        PC = (PC + d) & 0xFFFF;
        icount -= 5;
        newpc();
    }
    Z80_INLINE void djnz() {
        // B is decremented before the test and no flag changes. Starting from 0 it wraps to 0xFF
        // and jumps, so the loop body runs 256 times.
        SETHI(BC, (HI(BC) - 1) & 0xFF);
        if (HI(BC)) jr_taken();
        else PC = (PC + 1) & 0xFFFF;
    }
    Z80_INLINE void call_taken() {
        // The target must be fetched first: PC then points past the operand, which is the return
        // address to push. The extra 7 bring the table's 10 to 17.
        uint32_t target = arg16();
        push(PC);
        PC = target;
        icount -= 7;
        newpc();
    }
    Z80_INLINE void call() { call_taken(); }
    Z80_INLINE void ret() {
        PC = pop();
        // The plain RET entry of 4 becomes 10 and the conditional entry of 5 becomes 11 when
        // taken; a condition that fails stays at 5.
        icount -= 6;
        newpc();
    }
    Z80_INLINE void jp_hl() { PC = HL; newpc(); }
    Z80_INLINE void jp_ix() { PC = IX; newpc(); }
    Z80_INLINE void jp_iy() { PC = IY; newpc(); }

// An untaken jump or call steps over its two operand bytes without reading them. The conditional
// JP costs the same both ways, and an untaken RET needs no step, having no operand.
#define DEF_COND(cc)                                                     \
        Z80_INLINE void jp_##cc() {                                              \
            if (cond_##cc()) { PC = arg16(); newpc(); }                    \
            else PC = (PC + 2) & 0xFFFF;                                 \
        }                                                                    \
        Z80_INLINE void call_##cc() {                                            \
            if (cond_##cc()) call_taken();                                   \
            else PC = (PC + 2) & 0xFFFF;                                 \
        }                                                                    \
        Z80_INLINE void ret_##cc() {                                             \
            if (cond_##cc()) ret();                                          \
        }
#define DEF_JR_COND(cc)                                                  \
        Z80_INLINE void jr_##cc() {                                              \
            if (cond_##cc()) jr_taken();                                     \
            else PC = (PC + 1) & 0xFFFF;                                 \
        }
    DEF_COND(nz) DEF_COND(z) DEF_COND(nc) DEF_COND(c) DEF_COND(po) DEF_COND(pe) DEF_COND(p) DEF_COND(m)
    DEF_JR_COND(nz) DEF_JR_COND(z) DEF_JR_COND(nc) DEF_JR_COND(c)

#define DEF_RST(n) Z80_INLINE void rst_##n() { push(PC); PC = 0x##n; newpc(); }
    DEF_RST(00) DEF_RST(08) DEF_RST(10) DEF_RST(18) DEF_RST(20) DEF_RST(28) DEF_RST(30) DEF_RST(38)

    // ---------------------------------------------------------------------------
    // Rotates and shifts

    Z80_INLINE void rlca() {
        // The four accumulator rotates keep sign, zero and parity (0xEC), unlike their CB-page
        // counterparts, which set them from the result. Here bit 7 goes both to bit 0 and to
        // carry.
        uint32_t a = A(), r = ((a << 1) | (a >> 7)) & 0xFF;
        AF = (r << 8) | (AF & 0xEC) | (a >> 7);
    }
    Z80_INLINE void rrca() {
        uint32_t a = A(), r = (a >> 1) | ((a & 1) << 7);
        AF = (r << 8) | (AF & 0xEC) | (a & 1);
    }
    Z80_INLINE void rla() {
        // The old carry enters at bit 0 and bit 7 becomes the new carry, a rotation over nine
        // bits: A = 0x80 with carry clear becomes 0 with carry set.
        uint32_t a = A(), r = ((a << 1) | (AF & 1)) & 0xFF;
        AF = (r << 8) | (AF & 0xEC) | (a >> 7);
    }
    Z80_INLINE void rra() {
        uint32_t a = A(), r = (a >> 1) | ((AF & 1) << 7);
        AF = (r << 8) | (AF & 0xEC) | (a & 1);
    }
    Z80_INLINE void rld() {
        // Three digits rotate left: low A to low memory, low memory to high memory, high memory to
        // low A. With A = 0x12 and 0x34 in memory, memory becomes 0x42 and A 0x13. Both old values
        // are read before the write.
        uint32_t m = RM(HL), a = A();
        WM(HL, ((m << 4) | (a & 0x0F)) & 0xFF);
        uint32_t na = (a & 0xF0) | (m >> 4);
        AF = (na << 8) | ZSPTable[na] | (AF & 1);
    }
    Z80_INLINE void rrd() {
        // The same rotation to the right: A = 0x12 and memory 0x34 become A = 0x14 and memory
        // 0x23. The high digit of A takes no part.
        uint32_t m = RM(HL), a = A();
        WM(HL, ((m >> 4) | (a << 4)) & 0xFF);
        uint32_t na = (a & 0xF0) | (m & 0x0F);
        AF = (na << 8) | ZSPTable[na] | (AF & 1);
    }

    // One of the eight CB-page operations on a byte, with its flags.
    template <int y>
    Z80_INLINE uint32_t rot(uint32_t v) {
        // r is the result and c the bit shifted out. The forms through carry (2 and 3) read the
        // old flag, so setF has to come last. Form 5 repeats the sign bit, so 0x81 gives 0xC0 with
        // carry; form 6 shifts a one into bit 0.
        uint32_t r, c;
        if constexpr (y == 0) { r = ((v << 1) | (v >> 7)) & 0xFF; c = v >> 7; }
        else if constexpr (y == 1) { r = (v >> 1) | ((v & 1) << 7); c = v & 1; }
        else if constexpr (y == 2) { r = ((v << 1) | (AF & 1)) & 0xFF; c = v >> 7; }
        else if constexpr (y == 3) { r = (v >> 1) | ((AF & 1) << 7); c = v & 1; }
        else if constexpr (y == 4) { r = (v << 1) & 0xFF; c = v >> 7; }
        else if constexpr (y == 5) { r = (v >> 1) | (v & 0x80); c = v & 1; }
        else if constexpr (y == 6) { r = ((v << 1) | 1) & 0xFF; c = v >> 7; }
        else { r = v >> 1; c = v & 1; }
        setF(ZSPTable[r] | c);
        return r;
    }

    // ---------------------------------------------------------------------------
    // CB, DD CB and FD CB pages: every slot follows op = x:y:z.

    template <int z>
    Z80_INLINE uint32_t getr() {
        // The value 6 stands for memory and is not handled here; it would fall through to A, so
        // callers must test for it first.
        if constexpr (z == 0) return G_b();
        else if constexpr (z == 1) return G_c();
        else if constexpr (z == 2) return G_d();
        else if constexpr (z == 3) return G_e();
        else if constexpr (z == 4) return G_h();
        else if constexpr (z == 5) return G_l();
        else return G_a();
    }
    template <int z>
    Z80_INLINE void setr(uint32_t v) {
        if constexpr (z == 0) S_b(v);
        else if constexpr (z == 1) S_c(v);
        else if constexpr (z == 2) S_d(v);
        else if constexpr (z == 3) S_e(v);
        else if constexpr (z == 4) S_h(v);
        else if constexpr (z == 5) S_l(v);
        else S_a(v);
    }

    template <int n>
    Z80_INLINE void bit_flags(uint32_t v) {
        // BIT keeps carry and sets half carry. Zero reports a clear bit, and sign is set only when
        // bit 7 is tested and found set.
        uint32_t f = (F() & 1) | 0x10;
        if (!(v & (1u << n))) f |= 0x40;
        else if (n == 7) f |= 0x80;
        setF(f);
    }

    template <int x, int y>
    Z80_INLINE uint32_t cb_result(uint32_t v) {
        // Only 0, 2 and 3 are valid for x. BIT (1) yields no value and would be taken for SET
        // here, so both handlers send it to bit_flags instead.
        if constexpr (x == 0) return rot<y>(v);
        else if constexpr (x == 2) return v & ~(1u << y);
        else return v | (1u << y);
    }

    template <int op>
    Z80_INLINE void cb_handler() {
        // The fields are split at compile time, so each instance keeps just its own operation.
        // 0xCE is x = 3, y = 1, z = 6: set bit 1 of the byte at HL.
        constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if constexpr (z == 6) {
            uint32_t a = HL, v = RM(a);
            if constexpr (x == 1) bit_flags<y>(v);
            else WM(a, (cb_result<x, y>(v)));
        } else {
            if constexpr (x == 1) bit_flags<y>(getr<z>());
            else setr<z>(cb_result<x, y>(getr<z>()));
        }
    }

    template <int op, bool iy>
    Z80_INLINE void xx_cb_handler() {
        // On entry PC points at the displacement, which ea_ix() or ea_iy() consumes. The opcode
        // behind it was already read by the dispatcher, which also steps over it afterwards.
        constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        uint32_t a = iy ? ea_iy() : ea_ix();
        if constexpr (z == 6) {
            uint32_t v = RM(a);
            if constexpr (x == 1) bit_flags<y>(v);
            else WM(a, (cb_result<x, y>(v)));
        } else {
            // With z other than 6 the byte passes through a register: it is loaded there, changed
            // there, and for the forms that write, stored back, so register and memory end up
            // equal.
            setr<z>(RM(a));
            if constexpr (x == 1) {
                bit_flags<y>(getr<z>());
            } else {
                setr<z>(cb_result<x, y>(getr<z>()));
                WM(a, getr<z>());
            }
        }
    }

    Z80_INLINE void cb() {
        // Counts the second opcode byte, the prefix having been counted by the main dispatch. dd,
        // fd and ed do the same.
        refresh();
        uint32_t op = fetch_op();
        icount -= cycles_cb[op];
        switch (op) {
            Z80_X256(Z80_CB_CASE)
        }
    }
    Z80_INLINE void dd_cb() {
        // The byte order is prefix, CB, displacement, opcode, so the opcode is read ahead at PC +
        // 1 and, like the displacement, through op_ram. In DD CB 05 C6, PC is at 05 here, at C6
        // after the handler took the displacement, and past it after the final step.
        uint32_t op = op_ram[(PC + 1) & 0xFFFF];
        icount -= cycles_xx_cb[op];
        switch (op) {
            Z80_X256(Z80_DD_CB_CASE)
        }
        PC = (PC + 1) & 0xFFFF;
    }
    Z80_INLINE void fd_cb() {
        uint32_t op = op_ram[(PC + 1) & 0xFFFF];
        icount -= cycles_xx_cb[op];
        switch (op) {
            Z80_X256(Z80_FD_CB_CASE)
        }
        PC = (PC + 1) & 0xFFFF;
    }

    // ---------------------------------------------------------------------------
    // Block transfer, search and ports

    Z80_INLINE uint32_t in_port(uint32_t port) {
        // A port handler may inspect or change any processor state, so the call is bracketed by
        // out() and in(). Callers compute the port before and set flags after.
        out();
        uint32_t v = static_cast<uint32_t>(cpu_readport(static_cast<int>(port))) & 0xFF;
        in();
        return v;
    }
    Z80_INLINE void out_port(uint32_t port, uint32_t v) {
        out();
        cpu_writeport(static_cast<int>(port), static_cast<int>(v));
        in();
    }

    Z80_INLINE void ldx(int step) {
        WM(DE, RM(HL));
        DE = (DE + step) & 0xFFFF;
        HL = (HL + step) & 0xFFFF;
        BC = (BC - 1) & 0xFFFF;
        // Sign, zero and carry are kept (0xE9); P/V tells whether bytes remain. Since BC is
        // decremented first, starting at 0 makes LDIR move 65536 bytes.
        setF((F() & 0xE9) | (BC ? 0x04 : 0));
    }
    Z80_INLINE void cpx(int step) {
        uint32_t v = RM(HL), a = A();
        HL = (HL + step) & 0xFFFF;
        BC = (BC - 1) & 0xFFFF;
        uint32_t r = (a - v) & 0xFF;
        // Zero reports a match and P/V that BC is not yet 0. Carry is the old one, not the borrow
        // of the comparison.
        setF(ZSTable[r] | (F() & 1) | ((a ^ v ^ r) & 0x10) | 0x02 | (BC ? 0x04 : 0));
    }
    // The input forms put B on the upper address lines before it is decremented;
    // C is not affected by any of the four.
    Z80_INLINE void inx(int step) {
        uint32_t port = BC;
        SETHI(BC, (HI(BC) - 1) & 0xFF);
        WM(HL, in_port(port));
        HL = (HL + step) & 0xFFFF;
        setF(0x02 | (HI(BC) ? 0 : 0x40) | (F() & 1));
    }
    Z80_INLINE void outx(int step) {
        // B is decremented before the port is used, so with B = 1 the upper half of the port
        // address is 0, where inx would put 1 there.
        SETHI(BC, (HI(BC) - 1) & 0xFF);
        out_port(BC, RM(HL));
        HL = (HL + step) & 0xFFFF;
        setF(0x02 | (HI(BC) ? 0 : 0x40) | (F() & 1));
    }
    Z80_INLINE void repeat() {
        // Steps back to the ED prefix so that the main loop fetches the instruction anew. That
        // lets the end of the slice or an interrupt come between passes, with BC, DE and HL
        // holding the progress.
        icount -= 5;
        PC = (PC - 2) & 0xFFFF;
    }
    Z80_INLINE void ldi() { ldx(1); }
    Z80_INLINE void ldd() { ldx(-1); }
    Z80_INLINE void cpi() { cpx(1); }
    Z80_INLINE void cpd() { cpx(-1); }
    Z80_INLINE void ini() { inx(1); }
    Z80_INLINE void ind() { inx(-1); }
    Z80_INLINE void outi() { outx(1); }
    Z80_INLINE void outd() { outx(-1); }
    // The test follows the decrement, so with BC = 3 there are three passes costing 21 + 21 + 16 =
    // 58 cycles.
    Z80_INLINE void ldir() { ldx(1); if (BC) repeat(); }
    Z80_INLINE void lddr() { ldx(-1); if (BC) repeat(); }
    // Stops at a match as well as at the end of the count; the program tells them apart by the
    // zero flag.
    Z80_INLINE void cpir() { cpx(1); if (BC && !(AF & 0x40)) repeat(); }
    Z80_INLINE void cpdr() { cpx(-1); if (BC && !(AF & 0x40)) repeat(); }
    Z80_INLINE void inir() { inx(1); if (HI(BC)) repeat(); }
    Z80_INLINE void indr() { inx(-1); if (HI(BC)) repeat(); }
    Z80_INLINE void otir() { outx(1); if (HI(BC)) repeat(); }
    Z80_INLINE void otdr() { outx(-1); if (HI(BC)) repeat(); }

// Flags are set after in_port() returned, because in() reloads AF. Carry is kept from that
// reloaded value.
#define DEF_IO(r)                                                             \
        Z80_INLINE void in_##r##_c() { uint32_t v = in_port(BC); S_##r(v); setF(ZSPTable[v] | (F() & 1)); } \
        Z80_INLINE void out_c_##r() { out_port(BC, G_##r()); }
    DEF_IO(b) DEF_IO(c) DEF_IO(d) DEF_IO(e) DEF_IO(h) DEF_IO(l) DEF_IO(a)
    Z80_INLINE void in_0_c() { uint32_t v = in_port(BC); setF(ZSPTable[v] | (F() & 1)); }
    Z80_INLINE void out_c_0() { out_port(BC, 0); }
    // A goes on the upper half of the port address, the immediate byte on the lower. No flags
    // change in this form.
    Z80_INLINE void in_a_byte() { uint32_t n = arg(); setA(in_port(n | (A() << 8))); }
    Z80_INLINE void out_byte_a() { uint32_t n = arg(); out_port(n | (A() << 8), A()); }

    // ---------------------------------------------------------------------------
    // Interrupt control

    Z80_INLINE void ei() {
        // If interrupts were already on there is nothing to delay, and the handler returns. This
        // also limits the nesting below: an EI run as the following instruction finds IFF1 set and
        // stops here.
        if (R.IFF1) {
            R.IFF2 = 1;
            return;
        }
        R.IFF1 = R.IFF2 = 1;
        // Runs the next instruction as part of EI, so that no interrupt is taken between them. In
        // the usual EI, RET ending of a service routine, the return address is popped before the
        // next interrupt can push another. The steps repeat those of the loop's dispatch.
        refresh();
        previouspc = static_cast<int>(PC);
        uint32_t op = fetch_op();
        icount -= cycles_main[op];
        // The table's entry, out of line: the main page cannot be inlined
        // into one of its own handlers.
        out();
        opcode_main[op]();
        in();
    }
    Z80_INLINE void di() { R.IFF1 = R.IFF2 = 0; }
    Z80_INLINE void halt() {
        R.HALT = 1;
        // PC stays on the HALT opcode, so a new slice executes it again and gives its cycles up
        // too. interrupt() later steps past it, so the pushed return address is that of the next
        // instruction.
        PC = (PC - 1) & 0xFFFF;
        if (icount > 0) icount = 0;
    }
    Z80_INLINE void im_0() { R.IM = 0; }
    Z80_INLINE void im_1() { R.IM = 1; }
    Z80_INLINE void im_2() { R.IM = 2; }
    Z80_INLINE void reti() {
        out();
        // ServicedDevice is -1 when no device is in service, hence the range test before it is
        // used as an index. The device is told first, then the general hook, and in() picks up
        // whatever they changed before the return address is popped.
        int s = R.ServicedDevice;
        if (s >= 0 && s < R.DaisyCount && R.DaisyDevices[s].interrupt_reti)
            R.DaisyDevices[s].interrupt_reti(R.DaisyDevices[s].param);
        Z80_Reti();
        in();
        PC = pop();
        icount -= 6;
        newpc();
    }
    Z80_INLINE void retn() {
        // Restores the enable state from before an NMI: accepting one clears IFF1 and leaves IFF2,
        // so an IRQ that was enabled then is enabled again.
        R.IFF1 = R.IFF2;
        out();
        Z80_Retn();
        in();
        PC = pop();
        icount -= 6;
        newpc();
    }

    // ---------------------------------------------------------------------------
    // Opcodes that cost nothing. A memory image full of them would never use up
    // a time slice, so a long enough run of them with the budget untouched ends
    // the slice.

    Z80_INLINE void count_zero_cost() {
        // The first call sets the run to 1, and each further one at the same cycle count adds 1;
        // the 256th ends the slice. An overrun is left as it is.
        if (zero_run > 0 && icount == zero_run_icount) {
            if (++zero_run >= 256) {
                if (icount > 0) icount = 0;
                zero_run = 0;
            }
        } else {
            zero_run = 1;
            zero_run_icount = icount;
        }
    }

    Z80_INLINE void nop() {}
    Z80_INLINE void no_op() {
        // Steps back onto the byte after DD or FD, so it is executed next as an ordinary main-page
        // opcode at its own cost and the prefix has no effect.
        PC = (PC - 1) & 0xFFFF;
        count_zero_cost();
    }
    // In contrast to no_op, PC is not moved back, so both bytes of an undefined ED opcode are
    // skipped.
    Z80_INLINE void ed_undefined() { count_zero_cost(); }
    Z80_INLINE void patch() {
        // The hook gets R itself, so the registers have to be written there first and read back
        // afterwards.
        out();
        Z80_Patch(&R);
        in();
        count_zero_cost();
    }

    Z80_INLINE void dd() {
        refresh();
        uint32_t op = fetch_op();
        icount -= cycles_xx[op];
        switch (op) {
            Z80_INDEX_PAGE(Z80_CASE, ix, dd_cb)
        default: no_op(); break;
        }
    }
    Z80_INLINE void fd() {
        refresh();
        uint32_t op = fetch_op();
        icount -= cycles_xx[op];
        switch (op) {
            Z80_INDEX_PAGE(Z80_CASE, iy, fd_cb)
        default: no_op(); break;
        }
    }
    Z80_INLINE void ed() {
        refresh();
        uint32_t op = fetch_op();
        icount -= cycles_ed[op];
        switch (op) {
            Z80_ED_PAGE(Z80_CASE)
        default: ed_undefined(); break;
        }
    }

    // ---------------------------------------------------------------------------
    // Interrupt acceptance

    Z80_INLINE void interrupt() {
        // Expects the caller to have checked that something may be taken: an NMI, or an IRQ with
        // IFF1 set. PendingIrqNmi has bit 0 for an IRQ and bit 1 for an NMI.
        int v = 0;
        if (!(R.PendingIrqNmi & 2) && R.DaisyCount) {
            // A report that left no valid requester cannot be acknowledged.
            int dev = R.RequestingDevice;
            if (dev < 0 || dev >= R.DaisyCount) {
                R.PendingIrqNmi &= ~1;
                return;
            }
        }
        previouspc = -1;
        R.IFF1 = 0;
        // PC was held on the HALT opcode; moving it on makes the service routine return to the
        // instruction after it.
        if (R.HALT) {
            R.HALT = 0;
            PC = (PC + 1) & 0xFFFF;
        }
        // The NMI goes first and jumps to the fixed address 0x0066. Only its own bit is cleared,
        // so a waiting IRQ remains pending until IFF1 is set again.
        if (R.PendingIrqNmi & 2) {
            push(PC);
            PC = 0x0066;
            R.PendingIrqNmi &= ~2;
        } else {
            // Accepting an IRQ clears both flip-flops; only the NMI keeps IFF2.
            R.IFF2 = 0;
            if (R.DaisyCount) {
                const Z80_DaisyEntry& d = R.DaisyDevices[R.RequestingDevice];
                // The bit for the IRQ is not cleared on this path; Z80_Cause_Interrupt recomputes
                // it from the device states. A device without an entry function supplies 0xFF,
                // which in mode 0 is the opcode of RST 38.
                out();
                v = d.interrupt_entry ? d.interrupt_entry(d.param) : 0xFF;
                in();
            } else {
                R.PendingIrqNmi &= ~1;
                v = R.IrqVector;
            }
            if (R.IM == 2) {
                push(PC);
                uint32_t addr = (static_cast<uint32_t>(v) & 0xFF) | ((static_cast<uint32_t>(R.I) & 0xFF) << 8);
                PC = rd16(addr);
            } else if (R.IM == 1) {
                icount -= cycles_main[0xFF];
                rst_38();
            } else {
                // Mode 0 executes what the device supplies. A jump or call is recognised by its
                // opcode in bits 16 to 23 with the target below, so 0xCD1234 pushes PC and
                // continues at 0x1234; anything else is run as the single opcode in the low byte.
                int kind = (v >> 16) & 0xFF;
                if (kind == 0xC3) {
                    PC = static_cast<uint32_t>(v) & 0xFFFF;
                } else if (kind == 0xCD) {
                    push(PC);
                    PC = static_cast<uint32_t>(v) & 0xFFFF;
                } else {
                    icount -= cycles_main[v & 0xFF];
                    out();
                    opcode_main[v & 0xFF]();
                    in();
                }
            }
        }
        newpc();
    }
};

// One entry of a handler table: the slot's handler on the state in `R`.
template <void (Core::*handler)()>
static void slot() {
    // Each entry loads R, runs one handler and stores the result, so a caller that holds its own
    // Core must call out() before and in() after, as ei() and interrupt() do. The cost is not
    // charged here; the caller does that.
    Core c;
    c.in();
    (c.*handler)();
    c.out();
}

// ---------------------------------------------------------------------------
// Handler tables

#define Z80_SLOT(op, fn) t[op] = slot<&Core::fn>;

// The main page list names all 256 opcodes, so no default is filled in first, unlike the pages
// below.
static constexpr std::array<Handler, 256> make_main() {
    std::array<Handler, 256> t{};
    Z80_MAIN_PAGE(Z80_SLOT)
    return t;
}
const std::array<Handler, 256> opcode_main = make_main();

static constexpr std::array<Handler, 256> make_ed() {
    std::array<Handler, 256> t{};
    // Fills every slot with the undefined handler, then the list overwrites the ones it names; the
    // other order would wipe them.
    for (auto& h : t) h = slot<&Core::ed_undefined>;
    Z80_ED_PAGE(Z80_SLOT)
    return t;
}
const std::array<Handler, 256> opcode_ed = make_ed();

#define Z80_INDEX_TABLE(x, cbpage)                                                                 \
    static constexpr std::array<Handler, 256> make_##x() {                                         \
        std::array<Handler, 256> t{};                                                              \
        for (auto& h : t) h = slot<&Core::no_op>;                                                  \
        Z80_INDEX_PAGE(Z80_SLOT, x, cbpage)                                                        \
        return t;                                                                                  \
    }
Z80_INDEX_TABLE(ix, dd_cb)
Z80_INDEX_TABLE(iy, fd_cb)
const std::array<Handler, 256> opcode_dd = make_ix();
const std::array<Handler, 256> opcode_fd = make_iy();

template <size_t... I>
static constexpr std::array<Handler, 256> make_cb(std::index_sequence<I...>) {
    // The index sequence expands to one instantiation for each opcode, in order, so the position
    // in the table equals the template argument.
    return {{&slot<&Core::cb_handler<static_cast<int>(I)>>...}};
}
template <bool iy, size_t... I>
static constexpr std::array<Handler, 256> make_xx_cb(std::index_sequence<I...>) {
    return {{&slot<&Core::xx_cb_handler<static_cast<int>(I), iy>>...}};
}
const std::array<Handler, 256> opcode_cb = make_cb(std::make_index_sequence<256>());
const std::array<Handler, 256> opcode_dd_cb = make_xx_cb<false>(std::make_index_sequence<256>());
const std::array<Handler, 256> opcode_fd_cb = make_xx_cb<true>(std::make_index_sequence<256>());

// Works on a Core of its own, so the loop has to write its state out before and read it back
// after; otherwise it would go on at the old PC.
static void take_interrupt() {
    Core c;
    c.in();
    c.interrupt();
    c.out();
}

} // namespace z80

using namespace z80;

// ---------------------------------------------------------------------------
// Operations of the cpuintf row

int Z80_Execute(int cycles) {
    Z80_Running = 1;
    InitTables();
    Z80_ICount = cycles;
    zero_run = 0;
    // Each main-page handler is inlined behind its own label and ends with
    // its own dispatch of the next opcode; the end of the budget and a
    // pending interrupt go the slow way.
    static void* const targets[256] = {
#define Z80_TARGET(op, fn) &&op_##op,
        Z80_MAIN_PAGE(Z80_TARGET)
#undef Z80_TARGET
    };
    // The loop's working copy. Every way out of the function must go through c.out(), or the
    // slice's progress would be lost.
    Core c;
    c.in();
    uint32_t op;
// One instruction's start: count the fetch, record its address in previouspc, read the opcode,
// charge its base cost and jump to its label. The charge comes before the handler because some
// handlers overwrite what is left of the budget.
#define Z80_DISPATCH()                                                                             \
    do {                                                                                           \
        c.refresh();                                                                               \
        previouspc = static_cast<int>(c.PC);                                                       \
        op = c.fetch_op();                                                                         \
        c.icount -= cycles_main[op];                                                               \
        goto* targets[op];                                                                         \
    } while (0)
#define Z80_BODY(op, fn)                                                                           \
    op_##op : c.fn();                                                                              \
    if (c.icount <= fast_limit) goto slow;                                                         \
    Z80_DISPATCH();

    // Enters through the interrupt check, so a request raised between slices is taken before the
    // first instruction. The budget is not tested on this way in, so at least one instruction runs
    // even when cycles is 0.
    goto interrupt_check;
    Z80_MAIN_PAGE(Z80_BODY)
#undef Z80_BODY

slow:
    // Reaching this label does not mean the budget is gone: a pending interrupt also leads here,
    // and then control falls through to the check below.
    if (c.icount <= 0) {
        c.out();
        // The cycles really used, overrun included: a budget of 100 that ends at -3 returns 103.
        return cycles - c.icount;
    }
interrupt_check:
    // Only an NMI, or an IRQ while IFF1 is set, is taken.
    if (R.PendingIrqNmi && ((R.PendingIrqNmi & 2) || R.IFF1)) {
        // take_interrupt works on R, so the state goes out before and comes back after. That
        // reload also recomputes fast_limit, letting the loop return to its fast path once nothing
        // is pending.
        c.out();
        take_interrupt();
        c.in();
    }
    Z80_DISPATCH();
#undef Z80_DISPATCH
}

void Z80_Reset(const Z80_DaisyEntry* daisy) {
    // Clears everything, including PC, both flip-flops and the interrupt mode, so it has to come
    // before the calls and assignments below.
    std::memset(&R, 0, sizeof R);
    update_opbase16(static_cast<int>(R.PC));
    R.SP = 0xF000;
    // The chip clears R at reset; a fixed value also keeps input-log
    // playback of programs that read LD A,R reproducible.
    R.R = 0;
    // Needed after the memset because the device numbers must be -1 for none; the zeros would name
    // device 0.
    Z80_Clear_Pending_Interrupts();
    R.DaisyCount = 0;
    if (daisy) {
        // The list ends at an entry whose param is -1. The record has room for four devices, so
        // longer lists are cut there.
        for (; daisy->param != -1; ++daisy) {
            if (R.DaisyCount == 4) break;
            R.DaisyDevices[R.DaisyCount] = *daisy;
            if (daisy->reset) daisy->reset(daisy->param);
            ++R.DaisyCount;
        }
    }
}

void Z80_SetRegs(const Z80_RegisterSet* regs) {
    // Replaces the whole record, interrupt and daisy state included. The opcode pointers are not
    // part of it, so they are set up again for the new PC.
    std::memcpy(&R, regs, sizeof R);
    update_opbase16(static_cast<int>(R.PC));
}

// Copies R as it stands, which is current between slices and inside callbacks that the core wraps
// in out() and in().
void Z80_GetRegs(Z80_RegisterSet* regs) { std::memcpy(regs, &R, sizeof R); }

int Z80_GetPC() { return static_cast<int>(R.PC & 0xFFFF); }

void Z80_Cause_Interrupt(int code) {
    if (code == Z80_CAUSE_NMI) {
        // Only marks the NMI as pending; it is accepted at the loop's next interrupt check,
        // whatever IFF1 says.
        R.PendingIrqNmi |= 2;
        return;
    }
    if (code == Z80_CAUSE_NONE) return;
    if (R.DaisyCount == 0) {
        // Without a daisy chain there is one request line: a newer vector replaces one not yet
        // taken, and interrupt() clears the bit on acceptance.
        R.IrqVector = code & 0xFF;
        R.PendingIrqNmi |= 1;
        return;
    }
    // With a chain the code packs the device number above its 8-bit state, so 0x0102 reports state
    // 2 for device 1.
    int device = code >> 8, state = code & 0xFF;
    // A report for a device the chain does not have is ignored.
    if (device < 0 || device >= R.DaisyCount) return;
    // An unchanged state cannot alter the outcome of the scan below, so it is skipped.
    if (R.DeviceState[device] == state) return;
    R.DeviceState[device] = state;
    R.RequestingDevice = R.ServicedDevice = -1;
    // A higher index has higher priority. A device in service cancels requests found before it,
    // and a later request replaces an earlier one. If device 0 requests while device 1 is in
    // service nothing is requested; a request from device 2 would still get through.
    for (int i = 0; i < R.DaisyCount; ++i) {
        if (R.DeviceState[i] & DAISY_IN_SERVICE) {
            R.RequestingDevice = -1;
            R.ServicedDevice = i;
        }
        if (R.DeviceState[i] & DAISY_REQUEST) R.RequestingDevice = i;
    }
    // The IRQ bit follows the result of the scan both ways, so a request that was withdrawn or is
    // now blocked is no longer pending. The NMI bit is left alone.
    if (R.RequestingDevice >= 0) R.PendingIrqNmi |= 1;
    else R.PendingIrqNmi &= ~1;
}

void Z80_Clear_Pending_Interrupts() {
    // Drops a waiting NMI as well as IRQs and forgets every device's state, while the chain itself
    // stays registered.
    for (auto& s : R.DeviceState) s = 0;
    R.PendingIrqNmi = 0;
    R.ServicedDevice = R.RequestingDevice = -1;
}

void Z80_SetWaitStates(int n) {
    for (int i = 0; i < 256; ++i) {
        // n is added to whatever the entry holds, so repeated calls add up and a call with -n
        // takes an earlier one back.
        cycles_main[i] += n;
        cycles_cb[i] += n;
        cycles_ed[i] += n;
        cycles_xx[i] += n;
    }
}

void Z80_RegisterDump() {
    std::printf("AF:%04X HL:%04X DE:%04X BC:%04X PC:%04X SP:%04X IX:%04X IY:%04X\n", R.AF, R.HL,
                R.DE, R.BC, R.PC, R.SP, R.IX, R.IY);
    std::printf("STACK: ");
    Core c;
    // Loads the memory maps that rd16 needs. Words outside RAM are read through the memory
    // handlers, so a dump can trigger their side effects.
    c.in();
    for (uint32_t i = 0; i < 10; ++i) {
        // Walks ten words upward from SP, the most recently pushed first, wrapping at the top of
        // memory.
        uint32_t a = (R.SP + 2 * i) & 0xFFFF;
        std::printf("%04X ", c.rd16(a));
    }
    std::printf("\n");
}
