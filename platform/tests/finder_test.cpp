// The host's file finder: which file each request opens, and that no name
// from the emulator opens anything outside the configured directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/hostrecords.h"
#include "platform/finder.h"
#include "platform/tests/zipfixture.h"

namespace fs = std::filesystem;

namespace {

// Makes the missing parent directories first, since an ofstream makes none, and replaces a file
// that exists. The stream is a temporary, so the data is flushed and the file closed before put
// returns.
void put(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// A file that is missing or cannot be opened reads as an empty string, so tests that care about
// existence ask fs::exists as well.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads from the descriptor's current offset to the end and leaves it open there; the caller
// closes it. A read error ends the loop just as the end of the file does.
std::string read_fd(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

// Gives each test its own directory tree and a FinderConfig that points into it. The open helper
// reads config at the time of the call, so a test may change paths or aliases between requests.
struct Finder : testing::Test {
    fs::path root;
    FinderConfig config;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kivo-finder-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // Lies beside R, D and user and is named by no alias, so a request that climbs out with
        // ".." would find a real file here. Without it, such a request would fail merely because
        // nothing was there.
        put(root / "secret.rom", "outside");
        put(root / "R" / "coleco" / "font.bin", "font");
        put(root / "R" / "coleco" / "ctl_.bin", "control");
        put(root / "R" / "bios.rom", "bios");
        // Both spellings exist so that the answer shows which one was used: a request for
        // ".hidden" must give "was dotted", the text of _hidden.
        put(root / "R" / "_hidden", "was dotted");
        put(root / "R" / ".hidden", "dotted");
        // The names are in upper case and one has a directory, so a request for "inner.bin"
        // matches only if case and the leading path are ignored.
        put(root / "R" / "coleco.zip", stored_zip({{"COLECO.ROM", "bios in zip"}, {"sub/INNER.BIN", "inner"}}));
        fs::create_directories(root / "R" / "coleco" / "dir.rom");
        // A plain blocking open of a FIFO for reading waits until a writer comes, so a finder that
        // opened it carelessly would hang the test instead of failing it.
        ASSERT_EQ(mkfifo((root / "R" / "coleco" / "fifo").c_str(), 0644), 0);
        put(root / "D" / "coleco" / "disk.dsk", std::string(4096, 'd'));
        put(root / "D" / "cfg" / "coleco.cfg", "old settings");
        put(root / "user" / "my image file.rom", "user image");
        put(root / "user" / "rec.inp", "old log");
        config.rompaths = {(root / "R").string()};
        config.datadir = (root / "D").string();
        config.systems = {"nes", "coleco", "genesis", "trs80", "trs80_m3", "cgenie"};
        // An alias pairs the short name the emulator asks for with the host path it stands for.
        // The real name here has spaces and 17 characters, one more than the 16-byte request field
        // holds.
        config.image = {"IMAGE.rom", (root / "user" / "my image file.rom").string(), "", false};
        config.record = {"rec.inp", (root / "user" / "rec.inp").string(), "", false};
    }
    // Google Test calls this even when an ASSERT has left the test body early, so the tree is
    // removed after failures too.
    void TearDown() override { fs::remove_all(root); }

    // Zero-fills both fields, so "coleco" arrives as six letters and ten NULs, while a name of 16
    // characters or more fills its field and has no NUL. For a result of kind 1 the caller closes
    // fd and then calls finder_commit.
    FinderResult open(const char* game, const char* name, int mode, int type) {
        char g[16] = {}, n[16] = {};
        // The fields as the emulator sends them: at most 16 bytes, maybe no NUL.
        std::memcpy(g, game, std::min(std::strlen(game), sizeof g));
        std::memcpy(n, name, std::min(std::strlen(name), sizeof n));
        return finder_open(config, g, n, mode, type);
    }
};

struct Row {
    int type;
    int mode;
    const char* game;
    const char* name;
    // 1 means an open descriptor in fd; 2 means that zip_path names an archive and fd stays -1.
    int kind;           // 0 refused
    const char* opened; // relative to the fixture root
    const char* data;   // first bytes read back (kind 1)
};

// The rows run in order on one tree, so a row that changed a file would be seen by those after it.
// Mode 1005 opens an existing file for reading and 1006 asks for writing; the type decides which
// directories and aliases count.
TEST_F(Finder, OpensWhatEachRequestNamesAndNothingOutside) {
    const Row rows[] = {
        {6, 1005, "coleco", "FONT.BIN", 1, "R/coleco/font.bin", "font"},
        {6, 1005, "coleco", "bios.rom", 1, "R/bios.rom", "bios"},
        {6, 1005, "coleco", "COLECO.ROM", 2, "R/coleco.zip", nullptr},
        {6, 1005, "coleco", "inner.bin", 2, "R/coleco.zip", nullptr}, // last component, any case
        {6, 1005, "coleco", "IMAGE.rom", 1, "user/my image file.rom", "user image"},
        {1, 1005, "coleco", "font.bin", 1, "R/coleco/font.bin", "font"},
        {6, 1006, "coleco", "bios.rom", 0, nullptr, nullptr}, // images are never written
        {6, 1005, "coleco", "../secret.rom", 0, nullptr, nullptr},
        {6, 1005, "coleco", "..\\secret.rom", 0, nullptr, nullptr},
        {6, 1005, "coleco", "/tmp/secret", 0, nullptr, nullptr},
        {6, 1005, "coleco", "..", 0, nullptr, nullptr},
        {6, 1005, "coleco", ".hidden", 1, "R/_hidden", "was dotted"},
        {6, 1005, "coleco", "ctl\x01.bin", 1, "R/coleco/ctl_.bin", "control"},
        {6, 1005, "coleco", "", 0, nullptr, nullptr},
        {6, 1005, "coleco", "fifo", 0, nullptr, nullptr}, // not a regular file, and no hang
        {6, 1005, "coleco", "dir.rom", 0, nullptr, nullptr},
        {6, 1005, "nosuch", "font.bin", 0, nullptr, nullptr},
        {6, 1005, "../R/coleco", "font.bin", 0, nullptr, nullptr},
        {6, 1005, "", "bios.rom", 0, nullptr, nullptr},
        {6, 1007, "coleco", "font.bin", 0, nullptr, nullptr},
        {3, 1005, "coleco", "font.bin", 0, nullptr, nullptr},
        {7, 1005, "coleco", "disk.dsk", 1, "D/coleco/disk.dsk", "dddd"},
        {7, 1005, "coleco", "font.bin", 1, "R/coleco/font.bin", "font"},
        {7, 1006, "coleco", "DISK.DSK", 1, "D/coleco/disk.dsk", "dddd"},
        {7, 1006, "coleco", "nodisk.dsk", 0, nullptr, nullptr}, // a missing disc is not made
        {7, 1006, "coleco", "../x.dsk", 0, nullptr, nullptr},
        {4, 1005, "coleco", "", 1, "D/cfg/coleco.cfg", "old settings"},
        {4, 1005, "nes", "", 0, nullptr, nullptr},
        {5, 1006, "coleco", "rec.inp", 1, "user/rec.inp", ""}, // created or truncated
        {5, 1005, "coleco", "rec.inp", 0, nullptr, nullptr},   // no playback named
        {5, 1006, "coleco", "other.inp", 0, nullptr, nullptr},
        {2, 1005, "coleco", "font.bin", 1, "R/coleco/font.bin", "font"},
        {2, 1005, "coleco", "bios.rom", 0, nullptr, nullptr}, // samples only under the system
        {2, 1005, "coleco", "COLECO.ROM", 2, "R/coleco.zip", nullptr},
        {2, 1006, "coleco", "font.bin", 0, nullptr, nullptr},
    };
    for (const Row& r : rows) {
        // Names the row in each failure message, as the assertions below are shared by all rows.
        SCOPED_TRACE(std::string("type ") + std::to_string(r.type) + " " + std::to_string(r.mode) + " " +
                     r.game + "/" + r.name);
        FinderResult got = open(r.game, r.name, r.mode, r.type);
        // Stops the whole test on a wrong kind, because the checks that follow use fd or zip_path
        // according to it.
        ASSERT_EQ(got.kind, r.kind) << got.why;
        if (r.kind == 0) {
            EXPECT_EQ(got.fd, -1);
            continue;
        }
        EXPECT_EQ(fs::path(got.opened), root / r.opened);
        // Here the archive is the answer, not the member: both opened and zip_path name it, and
        // there is no descriptor to read or close.
        if (r.kind == 2) {
            EXPECT_EQ(got.zip_path, (root / r.opened).string());
            EXPECT_EQ(got.fd, -1);
            continue;
        }
        ASSERT_GE(got.fd, 0);
        // Type 7 is read back even in mode 1006, since a disc opened for writing must keep its
        // contents and stay readable. The recording row is left out: it was opened for writing
        // only. Comparing a prefix lets "dddd" stand for the 4096-byte disc.
        if (r.mode == 1005 || r.type == 7) {
            std::string head = read_fd(got.fd).substr(0, std::strlen(r.data));
            EXPECT_EQ(head, r.data);
        }
        // The descriptor must not leak into a program started later by exec.
        int flags = fcntl(got.fd, F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC);
        close(got.fd);
        // The commit comes after the close, and must also succeed for files that were only read.
        EXPECT_TRUE(finder_commit(got));
    }
    // Row by row only the answers were checked; this shows that the refused paths and the disc
    // opened in mode 1006 left the files as they were.
    EXPECT_EQ(contents(root / "secret.rom"), "outside");
    EXPECT_EQ(contents(root / "D" / "coleco" / "disk.dsk"), std::string(4096, 'd'));
}

TEST_F(Finder, ADiscImageOpenedForWritingKeepsEveryByte) {
    std::string image(4096, '\0');
    // Since 7 is odd, the values repeat only after 256 bytes, so a lost, shifted or zeroed stretch
    // shows up in the comparison.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 + 3);
    put(root / "D" / "coleco" / "disk.dsk", image);
    FinderResult got = open("coleco", "disk.dsk", MODE_NEWFILE, FILETYPE_DRIVE_IMAGE);
    ASSERT_EQ(got.kind, 1);
    // Writes six bytes at offset 2048, in the middle of the 4096. The bytes before it reveal a
    // truncation at open, those after it a file cut off at the last write.
    ASSERT_EQ(lseek(got.fd, 0x800, SEEK_SET), 0x800);
    ASSERT_EQ(write(got.fd, "SECTOR", 6), 6);
    close(got.fd);
    EXPECT_TRUE(finder_commit(got));
    image.replace(0x800, 6, "SECTOR");
    EXPECT_EQ(contents(root / "D" / "coleco" / "disk.dsk"), image);
}

// Goes through write, close and commit, and looks at the target before and after the commit. It is
// finder_commit, not closing the descriptor, that puts the new contents in place.
TEST_F(Finder, SettingsAndRecordingsAreReplacedAtClose) {
    const struct {
        int type;
        const char* name;
        const char* file;
        // Null when no file exists beforehand. A missing .cas is then created, unlike the missing
        // nodisk.dsk of the earlier test, which has the same type and is refused.
        const char* old_data;
    } cases[] = {
        {FILETYPE_INPUT_SETTINGS, "", "D/cfg/coleco.cfg", "old settings"},
        {FILETYPE_DRIVE_IMAGE, "GAME  .cas", "D/coleco/GAME  .cas", nullptr},
        {FILETYPE_DRIVE_IMAGE, "basic1.cas", "D/coleco/BASIC1.CAS", "old tape"},
    };
    // Stored in upper case but requested as "basic1.cas": the replacement must land on this
    // existing name.
    put(root / "D" / "coleco" / "BASIC1.CAS", "old tape");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        FinderResult got = open("coleco", c.name, MODE_NEWFILE, c.type);
        ASSERT_EQ(got.kind, 1) << got.why;
        ASSERT_EQ(write(got.fd, "new", 3), 3);
        close(got.fd);
        // The descriptor is already closed here but not committed, so the target must still be the
        // old file, or still be absent.
        if (c.old_data)
            EXPECT_EQ(contents(root / c.file), c.old_data) << "the old file stays whole until the close";
        else
            EXPECT_FALSE(fs::exists(root / c.file));
        EXPECT_TRUE(finder_commit(got));
        EXPECT_EQ(contents(root / c.file), "new");
    }
    // No temporary file may be left in either directory once the commits are done.
    for (const auto& dir : {root / "D" / "cfg", root / "D" / "coleco"})
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(Finder, NamesMatchIgnoringCaseWithAnExactMatchFirst) {
    // Needs a file system that tells case apart, or the first two files would be one. This root
    // replaces R in the search path, so nothing there can answer.
    fs::path r2 = root / "R2";
    put(r2 / "coleco" / "coleco.rom", "lower");
    put(r2 / "coleco" / "COLECO.rom", "mixed");
    put(r2 / "coleco" / "Font.Bin", "font");
    config.rompaths = {r2.string()};
    const struct {
        const char* name;
        const char* data;
    } cases[] = {{"coleco.rom", "lower"}, {"COLECO.rom", "mixed"}, {"COLECO.ROM", "mixed"}, {"FONT.BIN", "font"}};
    // "COLECO.ROM" equals neither stored name but matches both when case is ignored; the expected
    // answer is COLECO.rom, which sorts first by byte value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinderResult got = open("coleco", c.name, MODE_OLDFILE, FILETYPE_IMAGE);
        ASSERT_EQ(got.kind, 1);
        EXPECT_EQ(read_fd(got.fd), c.data);
        close(got.fd);
    }
    // With that file gone, the same request must fall to the remaining coleco.rom, so an earlier
    // answer may not be remembered.
    fs::remove(r2 / "coleco" / "COLECO.rom");
    FinderResult got = open("coleco", "COLECO.ROM", MODE_OLDFILE, FILETYPE_IMAGE);
    ASSERT_EQ(got.kind, 1);
    EXPECT_EQ(read_fd(got.fd), "lower");
    close(got.fd);
}

// A plain name of up to 15 characters stays, which leaves room for a NUL in a 16-byte field:
// "fifteen_chars.c" has 15 and is kept, "exactly16chars.r" has 16 and becomes "IMAGE.r". The
// extension is kept where it is plain, cut so that "IMAGE.extension" is 15 long, and dropped when
// it holds a space.
TEST(FinderAlias, ShortPlainNamesStayOthersBecomeTheFallback) {
    const struct {
        const char* path;
        const char* alias;
    } cases[] = {
        {"/games/Donkey.rom", "Donkey.rom"},
        {"files.stub", "files.stub"},
        {"/x/exactly16chars.r", "IMAGE.r"},
        {"/x/fifteen_chars.c", "fifteen_chars.c"},
        {"/x/my game.rom", "IMAGE.rom"},
        {"/x/.hidden.rom", "IMAGE.rom"},
        {"/x/noext", "noext"},
        {"/x/a very long name without dot", "IMAGE"},
        {"/x/long name.extension-long", "IMAGE.extension"},
        {"/x/bad.e x", "IMAGE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(finder_alias(c.path, "IMAGE"), c.alias) << c.path;
}

// First prepares the alias from the archive and the wanted member, then opens by that alias. Kind
// 2 is expected where the alias leads to the right member in the archive, and kind 1, a copy of
// its contents, where it does not.
TEST_F(Finder, ZipImagesAreAnsweredAsMembersOrMemoryCopies) {
    const fs::path one = root / "user" / "one.zip", two = root / "user" / "two.zip";
    put(one, stored_zip({{"games/Frogger.col", "frog"}}));
    // The order of members matters: a.rom comes before x/a.rom and hides it. The two
    // thirty-two-chars.bin members share a last component, and the second one's full path has 32
    // characters, one too many. b-member-name.rom has a longer path, 37, but its last component is
    // unique, so it is accepted.
    put(two, stored_zip({{"a.rom", "A"}, {"a long member name.rom", "long one"}, {"x/a.rom", "other a"},
                         {"some/deep/directory/b-member-name.rom", "b"}, {"dir/short.bin", "short"},
                         {"elsewhere/thirty-two-chars.bin", "also"}, {"dir/exactly/thirty-two-chars.bin", "32"}}));
    const struct {
        fs::path archive;
        const char* member;
        const char* why;   // empty: accepted
        const char* alias;
        int kind;
        const char* data;
    } cases[] = {
        {one, "", "", "Frogger.col", 2, nullptr},
        {two, "", "the archive holds several files; name one with --member", "", 0, nullptr},
        {two, "a.rom", "", "a.rom", 2, nullptr},
        {two, "x/a.rom", "", "a.rom", 1, "other a"}, // the emulator would find the first "a.rom"
        {two, "a long member name.rom", "", "IMAGE.rom", 1, "long one"},
        {two, "dir/short.bin", "", "short.bin", 2, nullptr},
        {two, "some/deep/directory/b-member-name.rom", "", "IMAGE.rom", 1, "b"},
        {two, "dir/exactly/thirty-two-chars.bin", "the member dir/exactly/thirty-two-chars.bin cannot be picked out by a name of 31 characters", "", 0, nullptr},
        {two, "b.rom", "no member b.rom in the archive", "", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // Starts with an empty alias for each case, because finder_prepare_zip_image fills it in.
        FinderAlias image{"", c.archive.string(), "", false};
        ASSERT_EQ(finder_prepare_zip_image(image, c.member), c.why);
        if (c.kind == 0)
            continue;
        EXPECT_EQ(image.alias, c.alias);
        // The finder knows the archive only through config, so the prepared alias has to be stored
        // before the request.
        config.image = image;
        FinderResult got = open("coleco", c.alias, MODE_OLDFILE, FILETYPE_IMAGE);
        ASSERT_EQ(got.kind, c.kind);
        if (c.kind == 2) {
            EXPECT_EQ(got.zip_path, c.archive.string());
        } else {
            EXPECT_EQ(read_fd(got.fd), c.data);
            close(got.fd);
        }
    }
}

} // namespace

// Discs named by the user: read and written in place, never made; read-only
// from an archive; the image alias is never written.
TEST_F(Finder, DiscAliasesAreWrittenInPlaceAndArchivedOnesOnlyRead) {
    const std::string disc(2048, 'a');
    put(root / "user" / "a.dsk", disc);
    put(root / "user" / "ro.dsk", "read only");
    put(root / "user" / "b.zip", stored_zip({{"b.dsk", "zipped b"}}));
    put(root / "user" / "c.zip", stored_zip({{"inner/c.dsk", "zipped c"}}));
    chmod((root / "user" / "ro.dsk").c_str(), 0444);
    // The third field is the member inside an archive, and the discs in archives set the last
    // field to true. The alias b.dsk is also its member's name, but DISC2.dsk differs from c.dsk,
    // so that disc has to be handed over as a copy.
    config.discs[0] = {"a.dsk", (root / "user" / "a.dsk").string(), "", false};
    config.discs[1] = {"b.dsk", (root / "user" / "b.zip").string(), "b.dsk", true};
    config.discs[2] = {"DISC2.dsk", (root / "user" / "c.zip").string(), "inner/c.dsk", true};
    config.discs[3] = {"ro.dsk", (root / "user" / "ro.dsk").string(), "", false};
    struct DiscRow {
        const char* what;
        int mode;
        const char* name;
        int kind;
        const char* data; // first bytes read (kind 1)
        // 1 means a write must succeed, 0 that it must fail although the open asked for writing.
        int writable;     // -1: not asked for writing
    };
    // Both reads of a.dsk come before its first byte is changed; a read placed after the write row
    // would find "Xaaa".
    const DiscRow rows[] = {
        {"a disc read", MODE_OLDFILE, "a.dsk", 1, "aaaa", -1},
        {"a disc written in place", MODE_NEWFILE, "a.dsk", 1, "aaaa", 1},
        {"a member the reader picks", MODE_NEWFILE, "b.dsk", 2, nullptr, 0},
        {"a member copied, sealed", MODE_NEWFILE, "DISC2.dsk", 1, "zipped c", 0},
        {"a member copied, read", MODE_OLDFILE, "DISC2.dsk", 1, "zipped c", -1},
        {"the image alias is only read", MODE_NEWFILE, "IMAGE.rom", 0, nullptr, 0},
        {"type 7 reads the image alias", MODE_OLDFILE, "IMAGE.rom", 1, "user image", -1},
    };
    for (const DiscRow& r : rows) {
        SCOPED_TRACE(r.what);
        FinderResult got = open("trs80", r.name, r.mode, FILETYPE_DRIVE_IMAGE);
        ASSERT_EQ(got.kind, r.kind) << got.why;
        if (r.kind != 1)
            continue;
        EXPECT_EQ(read_fd(got.fd).substr(0, std::strlen(r.data)), r.data);
        if (r.writable >= 0) {
            // pwrite takes its own offset, so it hits byte 0 even though read_fd has left the
            // descriptor at the end. It returns 1 when the byte was written and -1 when the
            // descriptor refuses it.
            EXPECT_EQ(pwrite(got.fd, "X", 1, 0) == 1, r.writable == 1);
        }
        close(got.fd);
        EXPECT_TRUE(finder_commit(got));
    }
    // One byte differs and the length is still 2048, so the write neither truncated nor extended
    // the user's file.
    EXPECT_EQ(contents(root / "user" / "a.dsk"), "X" + disc.substr(1)) << "in place, at its size";
    // Builds the same archive again and compares all bytes, to show that asking to write a member
    // changed nothing in it.
    EXPECT_EQ(contents(root / "user" / "c.zip"), stored_zip({{"inner/c.dsk", "zipped c"}}));
    // Without the right to write it, a disc opens read-only (root may
    // write anything, so this holds for other users only).
    if (geteuid() != 0) {
        FinderResult got = open("trs80", "ro.dsk", MODE_NEWFILE, FILETYPE_DRIVE_IMAGE);
        ASSERT_EQ(got.kind, 1);
        EXPECT_NE(pwrite(got.fd, "X", 1, 0), 1);
        close(got.fd);
    }
    EXPECT_EQ(contents(root / "user" / "ro.dsk"), geteuid() != 0 ? "read only" : contents(root / "user" / "ro.dsk"));
    // A disc named by no alias is never made.
    EXPECT_EQ(open("trs80", "new.dsk", MODE_NEWFILE, FILETYPE_DRIVE_IMAGE).kind, 0);
    // A refusal must not leave an empty file behind either.
    EXPECT_FALSE(fs::exists(root / "D" / "trs80" / "new.dsk"));
}
