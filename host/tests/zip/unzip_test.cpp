// The archive reader against archives written by zipfile and then damaged
// field by field (make_fixtures.py). Every case compares what the reader
// printed on stdout byte for byte.
#include "host/unzip.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

// What one call to the reader left behind: its text on stdout, its return value and both out
// parameters. After a result of 0 the test owns data and frees it; after a refusal data must still
// be the marker address below, which must not be freed.
struct Loaded {
    std::string out;
    int result;
    unsigned char* data;
    int length;
};

// The address of this byte is put in the out parameter before each load. A null start value could
// not tell a reader that left the pointer alone from one that cleared it.
unsigned char untouched_byte;
unsigned char* const kUntouchedData = &untouched_byte;
// Negative, so no successful load can produce it: a member's length runs from 0 to 64 MiB.
constexpr int kUntouchedLength = -12345;

// The same string is handed to the reader and put in place of %P, so a path printed by the reader
// can match byte for byte.
std::string fixture(const char* archive) {
    return std::string(ZIP_FIXTURES) + "/" + archive;
}

// Runs the reader with stdout sent to a temporary file.
Loaded load(const std::string& path, const char* name) {
    // Text already waiting in stdio's buffer would otherwise be flushed into the capture file and
    // be taken for the reader's output.
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    if (!capture) std::abort();
    // A second descriptor keeps the real stdout open, because the dup2 that follows closes the one
    // it replaces.
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);

    Loaded r{"", 0, kUntouchedData, kUntouchedLength};
    r.result = load_zipped_file(path.c_str(), name, &r.data, &r.length);

    // The reader's text may still be in the buffer. Flushing after descriptor 1 is restored would
    // send it to the real stdout and leave r.out short.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares its file offset with capture, so after the writes the
    // position is at the end and a read would find nothing.
    std::rewind(capture);
    char chunk[512];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, capture)) > 0) r.out.append(chunk, n);
    std::fclose(capture);
    return r;
}

// One row of the table. A row that expects a refusal fills length and crc with 0, and the test
// does not look at them.
struct Case {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* id;
    const char* archive;
    const char* wanted;
    const char* out;  // "%P" stands for the archive's path
    // 0 for a load, -1 for a refusal by the reader's own checks, or the zlib code when decoding
    // fails: -3 is Z_DATA_ERROR.
    int result;
    int length;       // on success
    uLong crc;        // on success
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would show the row as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.archive << " " << c.wanted; }

// Two layers speak here: the search for the record prints the first line, and load_zipped_file
// adds the second when that step fails.
const char kNoEcd[] =
    "Error in zipfile: couldn't find 'end of central dir' signature\n"
    "Error reading 'end of central directory'\n";
// Also the answer to an archive whose end record counts no entries, as the no_entries row shows.
const char kSpans[] = "Unsupported zipfile: zipfile cannot span disks\n";
// The first message has no newline in the reader, so the second follows on the same line. The
// missing break is part of the expected bytes.
const char kShortLocal[] =
    "Error in zipfile: couldn't read 30 bytes from local file header"
    "Error reading 'local file header'\n";

constexpr int kRomLen = 1024;
constexpr uLong kRomCrc = 0xb70b4c26;
constexpr int kGameLen = 4600;
constexpr uLong kGameCrc = 0xda83043c;

// Since out is the whole transcript, a row can succeed and still expect text: a rejected entry is
// reported before a later one is loaded. The comment rows sit on both sides of a limit: the reader
// searches the last 4096 bytes for a 22-byte record, so a comment of 4074 bytes puts the signature
// at index 0 and one of 4075 pushes it out. The 32-character name is tried on nosuch.zip to show
// that the name is checked before the archive is opened.
const Case kCases[] = {
    // Lookup: case, directory prefix, exact full path, boundaries of the name rule.
    {"stored_lower_case", "good.zip", "rom.bin", "", 0, kRomLen, kRomCrc},
    {"deflated", "good.zip", "Game.Dat", "", 0, kGameLen, kGameCrc},
    {"last_component", "good.zip", "mixedcase.rom", "", 0, 3000, 0x617c57fb},
    {"full_path", "good.zip", "SUB/dir/MixedCase.rom", "", 0, 3000, 0x617c57fb},
    {"empty_stored", "good.zip", "empty.bin", "", 0, 0, 0},
    {"empty_deflated", "good.zip", "emptyd.bin", "", 0, 0, 0},
    {"name_of_31", "good.zip", "abcdefghijklmnopqrstuvwxyz01234", "", 0, 30, 0xf214bf7c},
    {"partial_path", "good.zip", "dir/mixedcase.rom",
     "Could not find DIR/MIXEDCASE.ROM in zipfile %P\n", -1, 0, 0},
    {"directory_entry", "good.zip", "folder", "Could not find FOLDER in zipfile %P\n", -1, 0, 0},
    {"prefix_only", "good.zip", "prefix", "Could not find PREFIX in zipfile %P\n", -1, 0, 0},
    {"name_of_32", "nosuch.zip", "abcdefghijklmnopqrstuvwxyz012345",
     "Error in zipfile: file name abcdefghijklmnopqrstuvwxyz012345 too long\n", -1, 0, 0},
    {"no_archive", "nosuch.zip", "rom.bin", "Could not open zipfile %P\n", -1, 0, 0},

    // The end record.
    {"shorter_than_record", "tiny.zip", "rom.bin", kNoEcd, -1, 0, 0},
    {"no_entries", "empty.zip", "rom.bin", kSpans, -1, 0, 0},
    {"other_disk", "spanned.zip", "rom.bin", kSpans, -1, 0, 0},
    {"comment_4074", "comment4074.zip", "rom.bin", "", 0, kRomLen, kRomCrc},
    {"comment_4075", "comment4075.zip", "rom.bin", kNoEcd, -1, 0, 0},
    {"comment_length_lies", "comment-lies.zip", "rom.bin", "", 0, kRomLen, kRomCrc},
    {"forged_end_record", "comment-forged.zip", "rom.bin",
     "Error in zipfile: couldn't read 46 bytes from central directory\n", -1, 0, 0},

    // A rejected entry is reported and the next one named so is taken.
    {"method_6", "method6.zip", "rom.bin",
     "Error in zipfile: compression method for file ROM.BIN unsupported.\n"
     "Method: $0006  must be $0000 (Stored) or $0008 (Deflated)\n",
     0, kGameLen, kGameCrc},
    {"version_too_new", "version.zip", "rom.bin",
     "Error in zipfile: version for file ROM.BIN too new.\n"
     "Version: $2d must be $14 or less\n",
     0, kGameLen, kGameCrc},
    {"os_byte", "os.zip", "rom.bin",
     "Error in zipfile: OS for file ROM.BIN not supported.\n"
     "OS: $03 must be $00\n",
     0, kGameLen, kGameCrc},
    {"member_disk", "disk.zip", "rom.bin", "Error in zipfile: zipfile cannot span disks\n", 0,
     kGameLen, kGameCrc},
    {"method_6_only", "method6-only.zip", "rom.bin",
     "Error in zipfile: compression method for file ROM.BIN unsupported.\n"
     "Method: $0006  must be $0000 (Stored) or $0008 (Deflated)\n"
     "Could not find ROM.BIN in zipfile %P\n",
     -1, 0, 0},

    // The local header decides method and sizes.
    {"local_method", "local-method.zip", "game.dat",
     "Error in zipfile: compression method for file GAME.DAT unsupported.\n"
     "Method: $000c  must be $0000 (Stored) or $0008 (Deflated)\n",
     -1, 0, 0},
    {"size_4g", "size-4g.zip", "game.dat", "Error in zipfile: file GAME.DAT too large\n", -1, 0, 0},
    {"size_64m_plus_1", "size-64m1.zip", "game.dat", "Error in zipfile: file GAME.DAT too large\n",
     -1, 0, 0},
    {"stored_sizes_differ", "stored-differ.zip", "rom.bin",
     "Error in zipfile: sizes of stored file ROM.BIN differ\n", -1, 0, 0},
    {"stored_past_end", "stored-past-end.zip", "rom.bin",
     "Error in zipfile: couldn't read 1048576 bytes of compressed data\n"
     "Couldn't extract uncompressed file\n",
     -1, 0, 0},
    {"deflated_past_end", "deflated-past-end.zip", "game.dat",
     "Error in zipfile: couldn't read 1048576 bytes of compressed data\n"
     "Could not create input buffer\n",
     -1, 0, 0},
    {"deflate_stream_short", "deflated-short.zip", "game.dat",
     "Error inflating compressed file: -3", -3, 0, 0},
    {"deflate_beyond_size", "deflated-long.zip", "game.dat",
     "Error inflating compressed file: -3", -3, 0, 0},
    {"deflate_under_size", "deflated-under.zip", "game.dat",
     "Error inflating compressed file: -3", -3, 0, 0},
    {"deflate_corrupt", "deflated-corrupt.zip", "game.dat",
     "Error inflating compressed file: -3", -3, 0, 0},
    {"data_descriptor_stored", "descriptor.zip", "rom.bin", "", 0, kRomLen, kRomCrc},
    {"data_descriptor_deflated", "descriptor.zip", "game.dat", "", 0, kGameLen, kGameCrc},

    // Offsets and lengths that leave the bytes they point into.
    {"directory_past_end", "cd-past-end.zip", "rom.bin",
     "Error in zipfile: couldn't read 53 bytes from central directory\n", -1, 0, 0},
    {"local_past_end", "local-past-end.zip", "rom.bin", kShortLocal, -1, 0, 0},
    {"local_near_end", "local-near-end.zip", "rom.bin", kShortLocal, -1, 0, 0},
    {"name_past_directory", "name-past-cd.zip", "rom.bin",
     "Could not find ROM.BIN in zipfile %P\n", -1, 0, 0},
    {"entries_65535_in_100_bytes", "many-entries.zip", "rom.bin",
     "Could not find ROM.BIN in zipfile %P\n", -1, 0, 0},
    {"last_whole_entry_in_4096", "big-cd.zip", "f042.bin", "", 0, 1, 0x8cdc1683},
    {"entry_across_4096", "big-cd.zip", "f043.bin", "Could not find F043.BIN in zipfile %P\n", -1,
     0, 0},
    {"entry_name_over_254", "long-entry.zip", "rom.bin", "Could not find ROM.BIN in zipfile %P\n",
     -1, 0, 0},
};

class Archive : public testing::TestWithParam<Case> {};

TEST_P(Archive, LoadsOrRefuses) {
    const Case& c = GetParam();
    std::string path = fixture(c.archive);
    std::string want = c.out;
    // Only the first %P is replaced, so a row can name the path once. Text without it is compared
    // as it stands.
    if (auto at = want.find("%P"); at != std::string::npos) want.replace(at, 2, path);

    Loaded r = load(path, c.wanted);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.result, c.result);
    // The pointer checks are ASSERTs because the lines after them read and free the block. The
    // null check also matters for empty members: crc32 of a null pointer is 0, which is just what
    // their rows expect.
    if (c.result == 0) {
        ASSERT_NE(r.data, kUntouchedData);
        ASSERT_NE(r.data, nullptr);
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(crc32(0, r.data, uInt(r.length)), c.crc);
        std::free(r.data);
    } else {
        // A refusal must leave both out parameters as they were, so that a caller can't mistake a
        // half-finished load for a block to free.
        EXPECT_EQ(r.data, kUntouchedData);
        EXPECT_EQ(r.length, kUntouchedLength);
    }
}

// The lambda names each test after its row, as in Zip/Archive.LoadsOrRefuses/method_6, so a single
// row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Zip, Archive, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.id; });

// A directory is no archive, whatever the file system answers for its length.
TEST(ZipPath, DirectoryIsRefused) {
    // Which check refuses depends on the file system, so only a nonzero result and some message
    // are required, along with untouched out parameters.
    Loaded r = load(ZIP_FIXTURES, "rom.bin");
    EXPECT_NE(r.result, 0);
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.data, kUntouchedData);
    EXPECT_EQ(r.length, kUntouchedLength);
}

// The decoder's hook has nowhere to write outside a load.
TEST(ZipFlush, RefusedOutsideLoad) {
    // No load is running, so the output block has no data pointer and the hook returns before it
    // copies a byte.
    const unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_NE(inflate_FLUSH(bytes, sizeof bytes), 0);
}

}  // namespace
