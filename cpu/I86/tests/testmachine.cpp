/*
 * Builds a one-CPU machine whose memory and port handlers record what the core does, then pass
 * each access to an optional observer. open() fills two drivers that differ in their read map,
 * creates the machine from one of them, makes its memory current and empties the records. The
 * lists, the observer and the machine are shared by the whole module, so there is one machine at a
 * time, and ram() needs an open one.
 */
#include "cpu/I86/tests/testmachine.h"

#include <cstdlib>
#include <cstring>

#include <memory>
#include <utility>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "core/tests/testkit.h"

namespace testmachine {
namespace {

// Filled by memory writes whether or not logging is on.
std::vector<uint32_t> written;
std::vector<Access> accesses;
bool logging;
std::function<void(const Access&)> observer;
std::unique_ptr<TestMachine> machine;

// Needs no test of logging, since just the logged read map installs it.
int read_logged(int offset) {
    unsigned v = Machine->memory_region[0][offset];
    accesses.push_back({'r', static_cast<uint32_t>(offset), v});
    if (observer) observer(accesses.back());
    return static_cast<int>(v);
}
void write_recorded(int offset, int data) {
    // The byte is stored before the observer runs, so an observer that looks at memory finds the
    // new value.
    Machine->memory_region[0][offset] = static_cast<unsigned char>(data);
    written.push_back(static_cast<uint32_t>(offset));
    const Access a{'w', static_cast<uint32_t>(offset), static_cast<unsigned>(data) & 0xFF};
    if (logging) accesses.push_back(a);
    if (observer) observer(a);
}
int port_read(int port) {
    const Access a{'i', static_cast<uint32_t>(port), 0xFF};
    if (logging) accesses.push_back(a);
    if (observer) observer(a);
    return 0xFF;
}
// Logs even when logging is off, unlike port_read.
void port_write(int port, int data) {
    accesses.push_back({'o', static_cast<uint32_t>(port), static_cast<unsigned>(data) & 0xFF});
    if (observer) observer(accesses.back());
}

const MemoryMapEntry readmem_plain[] = {
    {0x00000, 0xFFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry readmem_logged[] = {
    {0x00000, 0xFFFFF, read_logged, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry writemem[] = {
    {0x00000, 0xFFFFF, write_recorded, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const PortMapEntry readport[] = {
    {0x0000, 0x1FFFF, port_read},
    {MAP_END, 0, nullptr},
};
const PortMapEntry writeport[] = {
    {0x0000, 0x1FFFF, port_write},
    {MAP_END, 0, nullptr},
};

MachineDriver driver_plain{};
MachineDriver driver_logged{};

void fill(MachineDriver& d, const MemoryMapEntry* readmem) {
    d.cpu[0] = MachineCpu{CPU_I86, 5000000, 0, readmem, writemem, readport, writeport,
                          nullptr, 0, nullptr, 0};
    d.frames_per_second = 60;
    d.cpu_slices_per_frame = 1;
}

} // namespace

void open(bool log_reads) {
    logging = log_reads;
    fill(driver_plain, readmem_plain);
    fill(driver_logged, readmem_logged);
    machine = std::make_unique<TestMachine>(log_reads ? driver_logged : driver_plain, memory_size);
    // Comes before the lists are cleared, so accesses recorded while the machine was set up do not
    // show in a test.
    enter();
    written.clear();
    accesses.clear();
    observer = nullptr;
}

void close() { machine.reset(); }

void enter() { memorycontextswap(0); }

uint8_t* ram() { return Machine->memory_region[0]; }
std::vector<uint32_t>& writes() { return written; }
std::vector<Access>& log() { return accesses; }
void observe(std::function<void(const Access&)> f) { observer = std::move(f); }

} // namespace testmachine
