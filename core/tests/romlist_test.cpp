// The ROM-list loader against in-memory ROM files: checksums, interleaved and
// swapped loads, continuations and reloads, and every error path, each of
// which must leave no region allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "host/osdepend.h"

namespace {

// File contents by name, refilled by SetUp. osd_fopen copies an entry into open_files, so each
// handle has its own bytes and read position, and opening the same ROM twice starts from offset 0
// each time.
std::map<std::string, std::vector<uint8_t>> rom_files;
struct Open { std::vector<uint8_t> bytes; size_t pos = 0; };
std::map<HostFile*, Open> open_files;
// Successful opens against closes. The tests compare the two, so a path through the loader that
// leaves a file open fails even when its output is right.
int opened = 0, closed = 0;

} // namespace

// Refused opens return null before anything is counted, so a missing ROM leaves both counters
// equal. The allocated HostFile holds no data here; its address is just the key into open_files.
HostFile* osd_fopen(const char* game, const char* name, int type, int write) {
    if (type != FILETYPE_ROM || write || std::string(game) != "romtest") return nullptr;
    auto it = rom_files.find(name);
    if (it == rom_files.end()) return nullptr;
    auto* f = new HostFile{};
    open_files[f] = {it->second, 0};
    opened++;
    return f;
}
// Use of a handle after its close makes at() throw instead of reading stale data.
int osd_fread(HostFile* f, void* buf, int n) {
    Open& o = open_files.at(f);
    // A read past the end is cut to what is left: asking for 6 bytes of the 4-byte a.bin returns
    // 4, which is what the "short file" case depends on.
    size_t k = std::min(static_cast<size_t>(n), o.bytes.size() - o.pos);
    if (k) std::memcpy(buf, o.bytes.data() + o.pos, k);
    o.pos += k;
    return static_cast<int>(k);
}
// The third argument is ignored and the offset is taken from the start of the file.
int osd_fseek(HostFile* f, int offset, int) {
    open_files.at(f).pos = static_cast<size_t>(offset);
    return 0;
}
void osd_fclose(HostFile* f) {
    open_files.erase(f);
    delete f;
    closed++;
}
int osd_fwrite(HostFile*, const void*, int n) { return n; }

namespace {

class RomLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr); // the waits read EOF
        rom_files = {{"a.bin", {0x01, 0x02, 0x03, 0x04}}, {"b.bin", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}}};
        opened = closed = 0;
    }
    // A successful load leaves its regions in Machine, so they are released here before the next
    // test looks at the slots.
    void TearDown() override { free_memory_regions(); }
    // Pointer and length are both checked, since a freed slot that kept its old length would still
    // look used.
    static bool all_regions_free() {
        for (int i = 0; i < MAX_MEMORY_REGIONS; i++)
            if (Machine->memory_region[i] != nullptr || Machine->memory_region_length[i] != 0) return false;
        return true;
    }
    static std::vector<uint8_t> region(int r) {
        return std::vector<uint8_t>(Machine->memory_region[r],
                                    Machine->memory_region[r] + Machine->memory_region_length[r]);
    }
    // The list must finish with ROM_END, as only its address is passed. The capture ends before
    // the caller's checks run, so their failure messages still reach the console.
    static int run(const std::vector<RomEntry>& list, std::string* out) {
        testing::internal::CaptureStdout();
        int r = readroms(list.data(), "romtest");
        *out = testing::internal::GetCapturedStdout();
        return r;
    }
};

TEST_F(RomLists, ChecksumIsSumAndXorOfBigEndianWords) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04};
    // The high half is the sum, 0102 + 0304 = 0406, and the low half the exclusive or, 0102 ^ 0304
    // = 0206.
    EXPECT_EQ(rom_checksum(data, 4), 0x04060206u);
}

TEST_F(RomLists, LoadsPlainInterleavedSwappedAndContinuedData) {
    std::string out;
    const std::vector<RomEntry> list = {
        ROM_REGION(16),
        ROM_LOAD("a.bin", 0, 4, 0x04060206),
        ROM_LOAD("a.bin", 8, 4 | ROMFLAG_INTERLEAVE, 0x04060206),
        ROM_REGION(8),
        ROM_LOAD("b.bin", 0, 2 | ROMFLAG_SWAP, 0x10201020),
        ROM_CONTINUE(4, 4),       // read on: 30 40 50 60
        ROM_REGION(4),
        ROM_LOAD("b.bin", 0, 2, 0),
        ROM_RELOAD(2, 2),         // from the start again; only the reload counts
        ROM_END,
    };
    // b.bin's continued load: words 1020, 3040, 5060.
    const_cast<RomEntry&>(list[4]).checksum = ((0x1020 + 0x3040 + 0x5060) << 16) | (0x1020 ^ 0x3040 ^ 0x5060);
    // The two bytes are read twice but counted once, so sum and exclusive or are both 1020. The
    // index counts one entry for each macro in the list above.
    const_cast<RomEntry&>(list[7]).checksum = 0x10201020;
    EXPECT_EQ(run(list, &out), 0);
    EXPECT_EQ(out, "");
    // The interleaved load puts its four bytes at 8, 10, 12 and 14 and leaves the odd offsets
    // zero.
    EXPECT_EQ(region(0), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}));
    // The swap changes only where the bytes land, 20 before 10; the expected checksum above still
    // uses the word 1020, in file order. The continuation is not swapped.
    EXPECT_EQ(region(1), (std::vector<uint8_t>{0x20, 0x10, 0, 0, 0x30, 0x40, 0x50, 0x60}));
    // Had the reload read on instead of starting over, the last two bytes would be 30 40.
    EXPECT_EQ(region(2), (std::vector<uint8_t>{0x10, 0x20, 0x10, 0x20}));
    EXPECT_EQ(opened, closed);
}

// A wrong checksum is a warning and not a failure: the load returns 0 and keeps its region. For
// b.bin, 1020 + 3040 + 5060 = 90c0 and 1020 ^ 3040 ^ 5060 = 7000.
TEST_F(RomLists, MismatchesAreReportedOnceWithALinePerFile) {
    std::string out;
    const std::vector<RomEntry> list = {ROM_REGION(8), ROM_LOAD("a.bin", 0, 4, 0x11111111),
                                        ROM_LOAD("b.bin", 2, 6, 0x22222222), ROM_END};
    EXPECT_EQ(run(list, &out), 0);
    EXPECT_EQ(out, "The checksum of some ROMs does not match that of the ones RUVA was tested with.\n"
                   "WARNING: the game might not run correctly.\n"
                   "Name         Expected  Found\n"
                   "a.bin        11111111 04060206\n"
                   "b.bin        22222222 90c07000\n"
                   "Press return to continue\n");
    EXPECT_NE(Machine->memory_region[0], nullptr);
}

TEST_F(RomLists, ErrorsPrintTheirTextAndFreeEveryRegion) {
    struct Case {
        const char* what;
        std::vector<RomEntry> list;
        std::string out; // the start of standard output
    };
    // In "reload first" a new region separates the load from the reload, so the earlier load no
    // longer counts. In "offset wraps", FFFFFFFE + 4 is 2 in 32 bits, which a plain comparison of
    // the end with the region's 8 bytes would accept.
    const std::vector<Case> cases = {
        {"no region", {ROM_LOAD("a.bin", 0, 4, 0), ROM_END}, "Error in RomModule definition: expecting ROM_REGION\n"},
        {"continue first", {ROM_REGION(8), ROM_CONTINUE(0, 4), ROM_END},
         "Error in RomModule definition: ROM_CONTINUE not preceded by ROM_LOAD\n"},
        {"reload first", {ROM_REGION(8), ROM_LOAD("a.bin", 0, 4, 0x04060206), ROM_REGION(8), ROM_RELOAD(0, 4), ROM_END},
         "Error in RomModule definition: ROM_RELOAD not preceded by ROM_LOAD\n"},
        {"past the region", {ROM_REGION(8), ROM_LOAD("a.bin", 6, 4, 0), ROM_END},
         "Error in RomModule definition: a.bin out of memory region space\n"},
        // Interleaved, the 4 bytes reach offset 2 + 7: past the 8 bytes.
        {"interleave past the region", {ROM_REGION(8), ROM_LOAD("a.bin", 2, 4 | ROMFLAG_INTERLEAVE, 0), ROM_END},
         "Error in RomModule definition: a.bin out of memory region space\n"},
        {"offset wraps", {ROM_REGION(8), ROM_LOAD("a.bin", 0xFFFFFFFE, 4, 0), ROM_END},
         "Error in RomModule definition: a.bin out of memory region space\n"},
        {"missing file", {ROM_REGION(8), ROM_LOAD("gone%s.bin", 0, 4, 0x1234), ROM_END}, "\n"},
        {"short file", {ROM_REGION(8), ROM_LOAD("a.bin", 0, 6, 0), ROM_END}, "Unable to read ROM a.bin\n\n"},
    };
    // The cases share one fixture, so each relies on the one before having freed its regions, and
    // the counters are reset for each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        opened = closed = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.list, &out), 1);
        std::string err = testing::internal::GetCapturedStderr();
        // Only the start is compared, because some cases print more after it, such as the list of
        // required ROMs.
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        EXPECT_TRUE(all_regions_free());
        EXPECT_EQ(opened, closed);
        // The open error goes to standard error with the name printed as it stands, while the list
        // on standard output replaces %s with the game's name.
        if (std::string(c.what) == "missing file") {
            EXPECT_EQ(err, "Unable to open ROM gone%s.bin\n");
            EXPECT_NE(out.find("Press return to continue\nThis is the list of the ROMs required.\n"
                               "All the ROMs must reside in a subdirectory called \"ROMS\\romtest\".\n"
                               "Name             Size      Checksum\n"
                               "goneromtest.bin     4 bytes   00001234\n"),
                      std::string::npos)
                << out;
        }
    }
}

// Only %s is replaced; %d and %n must come out as plain text. The reload starts the size over, so
// the 4 + 6 bytes before it drop out and 2 is listed.
TEST_F(RomLists, ListingFormatsOnlyTheBaseNameAndSumsContinuations) {
    const std::vector<RomEntry> list = {ROM_REGION(64), ROM_LOAD("%d%s%n.rom", 0, 4, 0xABCD), ROM_CONTINUE(8, 6),
                                        ROM_RELOAD(16, 2), ROM_LOAD("x.rom", 32, 8, 1), ROM_END};
    testing::internal::CaptureStdout();
    printromlist(list.data(), "sys");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("%dsys%n.rom      2 bytes   0000abcd\nx.rom            8 bytes   00000001\n"), std::string::npos)
        << out;
}

TEST_F(RomLists, CoinCountersCountRisingWrites) {
    // Counts and last written values are globals, so both are cleared to make the first write of 1
    // a rise.
    std::memset(coins, 0, sizeof coins);
    std::memset(lastcoin, 0, sizeof lastcoin);
    coin_counter_w(0, 1);
    coin_counter_w(0, 1);
    EXPECT_EQ(coins[0], 1);
    coin_counter_w(0, 0);
    coin_counter_w(0, 1);
    EXPECT_EQ(coins[0], 2);
    // Counters 4 and -1 lie outside the range and must leave the others untouched.
    coin_counter_w(4, 1);
    coin_counter_w(-1, 1);
    EXPECT_EQ(coins[1] + coins[2] + coins[3], 0);
    EXPECT_EQ(find_driver(), 1);
}

TEST_F(RomLists, FreesamplesTakesMissingEntriesAndSets) {
    freesamples(nullptr);
    // Room for two pointers beyond the struct gives the set its three entries. The zeroed memory
    // leaves entry 1 null, the gap that freesamples has to skip.
    auto* set = static_cast<SampleSet*>(calloc(1, sizeof(SampleSet) + sizeof(SampleEntry*) * 2));
    set->total = 3;
    set->sample[0] = static_cast<SampleEntry*>(calloc(1, sizeof(SampleEntry)));
    set->sample[2] = static_cast<SampleEntry*>(calloc(1, sizeof(SampleEntry)));
    freesamples(set); // the sanitizer build sees any leak
}

} // namespace
