// ZIP archive reader. Every field is little-endian and read byte by byte; the
// archive is outside input, so each size and offset is checked against the
// bytes actually present before it is used.
#include "host/unzip.h"
#include "host/printable.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// This size also sets limits on what is found: the end record must start within the last 4096
// bytes of the archive, and only entries that lie whole in the first 4096 bytes of the directory
// are searched.
constexpr long kWorkSize = 4096;       // end record search, directory, local header
constexpr long kWindowSize = 32768;    // decoder output is staged through this
// Does not count the terminating zero; the buffer for the upper-case name is one byte larger.
constexpr int kMaxWantedName = 31;
// Longer entry names are cut to this length before they are compared, not rejected.
constexpr int kMaxEntryName = 254;
// Exactly 64 MiB still passes. The limit also keeps every accepted size within an int, which the
// length out parameter needs.
constexpr std::uint32_t kMaxMemberSize = 64u << 20;  // the largest image is 4 MiB

// These three are the fixed parts of the records only; names, extra fields and comments come after
// them and are counted from the length fields.
constexpr int kEndRecordSize = 22;
constexpr int kCentralEntrySize = 46;
constexpr int kLocalHeaderSize = 30;

constexpr int kMethodStored = 0;
constexpr int kMethodDeflated = 8;
constexpr unsigned kFlagDataDescriptor = 0x0008;

// Values copied out of the work buffer, which later steps overwrite. The size and offset of the
// directory are the archive's own claims until the reads that use them succeed.
struct ZipEndOfCentDir {
    unsigned number_of_this_disk;
    unsigned number_of_disk_start_cent_dir;
    unsigned total_entries_cent_dir_this_disk;
    unsigned total_entries_cent_dir;
    std::uint32_t size_of_cent_dir;
    std::uint32_t offset_to_start_of_cent_dir;
    unsigned zipfile_comment_length;
};

struct ZipCentralDirEntry {
    // This and the next field are the low and high byte of one 16-bit field, kept apart because
    // each has its own check and message.
    unsigned version_needed_to_extract;
    unsigned os_needed_to_extract;
    unsigned general_purpose_bit_flag;
    unsigned compression_method;
    std::uint32_t compressed_size;
    std::uint32_t uncompressed_size;
    unsigned filename_length;
    unsigned extra_field_length;
    unsigned file_comment_length;
    unsigned disk_number_start;
    std::uint32_t relative_offset_local_header;
};

// The field names match those of the central entry on purpose: read_shared_fields is a template
// that fills either record by name.
struct ZipLocalFileHeader {
    unsigned general_purpose_bit_flag;
    unsigned compression_method;
    std::uint32_t compressed_size;
    std::uint32_t uncompressed_size;
    unsigned filename_length;
    unsigned extra_field_length;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
// Blocks come from malloc and go back with free because the finished one is released to the
// caller, who frees it the same way.
struct BlockFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using File = std::unique_ptr<FILE, FileCloser>;
using Block = std::unique_ptr<unsigned char, BlockFree>;

// The block being filled by the decoder of the load on this thread.
struct OutputBlock {
    // Null means that no member is being decoded, and inflate_FLUSH then refuses every call.
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    // Never exceeds size, so size - used gives the room left without wrapping.
    std::uint32_t used = 0;
};
// The hook takes no context argument, so its target has to live outside it. One copy per thread
// keeps loads on different threads from writing into each other's blocks.
thread_local OutputBlock output;

// Low byte first: the bytes 50 4b give 0x4b50.
unsigned read_word(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// Each byte is widened before it is shifted; as a plain int, a high byte of 0x80 or more shifted
// by 24 would reach the sign bit. The bytes 00 10 00 00 give 4096.
std::uint32_t read_dword(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Prints one error line (the format carries its own newline, or not) and
// gives the failure result, so each check stays one statement.
__attribute__((format(printf, 1, 2))) int fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    return -1;
}

// The local header and the central entry share one run of fields; `p` is
// where that run starts (the "version needed" field) in either record.
template <typename Record>
void read_shared_fields(const unsigned char* p, Record* r) {
    // Offsets count from the "version needed" field. The compressed size at p + 14 is thus byte 20
    // of a central entry, where the run starts at 6, and byte 18 of a local header, where it
    // starts at 4.
    r->general_purpose_bit_flag = read_word(p + 2);
    r->compression_method = read_word(p + 4);
    r->compressed_size = read_dword(p + 14);
    r->uncompressed_size = read_dword(p + 18);
    r->filename_length = read_word(p + 22);
    r->extra_field_length = read_word(p + 24);
}

// Changes ASCII letters only and ignores the locale; bytes from 0x80 up pass through, so non-ASCII
// names must match exactly.
unsigned char upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Gives an empty Block when malloc fails, which each caller has to test.
Block allocate(std::uint32_t size) {
    // malloc(0) may give NULL; an empty member still gets a block.
    return Block(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
}

// Leaves the file position at the end, so whatever reads next must seek first.
int get_file_length(FILE* f, long* length) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    *length = std::ftell(f);
    return *length == -1 ? -1 : 0;
}

// Searches backwards, so the signature nearest the end of the file wins. The start index leaves
// room for a whole 22-byte record, which lets the caller read fields up to p + 21 without another
// check. With n below 22 the loop never runs and the result is -1.
int find_ecd_sig(const unsigned char* buf, long n, long* at) {
    for (long i = n - kEndRecordSize; i >= 0; --i) {
        if (buf[i] == 0x50 && buf[i + 1] == 0x4b && buf[i + 2] == 0x05 && buf[i + 3] == 0x06) {
            *at = i;
            return 0;
        }
    }
    return -1;
}

int read_end_of_cent_dir(FILE* f, long file_length, unsigned char* work, ZipEndOfCentDir* ecd) {
    // A file shorter than the buffer is read whole, which also keeps the seek offset from going
    // negative. An empty file gives n = 0, and the signature search then fails.
    long n = file_length < kWorkSize ? file_length : kWorkSize;
    if (std::fseek(f, file_length - n, SEEK_SET) != 0)
        return fail("Error in zipfile: fseek failed\n");
    if (long(std::fread(work, 1, std::size_t(n), f)) != n)
        return fail("Error in zipfile: couldn't read %ld bytes from end of file\n", n);
    long at = 0;
    if (find_ecd_sig(work, n, &at) != 0)
        return fail("Error in zipfile: couldn't find 'end of central dir' signature\n");
    const unsigned char* p = work + at;
    ecd->number_of_this_disk = read_word(p + 4);
    ecd->number_of_disk_start_cent_dir = read_word(p + 6);
    ecd->total_entries_cent_dir_this_disk = read_word(p + 8);
    ecd->total_entries_cent_dir = read_word(p + 10);
    ecd->size_of_cent_dir = read_dword(p + 12);
    ecd->offset_to_start_of_cent_dir = read_dword(p + 16);
    ecd->zipfile_comment_length = read_word(p + 20);
    return 0;
}

void read_central_dir_entry(const unsigned char* p, ZipCentralDirEntry* e) {
    // The version is one byte holding ten times the number, so the limit of 0x14 used later means
    // 2.0.
    e->version_needed_to_extract = p[6];
    e->os_needed_to_extract = p[7];
    read_shared_fields(p + 6, e);
    // From here on the fields exist only in the central entry, so the shared helper can't read
    // them.
    e->file_comment_length = read_word(p + 32);
    e->disk_number_start = read_word(p + 34);
    e->relative_offset_local_header = read_dword(p + 42);
}

// 0 when the entry name (already upper case) is the wanted name, or is a path
// whose last component is; a directory entry never matches.
int compare_filename(const char* entry, std::size_t entry_len, const char* wanted,
                     std::size_t wanted_len) {
    // Equal lengths settle it at once: if the entry had a directory part, its last component would
    // be shorter than the wanted name and could not match either.
    if (entry_len == wanted_len) return std::memcmp(entry, wanted, wanted_len) == 0 ? 0 : 1;
    if (entry_len == 0 || entry[entry_len - 1] == '/') return 1;
    // Steps back to just after the last slash, or to 0 without one. For SUB/DIR/MIXEDCASE.ROM the
    // last component has 13 characters, so a wanted DIR/MIXEDCASE.ROM with 17 does not match: only
    // the full path or the bare file name does.
    std::size_t start = entry_len;
    while (start > 0 && entry[start - 1] != '/') --start;
    std::size_t last_len = entry_len - start;
    return last_len == wanted_len && std::memcmp(entry + start, wanted, wanted_len) == 0 ? 0 : 1;
}

// Shared by the central directory search and the check of the local header, since the two records
// carry their own method fields.
void print_method_lines(const char* name, unsigned method) {
    std::printf("Error in zipfile: compression method for file %s unsupported.\n", printable(name).c_str());
    std::printf("Method: $%04x  must be $0000 (Stored) or $0008 (Deflated)\n", method);
}

// Returns 0 with found filled in, or -1 after printing the reason. It expects wanted in upper case
// and overwrites the work buffer.
int find_matching_cd_entry(FILE* f, const ZipEndOfCentDir& ecd, unsigned char* work,
                           const char* wanted, const char* path, ZipCentralDirEntry* found) {
    if (std::fseek(f, long(ecd.offset_to_start_of_cent_dir), SEEK_SET) != 0)
        return fail("Error in zipfile: couldn't fseek to start of central directory\n");
    // A directory larger than the buffer is read in part and searched as far as it goes. A smaller
    // one must be there in full, or the read fails.
    long n = ecd.size_of_cent_dir < std::uint32_t(kWorkSize) ? long(ecd.size_of_cent_dir)
                                                              : kWorkSize;
    if (long(std::fread(work, 1, std::size_t(n), f)) != n)
        return fail("Error in zipfile: couldn't read %ld bytes from central directory\n", n);
    const std::size_t wanted_len = std::strlen(wanted);
    long pos = 0;
    // The count is only an upper bound. Each pass moves on by at least 46 bytes, so 4096 bytes end
    // the loop after at most 89 entries even if the record claims 65535.
    for (unsigned i = 0; i < ecd.total_entries_cent_dir; ++i) {
        // An entry reaching past the bytes read is not looked at, nor is any after it.
        if (n - pos < kCentralEntrySize) break;
        ZipCentralDirEntry e{};
        read_central_dir_entry(work + pos, &e);
        // Three 16-bit lengths on top of 46 come to 196651 at most, so the sum can't overflow a
        // long.
        long entry_size = long(kCentralEntrySize) + e.filename_length + e.extra_field_length +
                          e.file_comment_length;
        // Has to come before the name is copied: it proves that the name bytes lie inside what was
        // read.
        if (n - pos < entry_size) break;

        char name[kMaxEntryName];
        std::size_t name_len =
            e.filename_length < unsigned(kMaxEntryName) ? e.filename_length : kMaxEntryName;
        for (std::size_t k = 0; k < name_len; ++k)
            name[k] = char(upper(work[pos + kCentralEntrySize + long(k)]));

        // The checks form one chain, so an entry with several faults prints only the first. A
        // rejected entry does not end the search; a later one of the same name may still be taken.
        if (compare_filename(name, name_len, wanted, wanted_len) == 0) {
            bool accepted = true;
            if (e.compression_method != kMethodStored && e.compression_method != kMethodDeflated) {
                print_method_lines(wanted, e.compression_method);
                accepted = false;
            } else if (e.version_needed_to_extract > 0x14) {
                std::printf("Error in zipfile: version for file %s too new.\n", printable(wanted).c_str());
                std::printf("Version: $%02x must be $14 or less\n", e.version_needed_to_extract);
                accepted = false;
            } else if (e.os_needed_to_extract != 0) {
                std::printf("Error in zipfile: OS for file %s not supported.\n", printable(wanted).c_str());
                std::printf("OS: $%02x must be $00\n", e.os_needed_to_extract);
                accepted = false;
            } else if (e.disk_number_start != ecd.number_of_this_disk) {
                std::printf("Error in zipfile: zipfile cannot span disks\n");
                accepted = false;
            }
            // The first acceptable entry wins, and later duplicates are not looked at.
            if (accepted) {
                *found = e;
                return 0;
            }
        }
        pos += entry_size;
    }
    // Also reached when every match was rejected, so this line can follow a message about the
    // method, version, OS or disk.
    std::printf("Could not find %s in zipfile %s\n", printable(wanted).c_str(), printable(path).c_str());
    return -1;
}

int read_local_file_header(FILE* f, long file_length, std::uint32_t offset, unsigned char* work,
                           ZipLocalFileHeader* h) {
    if (std::fseek(f, long(offset), SEEK_SET) != 0)
        return fail("Error in zipfile: couldn't fseek to local file header\n");
    // Negative when the offset lies past the end, because fseek itself accepts such a position.
    // The test against the header size then catches it.
    long left = file_length - long(offset);
    long n = left < kWorkSize ? left : kWorkSize;
    // A header cut off by the end of the archive is a short read of the header itself.
    if (n < kLocalHeaderSize)
        return fail("Error in zipfile: couldn't read %ld bytes from local file header",
                    long(kLocalHeaderSize));
    if (long(std::fread(work, 1, std::size_t(n), f)) != n)
        return fail("Error in zipfile: couldn't read %ld bytes from local file header", n);
    // The run starts two bytes earlier than in a central entry, which has an additional "version
    // made by" word in front.
    read_shared_fields(work + 4, h);
    return 0;
}

// Reads the member's compressed bytes, after checking that they lie inside
// the archive, so that a lying size allocates nothing.
int create_input_buffer(FILE* f, long file_length, std::uint32_t offset,
                        const ZipLocalFileHeader& h, std::uint32_t compressed_size,
                        Block* input) {
    // Uses the name and extra lengths of the local header, not those of the central entry, because
    // the two extra fields may differ in size and the data follows the local one.
    long start = long(offset) + kLocalHeaderSize + long(h.filename_length) +
                 long(h.extra_field_length);
    // The first test keeps the subtraction in the second from going negative. With a file of 1000
    // bytes and a start of 900, 100 compressed bytes pass and 101 are refused.
    if (start > file_length || long(compressed_size) > file_length - start)
        return fail("Error in zipfile: couldn't read %ld bytes of compressed data\n",
                    long(compressed_size));
    // Held locally until the read is complete, so a failure frees it and leaves the caller's Block
    // as it was.
    Block block = allocate(compressed_size);
    if (!block)
        return fail("Couldn't allocate %ld bytes for input buffer\n", long(compressed_size));
    if (std::fseek(f, start, SEEK_SET) != 0)
        return fail("Error reading zipfile: fseek to compressed data failed\n");
    if (std::fread(block.get(), 1, compressed_size, f) != compressed_size)
        return fail("Error in zipfile: couldn't read %ld bytes of compressed data\n",
                    long(compressed_size));
    *input = std::move(block);
    return 0;
}

// Raw deflate (no header) through the 32 KiB window into the output block.
// The stream must end exactly at the member's size; any shortfall or excess
// is reported as a data error.
int inflate_member(const unsigned char* in, std::uint32_t in_size, unsigned char* window,
                   unsigned char* out, std::uint32_t out_size) {
    // Zeroed fields make zlib use its default allocator.
    z_stream s{};
    // Negative window bits tell zlib to expect raw deflate data, which is how ZIP stores it; a
    // positive value would make it look for a zlib header.
    int rc = inflateInit2(&s, -MAX_WBITS);
    if (rc != Z_OK) return rc;
    // Must be set before the first flush. It is reset on the way out because the caller may free
    // the block, and the hook must not keep a pointer to it.
    output = OutputBlock{out, out_size, 0};
    s.next_in = const_cast<Bytef*>(in);
    s.avail_in = in_size;
    int result = 0;
    for (;;) {
        // Every pass starts with an empty window, since the flush has already copied the last one
        // out. A member of 70000 bytes passes through as 32768, 32768 and 4464.
        s.next_out = window;
        s.avail_out = uInt(kWindowSize);
        rc = inflate(&s, Z_NO_FLUSH);
        unsigned produced = unsigned(kWindowSize) - s.avail_out;
        // Comes before the look at rc because the last bytes arrive together with Z_STREAM_END. A
        // refusal here means that the stream holds more than the member's size.
        if (produced && inflate_FLUSH(window, produced) != 0) {
            result = Z_DATA_ERROR;
            break;
        }
        if (rc == Z_STREAM_END) {
            result = output.used == out_size ? 0 : Z_DATA_ERROR;
            break;
        }
        // Z_OK means that some progress was made, either up to a full window or to the end of the
        // input. In the second case the next pass can't move and gives Z_BUF_ERROR, so the loop
        // ends.
        if (rc == Z_OK) continue;
        // With the whole window free, no progress means the input ran out.
        result = rc == Z_BUF_ERROR ? Z_DATA_ERROR : rc;
        break;
    }
    // Every way out of the loop is a break to this point, so zlib's state is freed after errors
    // too.
    inflateEnd(&s);
    output = OutputBlock{};
    return result;
}

}  // namespace

// Appends one window's bytes to the current block and returns 0, or returns 1 and copies nothing.
int inflate_FLUSH(const unsigned char* data, unsigned int count) {
    // The count is compared with the room left because used + count could wrap. With a size of
    // 4600 and 4096 used, 504 bytes fit and 505 are refused.
    if (!output.data || count > output.size - output.used) return 1;
    std::memcpy(output.data + output.used, data, count);
    output.used += count;
    return 0;
}

// On success the caller owns the block and frees it with free. On failure neither out parameter is
// written, and the result is -1 or the zlib code from decoding.
int load_zipped_file(const char* zipfile, const char* filename, unsigned char** buf,
                     int* length) {
    // Checked first because the name is later copied into a fixed buffer of 32 bytes without
    // another bounds check.
    if (std::strlen(filename) > std::size_t(kMaxWantedName))
        return fail("Error in zipfile: file name %s too long\n", printable(filename).c_str());
    File f(std::fopen(zipfile, "rb"));
    if (!f)
        return fail("Could not open zipfile %s\n", printable(zipfile).c_str());
    long file_length = 0;
    if (get_file_length(f.get(), &file_length) != 0)
        return fail("Error in zipfile: get_file_length() failed\n");
    // One buffer serves the end record, the directory and the local header in turn. Each step
    // copies its values into a struct, so nothing may point into the buffer across steps.
    unsigned char work[kWorkSize];
    ZipEndOfCentDir ecd{};
    if (read_end_of_cent_dir(f.get(), file_length, work, &ecd) != 0)
        return fail("Error reading 'end of central directory'\n");
    // The two disk numbers and the two entry counts agree only when the whole directory is in this
    // file. An archive with no entries gets the same message.
    if (ecd.number_of_this_disk != ecd.number_of_disk_start_cent_dir ||
        ecd.total_entries_cent_dir_this_disk != ecd.total_entries_cent_dir ||
        ecd.total_entries_cent_dir == 0) {
        return fail("Unsupported zipfile: zipfile cannot span disks\n");
    }

    char wanted[kMaxWantedName + 1];
    std::size_t k = 0;
    // Entry names are raised to upper case as well, which makes the lookup ignore case. The
    // messages from here on show the name in upper case for the same reason.
    for (; filename[k]; ++k) wanted[k] = char(upper(static_cast<unsigned char>(filename[k])));
    wanted[k] = '\0';

    ZipCentralDirEntry entry{};
    // Adds no message of its own, since the search has already printed why it failed.
    if (find_matching_cd_entry(f.get(), ecd, work, wanted, zipfile, &entry) != 0) return -1;

    const std::uint32_t offset = entry.relative_offset_local_header;
    ZipLocalFileHeader local{};
    if (read_local_file_header(f.get(), file_length, offset, work, &local) != 0)
        return fail("Error reading 'local file header'\n");
    // Streaming writers leave the local sizes 0 and put the real ones in a
    // descriptor after the data; the central entry repeats them.
    std::uint32_t compressed_size = local.compressed_size;
    std::uint32_t uncompressed_size = local.uncompressed_size;
    // Sizes are taken from one record or the other as a pair, never mixed.
    if (local.general_purpose_bit_flag & kFlagDataDescriptor) {
        compressed_size = entry.compressed_size;
        uncompressed_size = entry.uncompressed_size;
    }

    // The search checked the method of the central entry; the local header may state another, and
    // it is the one that decides how the data is read.
    if (local.compression_method != kMethodStored && local.compression_method != kMethodDeflated) {
        print_method_lines(wanted, local.compression_method);
        return -1;
    }
    // Precedes every allocation that depends on the uncompressed size. The compressed size needs
    // no limit here because create_input_buffer holds it to the length of the file.
    if (uncompressed_size > kMaxMemberSize)
        return fail("Error in zipfile: file %s too large\n", printable(wanted).c_str());

    Block data;
    if (local.compression_method == kMethodStored) {
        // The block is filled with compressed_size bytes but the caller is told uncompressed_size,
        // so the two must be equal for the reported length to be true.
        if (compressed_size != uncompressed_size)
            return fail("Error in zipfile: sizes of stored file %s differ\n", printable(wanted).c_str());
        if (create_input_buffer(f.get(), file_length, offset, local, compressed_size, &data) != 0)
            return fail("Couldn't extract uncompressed file\n");
    } else {
        Block input;
        if (create_input_buffer(f.get(), file_length, offset, local, compressed_size, &input) != 0)
            return fail("Could not create input buffer\n");
        // Never null for an empty member, which matters because the hook reads a null output
        // pointer as no load at all.
        Block out = allocate(uncompressed_size);
        if (!out)
            return fail("Couldn't allocate %d bytes for output buffer\n", int(uncompressed_size));
        Block window = allocate(std::uint32_t(kWindowSize));
        if (!window)
            return fail("Could not create 32K sliding window\n");
        int rc = inflate_member(input.get(), compressed_size, window.get(), out.get(),
                                uncompressed_size);
        if (rc != 0) {
            // This message ends without a newline, and the zlib code is returned in place of the
            // usual -1.
            std::printf("Error inflating compressed file: %d", rc);
            return rc;
        }
        // The input and the window are freed at the end of this branch, and only the decoded block
        // lives on.
        data = std::move(out);
    }
    *buf = data.release();
    *length = int(uncompressed_size);
    return 0;
}
