/*
 * Keeps one 68000 machine and its memory image in file-level state that the accessors share.
 * tm_start has to run first: it allocates or clears the image, rebuilds the memory handlers only
 * when the maps or the size change, and then swaps the CPU's memory context in. The peek and poke
 * helpers work on the image directly, so they bypass any handler in the maps.
 */
#include "cpu/m68000/tests/m68k/testmachine.h"

#include <cstdlib>
#include <cstring>

#include "core/driver.h"

namespace {

const MemoryMapEntry all_ram[] = {
    {0x000000, 0xFFFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

MachineDriver driver;
uint8_t* image = nullptr;
int image_length = 0;
const MemoryMapEntry* current_read = nullptr;
const MemoryMapEntry* current_write = nullptr;

} // namespace

void tm_start(const MemoryMapEntry* readmem, const MemoryMapEntry* writemem, int image_size) {
    if (!readmem) readmem = all_ram;
    if (!writemem) writemem = all_ram;
    // The maps are compared by address, so a table edited in place under the same pointer does not
    // cause a rebuild.
    bool rebuild = readmem != current_read || writemem != current_write;
    if (!image || image_size != image_length) {
        // Exactly the size asked for, so that a read past it is caught.
        std::free(image);
        image = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(image_size), 1));
        image_length = image_size;
        new_memory_region(0, image, image_size);
        // The old handlers were set up over the image just freed, so a new image forces a rebuild
        // even when the maps are the same.
        rebuild = true;
    } else {
        std::memset(image, 0, static_cast<size_t>(image_size));
    }
    if (rebuild) {
        shutdownmemoryhandler();
        driver = MachineDriver{};
        driver.cpu[0].cpu_type = CPU_MC68000;
        driver.cpu[0].cpu_clock = 8000000;
        driver.cpu[0].memory_region = 0;
        driver.cpu[0].readmem = readmem;
        driver.cpu[0].writemem = writemem;
        Machine->drv = &driver;
        RAM = ROM = image; // the first CPU's opcode image
        initmemoryhandlers();
        current_read = readmem;
        current_write = writemem;
    }
    memorycontextswap(0);
}

uint8_t* tm_memory() { return image; }
MachineDriver* tm_driver() { return &driver; }

void tm_set_opbase(uint32_t pc) { cpu_setOPbase24(static_cast<int>(pc & 0xFFFFFF)); }

void tm_poke16(uint32_t a, uint32_t v) {
    // The address is cut to 24 bits and then taken modulo the image size, so in a 0x1000-byte
    // image address 0x1002 lands on byte 2.
    image[(a & 0xFFFFFF) % static_cast<uint32_t>(image_length)] = static_cast<uint8_t>(v >> 8);
    image[((a + 1) & 0xFFFFFF) % static_cast<uint32_t>(image_length)] = static_cast<uint8_t>(v);
}
void tm_poke32(uint32_t a, uint32_t v) {
    tm_poke16(a, v >> 16);
    tm_poke16(a + 2, v);
}
uint32_t tm_peek16(uint32_t a) {
    const uint32_t n = static_cast<uint32_t>(image_length);
    return static_cast<uint32_t>(image[(a & 0xFFFFFF) % n] << 8 | image[((a + 1) & 0xFFFFFF) % n]);
}
uint32_t tm_peek32(uint32_t a) { return tm_peek16(a) << 16 | tm_peek16(a + 2); }

void sst_machine_start() {
    static bool reset_once = false;
    tm_start();
    // Only the first call resets the CPU; later calls clear the image and leave the CPU state to
    // the caller.
    if (!reset_once) {
        MC68000_Reset();
        reset_once = true;
    }
}

// The run unit, input ports and sound are not part of these tests. These
// doubles stand in for them and give way to the real ones when those are
// linked for another reason.
int (*tm_frame_hook)() = nullptr;
__attribute__((weak)) int updatescreen() { return tm_frame_hook ? tm_frame_hook() : 1; }
__attribute__((weak)) void update_input_ports() {}
__attribute__((weak)) void inputport_vblank_end() {}
__attribute__((weak)) void sound_update() {}
