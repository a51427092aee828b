// kivo-bench wd179x [--smoke]: the disc controller on a 40-track image served
// from memory. Prints Read Track builds per second, then, last, sectors read
// per second through the register handlers as a polling DOS reads them: a
// command, then for each byte two status reads and one data read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chips/wd179x.h"
#include "core/driver.h"
#include "host/osdepend.h"

namespace {

// Builds a patterned disc image in memory, puts it in drive 0 and times two loops on it, one
// building whole tracks and one reading sectors byte by byte. Bytes from both go into one sum,
// printed at the end so that the reads have a visible result. The controller is initialised and
// given its image and geometry before the first command.
constexpr int TRACKS = 40, SECTORS = 18, LENGTH = 256;

HostFile* memory_image() {
    const int size = TRACKS * SECTORS * LENGTH;
    auto* f = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
    auto* data = static_cast<unsigned char*>(std::malloc(size));
    if (!f || !data) {
        std::free(f);
        std::free(data);
        return nullptr;
    }
    // The shift term sets sectors apart: at i = 512 the value is 3584 + 2, whose low eight bits
    // are 2, so the third sector starts with 2.
    for (int i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    f->kind = HOSTFILE_MEMORY;
    f->data = data;
    f->length = size;
    return f;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int bench_wd179x(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const double min_seconds = smoke ? 0.05 : 2.0;
    HostFile* f = memory_image();
    if (!f) {
        std::fprintf(stderr, "wd179x: no memory for the image\n");
        return 1;
    }
    static const char name[] = "bench.dsk";
    wd179x_init(1);
    wd179x_use_image(0, name, f);
    wd179x_select_drive(0, 0, nullptr, name);
    wd179x_set_geometry(0, TRACKS, 1, SECTORS, LENGTH, 0, 0);

    long tracks = 0;
    unsigned check = 0;
    auto start = std::chrono::steady_clock::now();
    double track_seconds = 0;
    do {
        // Reading the clock once per 100 commands keeps its cost out of the rate.
        for (int i = 0; i < 100; ++i, ++tracks) {
            wd179x_track_w(0, static_cast<int>(tracks % TRACKS));
            wd179x_sector_w(0, 0);
            wd179x_command_w(0, 0xE0);
            // One byte is sampled straight from the buffer, then Force Interrupt (0xD0) ends the
            // command, so no byte-by-byte transfer is timed.
            check += wd179x_drive(0)->buffer[6000];
            wd179x_command_w(0, 0xD0);
        }
    } while ((track_seconds = seconds_since(start)) < min_seconds);

    long sectors = 0;
    start = std::chrono::steady_clock::now();
    double sector_seconds = 0;
    do {
        for (int i = 0; i < 100; ++i, ++sectors) {
            // Sectors count from 0 and the walk wraps after 720: count 725 gives track 40 % 40 =
            // 0, sector 5.
            wd179x_track_w(0, static_cast<int>((sectors / SECTORS) % TRACKS));
            wd179x_sector_w(0, static_cast<int>(sectors % SECTORS));
            wd179x_command_w(0, 0x80);
            for (int b = 0; b < LENGTH; ++b) {
                wd179x_status_r();
                wd179x_status_r();
                check += static_cast<unsigned>(wd179x_data_r());
            }
        }
    } while ((sector_seconds = seconds_since(start)) < min_seconds);
    // Bits 2 to 4 are lost data, CRC error and record not found, taken before the drive is
    // stopped.
    const bool failed = (wd179x_drive(0)->status & 0x1C) != 0;
    wd179x_stop_drive();
    wd179x_init(0);
    if (failed) {
        std::fprintf(stderr, "wd179x: a read failed\n");
        return 1;
    }
    std::printf("wd179x_check %u sum\n", check);
    std::printf("wd179x_read_track %.0f tracks/s\n", tracks / track_seconds);
    std::printf("wd179x_read_sector %.0f sectors/s\n", sectors / sector_seconds);
    return 0;
}
