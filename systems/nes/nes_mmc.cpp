// NES cartridges: the image loader, the mapper table and the write handlers
// of every mapper, all built from two primitives that keep each PRG slot and
// CHR window inside its memory region whatever number the program writes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/common.h"
#include "core/driver.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/nes/nes.h"

// Loads an iNES image into three memory regions and turns the program's writes to the cartridge
// into bank changes. nes_load_image reads the header, picks a row of mmc_list and keeps its
// handler in mmc_write; Reset_Mapper then sets the starting layout, and nes_mapper_w passes later
// writes to that handler. PRG changes end in prg_slot, which moves cpu_bankbase, and CHR changes
// in chr_window, which moves nes_vram. The bank masks are computed from PRG_Rom and CHR_Rom, so a
// load has to come before Reset_Mapper. A few boards also have registers below 0x8000, handled in
// nes_strange_mapper_w and battery_ram_w.
uint8_t PRG_Rom;
uint8_t CHR_Rom;
int Mapper;
int MMC1_extended;
void (*mmc_write)(int offset, int data) = NoneWR;
int uses_irqs;
int MMC3_IRQ;
int MMC3_DOIRQ;
unsigned char* battery_ram;

namespace {

constexpr int KB = 1024;
constexpr int PRG_BASE = 0x10000;   // PRG-ROM's offset in region 0
constexpr int CODE_PADDING = 8 * KB; // zeroes after region 0 for code running off a slot's end

int mapper_warning;

// ---- Primitives -------------------------------------------------------------------

int prg_size() { return PRG_Rom * 16 * KB; }
// The number of 8 KB PRG banks: PRG_Rom = 8 gives 16, so the handlers' mask banks8() - 1 is 0x0F.
int banks8() { return 2 * PRG_Rom; } // B

// Slot n (1-4: 0x8000, 0xA000, 0xC000, 0xE000) shows PRG offset o, reduced
// into the PRG so that no number a program writes points past it.
void prg_slot(int n, int o) {
    const int size = prg_size();
    // Without PRG the remainder below would divide by zero.
    if (size == 0 || Machine->memory_region[0] == nullptr) return;
    o %= size;
    // The remainder keeps the sign of o. With one 16 KB bank, Reset_Mapper's b - 3 is bank -1:
    // -8192 stays -8192 and becomes 8192, the last 8 KB.
    if (o < 0) o += size;
    cpu_bankbase[n] = Machine->memory_region[0] + PRG_BASE + o;
    // The CPU is running from the slot that just moved, so its opcode base still points at the old
    // bank. Clearing ophw first keeps the slot from passing as unchanged when the base is set
    // again from the program counter.
    if (ophw == n) {
        ophw = 0xFF;
        cpu_setOPbase16(cpu_getpc());
    }
}
void prg8(int n, int bank) { prg_slot(n, bank * 8 * KB); }
// A 16 KB bank at 0x8000 (slots 1 and 2) or 0xC000 (slots 3 and 4).
void prg16(int first_slot, int bank) {
    prg_slot(first_slot, bank * 16 * KB);
    prg_slot(first_slot + 1, bank * 16 * KB + 8 * KB);
}
// Bank 1 puts offsets 32, 40, 48 and 56 KB in slots 1 to 4.
void prg32(int bank) {
    for (int n = 1; n <= 4; n++) prg_slot(n, bank * 32 * KB + (n - 1) * 8 * KB);
}
// data & (P / 2 - 1), which must be 0 when P is 1 (the mask would be -1).
int bank32(int data) { return PRG_Rom < 2 ? 0 : data & (PRG_Rom / 2 - 1); }

// Window k (1 KB of pattern space) starts at `tile`, reduced into the CHR
// memory the cartridge draws from.
void chr_window(int k, int tile) {
    // An 8 KB bank holds 512 tiles of 16 bytes, so a 1 KB window spans 64. With CHR_Rom = 1, tile
    // 640 becomes 128.
    const int tiles = CHR_Rom ? CHR_Rom * 512 : NES_CHR_TILES_RAM;
    tile %= tiles;
    if (tile < 0) tile += tiles;
    nes_vram[k] = tile;
}
void chr8(int bank) {
    for (int k = 0; k < 8; k++) chr_window(k, 512 * bank + 64 * k);
}
void chr4(int first_window, int bank) {
    for (int k = 0; k < 4; k++) chr_window(first_window + k, 256 * bank + 64 * k);
}
void chr2(int window, int bank) {
    chr_window(window, 128 * bank);
    chr_window(window + 1, 128 * bank + 64);
}
void chr1(int window, int bank) { chr_window(window, 64 * bank); }

int mask_c() { return CHR_Rom - 1; }      // C - 1 (keeps every bit with C = 0)
// Masks a 4 KB bank number. With C = 0 this is -1 as well, and chr_window alone does the reducing.
int mask_2c() { return 2 * CHR_Rom - 1; } // 2C - 1

// Handlers get offsets from 0x8000, so the base is added back to log the CPU address.
void log_write(const char* mapper, int offset, int data) {
    if (errorlog) fprintf(errorlog, "%s: %04x <- %02x\n", mapper, offset + 0x8000, data);
}

// ---- MMC1 --------------------------------------------------------------------------

struct Mmc1 {
    // The serial port: reg collects one bit per write and count says how many have arrived.
    int reg, count;
    // Flags that are zero or nonzero, not 0 or 1: size_16k holds 8 when set by a register write
    // and 1 after a reset.
    int size_16k, switch_low, size_vrom_4k;
    // PRG offset of the 16 KB bank that stays at 0xC000 while the low slots switch.
    int high;
    // PRG offset shown in each 8 KB slot, counted from extended_base rather than from the start of
    // the PRG.
    int bank[4];
    int extended_bank, extended_base, extended_swap;
} mmc1;

// Applies a new extended_base to all four slots; the offsets in bank stay as they are.
void mmc1_switch_slots() {
    for (int n = 0; n < 4; n++) prg_slot(n + 1, mmc1.extended_base + mmc1.bank[n]);
}

// Works in pairs of calls: the first only arms extended_swap, the second moves the base. This lets
// both bits of extended_bank, which come from registers 1 and 2, arrive before the slots change.
// Bank 2 gives a base of 512 KB.
void mmc1_swap_step() {
    if (mmc1.extended_swap) {
        mmc1.extended_base = mmc1.extended_bank * 256 * KB;
        mmc1_switch_slots();
        mmc1.extended_swap = 0;
    } else {
        mmc1.extended_swap = 1;
    }
}

void mmc1_reset() {
    mmc1 = Mmc1{};
    mmc1.size_16k = mmc1.switch_low = 1;
    // An extended cartridge keeps the last 16 KB of the current 256 KB block, hence 240 KB.
    // Otherwise it is the last bank of the PRG: 112 KB when PRG_Rom is 8.
    mmc1.high = MMC1_extended ? 240 * KB : (PRG_Rom - 1) * 16 * KB;
    mmc1.bank[0] = 0;
    mmc1.bank[1] = 8 * KB;
    mmc1.bank[2] = mmc1.high;
    mmc1.bank[3] = mmc1.high + 8 * KB;
}

void MMC1_Write(int offset, int data) {
    log_write("MMC1", offset, data);
    // Bit 7 drops a half-sent value and returns to the 16 KB mode with low slots switching. The
    // slots themselves do not move until register 3 is written.
    if (data & 0x80) {
        mmc1.count = mmc1.reg = 0;
        mmc1.size_16k = mmc1.switch_low = 1;
        return;
    }
    if (mmc1.count == 0) mmc1.reg = 0;
    // Bits arrive lowest first and move down from bit 4. Writing 1, 0, 1, 0, 0 takes reg through
    // 0x10, 0x08, 0x14, 0x0A and 0x05, so the value is 5.
    mmc1.reg = (mmc1.reg >> 1) | ((data & 1) << 4);
    if (++mmc1.count < 5) return;
    mmc1.count = 0;
    int v = mmc1.reg;
    // Only the address of the fifth write counts: 0x8000, 0xA000, 0xC000 and 0xE000 start
    // registers 0 to 3.
    switch (offset >> 13) {
    case 0:
        // The modes are only stored here; they take effect at the next write to the bank
        // registers.
        mmc1.switch_low = v & 4;
        mmc1.size_16k = v & 8;
        mmc1.size_vrom_4k = v & 0x10;
        Mirroring = (v & 1) ? 1 : 2;
        PPU_one_screen = (v & 2) ? 0 : 0x2000;
        break;
    case 1:
        // Bit 4 of this register is bit 0 of the 256 KB block number; register 2 supplies bit 1.
        mmc1.extended_bank = (mmc1.extended_bank & ~1) | ((v >> 4) & 1);
        if (MMC1_extended == 2) {
            if (!mmc1.size_vrom_4k) {
                mmc1.extended_base = (mmc1.extended_bank & 1) ? 768 * KB : 0;
                mmc1_switch_slots();
            } else {
                mmc1_swap_step();
            }
        } else if (MMC1_extended == 1 && CHR_Rom == 0) {
            mmc1.extended_base = (mmc1.extended_bank & 1) * 256 * KB;
            mmc1_switch_slots();
        } else if (CHR_Rom != 0) {
            const int b = v & mask_2c();
            if (!mmc1.size_vrom_4k) {
                for (int k = 0; k < 8; k++) chr_window(k, 256 * b + 64 * k);
            } else {
                chr4(0, b);
            }
        }
        break;
    case 2:
        mmc1.extended_bank = (mmc1.extended_bank & ~2) | (((v >> 4) & 1) << 1);
        if (MMC1_extended == 2) {
            if (!mmc1.size_vrom_4k) break;
            mmc1_swap_step();
        }
        // In 8 KB mode register 1 has already set all eight windows, so this one leaves them
        // alone.
        if (mmc1.size_vrom_4k) chr4(4, v & mask_2c());
        break;
    case 3: {
        v &= 0xF;
        // From 512 KB up, slots 3 and 4 keep the offsets mmc1_reset gave them, and register 3
        // moves only slots 1 and 2.
        const bool unextended = MMC1_extended == 0;
        bool changed[4] = {};
        // With v = 5 and PRG_Rom = 16 the low bit goes, bank 4 is taken, and slots 1 to 4 show 64,
        // 72, 80 and 88 KB.
        if (!mmc1.size_16k) {
            // The chip ignores the low bit of the 16 KB number in 32 KB mode.
            const int b = ((v & 0xE) & (PRG_Rom - 1)) * 16 * KB;
            mmc1.bank[0] = b;
            mmc1.bank[1] = b + 8 * KB;
            changed[0] = changed[1] = true;
            if (unextended) {
                mmc1.bank[2] = b + 16 * KB;
                mmc1.bank[3] = b + 24 * KB;
                changed[2] = changed[3] = true;
            }
        } else {
            const int b = (v & (PRG_Rom - 1)) * 16 * KB;
            if (mmc1.switch_low) {
                mmc1.bank[0] = b;
                mmc1.bank[1] = b + 8 * KB;
                changed[0] = changed[1] = true;
                if (unextended) {
                    mmc1.bank[2] = mmc1.high;
                    mmc1.bank[3] = mmc1.high + 8 * KB;
                    changed[2] = changed[3] = true;
                }
            } else if (unextended) {
                // The opposite 16 KB mode: the first bank is fixed at 0x8000 and the chosen one
                // appears at 0xC000.
                mmc1.bank[0] = 0;
                mmc1.bank[1] = 8 * KB;
                mmc1.bank[2] = b;
                mmc1.bank[3] = b + 8 * KB;
                changed[0] = changed[1] = changed[2] = changed[3] = true;
            }
        }
        for (int n = 0; n < 4; n++)
            if (changed[n]) prg_slot(n + 1, mmc1.extended_base + mmc1.bank[n]);
        break;
    }
    }
}

// ---- MMC3 and Rambo ------------------------------------------------------------------

// Command, CHR inversion page and select-high flag; they survive resets.
struct BankSelect {
    // page is 0 or 4 and is XORed into window numbers; select_high is 0 or 0x40, the raw bit, so
    // it can be compared with the next write.
    int command, page, select_high;
};
BankSelect mmc3;
BankSelect rambo;
// Held until a write to 0xE000 copies it into MMC3_IRQ.
int mmc3_latch;

void bank_select_w(BankSelect& s, int data, int command_mask) {
    s.command = data & command_mask;
    s.page = (data & 0x80) ? 4 : 0;
    // When the flag flips, the slot that stops being switchable takes the second-last 8 KB bank:
    // slot 1 if the bit is now set, slot 3 if it is clear. The other slot keeps its bank until its
    // own command comes.
    if ((data & 0x40) != s.select_high) prg8((data & 0x40) ? 1 : 3, banks8() - 2);
    s.select_high = data & 0x40;
}

// Commands 0-5, the CHR windows the two chips share.
bool chr_command(const BankSelect& s, int data) {
    // Commands 0 and 1 take a 1 KB number and drop its low bit to get a 2 KB bank. Commands 2-5
    // set one window each: command 3 is window 5, or 5 ^ 4 = 1 with the pages inverted. False
    // leaves the command to the caller as a PRG one.
    switch (s.command) {
    case 0: chr2(s.page, data >> 1); return true;
    case 1: chr2(s.page ^ 2, data >> 1); return true;
    case 2: case 3: case 4: case 5: chr1(s.page ^ (s.command + 2), data); return true;
    default: return false;
    }
}

void Mapper4_Write(int offset, int data) {
    log_write("MMC3", offset, data);
    // Only the top three address bits and bit 0 count, so a write to 0x9FFF acts as 0x8001.
    switch ((offset + 0x8000) & 0xE001) {
    case 0x8000: bank_select_w(mmc3, data, 7); break;
    case 0x8001:
        if (!chr_command(mmc3, data)) {
            if (mmc3.command == 6) prg8(mmc3.select_high ? 3 : 1, data & (banks8() - 1));
            else if (mmc3.command == 7) prg8(2, data & (banks8() - 1));
        }
        // The select mask is 7, so 8 matches no command: a second data write does nothing until a
        // new command is selected.
        mmc3.command = 8;
        break;
    case 0xA000: Mirroring = (data & 1) ? 1 : 2; break;
    case 0xC000: MMC3_IRQ = data; break;
    case 0xC001: mmc3_latch = data; break;
    // Turns the interrupt off and refills the counter in one write; 0xE001 then lets nes_interrupt
    // count it down once per visible line.
    case 0xE000:
        MMC3_DOIRQ = 0;
        MMC3_IRQ = mmc3_latch;
        break;
    case 0xE001: MMC3_DOIRQ = 1; break;
    default: break;
    }
}

void Mapper64_Write(int offset, int data) {
    log_write("Rambo", offset, data);
    switch ((offset + 0x8000) & 0xE001) {
    case 0x8000: bank_select_w(rambo, data, 0xF); break;
    case 0x8001: {
        const int bank = data & (banks8() - 1);
        const bool high = rambo.select_high != 0;
        if (!chr_command(rambo, data)) {
            switch (rambo.command) {
            // Commands 6, 7 and 15 fill slots 1, 2 and 3, or slots 2, 3 and 1 when select_high is
            // set.
            case 6: prg8(high ? 2 : 1, bank); break;
            case 7: prg8(high ? 3 : 2, bank); break;
            case 8: chr1(1, data); break;
            case 9: chr1(3, data); break;
            case 15: prg8(high ? 1 : 3, bank); break;
            default: break;
            }
        }
        // One past the largest command the 0xF mask lets through, so it marks the command as used.
        rambo.command = 16;
        break;
    }
    case 0xA000: Mirroring = (data & 1) ? 1 : 2; break;
    default: break;
    }
}

// ---- MMC2 and MMC4 ---------------------------------------------------------------------

int MMC2_bank0, MMC2_bank1;
// The 4 KB banks for windows 4-7 under latch 0xFD and latch 0xFE; MMC2_latch shows one or the
// other.
int MMC2_hibank1_val, MMC2_hibank2_val;

void MMC2_Write(int offset, int data) {
    log_write("MMC2", offset, data);
    switch ((offset + 0x8000) & 0xF000) {
    case 0xA000: prg8(1, data); break;
    case 0xB000:
    case 0xC000: chr4(0, data & mask_2c()); break;
    case 0xD000:
        if (MMC2_bank1 == 0xFD) {
            MMC2_hibank1_val = data & mask_2c();
            chr4(4, MMC2_hibank1_val);
        }
        break;
    case 0xE000:
        if (MMC2_bank1 == 0xFE) {
            MMC2_hibank2_val = data & mask_2c();
            chr4(4, MMC2_hibank2_val);
        }
        break;
    case 0xF000: Mirroring = data ? 2 : 1; break;
    default: break;
    }
}

void MMC4_Write(int offset, int data) {
    log_write("MMC4", offset, data);
    // offset starts at 0x8000, so 2 stands for 0xA000 and 7 for 0xF000.
    switch ((offset >> 12) & 7) {
    case 2: prg8(1, data); break;
    case 7: Mirroring = data ? 2 : 1; break;
    default: break;
    }
}

// ---- Latches ------------------------------------------------------------------------------

void RomSw_Write(int, int data) { prg16(1, data & (PRG_Rom - 1)); }
void VRomSw_Write(int, int data) { chr8(data & mask_c()); }
// The low bits pick a 32 KB bank and bit 4 the single name table, 0x2400 when set.
void Mapper7_Write(int, int data) {
    prg32(bank32(data));
    PPU_one_screen = (data & 0x10) ? 0x2400 : 0x2000;
}
// One byte carries both numbers: PRG from bit 3 up, CHR from bit 0. 0x1A with 8 PRG and 4 CHR
// banks selects PRG 3 and CHR 2.
void Mapper8_Write(int, int data) {
    prg16(1, (data >> 3) & (PRG_Rom - 1));
    chr8(data & mask_c());
}
void CDrms_Write(int, int data) {
    prg32(bank32(data));
    chr8((data >> 4) & mask_c());
}
void Bandai_Write(int, int data) {
    const int o = ((data >> 4) & 3) * 32 * KB;
    prg_slot(1, o);
    prg_slot(2, o + 8 * KB);
    chr8(data & 3);
}
void Mapper34_Write(int, int data) { prg32(bank32(data)); }
// The two-bit numbers are not masked to the cartridge's size; prg_slot and chr_window wrap them.
void Mapper66_Write(int, int data) {
    prg32((data >> 4) & 3);
    chr8(data & 3);
}
void Mapper71_Write(int, int data) { prg16(1, data & (PRG_Rom - 1)); }
void Mapper78_Write(int, int data) {
    prg16(1, data & (PRG_Rom - 1));
    chr8((data >> 4) & mask_c());
}
// Nothing happens at 0x8000 and up: mapper 79 switches CHR from battery_ram_w.
void Mapper79_Write(int, int) {}
// Mapper 5's registers lie below 0x6000 and are handled in nes_strange_mapper_w.
void Mapper5_Write(int, int) {}

void Mapper15_Write(int offset, int data) {
    if (offset > 3) return;
    const int b = (data & (PRG_Rom - 1)) * 16 * KB;
    // Bit 7 swaps the 8 KB halves of the 16 KB bank. For 0x82 with PRG_Rom = 8, b is 32 KB, e is
    // 40 KB and f is 32 KB.
    const int h = (data & 0x80) ? 8 * KB : 0;
    const int e = b + h;
    const int f = b + (8 * KB - h);
    const int m = (data & 0x40) ? 1 : 2;
    switch (offset) {
    case 0:
        Mirroring = m;
        prg_slot(1, e);
        prg_slot(2, f);
        prg_slot(3, e + 16 * KB);
        prg_slot(4, f + 16 * KB);
        break;
    case 1:
        prg_slot(3, e);
        prg_slot(4, f);
        break;
    case 2:
        // Mode 2 repeats a single 8 KB bank through the whole 32 KB.
        for (int n = 1; n <= 4; n++) prg_slot(n, e);
        break;
    case 3:
        Mirroring = m;
        prg_slot(3, e);
        prg_slot(4, f);
        break;
    }
}

// ---- Register files ---------------------------------------------------------------------------

// One nibble of a bank value: the odd register holds the high nibble.
int nibble(int value, int address, int data) {
    // Data 3 turns 0x12 into 0x32 at an odd address and into 0x13 at an even one; the other nibble
    // stays.
    return (address & 1) ? (value & 0x0F) | ((data << 4) & 0xF0) : (value & 0xF0) | (data & 0x0F);
}

void Mapper18_Write(int offset, int data) {
    // Bank numbers arrive in two writes, so the halves already received are kept between calls.
    // Reset_Mapper does not clear them.
    static int prg[3];
    static int chr[8];
    log_write("Jaleco", offset, data);
    const int a = (offset + 0x8000) & 0xF003;
    if (a >= 0x8000 && a <= 0x9001) {
        // 0x8000-0x8001 is slot 1, 0x8002-0x8003 slot 2 and 0x9000-0x9001 slot 3; slot 4 has no
        // register here.
        const int i = a >= 0x9000 ? 2 : (a & 2) >> 1;
        prg[i] = nibble(prg[i], a, data) & (banks8() - 1);
        prg8(i + 1, prg[i]);
        return;
    }
    if (a >= 0xA000 && a <= 0xD003) {
        // Four addresses serve two windows: 0xB002 gives 1 * 2 + 1 = 3.
        const int i = ((a >> 12) - 0xA) * 2 + ((a & 2) >> 1);
        chr[i] = nibble(chr[i], a, data) & mask_2c();
        chr1(i, chr[i]);
        return;
    }
    switch (a) {
    // The counter is loaded a byte at a time: 0x34 here and 0x12 at 0xE001 make 0x1234.
    case 0xE000: MMC3_IRQ = (MMC3_IRQ & ~0xFF) | data; break;
    case 0xE001: MMC3_IRQ = (MMC3_IRQ & 0xFF) | (data << 8); break;
    case 0xF000:
        if (data & 1) MMC3_DOIRQ = 1;
        break;
    case 0xF001: MMC3_DOIRQ = data & 1; break;
    case 0xF002:
        Mirroring = (data & 1) ? 1 : 2;
        PPU_one_screen = (data & 2) ? 0x2000 : 0;
        break;
    default: break;
    }
}

void Mapper25_Write(int offset, int data) {
    static int chr[8];
    log_write("VRC", offset, data);
    const int a = (offset + 0x8000) & 0xF007;
    if (a == 0x8000) prg8(1, data & (banks8() - 1));
    else if (a == 0xA000) prg8(2, data & (banks8() - 1));
    else if (a >= 0xB000 && (a & 7) <= 3) {
        const int i = ((a >> 12) - 0xB) * 2 + ((a & 2) >> 1);
        chr[i] = nibble(chr[i], a, data) & mask_2c();
        chr1(i, chr[i]);
    }
}

void Mapper33_Write(int offset, int data) {
    log_write("Taito", offset, data);
    const int a = (offset + 0x8000) & 0xF007;
    switch (a) {
    case 0x8000: prg8(1, data & (banks8() - 1)); break;
    case 0x8001: prg8(2, data & (banks8() - 1)); break;
    case 0x8002:
    case 0x8003:
        // The number counts 1 KB banks and loses its low bit. Writing 5 to 0x8003 puts tiles 256
        // and 320 in windows 2 and 3.
        chr_window((a & 1) * 2, (data & 0xFE) * 64);
        chr_window((a & 1) * 2 + 1, (data & 0xFE) * 64 + 64);
        break;
    case 0xA000: case 0xA001: case 0xA002: case 0xA003: chr1(4 + (a & 3), data); break;
    default: break;
    }
}

void Mapper65_Write(int offset, int data) {
    log_write("Irem", offset, data);
    const int a = (offset + 0x8000) & 0xF007;
    if (a == 0x8000) prg8(1, data & (banks8() - 1));
    else if (a == 0xA000) prg8(2, data & (banks8() - 1));
    else if ((a & 0xF000) == 0xB000) chr1(a & 7, data);
}

void Mapper68_Write(int offset, int data) {
    log_write("SunSoft", offset, data);
    const int a = (offset + 0x8000) & 0xF000;
    switch (a) {
    case 0x8000: case 0x9000: case 0xA000: case 0xB000: {
        // Each 4 KB of addresses controls two windows with one 2 KB bank: 0x9000 sets windows 2
        // and 3.
        const int w = ((a >> 12) - 8) * 2;
        chr_window(w, data * 128);
        chr_window(w + 1, data * 128 + 64);
        break;
    }
    case 0xE000:
        // With bit 4 set, bit 0 picks the single name table; otherwise it chooses the mirroring
        // through the next line.
        PPU_one_screen = (data & 0x10) ? ((data & 1) ? 0x2000 : 0x2400) : 0;
        Mirroring = (data & 1) + 1;
        break;
    case 0xF000: prg16(1, data & (PRG_Rom - 1)); break;
    default: break;
    }
}

// ---- Loader ------------------------------------------------------------------------------------

constexpr int HEADER = 16;
constexpr int TRAINER = 512;

// Frees each block before its table entry is cleared, then drops the global pointers into those
// blocks so that none is left dangling. Null entries are fine, as free ignores them.
void free_regions() {
    for (int r = 0; r < 3; r++) {
        free(Machine->memory_region[r]);
        clear_memory_region(r);
    }
    RAM = ROM = nullptr;
    VROM = VRAM = nullptr;
}

// A load that cannot finish: the regions go and the pointers are cleared,
// since nothing else frees them after a failed load.
int refuse(HostFile* f, const char* why) {
    if (why) printf("%s", why);
    osd_fclose(f);
    free_regions();
    return 1;
}

// A short read counts as failure, so a cut-off image is refused rather than run with zeroes in its
// tail.
bool read_all(HostFile* f, unsigned char* to, int length) { return osd_fread(f, to, length) == length; }

constexpr const char* SHORT_IMAGE = "NES image is shorter than its header says.\n";

} // namespace

// The loader searches from the top and falls back to the first row, so mapper 0 must stay first
// and the -1 row last.
const MmcEntry mmc_list[] = {
    {0, "No Mapper", NoneWR},
    {1, "MMC1", MMC1_Write},
    {2, "74HC161/74HC32", RomSw_Write},
    {3, "VROM Switch", VRomSw_Write},
    {4, "MMC3", Mapper4_Write},
    {5, "MMC5", Mapper5_Write},
    {7, "Rom Switch", Mapper7_Write},
    {8, "FFE F3xxxx", Mapper8_Write},
    {9, "MMC2", MMC2_Write},
    {10, "MMC4", MMC4_Write},
    {11, "Color Dreams Mapper", CDrms_Write},
    {15, "100-in-1", Mapper15_Write},
    {16, "Bandai", Bandai_Write},
    {18, "Jaleco SS8806", Mapper18_Write},
    {25, "Konami VRC 2/4 Even", Mapper25_Write},
    {33, "Taito TC0190", Mapper33_Write},
    {34, "Nina-1", Mapper34_Write},
    {64, "Rambo", Mapper64_Write},
    {65, "Irem H3001", Mapper65_Write},
    {66, "74161/32 Jaleco", Mapper66_Write},
    {68, "SunSoft 4", Mapper68_Write},
    {69, "SunSoft 5", NoneWR},
    {71, "Camerica", Mapper71_Write},
    {78, "74161/32 Irem", Mapper78_Write},
    {79, "Nina-3 (AVE)", Mapper79_Write},
    {-1, "Not Supported", NoneWR},
};

namespace {

// The built-in cartridge as an open file in memory, which osd_fclose frees.
HostFile* open_testcart() {
    // calloc leaves the remaining fields zero. Both allocations are tried before the check, and
    // free accepts whichever is null.
    auto* f = static_cast<HostFile*>(calloc(1, sizeof(HostFile)));
    auto* data = static_cast<unsigned char*>(malloc(nes_testcart_size));
    if (!f || !data) {
        free(f);
        free(data);
        return nullptr;
    }
    memcpy(data, nes_testcart_image, nes_testcart_size);
    f->kind = HOSTFILE_MEMORY;
    f->data = data;
    f->length = static_cast<int32_t>(nes_testcart_size);
    return f;
}

} // namespace

// Returns 0 when a cartridge is loaded and 1 when the file could not be opened or was refused.
int nes_load_rom() {
    // With no image a new user still sees the system work.
    HostFile* f = rom_name[0][0] ? osd_fopen(Machine->gamedrv->name, rom_name[0], FILETYPE_IMAGE, 0) : open_testcart();
    return f ? nes_load_image(f) : 1;
}

// Takes ownership of f and closes it on every path. Failures before the regions are registered
// close it directly; later ones go through refuse, which also frees the regions. Returns 0 on
// success and 1 on failure.
int nes_load_image(HostFile* f) {
    unsigned char header[HEADER];
    const int got = osd_fread(f, header, 4);
    // Only the three letters are compared; the fourth byte is read but not checked. An image of
    // another kind is turned away without a message.
    if (got < 4 || std::memcmp(header, "NES", 3) != 0) {
        osd_fclose(f);
        return 1;
    }
    if (!read_all(f, header + 4, HEADER - 4)) {
        printf("%s", SHORT_IMAGE);
        osd_fclose(f);
        return 1;
    }
    const int p = header[4];
    const int c = header[5];
    // Checked before anything is allocated: no PRG leaves every layout
    // pointing outside region 0, and 128 or more CHR banks wrap the 16-bit
    // tile count of the CHR decode.
    if (p == 0) {
        printf("NES image has no PRG-ROM.\n");
        osd_fclose(f);
        return 1;
    }
    if (c >= 128) {
        printf("NES image has too many CHR-ROM pages.\n");
        osd_fclose(f);
        return 1;
    }
    PRG_Rom = static_cast<uint8_t>(p);
    CHR_Rom = static_cast<uint8_t>(c);
    // Some images carry text in the header's unused bytes. If bytes 8-11 are not all zero, byte 7
    // is not believed and the mapper number comes from byte 6 alone.
    const bool text_in_header = header[8] || header[9] || header[10] || header[11];
    const int byte7 = text_in_header ? 0 : header[7];
    // Byte 6 holds the low nibble and byte 7 the high one: 0x10 and 0x40 give 1 + 64 = mapper 65.
    Mapper = (header[6] >> 4) | (byte7 & 0xF0);

    const MmcEntry* row = mmc_list;
    while (row->number != -1 && row->number != Mapper) row++;
    if (row->number == -1) {
        printf("Mapper %d is not yet supported, defaulting to no mapper.\n", Mapper);
        Mapper = 0;
        row = mmc_list;
    }
    mmc_write = row->write;

    Mirroring = (header[6] & 1) ? 2 : 1;
    four_screen_vram = (header[6] >> 3) & 1;
    // Total ROM in units of 512 KB, rounded down: 32 PRG banks without CHR give 1, 64 give 2, and
    // 16 PRG with 16 CHR banks (384 KB) give 0.
    MMC1_extended = Mapper == 1 ? (p * 16 + c * 8) / 512 : 0;

    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    // 64 KB of CPU address space, the PRG, and 16 KB more, which a one-bank cartridge needs for
    // its second copy: p = 1 gives 0x18000 bytes.
    const int length0 = p * 16 * KB + 80 * KB;
    // The extra 8 KB keeps this region from being empty when the cartridge has no CHR-ROM.
    const int length1 = (c + 1) * 8 * KB;
    const int length2 = 8 * KB;
    auto* region0 = static_cast<unsigned char*>(calloc(length0 + CODE_PADDING, 1));
    auto* region1 = static_cast<unsigned char*>(calloc(length1, 1));
    auto* region2 = static_cast<unsigned char*>(calloc(length2, 1));
    if (!region0 || !region1 || !region2) {
        free(region0);
        free(region1);
        free(region2);
        printf("Memory allocation failed reading roms!\n");
        osd_fclose(f);
        return 1;
    }
    // Registered before the image is read, because refuse frees what it finds in the region table.
    new_memory_region(0, region0, length0);
    new_memory_region(1, region1, length1);
    new_memory_region(2, region2, length2);
    ROM = RAM = region0;
    VROM = region1;
    VRAM = region2;

    osd_fseek(f, HEADER, 0);
    // A 512-byte trainer comes before the PRG in the file and belongs at CPU address 0x7000, so it
    // must be read first.
    if ((header[6] & 4) && !read_all(f, region0 + 0x7000, TRAINER)) return refuse(f, SHORT_IMAGE);
    if (p == 1) {
        if (!read_all(f, region0 + 0x14000, 16 * KB)) return refuse(f, SHORT_IMAGE);
        // A single bank appears at both 0x8000 and 0xC000, so both 16 KB halves are filled.
        std::memcpy(region0 + PRG_BASE, region0 + 0x14000, 16 * KB);
    } else if (!read_all(f, region0 + PRG_BASE, p * 16 * KB)) {
        return refuse(f, SHORT_IMAGE);
    }

    if (c) {
        if (!read_all(f, region1, c * 8 * KB)) return refuse(f, SHORT_IMAGE);
        if (c > 32) printf("Too many CHR-ROM pages!");
        std::memset(use_vram, 0, sizeof use_vram);
        nes_chr_tiles = c * 512;
        // The check on c above keeps this within 16 bits: 127 * 512 is 65024.
        nes_charlayout.total = static_cast<uint16_t>(nes_chr_tiles);
        if (Mapper == 2)
            printf("Warning: VROM has been found in VRAM-based mapper. Either the mapper is set wrong or the "
                   "ROM image is incorrect.\n");
    } else {
        // Marks each tile as CHR-RAM; filling with 1 works because the entries are single bytes.
        std::memset(use_vram, 1, sizeof use_vram);
        nes_chr_tiles = NES_CHR_TILES_RAM;
        nes_charlayout.total = NES_CHR_TILES_RAM;
    }
    osd_fclose(f);
    return 0;
}

int nes_id_rom(const char* name, const char* gamename) {
    HostFile* f = osd_fopen(name, gamename, FILETYPE_IMAGE, 0);
    if (f == nullptr) return 0;
    unsigned char magic[3] = {};
    const bool nes = osd_fread(f, magic, 3) == 3 && std::memcmp(magic, "NES", 3) == 0;
    osd_fclose(f);
    return nes ? 1 : 0;
}

// mmc_write starts as NoneWR, so a write has a handler even before a cartridge is loaded.
void nes_mapper_w(int offset, int data) { mmc_write(offset, data); }

void nes_strange_mapper_w(int offset, int data) {
    // These two are kept only for the log line below.
    static int chr_mode, ext_ram;
    if (Mapper != 5) return;
    switch (offset + 0x4100) {
    case 0x5103: chr_mode = data & 3; break;
    case 0x5104: ext_ram = data; break;
    case 0x5105: Mirroring = (data & 1) + 1; break;
    case 0x5114: prg8(1, data & (banks8() - 1)); break;
    case 0x5115: {
        const int b = data & (banks8() - 1);
        prg8(1, b);
        // If b is the last bank, b + 1 runs past the end and prg_slot wraps it to bank 0.
        prg8(2, b + 1);
        break;
    }
    case 0x5116: prg8(3, data & (banks8() - 1)); break;
    default: break;
    }
    if (errorlog) fprintf(errorlog, "MMC5 %04x <- %02x (mode %d, ext %02x)\n", offset + 0x4100, data, chr_mode, ext_ram);
}

void battery_ram_w(int offset, int data) {
    // The byte is stored for every mapper, even where the address is also a bank register, so it
    // can be read back.
    battery_ram[offset] = static_cast<unsigned char>(data);
    if (Mapper == 34) {
        switch (offset + 0x6000) {
        case 0x7FFD: prg32(bank32(data)); break;
        case 0x7FFE: chr4(0, data & mask_2c()); break;
        case 0x7FFF: chr4(4, data & mask_2c()); break;
        default: break;
        }
    } else if (Mapper == 79 && (offset & 0x100)) {
        // Reached for offsets with bit 8 set, such as 0x6100.
        chr8(data & mask_c());
    }
}

void NoneWR(int offset, int data) {
    if (!mapper_warning) {
        printf("This game is writing to the mapper area but no mapper is set. You may get better results by "
               "switching to a valid mapper.\n");
        // The message appears once per reset; Reset_Mapper clears the flag.
        mapper_warning = 1;
    }
    // The offset is CPU address 0xFFDE; a write there changes the 16 KB at 0xC000 even without a
    // mapper.
    if (offset == 0x7FDE) prg16(3, data & (PRG_Rom - 1));
}

// Values other than 0xFD and 0xFE leave the latch and the windows alone. MMC2_bank1 remembers the
// choice for MMC2_Write.
void MMC2_latch(int data) {
    if (data == 0xFD) {
        MMC2_bank1 = 0xFD;
        chr4(4, MMC2_hibank1_val);
    } else if (data == 0xFE) {
        MMC2_bank1 = 0xFE;
        chr4(4, MMC2_hibank2_val);
    }
}

// Puts the pattern windows in order, clears the interrupt use and gives each mapper its starting
// PRG slots. The layouts with b - 1 in slot 4 put the last bank at 0xE000, where the 6502 finds
// its vectors. Returns 0 for every mapper.
int Reset_Mapper(int mapper) {
    for (int k = 0; k < 8; k++) nes_vram[k] = 64 * k;
    mapper_warning = 0;
    uses_irqs = 0;
    const int b = banks8();
    auto layout = [](int s1, int s2, int s3, int s4) {
        prg8(1, s1);
        prg8(2, s2);
        prg8(3, s3);
        prg8(4, s4);
    };
    switch (mapper) {
    case 1:
        mmc1_reset();
        mmc1_switch_slots();
        break;
    case 2:
        // From here chr_window reduces into CHR-RAM, the copy at the end is skipped and
        // nes_interrupt decodes changed tiles each frame.
        CHR_Rom = 0; // the board has CHR-RAM whatever the image carries
        layout(0, 1, b - 2, b - 1);
        break;
    case 4:
        MMC3_DOIRQ = MMC3_IRQ = 0;
        uses_irqs = 1;
        layout(b - 2, b - 1, b - 2, b - 1);
        break;
    case 5:
    case 10:
        // With one PRG bank b is 2, so the first two numbers are negative and prg_slot brings them
        // back to banks 0 and 1.
        layout(b - 4, b - 3, b - 2, b - 1);
        if (mapper == 10) {
            MMC2_bank0 = MMC2_bank1 = 0xFE;
            MMC2_hibank1_val = MMC2_hibank2_val = 0;
        }
        break;
    case 7:
        PPU_one_screen = 0x2000;
        layout(0, 1, b - 2, b - 1);
        break;
    case 9:
        MMC2_bank0 = MMC2_bank1 = 0xFE;
        layout(0, b - 3, b - 2, b - 1);
        break;
    case 16:
    case 18:
        uses_irqs = 1;
        layout(0, 1, b - 2, b - 1);
        break;
    case 64: layout(b - 1, b - 1, b - 1, b - 1); break;
    case 11: case 25: case 33: case 65: case 68: case 69: case 71: case 78:
        layout(0, 1, b - 2, b - 1);
        break;
    // On a 16 KB cartridge banks 2 and 3 wrap to 0 and 1, giving the usual mirror.
    default: layout(0, 1, 2, 3); break; // 0, 3, 8, 15, 34, 66, 79
    }
    // Starts the pattern area with the first 8 KB of CHR-ROM, matching the window order set above.
    // videoram may still be null if the video has not been started.
    if (CHR_Rom && videoram && VROM) std::memcpy(videoram, VROM, 8 * KB);
    return 0;
}
