// The checked-in lists of differences that a public Z80 suite may show
// against this core. One entry a line:
//
//   <opcode pattern> | <fields> | <why>
//
// The pattern is matched against the opcode bytes of a test's name (two hex
// digits each, displacement placeholders dropped): one space-separated token
// per byte, each token a comma-separated list of alternatives, an
// alternative being a byte, a range "lo-hi" or "*"; the pattern "**" alone
// matches every test. Fields are register
// names, "ram", "port", "cycles", or "f:MASK" for the bits of F given in
// MASK. An entry that no test used is an error of its own, so a list never
// keeps a class that the core no longer needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace z80test {

struct DiffEntry {
    std::vector<std::vector<std::pair<int, int>>> bytes; // per byte: ranges
    std::vector<std::string> fields;
    unsigned fmask = 0;
    std::string text;
    int line = 0;
    bool any = false; // "**": every test
    bool used = false;
};

struct DiffList {
    std::vector<DiffEntry> entries;
    std::string error; // parse failure, empty when the list is sound
};

inline std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline bool parse_hex_byte(const std::string& s, int& v) {
    if (s.size() != 2) return false;
    char* end = nullptr;
    long x = std::strtol(s.c_str(), &end, 16);
    if (*end) return false;
    v = static_cast<int>(x);
    return true;
}

inline DiffList load_diffs(const std::string& path) {
    DiffList list;
    std::ifstream in(path);
    if (!in) {
        list.error = "cannot open " + path;
        return list;
    }
    std::string raw;
    int lineno = 0;
    while (std::getline(in, raw)) {
        ++lineno;
        std::string l = trim(raw);
        if (l.empty() || l[0] == '#') continue;
        size_t p1 = l.find('|'), p2 = p1 == std::string::npos ? p1 : l.find('|', p1 + 1);
        if (p2 == std::string::npos) {
            list.error = path + ":" + std::to_string(lineno) + ": expected 'pattern | fields | why'";
            return list;
        }
        DiffEntry e;
        e.line = lineno;
        e.text = trim(l.substr(p2 + 1));
        std::istringstream pat(trim(l.substr(0, p1)));
        std::string tok;
        while (pat >> tok) {
            if (tok == "**") {
                e.any = true;
                continue;
            }
            std::vector<std::pair<int, int>> alts;
            std::istringstream as(tok);
            std::string alt;
            while (std::getline(as, alt, ',')) {
                int lo, hi;
                if (alt == "*") {
                    alts.push_back({0, 255});
                } else if (alt.size() == 5 && alt[2] == '-' && parse_hex_byte(alt.substr(0, 2), lo) &&
                           parse_hex_byte(alt.substr(3), hi) && lo <= hi) {
                    alts.push_back({lo, hi});
                } else if (parse_hex_byte(alt, lo)) {
                    alts.push_back({lo, lo});
                } else {
                    list.error = path + ":" + std::to_string(lineno) + ": bad pattern '" + alt + "'";
                    return list;
                }
            }
            e.bytes.push_back(alts);
        }
        std::istringstream fs(trim(l.substr(p1 + 1, p2 - p1 - 1)));
        std::string f;
        while (fs >> f) {
            if (f.rfind("f:", 0) == 0) {
                int m;
                if (!parse_hex_byte(f.substr(2), m)) {
                    list.error = path + ":" + std::to_string(lineno) + ": bad flag mask '" + f + "'";
                    return list;
                }
                e.fmask |= static_cast<unsigned>(m);
            } else {
                e.fields.push_back(f);
            }
        }
        if ((e.bytes.empty() && !e.any) || (e.fields.empty() && e.fmask == 0)) {
            list.error = path + ":" + std::to_string(lineno) + ": empty pattern or field list";
            return list;
        }
        list.entries.push_back(std::move(e));
    }
    return list;
}

// The opcode bytes of a suite's test name: "dd cb __ 40" (the displacement
// left out) and "ddcb40_1" (a numbered variant) both give {dd, cb, 40}.
inline std::vector<int> name_bytes(const std::string& name) {
    std::vector<int> out;
    std::string hex;
    for (size_t i = 0; i < name.size(); ++i) {
        char ch = name[i];
        if (ch == ' ') continue;
        if (ch == '_') {
            if (name.compare(i, 2, "__") == 0 && i > 0 && name[i - 1] == ' ') {
                ++i;
                continue;
            }
            break;
        }
        hex += ch;
        if (hex.size() == 2) {
            int v;
            if (!parse_hex_byte(hex, v)) return {};
            out.push_back(v);
            hex.clear();
        }
    }
    return out;
}

inline bool entry_matches(const DiffEntry& e, const std::vector<int>& bytes) {
    if (e.any) return true;
    if (e.bytes.size() != bytes.size()) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        bool ok = false;
        for (auto [lo, hi] : e.bytes[i]) ok |= bytes[i] >= lo && bytes[i] <= hi;
        if (!ok) return false;
    }
    return true;
}

// Whether the list lets `field` differ for the test with these bytes; marks
// the first entry that does.
inline bool allowed(DiffList& list, const std::vector<int>& bytes, const std::string& field) {
    for (auto& e : list.entries) {
        if (!entry_matches(e, bytes)) continue;
        for (auto& f : e.fields)
            if (f == field) return e.used = true;
    }
    return false;
}

// Whether the list lets the F bits in `bits` differ.
inline bool allowed_f(DiffList& list, const std::vector<int>& bytes, unsigned bits) {
    for (auto& e : list.entries) {
        if (!entry_matches(e, bytes) || (e.fmask & bits) == 0) continue;
        e.used = true;
        bits &= ~e.fmask;
        if (!bits) return true;
    }
    return bits == 0;
}

} // namespace z80test
