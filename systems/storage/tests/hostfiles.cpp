/*
 * Carries out the host's file calls for the storage tests, on the one HostFiles object that is
 * active. osd_fopen looks among the memory files first and then asks the finder, and the kind it
 * puts in the handle decides whether later calls use a buffer or a file descriptor. What the
 * finder returned is kept per handle until osd_fclose, which hands it back to be committed.
 * Counters on the active object let a test check for handles left open and for calls on null.
 */
#include "systems/storage/tests/hostfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "core/driver.h"
#include "host/osdepend.h"
#include "host/unzip.h"

namespace storagetest {

namespace {

// Set by the constructor and cleared by the destructor; while it is null, osd_fopen returns null.
HostFiles* active = nullptr;
// Holds only handles that came through the finder, so a file from serve_memory has no entry and
// nothing to commit.
std::map<HostFile*, FinderResult> results;

} // namespace

HostFiles* host_files() { return active; }

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives empty bytes, just as an empty file does.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

HostFiles::HostFiles(const std::string& sys) : system(sys) {
    // mkdtemp writes the chosen name over the X's, so this has to be an array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/kivo-storage-XXXXXX";
    const char* made = mkdtemp(tmpl);
    config.datadir = made ? made : "/tmp";
    config.systems = {"nes", "coleco", "genesis", "trs80", "trs80_m3", "cgenie"};
    std::string cmd = "mkdir -p '" + dir() + "'";
    // If the directory cannot be made, the tests fall back to /tmp itself.
    if (std::system(cmd.c_str()) != 0) config.datadir = "/tmp";
    active = this;
}

HostFiles::~HostFiles() {
    active = nullptr;
    std::string cmd = "rm -rf '" + config.datadir + "'";
    if (config.datadir.compare(0, 18, "/tmp/kivo-storage") == 0 && std::system(cmd.c_str()) != 0) {
    }
}

void HostFiles::put(const std::string& name, const Bytes& bytes) const { write_file(dir() + "/" + name, bytes); }
Bytes HostFiles::get(const std::string& name) const { return read_file(dir() + "/" + name); }
bool HostFiles::has(const std::string& name) const { return access((dir() + "/" + name).c_str(), F_OK) == 0; }

std::vector<std::string> HostFiles::names() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir().c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.emplace_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so sorting is what lets a test compare the list.
    std::sort(out.begin(), out.end());
    return out;
}

void HostFiles::serve_memory(const std::string& name, const Bytes& bytes) {
    // The two vectors run in parallel by index; a name served again has its bytes replaced in
    // place, so there is one entry for each name.
    for (size_t i = 0; i < memory_names.size(); ++i)
        if (memory_names[i] == name) {
            memory_files[i] = bytes;
            return;
        }
    memory_names.push_back(name);
    memory_files.push_back(bytes);
}

} // namespace storagetest

using storagetest::active;
using storagetest::results;

HostFile* osd_fopen(const char* game, const char* filename, int filetype, int write) {
    if (!active) return nullptr;
    // Noted before the search, so names that are not found are recorded too.
    active->asked.push_back(std::string(write ? "w:" : "r:") + filename);
    for (size_t i = 0; i < active->memory_names.size(); ++i) {
        if (active->memory_names[i] != filename) continue;
        auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
        const storagetest::Bytes& b = active->memory_files[i];
        f->kind = HOSTFILE_MEMORY;
        f->length = static_cast<int32_t>(b.size());
        // The extra byte keeps the request above zero for an empty file, where malloc(0) may
        // return null.
        f->data = static_cast<unsigned char*>(std::malloc(b.size() + 1));
        // The handle gets its own copy, so a later serve_memory leaves open handles alone.
        if (!b.empty()) std::memcpy(f->data, b.data(), b.size());
        ++active->open_now;
        return f;
    }
    FinderResult r = finder_open(active->config, game, filename, write ? MODE_NEWFILE : MODE_OLDFILE, filetype);
    if (r.kind == 0) return nullptr;
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    f->kind = r.kind == 2 ? HOSTFILE_ZIP_MEMBER : HOSTFILE_PLAIN;
    if (r.kind == 2) {
        unsigned char* data = nullptr;
        int length = 0;
        // The member is unpacked whole into memory; on failure the handle is freed before it is
        // counted or entered in results.
        if (load_zipped_file(r.zip_path.c_str(), filename, &data, &length) != 0) {
            std::free(f);
            return nullptr;
        }
        f->data = data;
        f->length = length;
    } else {
        f->handle = r.fd;
    }
    results[f] = r;
    ++active->open_now;
    return f;
}

namespace {
bool memory_kind(const HostFile* f) { return f->kind == HOSTFILE_MEMORY || f->kind == HOSTFILE_ZIP_MEMBER; }
// Counts the call as well as refusing it, which is how null_calls grows.
bool refuse_null(const HostFile* f) {
    if (f) return false;
    if (active) ++active->null_calls;
    return true;
}
} // namespace

int osd_fread(HostFile* f, void* buffer, int length) {
    if (refuse_null(f) || length < 1) return 0;
    if (memory_kind(f)) {
        // osd_fseek does not check the range for memory files, so a position before the start or
        // past the end is caught here and reads nothing.
        if (!f->data || f->position < 0 || f->position >= f->length) return 0;
        const int n = std::min(length, f->length - f->position);
        std::memcpy(buffer, f->data + f->position, static_cast<size_t>(n));
        f->position += n;
        return n;
    }
    const ssize_t n = read(f->handle, buffer, static_cast<size_t>(length));
    // A failed read looks the same to the caller as the end of the file.
    return n < 0 ? 0 : static_cast<int>(n);
}

int osd_fwrite(HostFile* f, const void* buffer, int length) {
    if (refuse_null(f)) return 0;
    // Memory files are read-only and answer -1, whereas a failed write to a plain file answers 0.
    if (memory_kind(f)) return -1;
    const ssize_t n = write(f->handle, buffer, static_cast<size_t>(length));
    return n < 0 ? 0 : static_cast<int>(n);
}

int osd_fseek(HostFile* f, int offset, int whence) {
    if (refuse_null(f)) return -1;
    if (memory_kind(f)) {
        if (whence < 0 || whence > 2) return -1;
        const int base = whence == 0 ? 0 : whence == 1 ? f->position : f->length;
        f->position = base + offset;
        return 0;
    }
    if (whence < 0 || whence > 2) return -1;
    return lseek(f->handle, offset, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END) < 0 ? -1 : 0;
}

void osd_fclose(HostFile* f) {
    if (refuse_null(f)) return;
    if (memory_kind(f)) {
        std::free(f->data);
    } else {
        close(f->handle);
    }
    auto it = results.find(f);
    if (it != results.end()) {
        // The commit comes after the descriptor is closed, and the entry goes before the handle is
        // freed, so a new handle at the same address cannot meet an old result.
        finder_commit(it->second);
        results.erase(it);
    }
    // A handle may be closed after its HostFiles is gone, and then there is no count to lower.
    if (active) --active->open_now;
    std::free(f);
}

// The run unit's table of disc names, which these tests set themselves (the
// run unit is not linked).
char floppy_name[4][NAME_FIELD];
