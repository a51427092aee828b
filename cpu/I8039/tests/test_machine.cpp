/*
 * Builds a one-CPU machine around the 8039 core for tests and records what the core does on its
 * ports. start_machine tears down any earlier machine, fills the static driver record, installs
 * zeroed memory as region 0, then sets up dispatch and resets the core last, since the reset needs
 * the memory and handlers in place. Port traffic runs through two handlers into one shared log,
 * and reads take their values from per-port scripts. All of this is static state, so one machine
 * exists at a time.
 */
#include "cpu/I8039/tests/test_machine.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace i8039test {

namespace {

const MemoryMapEntry kRamMap[] = {
    {0x000, 0xFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

std::vector<PortAccess> accesses;
struct Script {
    std::vector<int> values;
    // Index of the next value to hand out; it stops at values.size() once the script is used up.
    std::size_t next = 0;
};
std::map<int, Script> scripts;
int t1_read_count = 0;

int logged_read(int port) {
    int value = 0;
    auto it = scripts.find(port);
    if (it != scripts.end() && !it->second.values.empty()) {
        Script& s = it->second;
        // With the values 5 and 7, three reads give 5, 7 and 7: past the end the last element is
        // repeated. A read of T1 uses up its script in the same way, though it is counted instead
        // of logged.
        value = s.values[s.next < s.values.size() ? s.next : s.values.size() - 1];
        if (s.next < s.values.size())
            s.next++;
    }
    if (port == i8039::PORT_T1)
        t1_read_count++;
    else
        accesses.push_back({'r', port, value});
    return value;
}

void logged_write(int port, int value) { accesses.push_back({'w', port, value}); }

const PortMapEntry kReadPorts[] = {
    {0x000, 0x1FF, MemoryHandler(logged_read)},
    {MAP_END, 0, nullptr},
};
const PortMapEntry kWritePorts[] = {
    {0x000, 0x1FF, MemoryHandler(logged_write)},
    {MAP_END, 0, nullptr},
};

MachineDriver driver;
bool running = false;

} // namespace

void start_machine(const MachineSpec& spec) {
    stop_machine();
    reset_ports();
    driver = MachineDriver{};
    MachineCpu& cpu = driver.cpu[0];
    cpu.cpu_type = CPU_I8039;
    cpu.cpu_clock = spec.cpu_clock;
    cpu.memory_region = 0;
    cpu.readmem = spec.readmem ? spec.readmem : kRamMap;
    cpu.writemem = kRamMap;
    cpu.readport = spec.readport ? spec.readport : kReadPorts;
    cpu.writeport = spec.writeport ? spec.writeport : kWritePorts;
    cpu.vblank_interrupt = spec.vblank_interrupt;
    cpu.vblank_interrupts_per_frame = spec.vblank_interrupts_per_frame;
    driver.frames_per_second = 60;
    driver.vblank_duration = 2500;
    driver.cpu_slices_per_frame = 1;
    driver.screen_width = 256;
    driver.screen_height = 240;
    driver.visible_area[1] = 255;
    driver.visible_area[3] = 239;

    Machine->drv = &driver;
    Machine->gamedrv = nullptr;
    Machine->sample_rate = 0;
    auto* mem = static_cast<unsigned char*>(std::calloc(MEMORY_SIZE, 1));
    if (mem == nullptr)
        throw std::runtime_error("out of memory");
    new_memory_region(0, mem, MEMORY_SIZE);
    RAM = ROM = mem;
    cpu_init();
    if (!initmemoryhandlers())
        throw std::runtime_error("initmemoryhandlers failed");
    running = true;
    memorycontextswap(0);
    cpu_setOPbase16(0);
    I8039_Reset();
}

void stop_machine() {
    // Makes a second call harmless, which start_machine relies on when it is called with no
    // machine up.
    if (!running)
        return;
    running = false;
    shutdownmemoryhandler();
    free_memory_regions();
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    Machine->drv = nullptr;
}

void MachineTest::SetUp() { start_machine(); }

unsigned char* memory() { return Machine->memory_region[0]; }

void poke(int address, const std::vector<uint8_t>& bytes) {
    // The address wraps at 4 KB, so two bytes poked at 0xFFF land at 0xFFF and 0x000.
    for (uint8_t b : bytes)
        memory()[address++ & (MEMORY_SIZE - 1)] = b;
}

I8039_RegisterSet registers() {
    I8039_RegisterSet r;
    I8039_GetRegs(&r);
    return r;
}

I8039_RegisterSet reset_registers() {
    I8039_Reset();
    return registers();
}

void set_registers(const I8039_RegisterSet& r) { I8039_SetRegs(&r); }

std::vector<PortAccess>& port_log() { return accesses; }

void script_port(int port, std::vector<int> values) { scripts[port] = Script{std::move(values)}; }

int t1_reads() { return t1_read_count; }

void reset_ports() {
    accesses.clear();
    scripts.clear();
    t1_read_count = 0;
}

ErrorLogCapture::ErrorLogCapture() : file_(std::tmpfile()), saved_(errorlog) {
    if (file_ == nullptr)
        throw std::runtime_error("no temporary file for errorlog");
    errorlog = file_;
}

ErrorLogCapture::~ErrorLogCapture() {
    // Put the old stream back before closing the file, so errorlog does not point at a closed one.
    errorlog = saved_;
    std::fclose(file_);
}

std::string ErrorLogCapture::text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
        out.append(buf, n);
    // Closing the temporary file and opening a new one is what clears the captured text.
    std::fclose(file_);
    file_ = std::tmpfile();
    if (file_ == nullptr)
        throw std::runtime_error("no temporary file for errorlog");
    errorlog = file_;
    return out;
}

void PrintTo(const PortAccess& a, std::ostream* os) {
    char buf[48];
    // A write of 0x3F to port 0x101 prints as "w 101 3f".
    std::snprintf(buf, sizeof buf, "%c %03x %02x", a.dir, a.port, a.value);
    *os << buf;
}

} // namespace i8039test
