// A CMD file is a run of records, each led by a type byte. The parse keeps a
// signed count of the bytes left, so a record cut short by the end of the
// file ends it instead of reading past the buffer.
#include "systems/storage/cmdfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chips/wd179x.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "systems/storage/region.h"

namespace {

void cgenie_entry(uint8_t* image, uint16_t address) {
    image[0x0115] = 0xC3; // JP address, where the ROM's start-up passes
    image[0x0116] = static_cast<uint8_t>(address & 0xFF);
    image[0x0117] = static_cast<uint8_t>(address >> 8);
}

void trs80_entry(uint8_t* image, uint16_t address) {
    image[3] = static_cast<uint8_t>(address & 0xFF); // target of the reset jump
    image[4] = static_cast<uint8_t>(address >> 8);
    wd179x_init(0);
}

// The work area the BASIC ROM would have set up before a program starts.
void trs80_work_area(uint8_t* image) {
    std::memcpy(image + 0x4000, image + 0x06D2, 54);
    std::memset(image + 0x4036, 0, 39);
    std::memcpy(image + 0x4080, image + 0x18F7, 39);
    const uint8_t separators[] = {0x3A, 0x00, 0x2C};
    std::memcpy(image + 0x41E5, separators, sizeof separators);
    image[0x40A7] = 0xE8; // the input buffer at 0x41E8
    image[0x40A8] = 0x41;
    for (int i = 0; i < 28; ++i) {
        uint8_t* e = image + 0x4152 + 3 * i;
        e[0] = 0xC3; // JP 0x012D
        e[1] = 0x2D;
        e[2] = 0x01;
    }
    for (int i = 0; i < 21; ++i) {
        uint8_t* e = image + 0x41A6 + 3 * i;
        e[0] = 0xC9; // RET
        e[1] = 0x00;
        e[2] = 0x00;
    }
}

} // namespace

const CmdRules cmd_rules[2] = {
    {0x4000, true, true, nullptr, cgenie_entry},
    {0x3C00, false, false, trs80_work_area, trs80_entry},
};

int cmd_load(HostFile* file, const CmdRules& rules) {
    uint8_t* image = region0_at(0);
    if (image && !region0_at(0xFFFF)) image = nullptr; // the loader needs the whole 64 KB
    if (image && rules.prepare) rules.prepare(image);
    auto* buffer = static_cast<uint8_t*>(std::malloc(CMD_BUFFER));
    if (!buffer) return CMD_NO_MEMORY;
    int got = file ? osd_fread(file, buffer, CMD_BUFFER) : 0;
    if (got < 0) got = 0;
    // The TRS-80 counts in 16 bits: a file that fills the buffer counts 0.
    long left = rules.wide ? got : (got & 0xFFFF);
    int pos = 0;
    auto next = [&]() -> uint8_t { return pos < got ? buffer[pos++] : 0; };
    while (left > 3) {
        const uint8_t type = next();
        if (type == 0x01 || type == 0x07 || type == 0x3C) {
            left -= 4;
            const uint8_t length = next();
            uint32_t address = next();
            address |= static_cast<uint32_t>(next()) << 8;
            long count = type == 0x3C ? length : (length <= 2 ? length + 256 : length) - 2;
            if (rules.log_blocks && errorlog) std::fprintf(errorlog, "cgenie_cmd_load %ld at %04X\n", count, address);
            while (count > 0 && left > 0) {
                const uint8_t b = next();
                if (image && address >= rules.bound && address <= 0xFFFF) image[address] = b;
                address = rules.wide ? address + 1 : ((address + 1) & 0xFFFF);
                --count;
                --left;
            }
            if (type == 0x3C && left > 0) { // the checksum, when the file still holds it
                next();
                --left;
            }
        } else if (type == 0x02 || type == 0x78) {
            if (type == 0x02) {
                next(); // length
                --left;
            }
            left -= 3;
            uint16_t address = next();
            address = static_cast<uint16_t>(address | next() << 8);
            if (image) rules.entry(image, address);
        } else {
            left -= 1;
        }
    }
    std::free(buffer);
    return 0;
}
