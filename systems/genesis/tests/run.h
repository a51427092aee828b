// Whole headless runs of the kivo program on the Megadrive, and readers of
// what they write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "systems/tests/run_media.h"

namespace gentest {

using runmedia::Picture;
using runmedia::read_file;
using runmedia::read_png;
using runmedia::read_wav; // 16-bit mono samples of a --wav file

void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// A path in the running test's own scratch directory.
std::string scratch(const std::string& name);
// Runs `kivo --headless` with fresh settings and the four page keys on
// `image` (none when empty); returns its exit status, its output in `log`.
int run_kivo(const std::string& args, const std::string& image, std::string* log = nullptr);

} // namespace gentest
