// Z80 CPU core. One handler per opcode slot and page, one parallel cycle
// table per page; the loop and the dispatchers charge a slot's cost before its
// handler runs, and handlers charge only the extras of taken branches.
#include "cpu/z80/Z80.h"

#include <cstdio>
#include <cstring>

#include "cpu/z80/z80bus.h"

int Z80_ICount = 50000;
int Z80_Running = 1;

namespace z80 {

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

static constexpr std::array<int32_t, 256> make_cycles_cb() {
    std::array<int32_t, 256> t{};
    for (int op = 0; op < 256; ++op) {
        if ((op & 7) != 6) t[op] = 8;
        else if (op >= 0x40 && op < 0x80) t[op] = 12;
        else t[op] = 15;
    }
    return t;
}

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
    for (int op : {0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB,
                   0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB})
        t[op] = 16;
    return t;
}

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

static constexpr std::array<int32_t, 256> make_cycles_xx_cb() {
    std::array<int32_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[op] = (op >= 0x40 && op < 0x80) ? 20 : 23;
    return t;
}

std::array<int32_t, 256> cycles_cb = make_cycles_cb();
std::array<int32_t, 256> cycles_ed = make_cycles_ed();
std::array<int32_t, 256> cycles_xx = make_cycles_xx();
std::array<int32_t, 256> cycles_xx_cb = make_cycles_xx_cb();

// ---------------------------------------------------------------------------
// Flag tables

uint8_t PTable[512], ZSTable[512], ZSPTable[512];

static constexpr std::array<uint16_t, 2048> make_daa() {
    std::array<uint16_t, 2048> t{};
    for (int i = 0; i < 2048; ++i) {
        int a = i & 0xFF, c = (i >> 8) & 1, h = (i >> 9) & 1, n = (i >> 10) & 1;
        int corr = ((h || (a & 0x0F) > 9) ? 0x06 : 0) + ((c || a > 0x99) ? 0x60 : 0);
        int res = (n ? a - corr : a + corr) & 0xFF;
        int nc = (c || a > 0x99) ? 1 : 0;
        int nh = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
        int bits = 0;
        for (int b = res; b; b >>= 1) bits += b & 1;
        int f = (res & 0xA8) | (res == 0 ? 0x40 : 0) | (nh ? 0x10 : 0) |
                ((bits & 1) == 0 ? 0x04 : 0) | (n << 1) | nc;
        t[i] = static_cast<uint16_t>(res << 8 | f);
    }
    return t;
}
const std::array<uint16_t, 2048> DAATable = make_daa();

void InitTables() {
    static int virgin = 1;
    if (!virgin) return;
    virgin = 0;
    for (int v = 0; v < 256; ++v) {
        int bits = 0;
        for (int b = v; b; b >>= 1) bits += b & 1;
        PTable[v] = (bits & 1) ? 0 : 0x04;
        ZSTable[v] = static_cast<uint8_t>((v & 0x80) | (v == 0 ? 0x40 : 0));
        ZSPTable[v] = ZSTable[v] | PTable[v];
    }
    for (int v = 0; v < 256; ++v) {
        ZSTable[256 + v] = ZSTable[v] | 1;
        ZSPTable[256 + v] = ZSPTable[v] | 1;
        PTable[256 + v] = PTable[v] | 1;
    }
}

// ---------------------------------------------------------------------------
// Register access. Slots keep their upper 16 bits zero; byte halves are
// reached with shifts and masks only.

#define HI(slot) ((slot) >> 8)
#define LO(slot) ((slot) & 0xFF)
#define SETHI(slot, v) ((slot) = ((slot) & 0x00FF) | (static_cast<uint32_t>(v) << 8))
#define SETLO(slot, v) ((slot) = ((slot) & 0xFF00) | static_cast<uint32_t>(v))

#define REG8(name, slot, half)                                        \
    static inline uint32_t G_##name() { return half(R.slot); }        \
    static inline void S_##name(uint32_t v) { SET##half(R.slot, v); }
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

static inline uint32_t F() { return R.AF & 0xFF; }
static inline void setF(uint32_t v) { R.AF = (R.AF & 0xFF00) | v; }
static inline uint32_t A() { return R.AF >> 8; }
static inline void setA(uint32_t v) { R.AF = (R.AF & 0x00FF) | (v << 8); }

// ---------------------------------------------------------------------------
// Fetches and memory

static Z80_INLINE uint32_t fetch_op() {
    uint32_t op = OP_ROM[R.PC];
    R.PC = (R.PC + 1) & 0xFFFF;
    return op;
}
static Z80_INLINE uint32_t arg() {
    uint32_t v = OP_RAM[R.PC];
    R.PC = (R.PC + 1) & 0xFFFF;
    return v;
}
static Z80_INLINE uint32_t arg16() {
    uint32_t lo = arg();
    return lo | (arg() << 8);
}
static Z80_INLINE uint32_t rd16(uint32_t a) { return RM(a) + 256 * RM((a + 1) & 0xFFFF); }
static Z80_INLINE void wr16(uint32_t a, uint32_t v) {
    WM(a, v & 0xFF);
    WM((a + 1) & 0xFFFF, (v >> 8) & 0xFF);
}
static Z80_INLINE void push(uint32_t v) {
    R.SP = (R.SP - 2) & 0xFFFF;
    wr16(R.SP, v);
}
static Z80_INLINE uint32_t pop() {
    uint32_t v = rd16(R.SP);
    R.SP = (R.SP + 2) & 0xFFFF;
    return v;
}
static Z80_INLINE uint32_t ea_ix() { return (R.IX + static_cast<int8_t>(arg())) & 0xFFFF; }
static Z80_INLINE uint32_t ea_iy() { return (R.IY + static_cast<int8_t>(arg())) & 0xFFFF; }

static Z80_INLINE void newpc() { CHANGEPC(); }

// R counts every fetch and is never masked; it wraps as an unsigned count
// would (only its low 7 bits are ever seen), since a long run passes 2^31.
static Z80_INLINE void refresh() { R.R = static_cast<int32_t>(static_cast<uint32_t>(R.R) + 1); }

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
#define OPD_xhl() RM(R.HL)
#define OPD_xix() RM(ea_ix())
#define OPD_xiy() RM(ea_iy())
#define OPD_byte() arg()

// ---------------------------------------------------------------------------
// 8-bit arithmetic and logic

static inline void do_add(uint32_t x) {
    uint32_t a = A(), r = a + x, r8 = r & 0xFF;
    setA(r8);
    setF(ZSTable[r8] | ((a ^ x ^ r8) & 0x10) | (((a ^ x ^ 0x80) & (x ^ r8) & 0x80) >> 5) | (r >> 8));
}
static inline void do_adc(uint32_t x) {
    uint32_t a = A(), r = a + x + (F() & 1), r8 = r & 0xFF;
    setA(r8);
    setF(ZSTable[r8] | ((a ^ x ^ r8) & 0x10) | (((a ^ x ^ 0x80) & (x ^ r8) & 0x80) >> 5) | (r >> 8));
}
static inline uint32_t sub_flags(uint32_t a, uint32_t x, int r) {
    uint32_t r8 = static_cast<uint32_t>(r) & 0xFF;
    return ZSTable[r8] | ((a ^ x ^ r8) & 0x10) | (((a ^ x) & (a ^ r8) & 0x80) >> 5) | 0x02 |
           (static_cast<uint32_t>(r >> 8) & 1);
}
static inline void do_sub(uint32_t x) {
    uint32_t a = A();
    int r = static_cast<int>(a) - static_cast<int>(x);
    setA(static_cast<uint32_t>(r) & 0xFF);
    setF(sub_flags(a, x, r));
}
static inline void do_sbc(uint32_t x) {
    uint32_t a = A();
    int r = static_cast<int>(a) - static_cast<int>(x) - static_cast<int>(F() & 1);
    setA(static_cast<uint32_t>(r) & 0xFF);
    setF(sub_flags(a, x, r));
}
static inline void do_cp(uint32_t x) {
    uint32_t a = A();
    setF(sub_flags(a, x, static_cast<int>(a) - static_cast<int>(x)));
}
static inline void do_and(uint32_t x) {
    uint32_t r = A() & x;
    R.AF = (r << 8) | ZSPTable[r] | 0x10;
}
static inline void do_xor(uint32_t x) {
    uint32_t r = A() ^ x;
    R.AF = (r << 8) | ZSPTable[r];
}
static inline void do_or(uint32_t x) {
    uint32_t r = A() | x;
    R.AF = (r << 8) | ZSPTable[r];
}
static inline uint32_t do_inc(uint32_t v) {
    v = (v + 1) & 0xFF;
    setF((F() & 1) | ZSTable[v] | ((v & 0x0F) == 0 ? 0x10 : 0) | (v == 0x80 ? 0x04 : 0));
    return v;
}
static inline uint32_t do_dec(uint32_t v) {
    uint32_t r = (v - 1) & 0xFF;
    setF((F() & 1) | ZSTable[r] | ((v & 0x0F) == 0 ? 0x10 : 0) | (v == 0x80 ? 0x04 : 0) | 0x02);
    return r;
}

#define ALU_FORMS(X, src) \
    X(add_a_, do_add, src) X(adc_a_, do_adc, src) X(sub_, do_sub, src) X(sbc_a_, do_sbc, src) \
    X(and_, do_and, src) X(xor_, do_xor, src) X(or_, do_or, src) X(cp_, do_cp, src)
#define DEF_ALU(prefix, fn, src) \
    static void prefix##src() { fn(OPD_##src()); }
#define ALU_ALL(X)                                                                   \
    ALU_FORMS(X, b) ALU_FORMS(X, c) ALU_FORMS(X, d) ALU_FORMS(X, e) ALU_FORMS(X, h) \
    ALU_FORMS(X, l) ALU_FORMS(X, a) ALU_FORMS(X, xhl) ALU_FORMS(X, byte)           \
    ALU_FORMS(X, ixh) ALU_FORMS(X, ixl) ALU_FORMS(X, xix)                         \
    ALU_FORMS(X, iyh) ALU_FORMS(X, iyl) ALU_FORMS(X, xiy)
ALU_ALL(DEF_ALU)

#define DEF_INCDEC_REG(r) \
    static void inc_##r() { S_##r(do_inc(G_##r())); } \
    static void dec_##r() { S_##r(do_dec(G_##r())); }
DEF_INCDEC_REG(b) DEF_INCDEC_REG(c) DEF_INCDEC_REG(d) DEF_INCDEC_REG(e) DEF_INCDEC_REG(h)
DEF_INCDEC_REG(l) DEF_INCDEC_REG(a) DEF_INCDEC_REG(ixh) DEF_INCDEC_REG(ixl)
DEF_INCDEC_REG(iyh) DEF_INCDEC_REG(iyl)
static void inc_xhl() { uint32_t a = R.HL; WM(a, do_inc(RM(a))); }
static void dec_xhl() { uint32_t a = R.HL; WM(a, do_dec(RM(a))); }
static void inc_xix() { uint32_t a = ea_ix(); WM(a, do_inc(RM(a))); }
static void dec_xix() { uint32_t a = ea_ix(); WM(a, do_dec(RM(a))); }
static void inc_xiy() { uint32_t a = ea_iy(); WM(a, do_inc(RM(a))); }
static void dec_xiy() { uint32_t a = ea_iy(); WM(a, do_dec(RM(a))); }

static void neg() {
    uint32_t x = A();
    int r = -static_cast<int>(x);
    setA(static_cast<uint32_t>(r) & 0xFF);
    setF(sub_flags(0, x, r));
}
static void daa() {
    uint32_t f = F();
    R.AF = DAATable[A() | ((f & 1) << 8) | ((f & 0x10) << 5) | ((f & 0x02) << 9)];
}
static void cpl() { R.AF = (R.AF ^ 0xFF00) | 0x12; }
static void scf() { setF((F() & 0xEC) | 0x01); }
static void ccf() { setF(((F() & 0xED) | ((F() & 1) << 4)) ^ 0x01); }

// ---------------------------------------------------------------------------
// 16-bit arithmetic

static inline uint32_t add16(uint32_t d, uint32_t s) {
    uint32_t r = d + s;
    setF((F() & 0xC4) | (((d ^ s ^ r) >> 8) & 0x10) | (r >> 16));
    return r & 0xFFFF;
}
static inline void adc_hl(uint32_t s) {
    uint32_t d = R.HL, r = d + s + (F() & 1), r16 = r & 0xFFFF;
    R.HL = r16;
    setF(((r16 >> 8) & 0x80) | (r16 == 0 ? 0x40 : 0) | (((d ^ s ^ r16) >> 8) & 0x10) |
         ((((d ^ s ^ 0x8000) & (s ^ r16)) >> 13) & 0x04) | (r >> 16));
}
static inline void sbc_hl(uint32_t s) {
    uint32_t d = R.HL;
    int r = static_cast<int>(d) - static_cast<int>(s) - static_cast<int>(F() & 1);
    uint32_t r16 = static_cast<uint32_t>(r) & 0xFFFF;
    R.HL = r16;
    setF(((r16 >> 8) & 0x80) | (r16 == 0 ? 0x40 : 0) | (((d ^ s ^ r16) >> 8) & 0x10) |
         ((((d ^ s) & (d ^ r16)) >> 13) & 0x04) | 0x02 | (static_cast<uint32_t>(r >> 16) & 1));
}

#define DEF_ADD16(dst, DST)                                          \
    static void add_##dst##_bc() { R.DST = add16(R.DST, R.BC); }     \
    static void add_##dst##_de() { R.DST = add16(R.DST, R.DE); }     \
    static void add_##dst##_##dst() { R.DST = add16(R.DST, R.DST); } \
    static void add_##dst##_sp() { R.DST = add16(R.DST, R.SP); }
DEF_ADD16(hl, HL) DEF_ADD16(ix, IX) DEF_ADD16(iy, IY)
static void adc_hl_bc() { adc_hl(R.BC); }
static void adc_hl_de() { adc_hl(R.DE); }
static void adc_hl_hl() { adc_hl(R.HL); }
static void adc_hl_sp() { adc_hl(R.SP); }
static void sbc_hl_bc() { sbc_hl(R.BC); }
static void sbc_hl_de() { sbc_hl(R.DE); }
static void sbc_hl_hl() { sbc_hl(R.HL); }
static void sbc_hl_sp() { sbc_hl(R.SP); }

#define DEF_INCDEC16(rr, RR)                              \
    static void inc_##rr() { R.RR = (R.RR + 1) & 0xFFFF; } \
    static void dec_##rr() { R.RR = (R.RR - 1) & 0xFFFF; }
DEF_INCDEC16(bc, BC) DEF_INCDEC16(de, DE) DEF_INCDEC16(hl, HL) DEF_INCDEC16(sp, SP)
DEF_INCDEC16(ix, IX) DEF_INCDEC16(iy, IY)

// ---------------------------------------------------------------------------
// Loads

#define DEF_LD(d, s) static void ld_##d##_##s() { S_##d(G_##s()); }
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
    static void ld_##x##h_byte() { S_##x##h(arg()); }                                      \
    static void ld_##x##l_byte() { S_##x##l(arg()); }
LD_IDX(ix) LD_IDX(iy)

#define DEF_LD_MEM(r)                                                       \
    static void ld_##r##_byte() { S_##r(arg()); }                           \
    static void ld_##r##_xhl() { S_##r(RM(R.HL)); }                         \
    static void ld_xhl_##r() { WM(R.HL, G_##r()); }                         \
    static void ld_##r##_xix() { S_##r(RM(ea_ix())); }                      \
    static void ld_##r##_xiy() { S_##r(RM(ea_iy())); }                      \
    static void ld_xix_##r() { uint32_t ea = ea_ix(); WM(ea, G_##r()); }    \
    static void ld_xiy_##r() { uint32_t ea = ea_iy(); WM(ea, G_##r()); }
DEF_LD_MEM(b) DEF_LD_MEM(c) DEF_LD_MEM(d) DEF_LD_MEM(e) DEF_LD_MEM(h) DEF_LD_MEM(l) DEF_LD_MEM(a)

static void ld_xhl_byte() { WM(R.HL, arg()); }
static void ld_xix_byte() { uint32_t ea = ea_ix(); WM(ea, arg()); }
static void ld_xiy_byte() { uint32_t ea = ea_iy(); WM(ea, arg()); }
static void ld_a_xbc() { setA(RM(R.BC)); }
static void ld_a_xde() { setA(RM(R.DE)); }
static void ld_xbc_a() { WM(R.BC, A()); }
static void ld_xde_a() { WM(R.DE, A()); }
static void ld_a_xbyte() { setA(RM(arg16())); }
static void ld_xbyte_a() { WM(arg16(), A()); }
static void ld_i_a() { R.I = static_cast<int32_t>(A()); }
static void ld_r_a() { R.R = R.RWritten = static_cast<int32_t>(A()); }
static void ld_a_i() {
    uint32_t v = static_cast<uint32_t>(R.I) & 0xFF;
    R.AF = (v << 8) | ZSTable[v] | (R.AF & 0x01) | (static_cast<uint32_t>(R.IFF2) << 2);
}
static void ld_a_r() {
    uint32_t v = (static_cast<uint32_t>(R.R) & 0x7F) | (static_cast<uint32_t>(R.RWritten) & 0x80);
    R.AF = (v << 8) | ZSTable[v] | (R.AF & 0x01) | (static_cast<uint32_t>(R.IFF2) << 2);
}

#define DEF_LD16(rr, RR)                                  \
    static void ld_##rr##_word() { R.RR = arg16(); }      \
    static void ld_##rr##_xword() { R.RR = rd16(arg16()); } \
    static void ld_xword_##rr() { wr16(arg16(), R.RR); }
DEF_LD16(bc, BC) DEF_LD16(de, DE) DEF_LD16(hl, HL) DEF_LD16(sp, SP) DEF_LD16(ix, IX) DEF_LD16(iy, IY)
static void ld_sp_hl() { R.SP = R.HL; }
static void ld_sp_ix() { R.SP = R.IX; }
static void ld_sp_iy() { R.SP = R.IY; }

static void ex_af_af() { uint32_t t = R.AF; R.AF = R.AF2; R.AF2 = t; }
static void ex_de_hl() { uint32_t t = R.DE; R.DE = R.HL; R.HL = t; }
static void exx() {
    uint32_t t;
    t = R.BC; R.BC = R.BC2; R.BC2 = t;
    t = R.DE; R.DE = R.DE2; R.DE2 = t;
    t = R.HL; R.HL = R.HL2; R.HL2 = t;
}
#define DEF_EXSP(rr, RR)                 \
    static void ex_xsp_##rr() {          \
        uint32_t v = rd16(R.SP);         \
        wr16(R.SP, R.RR);                \
        R.RR = v;                        \
    }
DEF_EXSP(hl, HL) DEF_EXSP(ix, IX) DEF_EXSP(iy, IY)
#define DEF_PUSHPOP(rr, RR)                    \
    static void push_##rr() { push(R.RR); }    \
    static void pop_##rr() { R.RR = pop(); }
DEF_PUSHPOP(bc, BC) DEF_PUSHPOP(de, DE) DEF_PUSHPOP(hl, HL) DEF_PUSHPOP(af, AF)
DEF_PUSHPOP(ix, IX) DEF_PUSHPOP(iy, IY)

// ---------------------------------------------------------------------------
// Jumps, calls and returns

static inline bool cond_nz() { return !(R.AF & 0x40); }
static inline bool cond_z() { return R.AF & 0x40; }
static inline bool cond_nc() { return !(R.AF & 0x01); }
static inline bool cond_c() { return R.AF & 0x01; }
static inline bool cond_po() { return !(R.AF & 0x04); }
static inline bool cond_pe() { return R.AF & 0x04; }
static inline bool cond_p() { return !(R.AF & 0x80); }
static inline bool cond_m() { return R.AF & 0x80; }

static void jp() {
    // A is the opcode address as a plain number: a JP at 0xFFFF has A = -1.
    int a = static_cast<int>(R.PC) - 1;
    R.PC = arg16();
    newpc();
    int pc = static_cast<int>(R.PC);
    if (pc == a) {
        if (Z80_ICount > 0) Z80_ICount = 0;
    } else if (pc == a - 1 && OP_ROM[R.PC] == 0x00) {
        if (Z80_ICount > 0) Z80_ICount = 0;
    } else if (pc == a - 3 && OP_ROM[R.PC] == 0x31) {
        if (Z80_ICount > 10) Z80_ICount = 10;
    } else if (pc == a - 1 && OP_ROM[R.PC] == 0xFB && R.PendingIrqNmi == 0) {
        if (Z80_ICount > 4) Z80_ICount = 4;
    }
}
static void jr() {
    int a = static_cast<int>(R.PC) - 1;
    int8_t d = static_cast<int8_t>(arg());
    R.PC = (R.PC + d) & 0xFFFF;
    Z80_ICount -= 5;
    newpc();
    int pc = static_cast<int>(R.PC);
    if (pc == a) {
        if (Z80_ICount > 0) Z80_ICount = 0;
    } else if (pc == a - 1 && OP_ROM[R.PC] == 0xFB && R.PendingIrqNmi == 0) {
        if (Z80_ICount > 4) Z80_ICount = 4;
    }
}
static inline void jr_taken() {
    int8_t d = static_cast<int8_t>(arg());
    R.PC = (R.PC + d) & 0xFFFF;
    Z80_ICount -= 5;
    newpc();
}
static void djnz() {
    SETHI(R.BC, (HI(R.BC) - 1) & 0xFF);
    if (HI(R.BC)) jr_taken();
    else R.PC = (R.PC + 1) & 0xFFFF;
}
static inline void call_taken() {
    uint32_t target = arg16();
    push(R.PC);
    R.PC = target;
    Z80_ICount -= 7;
    newpc();
}
static void call() { call_taken(); }
static void ret() {
    R.PC = pop();
    Z80_ICount -= 6;
    newpc();
}
static void jp_hl() { R.PC = R.HL; newpc(); }
static void jp_ix() { R.PC = R.IX; newpc(); }
static void jp_iy() { R.PC = R.IY; newpc(); }

#define DEF_COND(cc)                                                     \
    static void jp_##cc() {                                              \
        if (cond_##cc()) { R.PC = arg16(); newpc(); }                    \
        else R.PC = (R.PC + 2) & 0xFFFF;                                 \
    }                                                                    \
    static void call_##cc() {                                            \
        if (cond_##cc()) call_taken();                                   \
        else R.PC = (R.PC + 2) & 0xFFFF;                                 \
    }                                                                    \
    static void ret_##cc() {                                             \
        if (cond_##cc()) ret();                                          \
    }
#define DEF_JR_COND(cc)                                                  \
    static void jr_##cc() {                                              \
        if (cond_##cc()) jr_taken();                                     \
        else R.PC = (R.PC + 1) & 0xFFFF;                                 \
    }
DEF_COND(nz) DEF_COND(z) DEF_COND(nc) DEF_COND(c) DEF_COND(po) DEF_COND(pe) DEF_COND(p) DEF_COND(m)
DEF_JR_COND(nz) DEF_JR_COND(z) DEF_JR_COND(nc) DEF_JR_COND(c)

#define DEF_RST(n) static void rst_##n() { push(R.PC); R.PC = 0x##n; newpc(); }
DEF_RST(00) DEF_RST(08) DEF_RST(10) DEF_RST(18) DEF_RST(20) DEF_RST(28) DEF_RST(30) DEF_RST(38)

// ---------------------------------------------------------------------------
// Rotates and shifts

static inline void rlca() {
    uint32_t a = A(), r = ((a << 1) | (a >> 7)) & 0xFF;
    R.AF = (r << 8) | (R.AF & 0xEC) | (a >> 7);
}
static inline void rrca() {
    uint32_t a = A(), r = (a >> 1) | ((a & 1) << 7);
    R.AF = (r << 8) | (R.AF & 0xEC) | (a & 1);
}
static inline void rla() {
    uint32_t a = A(), r = ((a << 1) | (R.AF & 1)) & 0xFF;
    R.AF = (r << 8) | (R.AF & 0xEC) | (a >> 7);
}
static inline void rra() {
    uint32_t a = A(), r = (a >> 1) | ((R.AF & 1) << 7);
    R.AF = (r << 8) | (R.AF & 0xEC) | (a & 1);
}
static void rld() {
    uint32_t m = RM(R.HL), a = A();
    WM(R.HL, ((m << 4) | (a & 0x0F)) & 0xFF);
    uint32_t na = (a & 0xF0) | (m >> 4);
    R.AF = (na << 8) | ZSPTable[na] | (R.AF & 1);
}
static void rrd() {
    uint32_t m = RM(R.HL), a = A();
    WM(R.HL, ((m >> 4) | (a << 4)) & 0xFF);
    uint32_t na = (a & 0xF0) | (m & 0x0F);
    R.AF = (na << 8) | ZSPTable[na] | (R.AF & 1);
}

// One of the eight CB-page operations on a byte, with its flags.
template <int y>
static inline uint32_t rot(uint32_t v) {
    uint32_t r, c;
    if constexpr (y == 0) { r = ((v << 1) | (v >> 7)) & 0xFF; c = v >> 7; }
    else if constexpr (y == 1) { r = (v >> 1) | ((v & 1) << 7); c = v & 1; }
    else if constexpr (y == 2) { r = ((v << 1) | (R.AF & 1)) & 0xFF; c = v >> 7; }
    else if constexpr (y == 3) { r = (v >> 1) | ((R.AF & 1) << 7); c = v & 1; }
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
static inline uint32_t getr() {
    if constexpr (z == 0) return G_b();
    else if constexpr (z == 1) return G_c();
    else if constexpr (z == 2) return G_d();
    else if constexpr (z == 3) return G_e();
    else if constexpr (z == 4) return G_h();
    else if constexpr (z == 5) return G_l();
    else return G_a();
}
template <int z>
static inline void setr(uint32_t v) {
    if constexpr (z == 0) S_b(v);
    else if constexpr (z == 1) S_c(v);
    else if constexpr (z == 2) S_d(v);
    else if constexpr (z == 3) S_e(v);
    else if constexpr (z == 4) S_h(v);
    else if constexpr (z == 5) S_l(v);
    else S_a(v);
}

template <int n>
static inline void bit_flags(uint32_t v) {
    uint32_t f = (F() & 1) | 0x10;
    if (!(v & (1u << n))) f |= 0x40;
    else if (n == 7) f |= 0x80;
    setF(f);
}

template <int x, int y>
static inline uint32_t cb_result(uint32_t v) {
    if constexpr (x == 0) return rot<y>(v);
    else if constexpr (x == 2) return v & ~(1u << y);
    else return v | (1u << y);
}

template <int op>
static void cb_handler() {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if constexpr (z == 6) {
        uint32_t a = R.HL, v = RM(a);
        if constexpr (x == 1) bit_flags<y>(v);
        else WM(a, (cb_result<x, y>(v)));
    } else {
        if constexpr (x == 1) bit_flags<y>(getr<z>());
        else setr<z>(cb_result<x, y>(getr<z>()));
    }
}

template <int op, bool iy>
static void xx_cb_handler() {
    constexpr int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    uint32_t a = iy ? ea_iy() : ea_ix();
    if constexpr (z == 6) {
        uint32_t v = RM(a);
        if constexpr (x == 1) bit_flags<y>(v);
        else WM(a, (cb_result<x, y>(v)));
    } else {
        setr<z>(RM(a));
        if constexpr (x == 1) {
            bit_flags<y>(getr<z>());
        } else {
            setr<z>(cb_result<x, y>(getr<z>()));
            WM(a, getr<z>());
        }
    }
}

template <size_t... I>
static constexpr std::array<Handler, 256> make_cb(std::index_sequence<I...>) {
    return {{&cb_handler<static_cast<int>(I)>...}};
}
template <bool iy, size_t... I>
static constexpr std::array<Handler, 256> make_xx_cb(std::index_sequence<I...>) {
    return {{&xx_cb_handler<static_cast<int>(I), iy>...}};
}

const std::array<Handler, 256> opcode_cb = make_cb(std::make_index_sequence<256>());
const std::array<Handler, 256> opcode_dd_cb = make_xx_cb<false>(std::make_index_sequence<256>());
const std::array<Handler, 256> opcode_fd_cb = make_xx_cb<true>(std::make_index_sequence<256>());

static void cb() {
    refresh();
    uint32_t op = fetch_op();
    Z80_ICount -= cycles_cb[op];
    opcode_cb[op]();
}
static void dd_cb() {
    uint32_t op = OP_RAM[(R.PC + 1) & 0xFFFF];
    Z80_ICount -= cycles_xx_cb[op];
    opcode_dd_cb[op]();
    R.PC = (R.PC + 1) & 0xFFFF;
}
static void fd_cb() {
    uint32_t op = OP_RAM[(R.PC + 1) & 0xFFFF];
    Z80_ICount -= cycles_xx_cb[op];
    opcode_fd_cb[op]();
    R.PC = (R.PC + 1) & 0xFFFF;
}

// ---------------------------------------------------------------------------
// Block transfer, search and ports

static inline uint32_t in_port(uint32_t port) { return static_cast<uint32_t>(cpu_readport(static_cast<int>(port))) & 0xFF; }
static inline void out_port(uint32_t port, uint32_t v) { cpu_writeport(static_cast<int>(port), static_cast<int>(v)); }

static inline void ldx(int step) {
    WM(R.DE, RM(R.HL));
    R.DE = (R.DE + step) & 0xFFFF;
    R.HL = (R.HL + step) & 0xFFFF;
    R.BC = (R.BC - 1) & 0xFFFF;
    setF((F() & 0xE9) | (R.BC ? 0x04 : 0));
}
static inline void cpx(int step) {
    uint32_t v = RM(R.HL), a = A();
    R.HL = (R.HL + step) & 0xFFFF;
    R.BC = (R.BC - 1) & 0xFFFF;
    uint32_t r = (a - v) & 0xFF;
    setF(ZSTable[r] | (F() & 1) | ((a ^ v ^ r) & 0x10) | 0x02 | (R.BC ? 0x04 : 0));
}
// The input forms put B on the upper address lines before it is decremented;
// C is not affected by any of the four.
static inline void inx(int step) {
    uint32_t port = R.BC;
    SETHI(R.BC, (HI(R.BC) - 1) & 0xFF);
    WM(R.HL, in_port(port));
    R.HL = (R.HL + step) & 0xFFFF;
    setF(0x02 | (HI(R.BC) ? 0 : 0x40) | (F() & 1));
}
static inline void outx(int step) {
    SETHI(R.BC, (HI(R.BC) - 1) & 0xFF);
    out_port(R.BC, RM(R.HL));
    R.HL = (R.HL + step) & 0xFFFF;
    setF(0x02 | (HI(R.BC) ? 0 : 0x40) | (F() & 1));
}
static inline void repeat() {
    Z80_ICount -= 5;
    R.PC = (R.PC - 2) & 0xFFFF;
}
static void ldi() { ldx(1); }
static void ldd() { ldx(-1); }
static void cpi() { cpx(1); }
static void cpd() { cpx(-1); }
static void ini() { inx(1); }
static void ind() { inx(-1); }
static void outi() { outx(1); }
static void outd() { outx(-1); }
static void ldir() { ldx(1); if (R.BC) repeat(); }
static void lddr() { ldx(-1); if (R.BC) repeat(); }
static void cpir() { cpx(1); if (R.BC && !(R.AF & 0x40)) repeat(); }
static void cpdr() { cpx(-1); if (R.BC && !(R.AF & 0x40)) repeat(); }
static void inir() { inx(1); if (HI(R.BC)) repeat(); }
static void indr() { inx(-1); if (HI(R.BC)) repeat(); }
static void otir() { outx(1); if (HI(R.BC)) repeat(); }
static void otdr() { outx(-1); if (HI(R.BC)) repeat(); }

#define DEF_IO(r)                                                             \
    static void in_##r##_c() { uint32_t v = in_port(R.BC); S_##r(v); setF(ZSPTable[v] | (F() & 1)); } \
    static void out_c_##r() { out_port(R.BC, G_##r()); }
DEF_IO(b) DEF_IO(c) DEF_IO(d) DEF_IO(e) DEF_IO(h) DEF_IO(l) DEF_IO(a)
static void in_0_c() { uint32_t v = in_port(R.BC); setF(ZSPTable[v] | (F() & 1)); }
static void out_c_0() { out_port(R.BC, 0); }
static void in_a_byte() { uint32_t n = arg(); setA(in_port(n | (A() << 8))); }
static void out_byte_a() { uint32_t n = arg(); out_port(n | (A() << 8), A()); }

// ---------------------------------------------------------------------------
// Interrupt control

static void ei() {
    if (R.IFF1) {
        R.IFF2 = 1;
        return;
    }
    R.IFF1 = R.IFF2 = 1;
    refresh();
    previouspc = static_cast<int>(R.PC);
    uint32_t op = fetch_op();
    Z80_ICount -= cycles_main[op];
    opcode_main[op]();
}
static void di() { R.IFF1 = R.IFF2 = 0; }
static void halt() {
    R.HALT = 1;
    R.PC = (R.PC - 1) & 0xFFFF;
    if (Z80_ICount > 0) Z80_ICount = 0;
}
static void im_0() { R.IM = 0; }
static void im_1() { R.IM = 1; }
static void im_2() { R.IM = 2; }
static void reti() {
    int s = R.ServicedDevice;
    if (s >= 0 && s < R.DaisyCount && R.DaisyDevices[s].interrupt_reti)
        R.DaisyDevices[s].interrupt_reti(R.DaisyDevices[s].param);
    Z80_Reti();
    R.PC = pop();
    Z80_ICount -= 6;
    newpc();
}
static void retn() {
    R.IFF1 = R.IFF2;
    Z80_Retn();
    R.PC = pop();
    Z80_ICount -= 6;
    newpc();
}

// ---------------------------------------------------------------------------
// Opcodes that cost nothing. A memory image full of them would never use up
// a time slice, so a long enough run of them with the budget untouched ends
// the slice.

static int zero_run;
static int zero_run_icount;
static inline void count_zero_cost() {
    if (zero_run > 0 && Z80_ICount == zero_run_icount) {
        if (++zero_run >= 256) {
            if (Z80_ICount > 0) Z80_ICount = 0;
            zero_run = 0;
        }
    } else {
        zero_run = 1;
        zero_run_icount = Z80_ICount;
    }
}

static void nop() {}
static void no_op() {
    R.PC = (R.PC - 1) & 0xFFFF;
    count_zero_cost();
}
static void ed_undefined() { count_zero_cost(); }
static void patch() {
    Z80_Patch(&R);
    count_zero_cost();
}

static void dd() {
    refresh();
    uint32_t op = fetch_op();
    Z80_ICount -= cycles_xx[op];
    opcode_dd[op]();
}
static void fd() {
    refresh();
    uint32_t op = fetch_op();
    Z80_ICount -= cycles_xx[op];
    opcode_fd[op]();
}
static void ed() {
    refresh();
    uint32_t op = fetch_op();
    Z80_ICount -= cycles_ed[op];
    opcode_ed[op]();
}

// ---------------------------------------------------------------------------
// Handler tables

// clang-format off
const std::array<Handler, 256> opcode_main = {
    nop,      ld_bc_word, ld_xbc_a,    inc_bc,     inc_b,       dec_b,     ld_b_byte,   rlca,
    ex_af_af, add_hl_bc,  ld_a_xbc,    dec_bc,     inc_c,       dec_c,     ld_c_byte,   rrca,
    djnz,     ld_de_word, ld_xde_a,    inc_de,     inc_d,       dec_d,     ld_d_byte,   rla,
    jr,       add_hl_de,  ld_a_xde,    dec_de,     inc_e,       dec_e,     ld_e_byte,   rra,
    jr_nz,    ld_hl_word, ld_xword_hl, inc_hl,     inc_h,       dec_h,     ld_h_byte,   daa,
    jr_z,     add_hl_hl,  ld_hl_xword, dec_hl,     inc_l,       dec_l,     ld_l_byte,   cpl,
    jr_nc,    ld_sp_word, ld_xbyte_a,  inc_sp,     inc_xhl,     dec_xhl,   ld_xhl_byte, scf,
    jr_c,     add_hl_sp,  ld_a_xbyte,  dec_sp,     inc_a,       dec_a,     ld_a_byte,   ccf,
    ld_b_b,   ld_b_c,     ld_b_d,      ld_b_e,     ld_b_h,      ld_b_l,    ld_b_xhl,    ld_b_a,
    ld_c_b,   ld_c_c,     ld_c_d,      ld_c_e,     ld_c_h,      ld_c_l,    ld_c_xhl,    ld_c_a,
    ld_d_b,   ld_d_c,     ld_d_d,      ld_d_e,     ld_d_h,      ld_d_l,    ld_d_xhl,    ld_d_a,
    ld_e_b,   ld_e_c,     ld_e_d,      ld_e_e,     ld_e_h,      ld_e_l,    ld_e_xhl,    ld_e_a,
    ld_h_b,   ld_h_c,     ld_h_d,      ld_h_e,     ld_h_h,      ld_h_l,    ld_h_xhl,    ld_h_a,
    ld_l_b,   ld_l_c,     ld_l_d,      ld_l_e,     ld_l_h,      ld_l_l,    ld_l_xhl,    ld_l_a,
    ld_xhl_b, ld_xhl_c,   ld_xhl_d,    ld_xhl_e,   ld_xhl_h,    ld_xhl_l,  halt,        ld_xhl_a,
    ld_a_b,   ld_a_c,     ld_a_d,      ld_a_e,     ld_a_h,      ld_a_l,    ld_a_xhl,    ld_a_a,
    add_a_b,  add_a_c,    add_a_d,     add_a_e,    add_a_h,     add_a_l,   add_a_xhl,   add_a_a,
    adc_a_b,  adc_a_c,    adc_a_d,     adc_a_e,    adc_a_h,     adc_a_l,   adc_a_xhl,   adc_a_a,
    sub_b,    sub_c,      sub_d,       sub_e,      sub_h,       sub_l,     sub_xhl,     sub_a,
    sbc_a_b,  sbc_a_c,    sbc_a_d,     sbc_a_e,    sbc_a_h,     sbc_a_l,   sbc_a_xhl,   sbc_a_a,
    and_b,    and_c,      and_d,       and_e,      and_h,       and_l,     and_xhl,     and_a,
    xor_b,    xor_c,      xor_d,       xor_e,      xor_h,       xor_l,     xor_xhl,     xor_a,
    or_b,     or_c,       or_d,        or_e,       or_h,        or_l,      or_xhl,      or_a,
    cp_b,     cp_c,       cp_d,        cp_e,       cp_h,        cp_l,      cp_xhl,      cp_a,
    ret_nz,   pop_bc,     jp_nz,       jp,         call_nz,     push_bc,   add_a_byte,  rst_00,
    ret_z,    ret,        jp_z,        cb,         call_z,      call,      adc_a_byte,  rst_08,
    ret_nc,   pop_de,     jp_nc,       out_byte_a, call_nc,     push_de,   sub_byte,    rst_10,
    ret_c,    exx,        jp_c,        in_a_byte,  call_c,      dd,        sbc_a_byte,  rst_18,
    ret_po,   pop_hl,     jp_po,       ex_xsp_hl,  call_po,     push_hl,   and_byte,    rst_20,
    ret_pe,   jp_hl,      jp_pe,       ex_de_hl,   call_pe,     ed,        xor_byte,    rst_28,
    ret_p,    pop_af,     jp_p,        di,         call_p,      push_af,   or_byte,     rst_30,
    ret_m,    ld_sp_hl,   jp_m,        ei,         call_m,      fd,        cp_byte,     rst_38,
};
// clang-format on

static constexpr std::array<Handler, 256> make_ed() {
    std::array<Handler, 256> t{};
    for (auto& h : t) h = ed_undefined;
    const Handler io[] = {in_b_c, out_c_b, sbc_hl_bc, ld_xword_bc, neg, retn, im_0, ld_i_a,
                          in_c_c, out_c_c, adc_hl_bc, ld_bc_xword, neg, reti, im_0, ld_r_a,
                          in_d_c, out_c_d, sbc_hl_de, ld_xword_de, neg, retn, im_1, ld_a_i,
                          in_e_c, out_c_e, adc_hl_de, ld_de_xword, neg, reti, im_2, ld_a_r,
                          in_h_c, out_c_h, sbc_hl_hl, ld_xword_hl, neg, retn, im_0, rrd,
                          in_l_c, out_c_l, adc_hl_hl, ld_hl_xword, neg, reti, im_0, rld,
                          in_0_c, out_c_0, sbc_hl_sp, ld_xword_sp, neg, retn, im_1, ed_undefined,
                          in_a_c, out_c_a, adc_hl_sp, ld_sp_xword, neg, reti, im_2, ed_undefined};
    for (int i = 0; i < 64; ++i) t[0x40 + i] = io[i];
    const Handler blk[] = {ldi, cpi, ini, outi, ldd, cpd, ind, outd,
                           ldir, cpir, inir, otir, lddr, cpdr, indr, otdr};
    for (int i = 0; i < 16; ++i) t[0xA0 + (i / 4) * 8 + (i % 4)] = blk[i];
    t[0xFE] = patch;
    return t;
}
const std::array<Handler, 256> opcode_ed = make_ed();

#define INDEX_PAGE(x, cbpage)                                                                  \
    static constexpr std::array<Handler, 256> make_##x() {                                     \
        std::array<Handler, 256> t{};                                                          \
        for (auto& h : t) h = no_op;                                                           \
        t[0x09] = add_##x##_bc; t[0x19] = add_##x##_de; t[0x29] = add_##x##_##x;               \
        t[0x39] = add_##x##_sp;                                                                \
        t[0x21] = ld_##x##_word; t[0x22] = ld_xword_##x; t[0x23] = inc_##x;                    \
        t[0x2A] = ld_##x##_xword; t[0x2B] = dec_##x;                                           \
        t[0x24] = inc_##x##h; t[0x25] = dec_##x##h; t[0x26] = ld_##x##h_byte;                  \
        t[0x2C] = inc_##x##l; t[0x2D] = dec_##x##l; t[0x2E] = ld_##x##l_byte;                  \
        t[0x34] = inc_x##x; t[0x35] = dec_x##x; t[0x36] = ld_x##x##_byte;                      \
        t[0x44] = ld_b_##x##h; t[0x45] = ld_b_##x##l; t[0x4C] = ld_c_##x##h;                   \
        t[0x4D] = ld_c_##x##l; t[0x54] = ld_d_##x##h; t[0x55] = ld_d_##x##l;                   \
        t[0x5C] = ld_e_##x##h; t[0x5D] = ld_e_##x##l; t[0x7C] = ld_a_##x##h;                   \
        t[0x7D] = ld_a_##x##l;                                                                 \
        t[0x46] = ld_b_x##x; t[0x4E] = ld_c_x##x; t[0x56] = ld_d_x##x; t[0x5E] = ld_e_x##x;    \
        t[0x66] = ld_h_x##x; t[0x6E] = ld_l_x##x; t[0x7E] = ld_a_x##x;                         \
        t[0x60] = ld_##x##h_b; t[0x61] = ld_##x##h_c; t[0x62] = ld_##x##h_d;                   \
        t[0x63] = ld_##x##h_e; t[0x64] = ld_##x##h_##x##h; t[0x65] = ld_##x##h_##x##l;         \
        t[0x67] = ld_##x##h_a;                                                                 \
        t[0x68] = ld_##x##l_b; t[0x69] = ld_##x##l_c; t[0x6A] = ld_##x##l_d;                   \
        t[0x6B] = ld_##x##l_e; t[0x6C] = ld_##x##l_##x##h; t[0x6D] = ld_##x##l_##x##l;         \
        t[0x6F] = ld_##x##l_a;                                                                 \
        t[0x70] = ld_x##x##_b; t[0x71] = ld_x##x##_c; t[0x72] = ld_x##x##_d;                   \
        t[0x73] = ld_x##x##_e; t[0x74] = ld_x##x##_h; t[0x75] = ld_x##x##_l;                   \
        t[0x77] = ld_x##x##_a;                                                                 \
        const Handler alu[] = {add_a_##x##h, add_a_##x##l, add_a_x##x, adc_a_##x##h,           \
                               adc_a_##x##l, adc_a_x##x, sub_##x##h, sub_##x##l, sub_x##x,     \
                               sbc_a_##x##h, sbc_a_##x##l, sbc_a_x##x, and_##x##h,             \
                               and_##x##l, and_x##x, xor_##x##h, xor_##x##l, xor_x##x,         \
                               or_##x##h, or_##x##l, or_x##x, cp_##x##h, cp_##x##l, cp_x##x};  \
        for (int i = 0; i < 24; ++i) t[0x84 + (i / 3) * 8 + (i % 3)] = alu[i];                 \
        t[0xCB] = cbpage;                                                                      \
        t[0xE1] = pop_##x; t[0xE3] = ex_xsp_##x; t[0xE5] = push_##x; t[0xE9] = jp_##x;         \
        t[0xF9] = ld_sp_##x;                                                                   \
        return t;                                                                              \
    }

// The index pages: one pattern, IX or IY, with its own DD CB / FD CB page.
INDEX_PAGE(ix, dd_cb)
INDEX_PAGE(iy, fd_cb)
const std::array<Handler, 256> opcode_dd = make_ix();
const std::array<Handler, 256> opcode_fd = make_iy();

// ---------------------------------------------------------------------------
// Interrupts

static void Interrupt() {
    if (!(R.PendingIrqNmi & 2) && !R.IFF1) return;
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
    if (R.HALT) {
        R.HALT = 0;
        R.PC = (R.PC + 1) & 0xFFFF;
    }
    if (R.PendingIrqNmi & 2) {
        push(R.PC);
        R.PC = 0x0066;
        R.PendingIrqNmi &= ~2;
    } else {
        // Accepting an IRQ clears both flip-flops; only the NMI keeps IFF2.
        R.IFF2 = 0;
        if (R.DaisyCount) {
            const Z80_DaisyEntry& d = R.DaisyDevices[R.RequestingDevice];
            v = d.interrupt_entry ? d.interrupt_entry(d.param) : 0xFF;
        } else {
            R.PendingIrqNmi &= ~1;
            v = R.IrqVector;
        }
        if (R.IM == 2) {
            push(R.PC);
            uint32_t addr = (static_cast<uint32_t>(v) & 0xFF) | ((static_cast<uint32_t>(R.I) & 0xFF) << 8);
            R.PC = rd16(addr);
        } else if (R.IM == 1) {
            Z80_ICount -= cycles_main[0xFF];
            opcode_main[0xFF]();
        } else {
            int kind = (v >> 16) & 0xFF;
            if (kind == 0xC3) {
                R.PC = static_cast<uint32_t>(v) & 0xFFFF;
            } else if (kind == 0xCD) {
                push(R.PC);
                R.PC = static_cast<uint32_t>(v) & 0xFFFF;
            } else {
                Z80_ICount -= cycles_main[v & 0xFF];
                opcode_main[v & 0xFF]();
            }
        }
    }
    newpc();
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
    do {
        if (R.PendingIrqNmi) Interrupt();
        refresh();
        previouspc = static_cast<int>(R.PC);
        uint32_t op = fetch_op();
        Z80_ICount -= cycles_main[op];
        opcode_main[op]();
    } while (Z80_ICount > 0);
    return cycles - Z80_ICount;
}

void Z80_Reset(const Z80_DaisyEntry* daisy) {
    std::memset(&R, 0, sizeof R);
    newpc();
    R.SP = 0xF000;
    // The chip clears R at reset; a fixed value also keeps input-log
    // playback of programs that read LD A,R reproducible.
    R.R = 0;
    Z80_Clear_Pending_Interrupts();
    R.DaisyCount = 0;
    if (daisy) {
        for (; daisy->param != -1; ++daisy) {
            if (R.DaisyCount == 4) break;
            R.DaisyDevices[R.DaisyCount] = *daisy;
            if (daisy->reset) daisy->reset(daisy->param);
            ++R.DaisyCount;
        }
    }
}

void Z80_SetRegs(const Z80_RegisterSet* regs) {
    std::memcpy(&R, regs, sizeof R);
    newpc();
}

void Z80_GetRegs(Z80_RegisterSet* regs) { std::memcpy(regs, &R, sizeof R); }

int Z80_GetPC() { return static_cast<int>(R.PC & 0xFFFF); }

void Z80_Cause_Interrupt(int code) {
    if (code == Z80_CAUSE_NMI) {
        R.PendingIrqNmi |= 2;
        return;
    }
    if (code == Z80_CAUSE_NONE) return;
    if (R.DaisyCount == 0) {
        R.IrqVector = code & 0xFF;
        R.PendingIrqNmi |= 1;
        return;
    }
    int device = code >> 8, state = code & 0xFF;
    // A report for a device the chain does not have is ignored.
    if (device < 0 || device >= R.DaisyCount) return;
    if (R.DeviceState[device] == state) return;
    R.DeviceState[device] = state;
    R.RequestingDevice = R.ServicedDevice = -1;
    for (int i = 0; i < R.DaisyCount; ++i) {
        if (R.DeviceState[i] & DAISY_IN_SERVICE) {
            R.RequestingDevice = -1;
            R.ServicedDevice = i;
        }
        if (R.DeviceState[i] & DAISY_REQUEST) R.RequestingDevice = i;
    }
    if (R.RequestingDevice >= 0) R.PendingIrqNmi |= 1;
    else R.PendingIrqNmi &= ~1;
}

void Z80_Clear_Pending_Interrupts() {
    for (auto& s : R.DeviceState) s = 0;
    R.PendingIrqNmi = 0;
    R.ServicedDevice = R.RequestingDevice = -1;
}

void Z80_SetWaitStates(int n) {
    for (int i = 0; i < 256; ++i) {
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
    for (uint32_t i = 0; i < 10; ++i) {
        uint32_t a = (R.SP + 2 * i) & 0xFFFF;
        std::printf("%04X ", rd16(a));
    }
    std::printf("\n");
}
