// A double of the host's file services for the storage tests: names are
// found by the real finder in a temporary data directory (and committed at
// close, as the host does), and images can also be served from memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/finder.h"

namespace storagetest {

using Bytes = std::vector<uint8_t>;

// While one lives, osd_fopen and its kin work on it. The running system's
// short name is `system`.
class HostFiles {
public:
    explicit HostFiles(const std::string& system = "trs80");
    ~HostFiles();
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    // <datadir>/<system>
    std::string dir() const { return config.datadir + "/" + system; }
    void put(const std::string& name, const Bytes& bytes) const;
    Bytes get(const std::string& name) const;
    bool has(const std::string& name) const;
    std::vector<std::string> names() const; // files of dir(), sorted
    // Served as a memory file (kind 3) in place of any file of that name.
    void serve_memory(const std::string& name, const Bytes& bytes);

    FinderConfig config;
    std::string system;
    std::vector<Bytes> memory_files;
    std::vector<std::string> memory_names;
    std::vector<std::string> asked; // every name osd_fopen was given, "r:" or "w:" first
    int open_now = 0;
    int null_calls = 0; // file calls that got a null handle
};

// The files double in use, or null.
HostFiles* host_files();

void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);

} // namespace storagetest
