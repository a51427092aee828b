/*
 * Stands in for the host's file calls, the machine globals and the cycle counter, so that the fuzz
 * targets run without a real file system. put fills a table of named files, osd_fopen ties a new
 * handle to one of them with a position of its own, and the read, write and seek calls work
 * through that pair. reset has to come before the first put of a run, since it drops every file
 * and handle.
 */
#include "systems/storage/tests/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/driver.h"
#include "host/osdepend.h"

namespace {

struct File {
    std::vector<uint8_t> data;
};
// Map nodes stay where they are when others are added, so the File pointers in open_files hold
// until reset clears both maps.
std::map<std::string, File> files;
struct Open {
    File* file;
    long position;
};
std::map<HostFile*, Open> open_files;
uint8_t region[0x10000];
uint32_t clock_now;
MachineState machine;
SystemDriver game;

} // namespace

MachineState* Machine = &machine;
FILE* errorlog = nullptr;
char floppy_name[4][NAME_FIELD];

// Time stands still until set_clock moves it, and reset leaves it as it was.
int cpu_gettotalcycles() { return static_cast<int>(clock_now); }
void cgenie_fdc_callback(int) {}
void trs80_fdc_callback(int) {}

namespace storagefuzz {

void reset() {
    // Handles a run left open are freed here, before the files they point to go away.
    for (auto& [f, o] : open_files) std::free(f);
    open_files.clear();
    files.clear();
    std::memset(region, 0, sizeof region);
    machine.memory_region[0] = region;
    machine.memory_region_length[0] = sizeof region;
    game.name = "trs80";
    machine.gamedrv = &game;
}

void put(const std::string& name, const uint8_t* data, size_t size) { files[name].data.assign(data, data + size); }
uint8_t* memory() { return region; }
void set_clock(uint32_t cycles) { clock_now = cycles; }

} // namespace storagefuzz

// Writing never makes a disc, but does make a recording, as the host does.
HostFile* osd_fopen(const char*, const char* name, int, int write) {
    auto it = files.find(name);
    if (it == files.end()) {
        const size_t n = std::strlen(name);
        // The length check comes first, because name + n - 4 would point before the start of a
        // shorter name.
        if (!write || n < 4 || std::strcmp(name + n - 4, ".cas") != 0) return nullptr;
        it = files.emplace(name, File{}).first;
    } else if (write == 2) {
        // Mode 2 starts the file over; any other mode keeps its bytes, with the position at 0.
        it->second.data.clear();
    }
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    f->kind = HOSTFILE_PLAIN;
    open_files[f] = {&it->second, 0};
    return f;
}

int osd_fread(HostFile* f, void* buffer, int length) {
    auto it = open_files.find(f);
    if (it == open_files.end()) std::abort(); // a handle nobody opened
    Open& o = it->second;
    const long size = static_cast<long>(o.file->data.size());
    // A seek may leave the position past the end, so this also keeps the count below from going
    // negative.
    if (length <= 0 || o.position >= size) return 0;
    const long n = std::min<long>(length, size - o.position);
    std::memcpy(buffer, o.file->data.data() + o.position, static_cast<size_t>(n));
    o.position += n;
    return static_cast<int>(n);
}

int osd_fwrite(HostFile* f, const void* buffer, int length) {
    auto it = open_files.find(f);
    if (it == open_files.end()) std::abort();
    Open& o = it->second;
    if (length <= 0) return 0;
    // Discs keep their size; only recordings grow.
    std::vector<uint8_t>& d = o.file->data;
    // After a seek past the end, the gap up to the position fills with zeros.
    if (static_cast<size_t>(o.position) + static_cast<size_t>(length) > d.size()) d.resize(o.position + length);
    std::memcpy(d.data() + o.position, buffer, static_cast<size_t>(length));
    o.position += length;
    return length;
}

int osd_fseek(HostFile* f, int offset, int whence) {
    auto it = open_files.find(f);
    if (it == open_files.end()) std::abort();
    Open& o = it->second;
    const long base = whence == 0 ? 0 : whence == 1 ? o.position : static_cast<long>(o.file->data.size());
    // Only a place before the start is refused; with 100 bytes, offset 50 from the end gives 150.
    if (whence < 0 || whence > 2 || base + offset < 0) return -1;
    o.position = base + offset;
    return 0;
}

void osd_fclose(HostFile* f) {
    auto it = open_files.find(f);
    if (it == open_files.end()) std::abort();
    // Just the handle goes; the bytes stay in files and can be opened again.
    open_files.erase(it);
    std::free(f);
}
