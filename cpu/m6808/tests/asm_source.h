// Reading what dasm built for a test: the raw image (-f3: bytes from the
// first ORG on), the symbol file (-s: one "name address" line per label) and
// the labelled lines of the source with their mnemonics.
#pragma once

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace asm_source {

inline std::vector<uint8_t> read_binary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Label -> address, from dasm's symbol list.
inline std::map<std::string, int> read_symbols(const std::string& path) {
    std::map<std::string, int> symbols;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("---", 0) == 0) continue;
        std::istringstream fields(line);
        std::string name, value;
        if (!(fields >> name >> value)) continue;
        try {
            size_t used = 0;
            int address = std::stoi(value, &used, 16);
            if (used == value.size()) symbols[name] = address;
        } catch (...) {
        }
    }
    return symbols;
}

struct Line {
    std::string label;
    std::string mnemonic; // lower case; for dc.b lines the word of the comment
    std::string operand;  // the field after the mnemonic, as written
};

// The lines that start with a label, in source order. A label alone on its
// line gets an empty mnemonic.
inline std::vector<Line> read_labelled_lines(const std::string& path) {
    std::vector<Line> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == ';' || text[0] == ' ' || text[0] == '\t') continue;
        std::istringstream fields(text);
        Line line;
        fields >> line.label;
        fields >> line.mnemonic >> line.operand;
        if (line.mnemonic == "dc.b") {
            size_t semicolon = text.find(';');
            std::istringstream comment(semicolon == std::string::npos ? ""
                                                                       : text.substr(semicolon + 1));
            comment >> line.mnemonic;
        }
        for (char& c : line.mnemonic) c = static_cast<char>(std::tolower(c));
        lines.push_back(line);
    }
    return lines;
}

// An opcode stream: one labelled instruction a line, each opcode once, and
// the label "ops_end" after the last.
struct OpStream {
    std::vector<uint8_t> image;
    std::map<std::string, int> symbols;
    std::vector<Line> lines; // the end label included
    int origin = 0;          // the address of the first line

    int address(size_t i) const { return symbols.at(lines[i].label); }
    bool is_end(size_t i) const { return lines[i].label == "ops_end"; }
    // The opcodes the instruction lines start with.
    std::set<int> opcodes() const {
        std::set<int> ops;
        for (size_t i = 0; i < lines.size(); i++)
            if (!is_end(i)) ops.insert(image.at(static_cast<size_t>(address(i) - origin)));
        return ops;
    }
};

inline OpStream read_op_stream(const std::string& bin, const std::string& sym,
                               const std::string& source) {
    OpStream s;
    s.image = read_binary(bin);
    s.symbols = read_symbols(sym);
    s.lines = read_labelled_lines(source);
    s.origin = s.lines.empty() ? 0 : s.address(0);
    return s;
}

} // namespace asm_source
