// The host's file functions for tests, over files served from memory: each
// open gets its own copy, read-only, and the opens not yet closed are counted.
// The test's own osd_fopen decides what may be opened and calls open_served.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/osdepend.h"

namespace servedfiles {

// The files by name; cleared by unserve_all.
std::map<std::string, std::vector<uint8_t>>& served();
void serve(const std::string& name, const std::vector<uint8_t>& bytes);
void unserve_all();
int open_files(); // opened and not yet closed

// A copy of the file served as `name` to be read through osd_fread and given
// back with osd_fclose, or NULL when none is.
HostFile* open_served(const char* name);

} // namespace servedfiles
