// The CMD program file of both home computers: load blocks copied into
// region 0, entry records that patch the system to start the program.
#pragma once

#include <cstdint>

struct HostFile;

struct CmdRules {
    uint32_t bound;  // addresses below it are never written
    bool wide;       // 32-bit count and address; else both wrap at 16 bits
    bool log_blocks;
    void (*prepare)(uint8_t* image);                // before the file is read, or null
    void (*entry)(uint8_t* image, uint16_t address); // one entry record
};

enum : int { CMD_CGENIE, CMD_TRS80 };
extern const CmdRules cmd_rules[2];

constexpr int CMD_BUFFER = 0x10000;
constexpr int CMD_NO_MEMORY = 7;

// 0, or CMD_NO_MEMORY when the read buffer cannot be had.
int cmd_load(HostFile* file, const CmdRules& rules);
