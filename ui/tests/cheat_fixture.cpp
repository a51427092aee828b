// Fixture machines of the cheat engine's tests and fuzzer, and the hooks of
// the scheduler, which they never run.
#include "ui/tests/cheat_fixture.h"

#include "core/memory.h"
#include "core/tests/testkit.h"

int updatescreen() { return 0; }
void sound_update() {}
int double_frames_seen = 0; // the test kit counts frames through it

int megadrive_io_reads = 0;

namespace {

int io_r(int) { return ++megadrive_io_reads, 0x12; }
void io_w(int, int) {}

const MemoryMapEntry md_read[] = {
    {0x000000, 0x3FFFFF, MAP_ROM, nullptr, nullptr},
    {0xA10000, 0xA1001F, io_r, nullptr, nullptr},
    {0xC00000, 0xC0001F, io_r, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_BANK2, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry md_write[] = {
    {0x000000, 0x3FFFFF, MAP_ROM, nullptr, nullptr},
    {0xA10000, 0xA1001F, io_w, nullptr, nullptr},
    {0xC00000, 0xC0001F, io_w, nullptr, nullptr},
    {0xFF0000, 0xFFFFFF, MAP_BANK2, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

} // namespace

MachineDriver cheat_machine16() {
    MachineDriver d = test_machine();
    d.cpu[0] = test_cpu(CPU_Z80, 1000000, 0);
    d.cpu[1] = test_cpu(CPU_M6502, 1000000, 1);
    return d;
}

MachineDriver cheat_megadrive_shaped() {
    MachineDriver d = test_machine();
    d.cpu[0] = {CPU_MC68000, 7670000, 0, md_read, md_write, nullptr, nullptr, nullptr, 0, nullptr, 0};
    d.cpu[1] = test_cpu(CPU_Z80, 3579545, 1);
    return d;
}
