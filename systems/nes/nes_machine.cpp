// The NES machine: the 6502's memory map, the joypads and the scanline
// interrupt that paces the frame.
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "cpu/M6502/m6502.h"
#include "sound/dac.h"
#include "sound/nes_psg.h"
#include "systems/nes/nes.h"

// Runs the console around the 6502: the two memory maps route CPU accesses to RAM, PPU, cartridge,
// joypads and sound, and nes_interrupt advances the frame by one scanline per call. That call
// updates the PPU status bits, draws the line when the scanline renderer is on, and returns the
// interrupt to raise. The joypads share state between a counter per port and the RAM byte at the
// port's address. nes_init_machine needs a loaded cartridge, because it ends by laying out the
// mapper's banks.
int current_scanline;
int current_drawline;

namespace {

// Set once the vertical-blank work is done, so that only one of the lines from 242 to 261 raises
// the NMI.
int first_time_in_vblank;
int Joypad_Read_1;
int Joypad_Read_2;

int nes_mirrorram_r(int offset) { return RAM[offset & 0x7FF]; }
void nes_mirrorram_w(int offset, int data) { RAM[offset & 0x7FF] = static_cast<unsigned char>(data); }

// The first read gives 0x00, the next 0xFF, and so on, so a loop that waits for a bit to change
// comes to an end.
int nes_bogus_r(int) {
    static int value = 0xFF;
    value ^= 0xFF;
    return value;
}

// Bits go out A, B, Select, Start, Up, Down, Left, Right; the byte at the
// port address is shared with the strobe write.
int joypad_read(int port, int address, int& counter) {
    // The counter wraps every eight reads: the third read (counter 2) gives Select, the ninth
    // gives button A again.
    const int bit = (readinputport(port) >> (counter & 7)) & 1;
    RAM[address] = static_cast<unsigned char>(bit);
    counter++;
    return bit | 0x40;
}
void joypad_strobe(int address, int data, int& counter) {
    // Only a zero written over a byte with bit 0 set rewinds the counter, so the old byte must be
    // tested before it is replaced.
    if ((RAM[address] & 1) && data == 0) counter = 0;
    RAM[address] = static_cast<unsigned char>(data);
}

} // namespace

int nes_IN0_r(int) { return joypad_read(0, 0x4016, Joypad_Read_1); }
int nes_IN1_r(int) { return joypad_read(1, 0x4017, Joypad_Read_2); }
void nes_IN0_w(int, int data) { joypad_strobe(0x4016, data, Joypad_Read_1); }
void nes_IN1_w(int, int data) { joypad_strobe(0x4017, data, Joypad_Read_2); }

const MemoryMapEntry nes_readmem[] = {
    {0xE000, 0xFFFF, MAP_BANK4, nullptr, nullptr},
    {0xC000, 0xDFFF, MAP_BANK3, nullptr, nullptr},
    {0x8000, 0x9FFF, MAP_BANK1, nullptr, nullptr},
    {0xA000, 0xBFFF, MAP_BANK2, nullptr, nullptr},
    {0x0000, 0x07FF, MAP_RAM, nullptr, nullptr},
    {0x2000, 0x3FFF, nes_ppu_r, nullptr, nullptr},
    {0x6000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x4016, 0x4016, nes_IN0_r, nullptr, nullptr},
    {0x4017, 0x4017, nes_IN1_r, nullptr, nullptr},
    {0x4015, 0x4015, nes_bogus_r, nullptr, nullptr},
    {0x0800, 0x1FFF, nes_mirrorram_r, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// 0x4011 and 0x4014 stand ahead of the 0x4000-0x4015 range that also covers them; keep that order.
const MemoryMapEntry nes_writemem[] = {
    {0x0000, 0x07FF, MAP_RAM, nullptr, nullptr},
    {0x2000, 0x3FFF, nes_ppu_w, nullptr, nullptr},
    {0x8000, 0xFFFF, nes_mapper_w, nullptr, nullptr},
    {0x4100, 0x5FFF, nes_strange_mapper_w, nullptr, nullptr},
    {0x6000, 0x7FFF, battery_ram_w, &battery_ram, nullptr},
    {0x4016, 0x4016, nes_IN0_w, nullptr, nullptr},
    {0x4017, 0x4017, nes_IN1_w, nullptr, nullptr},
    {0x4014, 0x4014, nes_vh_sprite_dma_w, nullptr, nullptr},
    {0x4011, 0x4011, DAC_data_w, nullptr, nullptr},
    {0x4000, 0x4015, NESPSG_0_w, nullptr, nullptr},
    {0x0800, 0x1FFF, nes_mirrorram_w, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

int nes_interrupt() {
    int result = 0;
    if (current_scanline < 240) {
        if (uses_irqs && MMC3_DOIRQ) {
            // No reload: past 0 the counter goes negative until rewritten.
            if (--MMC3_IRQ == 0) result = M6502_CAUSE_IRQ;
        }
        if (spriteram && current_scanline == spriteram[0] + 7) PPU_Status |= 0x40;
        // Lines are drawn only on frames that will be shown.
        if (PPU_scanline_effects && framecount == frameskip && (PPU_Control1 & 0x08))
            nes_vh_renderscanline(current_scanline, current_drawline);
    } else if (current_scanline >= 242 && !first_time_in_vblank) {
        PPU_Status |= 0x80;
        RAM[0x4016] &= ~0x02;
        RAM[0x4017] &= ~0x02;
        if (PPU_Control0 & 0x80) result = M6502_CAUSE_NMI;
        first_time_in_vblank = 1;
        PPU_scroll_toggle = 0;
    }
    current_scanline++;
    current_drawline++;
    if (current_scanline > 261) {
        current_scanline = current_drawline = 0;
        first_time_in_vblank = 0;
        PPU_Status &= ~0xC0;
        if (!CHR_Rom) nes_redecode_chr_ram();
    }
    return result;
}

void nes_init_machine() {
    current_scanline = current_drawline = 0;
    PPU_Scroll_X = PPU_Scroll_Y = 0;
    PPU_Status = PPU_Control0 = PPU_Control1 = 0;
    PPU_Sprite_Addr = PPU_Addr = 0;
    PPU_one_screen = PPU_background_color = 0;
    PPU_sprite_page = PPU_tile_page = 0;
    PPU_name_table = 0x2000;
    PPU_add = 1;
    PPU_FirstRead = 1;
    PPU_addr_toggle = PPU_scroll_toggle = 0;
    PPU_scanline_effects = readinputport(2) == 0 ? 1 : 0;
    // Comes after the PPU resets because mapper 7 sets PPU_one_screen, which would otherwise be
    // cleared again.
    Reset_Mapper(Mapper);
    Joypad_Read_1 = Joypad_Read_2 = 0;
}
