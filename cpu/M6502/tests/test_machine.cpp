#include "cpu/M6502/tests/test_machine.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

namespace m6502test {

namespace {

const MemoryMapEntry kRamMap[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

MachineDriver driver;
bool running = false;

} // namespace

void start_machine(const MachineSpec& spec) {
    stop_machine();
    driver = MachineDriver{};
    MachineCpu& cpu = driver.cpu[0];
    cpu.cpu_type = CPU_M6502 | spec.cpu_flags;
    cpu.cpu_clock = 1789773;
    cpu.memory_region = 0;
    cpu.readmem = spec.readmem ? spec.readmem : kRamMap;
    cpu.writemem = spec.writemem ? spec.writemem : kRamMap;
    cpu.vblank_interrupt = spec.vblank_interrupt;
    cpu.vblank_interrupts_per_frame = spec.vblank_interrupts_per_frame;
    driver.frames_per_second = spec.frames_per_second;
    driver.vblank_duration = spec.vblank_duration;
    driver.cpu_slices_per_frame = 1;
    driver.screen_width = 256;
    driver.screen_height = 240;
    driver.visible_area[1] = 255;
    driver.visible_area[3] = 239;

    Machine->drv = &driver;
    Machine->gamedrv = nullptr;
    Machine->sample_rate = 0;
    auto* mem = static_cast<unsigned char*>(std::calloc(0x10000, 1));
    if (mem == nullptr)
        throw std::runtime_error("out of memory");
    new_memory_region(0, mem, 0x10000);
    RAM = ROM = mem;
    cpu_init();
    if (!initmemoryhandlers())
        throw std::runtime_error("initmemoryhandlers failed");
    running = true;
    memorycontextswap(0);
    m6502_Reset();
}

void stop_machine() {
    if (!running)
        return;
    running = false;
    shutdownmemoryhandler();
    free_memory_regions();
    RAM = ROM = OP_RAM = OP_ROM = nullptr;
    Machine->drv = nullptr;
}

unsigned char* memory() { return Machine->memory_region[0]; }

M6502_RegisterSet registers_at(uint16_t pc) {
    m6502_Reset();
    M6502_RegisterSet r;
    m6502_GetRegs(&r);
    r.PC = pc;
    return r;
}

void poke(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
        memory()[address++] = b;
}

ErrorLogCapture::ErrorLogCapture() : file_(std::tmpfile()), saved_(errorlog) {
    if (file_ == nullptr)
        throw std::runtime_error("no temporary file for errorlog");
    errorlog = file_;
}

ErrorLogCapture::~ErrorLogCapture() {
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
    std::fclose(file_);
    file_ = std::tmpfile();
    if (file_ == nullptr)
        throw std::runtime_error("no temporary file for errorlog");
    errorlog = file_;
    return out;
}

std::string read_file(const std::string& path) {
    // gzread passes files that are not compressed through unchanged.
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr)
        throw std::runtime_error("cannot open " + path);
    std::string out;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    const bool failed = n < 0;
    gzclose(f);
    if (failed)
        throw std::runtime_error("cannot read " + path);
    return out;
}

} // namespace m6502test
