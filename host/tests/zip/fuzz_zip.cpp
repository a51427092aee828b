// libFuzzer entry for the archive reader: each input is written to a file in
// memory-backed storage and two members are asked for, one usually stored
// and one usually deflated in the seed archives.
#include "host/unzip.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string archive_path;
volatile unsigned sink;  // keeps the read of each loaded block

void remove_archive() { std::remove(archive_path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is reported on stdout; the fuzzer itself reports on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    archive_path = std::string(dir ? dir : "/tmp") + "/fuzz_zip." + std::to_string(getpid()) +
                   ".zip";
    std::atexit(remove_archive);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(archive_path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    for (const char* name : {"rom.bin", "game.dat"}) {
        unsigned char* buf = nullptr;
        int length = -1;
        if (load_zipped_file(archive_path.c_str(), name, &buf, &length) != 0) {
            if (buf != nullptr || length != -1) std::abort();  // a refusal must leave both alone
            continue;
        }
        if (!buf || length < 0 || length > (64 << 20)) std::abort();
        // Touch the whole block so that the sanitizer checks its extent.
        unsigned sum = 0;
        for (int i = 0; i < length; ++i) sum += buf[i];
        sink = sum;
        std::free(buf);
    }
    return 0;
}
