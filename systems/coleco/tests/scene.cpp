/*
 * Turns an assembler's label file into a name-to-value map, and interprets a byte-coded scene in a
 * cartridge image as writes to a Vdp's registers and memory.
 */
#include "systems/coleco/tests/scene.h"

#include <fstream>
#include <sstream>

namespace colecotest {

std::map<std::string, int> read_labels(const std::string& path) {
    std::map<std::string, int> labels;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':'), dollar = line.find('$');
        // Both marks are needed, so other lines are skipped; a repeated name keeps its last value.
        if (colon == std::string::npos || dollar == std::string::npos) continue;
        labels[line.substr(0, colon)] = std::stoi(line.substr(dollar + 1), nullptr, 16);
    }
    return labels;
}

void play(Vdp& vdp, const std::vector<uint8_t>& image, int at) {
    auto byte = [&](int a) -> int {
        const size_t i = static_cast<size_t>(a - 0x8000);
        return a >= 0x8000 && i < image.size() ? image[i] : 0;
    };
    auto word = [&](int a) { return byte(a) | byte(a + 1) << 8; };
    for (;;) {
        const int command = byte(at++);
        // Addresses outside the image read as 0, so a scene that runs off its end stops here.
        if (command == 0) return;
        if (command == 1) {
            if (const int r = byte(at); r < 8) vdp.regs[r] = byte(at + 1);
            at += 2;
            continue;
        }
        const int address = word(at), length = word(at + 2);
        // Command 3 repeats one byte, the others copy from a source address; the target wraps from
        // 0x3FFF to 0.
        for (int i = 0; i < length; i++)
            vdp.vram[static_cast<size_t>((address + i) & 0x3FFF)] =
                static_cast<uint8_t>(command == 3 ? byte(at + 4) : byte(word(at + 4) + i));
        at += command == 3 ? 5 : 6;
    }
}

} // namespace colecotest
