// Memory and port dispatch: the map records of the system drivers, the
// two-level lookup tables built from them, the bus functions every CPU core
// reads and writes through, and the running CPU's memory context.
#pragma once

#include <cstddef>
#include <cstdint>

using mem_read_handler = int (*)(int offset);
using mem_write_handler = void (*)(int offset, int data);

// Handler codes of memory maps.
constexpr int MAP_END = -1; // as a start address: ends a map
constexpr int MAP_NOP = 0;
constexpr int MAP_RAM = -1;
constexpr int MAP_ROM = -2;
constexpr int MAP_RAMROM = -3; // write maps only
constexpr int MAP_BANK1 = -10;
constexpr int MAP_BANK2 = -11;
constexpr int MAP_BANK3 = -12;
constexpr int MAP_BANK4 = -13;
constexpr int MAP_BANK5 = -14;
constexpr int MAP_BANK6 = -15;
constexpr int MAP_BANK7 = -16;
constexpr int MAP_BANK8 = -17;

// The handler field of a map entry: a read or write function, or one of the
// MAP_ codes. Map tables are written as {start, end, MAP_RAM} or
// {start, end, some_handler_r}; a port entry may give nullptr (no handler).
struct MemoryHandler {
    int code = MAP_NOP;
    mem_read_handler read = nullptr;
    mem_write_handler write = nullptr;

    constexpr MemoryHandler() = default;
    constexpr MemoryHandler(int map_code) : code(map_code) {}
    constexpr MemoryHandler(std::nullptr_t) {}
    constexpr MemoryHandler(mem_read_handler r) : read(r) {}
    constexpr MemoryHandler(mem_write_handler w) : write(w) {}

    constexpr bool is_function() const { return read != nullptr || write != nullptr; }
    // True when the entry carries the code (never for a function).
    friend constexpr bool operator==(const MemoryHandler& h, int map_code) {
        return !h.is_function() && h.code == map_code;
    }
};

struct MemoryMapEntry {
    int start;                 // MAP_END ends the map
    int end;                   // inclusive
    MemoryHandler handler;
    unsigned char** base;      // receives the host address of start, or NULL
    int* size;                 // receives end - start + 1, or NULL
};

struct PortMapEntry {
    int start;                 // MAP_END ends the table
    int end;
    MemoryHandler handler;     // function, or nullptr: reads 0, writes dropped
};

// Extra memory blocks standing for addresses of the CPUs using `region`.
struct ExtMemoryEntry {
    int start;
    int end;
    int region;
    unsigned char* data;       // NULL ends the list
};
constexpr int MAX_EXT_MEMORY = 64;
extern ExtMemoryEntry ext_memory[MAX_EXT_MEMORY];

// Lookup element numbers.
constexpr int ELEM_RAM = 0;
constexpr int ELEM_BANK1 = 1; // 1-8
constexpr int ELEM_UNMAPPED = 9;
constexpr int ELEM_NOP = 10;
constexpr int ELEM_RAMROM = 11;
constexpr int ELEM_ROM = 12;
constexpr int ELEM_HANDLER = 13; // 13-63
constexpr int ELEM_MAX = 64;
constexpr int ELEM_SUBTABLE = 64; // 64 + k: level-2 sub-table k
constexpr int MAX_SUBTABLES = 64;

// ---- The running CPU's memory context ------------------------------------
extern unsigned char* RAM;
extern unsigned char* ROM;
extern unsigned char* OP_ROM;   // opcode at PC: OP_ROM[PC]
extern unsigned char* OP_RAM;   // operand at PC: OP_RAM[PC]
extern unsigned char ophw;      // element the opcode bases were last set for
extern unsigned char* cur_mrhard;
extern unsigned char* cur_mwhard;
extern unsigned char* cpu_bankbase[9];
extern int previouspc;

// ---- Set-up and context ----------------------------------------------------
int initmemoryhandlers(); // 1 on success, 0 when a table could not be allocated
// Test seam: the allocation of each CPU's first-level lookup tables.
extern void* (*memory_table_alloc)(size_t bytes);
void shutdownmemoryhandler();
void memorycontextswap(int cpu);
void updatememorybase(int cpu);
unsigned char* memory_find_base(int cpu, int address); // NULL outside the memory
// Bytes from `address` to the end of the memory block memory_find_base finds
// it in; 0 outside the memory.
int memory_block_left(int cpu, int address);

// ---- Bus functions of the running CPU ----------------------------------------

// The dispatch tables behind the bus functions; only the inline 16-bit
// functions below reach into them.
namespace memory_detail {
extern unsigned char readhardware[];
extern unsigned char writehardware[];
extern mem_read_handler memoryreadhandler[];
extern mem_write_handler memorywritehandler[];
extern int memoryreadoffset[];
extern int memorywriteoffset[];
} // namespace memory_detail

// The 16-bit bus is on the path of every 8-bit core's instruction, so its
// functions are inline.
inline int cpu_readmem16(int address) {
    using namespace memory_detail;
    address &= 0xFFFF;
    unsigned e = cur_mrhard[address >> 4];
    if (e >= ELEM_SUBTABLE) e = readhardware[((e - ELEM_SUBTABLE) << 8) | (address & 15)];
    if (e == ELEM_RAM) return RAM[address];
    return memoryreadhandler[e](address - memoryreadoffset[e]);
}

inline void cpu_writemem16(int address, int data) {
    using namespace memory_detail;
    address &= 0xFFFF;
    unsigned e = cur_mwhard[address >> 4];
    if (e >= ELEM_SUBTABLE) e = writehardware[((e - ELEM_SUBTABLE) << 8) | (address & 15)];
    if (e == ELEM_RAM) {
        RAM[address] = static_cast<unsigned char>(data);
        return;
    }
    memorywritehandler[e](address - memorywriteoffset[e], data);
}
int cpu_readmem20(int address);
void cpu_writemem20(int address, int data);
int cpu_readmem24(int address);
int cpu_readmem24_word(int address);
int cpu_readmem24_dword(int address);
void cpu_writemem24(int address, int data);
void cpu_writemem24_word(int address, int data);
void cpu_writemem24_dword(int address, int data);

int cpu_readport(int port);
void cpu_writeport(int port, int value);
int cpu_readport16(int port);
void cpu_writeport16(int port, int value);

void cpu_setOPbase16(int pc);
void cpu_setOPbase20(int pc);
void cpu_setOPbase24(int pc);
void cpu_setOPbaseoverride(int (*function)(int pc));

void cpu_setbankhandler_r(int bank, MemoryHandler handler);
void cpu_setbankhandler_w(int bank, MemoryHandler handler);

// The check every core makes after a PC load that may leave the current
// code block.
inline void update_opbase16(int pc) {
    pc &= 0xFFFF;
    if (cur_mrhard[pc >> 4] != ophw) cpu_setOPbase16(pc);
}
inline void update_opbase24(int pc) {
    pc &= 0xFFFFFF;
    if (cur_mrhard[pc >> 10] != ophw) cpu_setOPbase24(pc);
}

// ---- Fixed handlers of the element table ------------------------------------
int mrh_ram(int offset);
int mrh_bank1(int offset);
int mrh_bank2(int offset);
int mrh_bank3(int offset);
int mrh_bank4(int offset);
int mrh_bank5(int offset);
int mrh_bank6(int offset);
int mrh_bank7(int offset);
int mrh_bank8(int offset);
int mrh_error(int address);
int mrh_error_sparse(int address);
int mrh_nop(int offset);
void mwh_ram(int offset, int data);
void mwh_bank1(int offset, int data);
void mwh_bank2(int offset, int data);
void mwh_bank3(int offset, int data);
void mwh_bank4(int offset, int data);
void mwh_bank5(int offset, int data);
void mwh_bank6(int offset, int data);
void mwh_bank7(int offset, int data);
void mwh_bank8(int offset, int data);
void mwh_error(int address, int data);
void mwh_error_sparse(int address, int data);
void mwh_rom(int offset, int data);
void mwh_ramrom(int offset, int data);
void mwh_nop(int offset, int data);
