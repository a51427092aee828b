// The test double's run: reads the image named in the run options through the
// file services and prints its size and CRC-32. An image whose first line is
// the stub marker is also a script of file actions, one per line:
//   open SLOT TYPE FLAG NAME   osd_fopen(system, NAME, TYPE, FLAG); NAME runs to the line end
//   read SLOT [COUNT]          read COUNT bytes, or up to the end
//   write SLOT TEXT            write TEXT and a line feed
//   seek SLOT OFFSET WHENCE
//   close SLOT
//   crc SLOT                   print the count and CRC-32 of what SLOT has read
//   fail                       end the run as failed
//   hang                       never return and send nothing
//   send ID                    send a request the protocol lacks
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/driver.h"
#include "host/mainppc.h"
#include "host/osdepend.h"

int frameskip = 0;

namespace {

constexpr const char marker[] = "#!kivo-stub";

struct Slot {
    HostFile* file = nullptr;
    uLong crc = crc32(0, nullptr, 0);
    long count = 0;
};

void account(Slot& s, const unsigned char* data, int n) {
    s.crc = crc32(s.crc, data, static_cast<uInt>(n));
    s.count += n;
}

int run_script(const std::string& text, const char* game) {
    std::map<std::string, Slot> slots;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int result = 0;
    while (result == 0 && std::getline(lines, line)) {
        ++number;
        if (number == 1 || line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string op, slot;
        in >> op;
        if (op == "fail") {
            std::printf("stub: run failed\n");
            result = 1;
            break;
        }
        if (op == "hang") {
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (op == "send") {
            unsigned id = 0;
            in >> id;
            SendRequest(id, 0, 0);
            continue;
        }
        in >> slot;
        Slot& s = slots[slot];
        if (op == "open") {
            int type = 0, flag = 0;
            in >> type >> flag;
            in.get();
            std::string name;
            std::getline(in, name);
            s = Slot{};
            s.file = osd_fopen(game, name.c_str(), type, flag);
            std::printf("%s: %s\n", slot.c_str(), s.file ? "opened" : "not opened");
        } else if (!s.file) {
            std::printf("stub: line %d: %s is not open\n", number, slot.c_str());
        } else if (op == "read") {
            long want = -1;
            in >> want;
            unsigned char buffer[4096];
            for (;;) {
                int ask = want < 0 || want > 4096 ? 4096 : static_cast<int>(want);
                if (ask == 0)
                    break;
                int n = osd_fread(s.file, buffer, ask);
                if (n <= 0)
                    break;
                account(s, buffer, n);
                if (want > 0)
                    want -= n;
            }
        } else if (op == "write") {
            in.get();
            std::string rest;
            std::getline(in, rest);
            rest += '\n';
            int n = osd_fwrite(s.file, rest.data(), static_cast<int>(rest.size()));
            std::printf("%s: wrote %d bytes\n", slot.c_str(), n);
        } else if (op == "seek") {
            int offset = 0, whence = 0;
            in >> offset >> whence;
            std::printf("%s: seek %d\n", slot.c_str(), osd_fseek(s.file, offset, whence));
        } else if (op == "close") {
            osd_fclose(s.file);
            s.file = nullptr;
        } else if (op == "crc") {
            std::printf("%s: %ld bytes, CRC-32 %08lX\n", slot.c_str(), s.count, s.crc);
        } else {
            std::printf("stub: line %d: unknown action %s\n", number, op.c_str());
        }
    }
    // A script that leaves files open still hands every one of them back.
    for (auto& [name, s] : slots)
        if (s.file)
            osd_fclose(s.file);
    return result;
}

} // namespace

int run_game(int game, RunOptions* options) {
    frameskip = options->frameskip;
    const char* name = drivers[game]->name;
    HostFile* image = osd_fopen(name, options->rom_name[0], FILETYPE_IMAGE, 0);
    if (!image) {
        std::printf("stub: image %s not found\n", options->rom_name[0]);
        return 1;
    }
    std::string text;
    unsigned char buffer[4096];
    int n;
    while ((n = osd_fread(image, buffer, sizeof buffer)) > 0)
        text.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    osd_fclose(image);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    std::printf("image %s: %zu bytes, CRC-32 %08lX\n", options->rom_name[0], text.size(), crc);
    int result = 0;
    if (text.compare(0, sizeof marker - 1, marker) == 0)
        result = run_script(text, name);
    std::fflush(stdout);
    return result;
}
