// Writes that the file system refuses, under a file-size limit in a child
// process: the host's write call gives back the short count, and the disc
// controller turns it into lost data with the image's bytes unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "chips/wd179x.h"
#include "core/driver.h"
#include "host/hostrecords.h"
#include "host/osdepend.h"
#include "platform/ppcrt.h"

namespace {

constexpr int TRACKS = 40, SPT = 18, SECLEN = 256;
constexpr long IMAGE = long{TRACKS} * SPT * SECLEN;
constexpr long sector_at(int t, int s) { return (long{t} * SPT + s) * SECLEN; }
// Track 39 sector 0 lies below the limit, sector 1 straddles it, sector 2 is past it.
constexpr long LIMIT = sector_at(39, 1) + 100;

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int written_through_controller(int sector) {
    wd179x_data_w(0, 39);
    wd179x_command_w(0, 0x10); // seek
    while (wd179x_status_r() & WD179X_BUSY) {
    }
    wd179x_sector_w(0, sector);
    wd179x_command_w(0, 0xA0); // write sector
    for (int guard = 0; guard < 100000; ++guard) {
        const int s = wd179x_status_r();
        if (s & WD179X_DRQ)
            wd179x_data_w(0, 0xAB);
        else if (!(s & WD179X_BUSY))
            return s;
    }
    return -1;
}

struct Seen {
    int below, past; // controller status after each write
    int straddling;  // osd_fwrite's count for a sector across the limit
};

TEST(HostWrites, AWriteTheFileSystemRefusesComesBackShortAndTheDiscShowsLostData) {
    char path[] = "/tmp/kivo-disc-XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    std::vector<uint8_t> image(IMAGE);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    ASSERT_EQ(write(made, image.data(), image.size()), static_cast<ssize_t>(image.size()));
    close(made);

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without the signal ignored the limit kills the child instead of
        // failing the write with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(LIMIT), static_cast<rlim_t>(LIMIT)};
        HostFile file{};
        file.kind = HOSTFILE_PLAIN;
        file.handle = ppc_register_fd(open(path, O_RDWR));
        static SystemDriver game{};
        game.name = "trs80";
        Machine->gamedrv = &game;
        wd179x_init(1);
        wd179x_use_image(0, "a.dsk", &file);
        wd179x_select_drive(0, 0, nullptr, "a.dsk");
        wd179x_set_geometry(0, TRACKS, 1, SPT, SECLEN, 0, 0);
        Seen seen{-2, -2, -2};
        if (file.handle && setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            seen.below = written_through_controller(0);
            seen.past = written_through_controller(2);
            const std::vector<uint8_t> ones(SECLEN, 0x11);
            if (osd_fseek(&file, static_cast<int>(sector_at(39, 1)), 0) == 0)
                seen.straddling = osd_fwrite(&file, ones.data(), SECLEN);
        }
        const bool sent = write(channel[1], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Seen seen{};
    const ssize_t got = read(channel[0], &seen, sizeof seen);
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof seen));

    EXPECT_EQ(seen.below, 0) << "a sector below the limit is written";
    EXPECT_EQ(seen.past, WD179X_LOST_DATA) << "a write that fails is lost data";
    EXPECT_EQ(seen.straddling, 100) << "the bytes that went, not the sector";
    std::vector<uint8_t> want = image;
    std::fill(want.begin() + sector_at(39, 0), want.begin() + sector_at(39, 1), 0xAB);
    std::fill(want.begin() + sector_at(39, 1), want.begin() + LIMIT, 0x11);
    EXPECT_EQ(read_all(path), want) << "past the limit the image keeps its bytes";
    unlink(path);
}

} // namespace
