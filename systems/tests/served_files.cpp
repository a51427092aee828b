/*
 * Stands in for the host's file layer with a map from names to bytes. open_served copies an entry
 * into a new HostFile, osd_fread and osd_fseek move only that handle's position, and osd_fclose
 * frees it. The open count goes up in the one and down in the other, so a test can detect a handle
 * left open.
 */
#include "systems/tests/served_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace servedfiles {

namespace {

int opened;

} // namespace

std::map<std::string, std::vector<uint8_t>>& served() {
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}
void serve(const std::string& name, const std::vector<uint8_t>& bytes) { served()[name] = bytes; }
void unserve_all() { served().clear(); }
int open_files() { return opened; }

// Since the handle owns its copy, serving the name again or clearing the map leaves open files as
// they were.
HostFile* open_served(const char* name) {
    auto it = served().find(name);
    if (it == served().end()) return nullptr;
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    f->kind = HOSTFILE_MEMORY;
    f->length = static_cast<int32_t>(it->second.size());
    // The extra byte keeps the request above zero for an empty file, where malloc may return null.
    f->data = static_cast<unsigned char*>(std::malloc(it->second.size() + 1));
    if (!it->second.empty()) std::memcpy(f->data, it->second.data(), it->second.size());
    opened++;
    return f;
}

} // namespace servedfiles

int osd_fread(HostFile* f, void* buffer, int length) {
    if (length < 1 || f->position >= f->length) return 0;
    const int n = std::min(length, f->length - f->position);
    std::memcpy(buffer, f->data + f->position, static_cast<size_t>(n));
    f->position += n;
    return n;
}

// A place past the end is accepted, and osd_fread then returns 0; one before the start is refused
// and the position stays. A whence other than 0 or 1 counts from the end.
int osd_fseek(HostFile* f, int offset, int whence) {
    const int base = whence == 0 ? 0 : whence == 1 ? f->position : f->length;
    if (base + offset < 0) return -1;
    f->position = base + offset;
    return 0;
}

void osd_fclose(HostFile* f) {
    if (f == nullptr) return;
    std::free(f->data);
    std::free(f);
    servedfiles::opened--;
}
