// Memory and port dispatch. initmemoryhandlers turns each CPU's memory maps
// into two-level lookup tables of small element numbers; the bus functions
// look an address up and either touch the memory image directly or call the
// element's handler. Ports are searched linearly in the slot's port maps.
#include "core/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/cpuintrf.h"
#include "core/driver.h"

// Routes the running CPU's reads, writes, port accesses and opcode fetches to memory or to driver
// functions. initmemoryhandlers needs ROM, the regions and the ext_memory list filled in
// beforehand; memorycontextswap must then load a CPU's image and tables into the globals before
// the bus functions are used. First-level tables belong to one CPU, while handler arrays,
// sub-table pools and bank bases are shared by all of them. Opcode fetches skip the lookup and go
// through OP_ROM and OP_RAM, which the cpu_setOPbase functions move when the PC reaches another
// element. shutdownmemoryhandler frees the tables and the extra blocks.
ExtMemoryEntry ext_memory[MAX_EXT_MEMORY];

void* (*memory_table_alloc)(size_t bytes) = malloc;

unsigned char* RAM;
unsigned char* ROM;
unsigned char* OP_ROM;
unsigned char* OP_RAM;
unsigned char ophw;
unsigned char* cur_mrhard;
unsigned char* cur_mwhard;
// Slot 0 follows RAM at each context swap. Slots 1 to 8 hold the host address of the byte at the
// bank's mapped start, so they are indexed by address minus start.
unsigned char* cpu_bankbase[9];
int previouspc;

constexpr int SUBTABLE_SIZE = 256;

namespace memory_detail {
mem_read_handler memoryreadhandler[ELEM_MAX];
mem_write_handler memorywritehandler[ELEM_MAX];
int memoryreadoffset[ELEM_MAX];
int memorywriteoffset[ELEM_MAX];
// A sub-table takes 256 bytes whatever the CPU's level-2 width; with 4 level-2 bits the lookups
// reach just the first 16 of them.
unsigned char readhardware[MAX_SUBTABLES * SUBTABLE_SIZE];
unsigned char writehardware[MAX_SUBTABLES * SUBTABLE_SIZE];
} // namespace memory_detail

using namespace memory_detail;

namespace {

// Each CPU's RAM and ROM pointers while it is swapped out: memorycontextswap loads them and
// updatememorybase stores them back.
unsigned char* ramptr[MAX_CPU];
unsigned char* romptr[MAX_CPU];
unsigned char* cur_mr_element[MAX_CPU];
unsigned char* cur_mw_element[MAX_CPU];
int mhshift[MAX_CPU][3];
int mhmask[MAX_CPU][3];

// The mapped start of each bank, kept apart from memoryreadoffset and memorywriteoffset because
// the cpu_setbankhandler functions overwrite those and need the original start to restore it.
int bankreadoffset[9];
int bankwriteoffset[9];
int (*setOPbasefunc)(int pc);

const mem_read_handler bank_read[9] = {mrh_ram, mrh_bank1, mrh_bank2, mrh_bank3, mrh_bank4,
                                       mrh_bank5, mrh_bank6, mrh_bank7, mrh_bank8};
const mem_write_handler bank_write[9] = {mwh_ram, mwh_bank1, mwh_bank2, mwh_bank3, mwh_bank4,
                                         mwh_bank5, mwh_bank6, mwh_bank7, mwh_bank8};

// An unknown CPU type falls back to the CPU_DUMMY row, so callers can use the reference without a
// check.
const CpuInterface& row_of(int cpu_type) {
    int row = cpu_type_row(cpu_type);
    return cpuintf[row >= 0 && row < CPU_TYPE_COUNT ? row : CPU_DUMMY];
}

const MachineCpu& slot(int n) { return Machine->drv->cpu[n]; }

int address_mask(const CpuInterface& intf) {
    // 31 bits or more give the largest positive int, since addresses are signed here and a shift
    // by 32 would be undefined. 16 bits give 0xFFFF.
    return intf.address_bits >= 31 ? 0x7FFFFFFF : static_cast<int>((1u << intf.address_bits) - 1);
}

// Element of an address in a direction's tables; `index` is the address
// shifted by abits_min.
inline unsigned lookup(const unsigned char* level1, const unsigned char* pool, unsigned index,
                       int level2_bits) {
    // With 4 level-2 bits, index 0x1234 reads level1[0x123]. A value of 66 there means sub-table
    // 2, so the element comes from pool[0x204]. Values below 64 are already the element.
    unsigned e = level1[index >> level2_bits];
    if (e >= ELEM_SUBTABLE)
        e = pool[((e - ELEM_SUBTABLE) << 8) | (index & ((1u << level2_bits) - 1))];
    return e;
}

// The byte of an extra-memory block of CPU n's region at `start`, if any.
unsigned char* ext_address(int n, int start) {
    // The list stops at the first entry without data, so entries after a gap are not seen. Both
    // bounds are inclusive, and the first matching block wins.
    for (const ExtMemoryEntry& ext : ext_memory) {
        if (ext.data == nullptr) break;
        if (ext.region == slot(n).memory_region && ext.start <= start && ext.end >= start)
            return ext.data + (start - ext.start);
    }
    return nullptr;
}

// Host address of a map entry's first byte: an extra-memory block of the
// CPU's region that holds it, or the CPU's memory image.
unsigned char* host_address(int n, int start) {
    if (unsigned char* p = ext_address(n, start)) return p;
    return ramptr[n] != nullptr ? ramptr[n] + start : nullptr;
}

// The same for a bank's first byte, but none when no memory holds it: a
// bank mapped beyond its region is the system's to switch in, and until then
// it must not point past the end of an allocation (where it could look like
// someone else's memory).
unsigned char* bank_address(int n, int start) {
    if (unsigned char* p = ext_address(n, start)) return p;
    // The null test has to come first: ramptr is set only for a region number within range, so it
    // also guards the index into memory_region_length.
    if (ramptr[n] == nullptr || start >= Machine->memory_region_length[slot(n).memory_region]) return nullptr;
    return ramptr[n] + start;
}

int map_length(const MemoryMapEntry* map) {
    int count = 0;
    // A null map counts as empty, which leaves that direction of the CPU wholly unmapped.
    if (map != nullptr)
        while (map[count].start != MAP_END) count++;
    return count;
}

// Enters `element` for the (already shifted) range s..e of a level-1 table,
// taking sub-tables from the direction's pool for partly covered blocks.
void set_element(unsigned char* table, unsigned char* pool, int& used, int s, int e, int element,
                 int level2_bits) {
    const int l2mask = (1 << level2_bits) - 1;
    const int sblock = s >> level2_bits;
    const int eblock = e >> level2_bits;
    // first rounds up and last rounds down, so the loop fills just the blocks covered in full.
    // With 4 level-2 bits, the range 0x12..0x35 gives first = 2 and last = 2; block 1 from 2 to 15
    // and block 3 from 0 to 5 go to sub-tables below. When no block is covered in full, last is
    // below first and the loop does nothing.
    const int first = s == 0 ? 0 : ((s - 1) >> level2_bits) + 1;
    const int last = ((e + 1) >> level2_bits) - 1;
    for (int i = first; i <= last; i++) table[i] = static_cast<unsigned char>(element);

    auto subtable = [&](int block) -> unsigned char* {
        // A block already split keeps its sub-table, so several small map entries can share one
        // block without using up the pool.
        if (table[block] >= ELEM_SUBTABLE) return pool + (table[block] - ELEM_SUBTABLE) * SUBTABLE_SIZE;
        if (used >= MAX_SUBTABLES) {
            if (errorlog) fprintf(errorlog, "memory element size over \n");
            return nullptr;
        }
        unsigned char* sub = pool + used * SUBTABLE_SIZE;
        // The new sub-table starts as a copy of the block's old element. Without this, addresses
        // of the block outside the new range would lose what later map entries gave them.
        memset(sub, table[block], SUBTABLE_SIZE);
        table[block] = static_cast<unsigned char>(ELEM_SUBTABLE + used);
        used++;
        return sub;
    };

    const bool s_partial = (s & l2mask) != 0;
    const bool e_partial = (e & l2mask) != l2mask;
    if (s_partial) {
        if (unsigned char* sub = subtable(sblock)) {
            int to = sblock == eblock ? (e & l2mask) : l2mask;
            for (int i = s & l2mask; i <= to; i++) sub[i] = static_cast<unsigned char>(element);
        }
    }
    // When the range starts and ends inside one block, the step above has already stopped at e, so
    // the end must not be handled again.
    if (e_partial && !(s_partial && sblock == eblock)) {
        if (unsigned char* sub = subtable(eblock)) {
            int from = sblock == eblock ? (s & l2mask) : 0;
            for (int i = from; i <= (e & l2mask); i++) sub[i] = static_cast<unsigned char>(element);
        }
    }
}

// Progress of one direction while all CPUs are built. The counters carry on from one CPU to the
// next because the pool and the handler arrays are shared, so a CPU with many entries leaves fewer
// for those after it.
struct Direction {
    bool write;
    unsigned char* pool;
    int used_subtables;
    int next_handler;
};

// Builds one direction's table of CPU n from its map, last entry first, so
// that earlier entries win.
void build_map(int n, const MemoryMapEntry* map, unsigned char* table, Direction& dir) {
    const CpuInterface& intf = row_of(slot(n).cpu_type);
    const int mask = address_mask(intf);
    for (int i = map_length(map) - 1; i >= 0; i--) {
        const MemoryMapEntry& entry = map[i];
        // A reversed range or a start the CPU cannot address is skipped, and an end beyond the
        // address space is cut to its last address, so table indexes stay within what the CPU can
        // form.
        if (entry.start < 0 || entry.start > mask || entry.end < entry.start) continue;
        const int end = entry.end > mask ? mask : entry.end;
        int element;
        const MemoryHandler& h = entry.handler;
        if (h.is_function()) {
            // Each function entry takes its own number from 13 to 63, even if the same function
            // appears twice, because the offset stored with it is that entry's start. That allows
            // 51 function entries per direction over all CPUs.
            if (dir.next_handler < ELEM_MAX) {
                element = dir.next_handler++;
                if (dir.write) {
                    memorywritehandler[element] = h.write;
                    memorywriteoffset[element] = entry.start;
                } else {
                    memoryreadhandler[element] = h.read;
                    memoryreadoffset[element] = entry.start;
                }
            } else {
                if (errorlog)
                    fprintf(errorlog, dir.write ? "write memory hardware pattern over !\n"
                                                : "read memory hardware pattern over !\n");
                element = ELEM_RAM;
            }
        } else if (h.code <= MAP_BANK1 && h.code >= MAP_BANK8) {
            // Turns the code into the bank number: MAP_BANK1 is -10 and gives 1, MAP_BANK8 is -17
            // and gives 8. Bank elements have the same numbers as their banks.
            element = -9 - h.code;
            if (dir.write) {
                bankwriteoffset[element] = memorywriteoffset[element] = entry.start;
            } else {
                bankreadoffset[element] = memoryreadoffset[element] = entry.start;
            }
            // Banks are global, so an entry processed later replaces the base and offset of an
            // earlier one: within a map the topmost entry for a bank stands, and a later CPU's map
            // overrides an earlier CPU's.
            cpu_bankbase[element] = bank_address(n, entry.start);
        } else {
            switch (h.code) {
            case MAP_NOP: element = ELEM_NOP; break;
            case MAP_RAM: element = ELEM_RAM; break;
            // Reads of ROM need no special treatment and take the direct RAM path; only writes
            // need an element of their own to be dropped.
            case MAP_ROM: element = dir.write ? ELEM_ROM : ELEM_RAM; break;
            case MAP_RAMROM: element = dir.write ? ELEM_RAMROM : ELEM_UNMAPPED; break;
            default: element = ELEM_UNMAPPED; break; // not a valid code
            }
        }
        // The shift by abits_min sets the finest unit a map can tell apart. With a shift of 2, an
        // entry starting at 0x1002 also takes in 0x1000, since both become 0x400.
        set_element(table, dir.pool, dir.used_subtables, entry.start >> intf.abits_min,
                    end >> intf.abits_min, element, intf.abits_level2);
    }
}

void set_opbase_element(unsigned element) {
    // Records a final element, which is below 64. The first-level entry of a split block is 64 or
    // more, so update_opbase16 and update_opbase24 find a mismatch there on each check and look
    // the PC up again.
    ophw = static_cast<unsigned char>(element);
    if (element == ELEM_RAM) {
        OP_RAM = RAM;
        OP_ROM = ROM;
    } else if (element <= 8) {
        // Moves the base back by the bank's start so that it can be indexed by the full PC: for a
        // bank at 0x8000, OP_RAM[0x8123] is cpu_bankbase[n][0x123]. OP_ROM follows only while
        // opcodes and data share one image; a separate opcode image stays in place.
        OP_RAM = cpu_bankbase[element] - memoryreadoffset[element];
        if (RAM == ROM) OP_ROM = OP_RAM;
    } else {
        if (errorlog)
            fprintf(errorlog, "CPU #%d PC %04x: warning - op-code execute on mapped i/o\n",
                    cpu_getactivecpu(), cpu_getpc());
    }
}

// Applies the override, if any; false when it asks to leave the bases alone.
bool override_pc(int& pc, int mask) {
    if (setOPbasefunc == nullptr) return true;
    pc = setOPbasefunc(pc);
    // Must be tested before the mask, which would turn -1 into an ordinary address such as 0xFFFF.
    // On this path ophw also keeps its old value.
    if (pc == -1) return false;
    pc &= mask;
    return true;
}

// ---- 24-bit bus helpers -----------------------------------------------------------

constexpr int MASK24 = 0xFFFFFF;

inline unsigned read_element24(int address) {
    // Elements cover 4-byte groups on this bus, so the two low address bits are dropped first; the
    // first-level index is then address >> 10, the same one update_opbase24 uses.
    return lookup(cur_mrhard, readhardware, static_cast<unsigned>(address) >> 2, 8);
}
inline unsigned write_element24(int address) {
    return lookup(cur_mwhard, writehardware, static_cast<unsigned>(address) >> 2, 8);
}
inline unsigned char* read_direct24(unsigned e, int address) {
    // Valid for elements 0 to 8 only. Banks are reached through cpu_bankbase here, without calling
    // the handler installed for the bank.
    return e == ELEM_RAM ? RAM + address : cpu_bankbase[e] + (address - memoryreadoffset[e]);
}
inline unsigned char* write_direct24(unsigned e, int address) {
    return e == ELEM_RAM ? RAM + address : cpu_bankbase[e] + (address - memorywriteoffset[e]);
}
// A direct access of `bytes` bytes at `address` stays inside its 4-byte group.
inline bool in_group(int address, int bytes) { return (address & 3) + bytes <= 4; }

} // namespace

// ---- Set-up -----------------------------------------------------------------------

int initmemoryhandlers() {
    // Frees tables left by an earlier set-up; on the first call the pointers are null and free
    // does nothing.
    for (int n = 0; n < MAX_CPU; n++) {
        free(cur_mr_element[n]);
        free(cur_mw_element[n]);
        cur_mr_element[n] = cur_mw_element[n] = nullptr;
    }
    // An override belongs to the previous machine, so a driver has to install its own after this
    // call.
    setOPbasefunc = nullptr;

    int totalcpu = 0;
    while (totalcpu < MAX_CPU && slot(totalcpu).cpu_type != 0) totalcpu++;

    for (int n = 0; n < totalcpu; n++) {
        int region = slot(n).memory_region;
        // Must be set before the maps are walked, because host_address resolves base pointers
        // through ramptr. CPU 0 takes its opcode image from the global ROM, which may differ from
        // its data image; the others use one image for both.
        ramptr[n] = region >= 0 && region < MAX_MEMORY_REGIONS ? Machine->memory_region[region] : nullptr;
        romptr[n] = n == 0 ? ROM : ramptr[n];
        for (const MemoryMapEntry* map : {slot(n).readmem, slot(n).writemem}) {
            for (int i = 0; i < map_length(map); i++) {
                if (map[i].base != nullptr) *map[i].base = host_address(n, map[i].start);
                if (map[i].size != nullptr) *map[i].size = map[i].end - map[i].start + 1;
            }
        }
    }

    memset(memoryreadoffset, 0, sizeof memoryreadoffset);
    memset(memorywriteoffset, 0, sizeof memorywriteoffset);
    memset(memoryreadhandler, 0, sizeof memoryreadhandler);
    memset(memorywritehandler, 0, sizeof memorywritehandler);
    // Reinstalls the standard bank functions, undoing what cpu_setbankhandler_r and
    // cpu_setbankhandler_w changed. Element 0 needs no handler, since the bus functions serve
    // ELEM_RAM themselves.
    for (int b = 1; b <= 8; b++) {
        memoryreadhandler[b] = bank_read[b];
        memorywritehandler[b] = bank_write[b];
    }
    // The unmapped handlers are shared, so one CPU with 24 or more address bits switches all CPUs
    // to the variants that do not touch the memory image.
    bool sparse = false;
    for (int n = 0; n < totalcpu; n++)
        if (row_of(slot(n).cpu_type).address_bits > 23) sparse = true;
    memoryreadhandler[ELEM_UNMAPPED] = sparse ? mrh_error_sparse : mrh_error;
    memorywritehandler[ELEM_UNMAPPED] = sparse ? mwh_error_sparse : mwh_error;
    memoryreadhandler[ELEM_NOP] = mrh_nop;
    memorywritehandler[ELEM_NOP] = mwh_nop;
    // These two exist for writes only: build_map turns MAP_ROM in a read map into ELEM_RAM and
    // MAP_RAMROM into ELEM_UNMAPPED.
    memorywritehandler[ELEM_RAMROM] = mwh_ramrom;
    memorywritehandler[ELEM_ROM] = mwh_rom;

    // Function elements start at 13, above the fixed ones, and both directions number theirs
    // independently.
    Direction rd{false, readhardware, 0, ELEM_HANDLER};
    Direction wr{true, writehardware, 0, ELEM_HANDLER};
    for (int n = 0; n < totalcpu; n++) {
        const CpuInterface& intf = row_of(slot(n).cpu_type);
        mhshift[n][0] = intf.abits_level2;
        mhshift[n][1] = mhshift[n][2] = 0;
        mhmask[n][0] = (1 << intf.abits_level1) - 1;
        mhmask[n][1] = (1 << intf.abits_level2) - 1;
        mhmask[n][2] = 0;

        // One byte per block. A 16-bit bus indexes with address >> 4, so it needs 4096 entries,
        // which is 12 level-1 bits.
        const size_t size = size_t{1} << intf.abits_level1;
        cur_mr_element[n] = static_cast<unsigned char*>(memory_table_alloc(size));
        cur_mw_element[n] = static_cast<unsigned char*>(memory_table_alloc(size));
        // Releases the tables of the CPUs already built and the one that did succeed here, along
        // with the ext_memory blocks.
        if (cur_mr_element[n] == nullptr || cur_mw_element[n] == nullptr) {
            shutdownmemoryhandler();
            return 0;
        }
        // Addresses that no map entry covers keep this element, and sub-tables inherit it when a
        // block is split.
        memset(cur_mr_element[n], ELEM_UNMAPPED, size);
        memset(cur_mw_element[n], ELEM_UNMAPPED, size);
        build_map(n, slot(n).readmem, cur_mr_element[n], rd);
        build_map(n, slot(n).writemem, cur_mw_element[n], wr);
    }

    if (errorlog) {
        fprintf(errorlog, "used read  elements %d/%d , functions %d/%d\n", rd.used_subtables,
                MAX_SUBTABLES, rd.next_handler, ELEM_MAX);
        fprintf(errorlog, "used write elements %d/%d , functions %d/%d\n", wr.used_subtables,
                MAX_SUBTABLES, wr.next_handler, ELEM_MAX);
    }
    return 1;
}

void shutdownmemoryhandler() {
    for (int n = 0; n < MAX_CPU; n++) {
        free(cur_mr_element[n]);
        free(cur_mw_element[n]);
        cur_mr_element[n] = cur_mw_element[n] = nullptr;
    }
    // The next machine's reset may switch banks before any context is
    // swapped in: it must find no opcode bank recorded and no table, as in a
    // fresh process, not this machine's freed ones.
    cur_mrhard = nullptr;
    ophw = 0;
    // The blocks are owned by this list once entered and must come from malloc. Resetting the
    // entry leaves data null, which marks the list as empty for the next machine.
    for (ExtMemoryEntry& ext : ext_memory) {
        free(ext.data);
        ext = ExtMemoryEntry{};
    }
}

void memorycontextswap(int n) {
    // 0 is ELEM_RAM and matches the opcode bases loaded below. If the CPU's PC lies in a bank, the
    // next update_opbase check sees a different number and sets them properly.
    ophw = 0;
    RAM = OP_RAM = cpu_bankbase[0] = ramptr[n];
    ROM = OP_ROM = romptr[n];
    cur_mrhard = cur_mr_element[n];
    cur_mwhard = cur_mw_element[n];
}

void updatememorybase(int n) {
    // The reverse of memorycontextswap: a change made to RAM or ROM while CPU n is running is lost
    // at the next swap unless it is stored here.
    ramptr[n] = RAM;
    romptr[n] = ROM;
}

namespace {

// The block holding `address` of CPU n's memory: its host address there and
// the bytes from there to the block's end; NULL and 0 outside the memory.
unsigned char* find_block(int n, int address, int* left) {
    *left = 0;
    if (n < 0 || n >= MAX_CPU || Machine->drv == nullptr) return nullptr;
    // Addresses wrap as they do on the CPU's own bus, so on a 16-bit CPU 0x12345 finds the byte at
    // 0x2345.
    address &= address_mask(row_of(slot(n).cpu_type));
    const int region = slot(n).memory_region;
    for (const ExtMemoryEntry& ext : ext_memory) {
        if (ext.data == nullptr) break;
        if (ext.region == region && ext.start <= address && ext.end >= address) {
            *left = ext.end - address + 1;
            return ext.data + (address - ext.start);
        }
    }
    if (region < 0 || region >= MAX_MEMORY_REGIONS) return nullptr;
    // The length is known only for the image recorded as the region.
    if (ramptr[n] == nullptr || ramptr[n] != Machine->memory_region[region]) return nullptr;
    // With a region of 0x10000 bytes, address 0xFFF0 leaves 0x10 bytes and 0x10000 is outside.
    if (address >= Machine->memory_region_length[region]) return nullptr;
    *left = Machine->memory_region_length[region] - address;
    return ramptr[n] + address;
}

} // namespace

unsigned char* memory_find_base(int n, int address) {
    int left;
    return find_block(n, address, &left);
}

int memory_block_left(int n, int address) {
    int left;
    find_block(n, address, &left);
    return left;
}

// ---- 20-bit bus ------------------------------------------------------------

int cpu_readmem20(int address) {
    address &= 0xFFFFF;
    unsigned e = lookup(cur_mrhard, readhardware, static_cast<unsigned>(address), 8);
    // Plain memory is served without a call. Banks do go through their handler on this bus, so one
    // replaced by cpu_setbankhandler_r takes effect here.
    if (e == ELEM_RAM) return RAM[address];
    return memoryreadhandler[e](address - memoryreadoffset[e]);
}

void cpu_writemem20(int address, int data) {
    address &= 0xFFFFF;
    unsigned e = lookup(cur_mwhard, writehardware, static_cast<unsigned>(address), 8);
    if (e == ELEM_RAM) {
        RAM[address] = static_cast<unsigned char>(data);
        return;
    }
    memorywritehandler[e](address - memorywriteoffset[e], data);
}

// ---- 24-bit bus (big-endian; handlers work on 16-bit words) ----------------------------

int cpu_readmem24(int address) {
    address &= MASK24;
    unsigned e = read_element24(address);
    if (e <= 8) return *read_direct24(e, address);
    // Handlers deal in whole words, so the address is made even and the wanted byte is cut out:
    // big-endian order puts the even address in the high byte and the odd one in the low byte.
    int w = memoryreadhandler[e]((address & ~1) - memoryreadoffset[e]);
    return (address & 1) ? (w & 0xFF) : ((w >> 8) & 0xFF);
}

int cpu_readmem24_word(int address) {
    address &= MASK24;
    unsigned e = read_element24(address);
    if (e <= 8) {
        // The element is known only for the 4-byte group of the first address. A word at 0x1003
        // reaches into the next group, which may be mapped elsewhere, so each byte gets its own
        // lookup; the mask in those calls also wraps 0xFFFFFF to 0.
        if (!in_group(address, 2))
            return (cpu_readmem24(address) << 8) | cpu_readmem24(address + 1);
        const unsigned char* p = read_direct24(e, address);
        return (p[0] << 8) | p[1];
    }
    return memoryreadhandler[e](address - memoryreadoffset[e]);
}

int cpu_readmem24_dword(int address) {
    address &= MASK24;
    unsigned e = read_element24(address);
    uint32_t value;
    if (e <= 8) {
        // A dword at 0x1002 needs two words, 0x1002 and 0x1004, each of which fits its own group.
        // At an odd address the word function splits further into bytes.
        if (!in_group(address, 4)) {
            value = static_cast<uint32_t>(cpu_readmem24_word(address)) << 16 |
                    static_cast<uint32_t>(cpu_readmem24_word(address + 2));
        } else {
            const unsigned char* p = read_direct24(e, address);
            value = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        }
    } else {
        const int offset = address - memoryreadoffset[e];
        // The mask keeps a handler's result from spilling into the high word, for example when it
        // returns a negative number.
        value = static_cast<uint32_t>(memoryreadhandler[e](offset)) << 16 |
                (static_cast<uint32_t>(memoryreadhandler[e](offset + 2)) & 0xFFFF);
    }
    return static_cast<int>(value);
}

void cpu_writemem24(int address, int data) {
    address &= MASK24;
    data &= 0xFF;
    unsigned e = write_element24(address);
    if (e <= 8) {
        *write_direct24(e, address) = static_cast<unsigned char>(data);
        return;
    }
    // The upper 16 bits tell the handler which bits of the word to keep. Writing 0x12 to an odd
    // address passes 0xFF000012 (keep the high byte), to an even address 0x00FF1200 (keep the low
    // byte).
    const uint32_t lane = (address & 1) ? (static_cast<uint32_t>(data) | 0xFF000000u)
                                        : (static_cast<uint32_t>(data) << 8 | 0x00FF0000u);
    memorywritehandler[e]((address & ~1) - memorywriteoffset[e], static_cast<int>(lane));
}

void cpu_writemem24_word(int address, int data) {
    address &= MASK24;
    unsigned e = write_element24(address);
    if (e <= 8) {
        // As with reads, a word crossing a 4-byte group is written byte by byte so that the second
        // byte finds its own element. The callee cuts data to 8 bits.
        if (!in_group(address, 2)) {
            cpu_writemem24(address, data >> 8);
            cpu_writemem24(address + 1, data);
            return;
        }
        unsigned char* p = write_direct24(e, address);
        p[0] = static_cast<unsigned char>(data >> 8);
        p[1] = static_cast<unsigned char>(data);
        return;
    }
    // The mask clears the upper half, which a byte write uses for its keep bits; zero there means
    // the whole word is written.
    memorywritehandler[e](address - memorywriteoffset[e], data & 0xFFFF);
}

void cpu_writemem24_dword(int address, int data) {
    address &= MASK24;
    const uint32_t value = static_cast<uint32_t>(data);
    unsigned e = write_element24(address);
    if (e <= 8) {
        if (!in_group(address, 4)) {
            cpu_writemem24_word(address, static_cast<int>(value >> 16));
            cpu_writemem24_word(address + 2, static_cast<int>(value & 0xFFFF));
            return;
        }
        unsigned char* p = write_direct24(e, address);
        p[0] = static_cast<unsigned char>(value >> 24);
        p[1] = static_cast<unsigned char>(value >> 16);
        p[2] = static_cast<unsigned char>(value >> 8);
        p[3] = static_cast<unsigned char>(value);
        return;
    }
    const int offset = address - memorywriteoffset[e];
    // The high word goes out first, then the low word at offset + 2. Shifting the unsigned value
    // leaves the upper 16 bits zero, so a handler sees two full-word writes.
    memorywritehandler[e](offset, static_cast<int>(value >> 16));
    memorywritehandler[e](offset + 2, static_cast<int>(value & 0xFFFF));
}

// ---- Ports ---------------------------------------------------------------------

namespace {

const PortMapEntry* find_port(const PortMapEntry* map, int port) {
    if (map == nullptr) return nullptr;
    // The first matching entry wins, so a narrow range must be listed before a wider one that
    // contains it.
    for (; map->start != MAP_END; map++)
        if (map->start <= port && port <= map->end) return map;
    return nullptr;
}

int cut_port(int port) {
    const int type = slot(cpu_getactivecpu()).cpu_type;
    // A Z80 also puts a register on the upper half of the address bus during port access. Unless
    // the type carries CPU_FLAG_16BIT_PORTS that half is dropped, so port 0x3412 is searched as
    // 0x12.
    if (cpu_type_row(type) == CPU_Z80 && !(type & CPU_FLAG_16BIT_PORTS)) return port & 0xFF;
    return port;
}

} // namespace

int cpu_readport16(int port) {
    const int c = cpu_getactivecpu();
    // A mapped port without a function reads 0 silently, while an unmapped one also returns 0 but
    // is logged. The handler gets the port relative to the entry's start.
    if (const PortMapEntry* entry = find_port(slot(c).readport, port))
        return entry->handler.read != nullptr ? entry->handler.read(port - entry->start) : 0;
    if (errorlog)
        fprintf(errorlog, "CPU #%d PC %04x: warning - read unmapped I/O port %02x\n", c, cpu_getpc(), port);
    return 0;
}

void cpu_writeport16(int port, int value) {
    const int c = cpu_getactivecpu();
    // A mapped entry without a function swallows the value without a log line, which lets a driver
    // silence a port it does not handle.
    if (const PortMapEntry* entry = find_port(slot(c).writeport, port)) {
        if (entry->handler.write != nullptr) entry->handler.write(port - entry->start, value);
        return;
    }
    if (errorlog)
        fprintf(errorlog, "CPU #%d PC %04x: warning - write %02x to unmapped I/O port %02x\n", c,
                cpu_getpc(), value, port);
}

int cpu_readport(int port) { return cpu_readport16(cut_port(port)); }
void cpu_writeport(int port, int value) { cpu_writeport16(cut_port(port), value); }

// ---- Opcode base -------------------------------------------------------------------

void cpu_setOPbase16(int pc) {
    // The override sees the PC already cut to the bus width, and its answer is cut again before
    // the lookup.
    pc &= 0xFFFF;
    if (!override_pc(pc, 0xFFFF)) return;
    set_opbase_element(lookup(cur_mrhard, readhardware, static_cast<unsigned>(pc), 4));
}

void cpu_setOPbase20(int pc) {
    pc &= 0xFFFFF;
    if (!override_pc(pc, 0xFFFFF)) return;
    set_opbase_element(lookup(cur_mrhard, readhardware, static_cast<unsigned>(pc), 8));
}

void cpu_setOPbase24(int pc) {
    pc &= MASK24;
    if (!override_pc(pc, MASK24)) return;
    set_opbase_element(read_element24(pc));
}

void cpu_setOPbaseoverride(int (*function)(int pc)) { setOPbasefunc = function; }

void cpu_setbankhandler_r(int bank, MemoryHandler handler) {
    if (bank < 1 || bank > 8) return;
    const int code = handler.code;
    if (handler.is_function()) {
        // The function gets offsets from the bank's mapped start, which must be restored here
        // because an earlier call may have set the offset to 0.
        memoryreadhandler[bank] = handler.read;
        memoryreadoffset[bank] = bankreadoffset[bank];
    } else if (code <= MAP_BANK1 && code >= MAP_BANK8) {
        // Makes this bank read another bank's memory by taking over both its function and its
        // start. With bank 1 at 0x8000 and bank 2 at 0xA000, pointing bank 2 at MAP_BANK1 makes
        // address 0xA010 read cpu_bankbase[1][0x2010].
        memoryreadhandler[bank] = bank_read[-9 - code];
        memoryreadoffset[bank] = bankreadoffset[-9 - code];
    } else {
        // Codes other than RAM and ROM make the bank read 0. The offset becomes 0 because mrh_ram
        // indexes RAM with the full CPU address.
        memoryreadhandler[bank] = (code == MAP_RAM || code == MAP_ROM) ? mrh_ram : mrh_nop;
        memoryreadoffset[bank] = 0;
    }
}

void cpu_setbankhandler_w(int bank, MemoryHandler handler) {
    if (bank < 1 || bank > 8) return;
    const int code = handler.code;
    if (handler.is_function()) {
        memorywritehandler[bank] = handler.write;
        memorywriteoffset[bank] = bankwriteoffset[bank];
    } else if (code <= MAP_BANK1 && code >= MAP_BANK8) {
        // Same redirection as for reads, using the starts taken from the write maps; the read side
        // of the bank is not affected and has to be set separately.
        memorywritehandler[bank] = bank_write[-9 - code];
        memorywriteoffset[bank] = bankwriteoffset[-9 - code];
    } else {
        memorywritehandler[bank] = code == MAP_RAM      ? mwh_ram
                                   : code == MAP_ROM    ? mwh_rom
                                   : code == MAP_RAMROM ? mwh_ramrom
                                                        : mwh_nop;
        // The RAM, ROM and RAMROM functions work with full CPU addresses, so nothing may be
        // subtracted.
        memorywriteoffset[bank] = 0;
    }
}

// ---- Fixed handlers ------------------------------------------------------------------

int mrh_ram(int offset) { return RAM[offset]; }
int mrh_bank1(int offset) { return cpu_bankbase[1][offset]; }
int mrh_bank2(int offset) { return cpu_bankbase[2][offset]; }
int mrh_bank3(int offset) { return cpu_bankbase[3][offset]; }
int mrh_bank4(int offset) { return cpu_bankbase[4][offset]; }
int mrh_bank5(int offset) { return cpu_bankbase[5][offset]; }
int mrh_bank6(int offset) { return cpu_bankbase[6][offset]; }
int mrh_bank7(int offset) { return cpu_bankbase[7][offset]; }
int mrh_bank8(int offset) { return cpu_bankbase[8][offset]; }
int mrh_nop(int) { return 0; }

void mwh_ram(int offset, int data) { RAM[offset] = static_cast<unsigned char>(data); }
void mwh_bank1(int offset, int data) { cpu_bankbase[1][offset] = static_cast<unsigned char>(data); }
void mwh_bank2(int offset, int data) { cpu_bankbase[2][offset] = static_cast<unsigned char>(data); }
void mwh_bank3(int offset, int data) { cpu_bankbase[3][offset] = static_cast<unsigned char>(data); }
void mwh_bank4(int offset, int data) { cpu_bankbase[4][offset] = static_cast<unsigned char>(data); }
void mwh_bank5(int offset, int data) { cpu_bankbase[5][offset] = static_cast<unsigned char>(data); }
void mwh_bank6(int offset, int data) { cpu_bankbase[6][offset] = static_cast<unsigned char>(data); }
void mwh_bank7(int offset, int data) { cpu_bankbase[7][offset] = static_cast<unsigned char>(data); }
void mwh_bank8(int offset, int data) { cpu_bankbase[8][offset] = static_cast<unsigned char>(data); }
void mwh_nop(int, int) {}

void mwh_ramrom(int offset, int data) {
    // Writes both images so that a separate opcode image stays in step with the data image; when
    // RAM and ROM are the same pointer, the second store repeats the first.
    ROM[offset] = static_cast<unsigned char>(data);
    RAM[offset] = static_cast<unsigned char>(data);
}

void mwh_rom(int offset, int data) {
    // The value is dropped whether or not a log is open.
    if (errorlog)
        fprintf(errorlog, "CPU #%d PC %04x: warning - write %02x to ROM address %04x\n", cpu_getactivecpu(),
                cpu_getpc(), data, offset);
}

int mrh_error(int address) {
    if (errorlog)
        fprintf(errorlog, "CPU #%d PC %04x: warning - read %02x from unmapped memory address %04x\n",
                cpu_getactivecpu(), cpu_getpc(), RAM[address], address);
    // ELEM_UNMAPPED has offset 0, so address is the full CPU address and the image must reach that
    // far.
    return RAM[address];
}

void mwh_error(int address, int data) {
    if (errorlog)
        fprintf(errorlog, "CPU #%d PC %04x: warning - write %02x to unmapped memory address %04x\n",
                cpu_getactivecpu(), cpu_getpc(), data, address);
    RAM[address] = static_cast<unsigned char>(data);
}

int mrh_error_sparse(int address) {
    if (errorlog)
        fprintf(errorlog, "CPU #%d PC %06x: warning - read unmapped memory address %06x\n", cpu_getactivecpu(),
                cpu_getpc(), address);
    // Returns a fixed 0 instead of reading the image, which need not cover a wide address space.
    return 0;
}

void mwh_error_sparse(int address, int data) {
    if (errorlog)
        fprintf(errorlog, "CPU #%d PC %06x: warning - write %02x to unmapped memory address %06x\n",
                cpu_getactivecpu(), cpu_getpc(), data, address);
}
