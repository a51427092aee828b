// ROM lists with their checksum report and listing, the disclaimer, the
// release of a run's samples and the coin counters. A unit apart from the
// graphics routines, so that drawing code links without the file services.
#include "core/common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "core/inptport.h"
#include "host/osdepend.h"

// Walks a list of ROM entries to fill the memory regions, and walks it again to print what files
// are needed. A list is a run of regions, each followed by its files, where a file may take
// several entries that continue or reload it. The loader sums each file as it reads and compares
// the total with the list; a mismatch only warns, while a bad list, a missing or short file or
// lack of memory ends the load and frees the regions. The coin counters share only the two arrays
// here.
int coins[4];
int lastcoin[4];
int dispensed_tickets;


namespace {

constexpr const char* disclaimer_text =
    "This program emulates several home computers and game consoles.\n"
    "To run anything on them it needs images of the ROMs, cartridges,\n"
    "discs and cassettes made for those machines.\n"
    "Such images are commercial software protected by copyright; only\n"
    "the owner of the original media may use an image made from them.\n"
    "No images come with this program.\n"
    "Handing out images together with this program is unlawful; if you\n"
    "see it done, please tell the authors of the program so that they\n"
    "can act against it.\n"
    "\n";

// The end entry passes this test too, so callers must try is_end first. A region entry with offset
// 0 cannot be told from the end of the list.
bool is_region(const RomEntry* e) { return e->name == nullptr && e->length == 0; }
bool is_end(const RomEntry* e) { return e->name == nullptr && e->offset == 0 && e->length == 0; }

void wait_return() {
    printf("Press return to continue\n");
    fflush(stdout);
    getchar();
}

} // namespace

// Reads the data as big-endian 16-bit words; the upper half of the result is their sum modulo
// 65536, the lower half their exclusive or. Bytes 12 34 00 04 give the sum 1238 and the xor 1230,
// so 12381230. An odd last byte is left out.
uint32_t rom_checksum(const uint8_t* data, uint32_t length) {
    uint32_t sum = 0, x = 0;
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        uint32_t w = static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
        sum += w;
        x ^= w;
    }
    return sum << 16 | (x & 0xFFFF);
}

void showdisclaimer() { printf("%s", disclaimer_text); }

// Returns 0 when the regions are loaded, even with checksum mismatches, and 1 after a failure.
// Failures jump to one exit, which releases whatever is held at that moment.
int readroms(const RomEntry* list, const char* basename) {
    for (int i = 0; i < MAX_MEMORY_REGIONS; i++) clear_memory_region(i);
    int region = 0, mismatches = 0;
    // Set just for a file that is missing or too short; errors in the list and lack of memory skip
    // the disclaimer and the ROM list.
    bool notice = false;
    const RomEntry* e = list;
    // Both pointers are null whenever nothing is held, so the exit at fail can tell what to
    // release.
    HostFile* f = nullptr;
    uint8_t* temp = nullptr;

    while (!is_end(e)) {
        if (!is_region(e)) {
            printf("Error in RomModule definition: expecting ROM_REGION\n");
            goto fail;
        }
        if (region >= MAX_MEMORY_REGIONS) {
            printf("Error in RomModule definition: more than %d memory regions\n", MAX_MEMORY_REGIONS);
            goto fail;
        }
        {
            uint32_t size = e->offset & ROM_SIZE_MASK;
            // Asking for at least one byte keeps an empty region from looking like a failed
            // allocation. Bytes that no ROM covers read as 0.
            auto* data = static_cast<uint8_t*>(calloc(size ? size : 1, 1));
            if (data == nullptr) {
                printf("Unable to allocate %d bytes of RAM\n", static_cast<int>(size));
                goto fail;
            }
            new_memory_region(region, data, static_cast<int>(size));
            e++;
            // A length of 0 marks the next region or the end of the list, which the outer loop
            // then tells apart.
            while (e->length != 0) {
                if (e->name == nullptr) {
                    printf("Error in RomModule definition: ROM_CONTINUE not preceded by ROM_LOAD\n");
                    goto fail;
                }
                // The marker is recognised by its address, not by its text.
                if (e->name == ROM_RELOAD_NAME) {
                    printf("Error in RomModule definition: ROM_RELOAD not preceded by ROM_LOAD\n");
                    goto fail;
                }
                const char* name = e->name;
                f = osd_fopen(basename, name, FILETYPE_ROM, 0);
                if (f == nullptr) {
                    fprintf(stderr, "Unable to open ROM %s\n", name);
                    notice = true;
                    goto fail;
                }
                // The checksum stands in the file's first entry, so it is saved before the loop
                // moves e on.
                uint32_t expected = e->checksum, sum = 0, x = 0;
                bool first = true;
                // The first pass accepts the named entry; after it only continuations and reloads
                // belong to the same open file, and another name ends the group.
                for (; e->length != 0 && (first || e->name == nullptr || e->name == ROM_RELOAD_NAME); e++, first = false) {
                    if (e->name == ROM_RELOAD_NAME) {
                        osd_fseek(f, 0, 0);
                        // A reload reads the file again from its start. Restarting the sums keeps
                        // its bytes from counting twice.
                        sum = x = 0;
                    }
                    uint32_t n = e->length & ROM_SIZE_MASK;
                    bool interleave = (e->length & ROMFLAG_INTERLEAVE) != 0;
                    // The span written: every other byte of 2n for an interleaved load.
                    uint64_t span = interleave ? 2ull * n : n;
                    if (e->offset + span > size) {
                        printf("Error in RomModule definition: %s out of memory region space\n", name);
                        goto fail;
                    }
                    const uint8_t* words;
                    if (interleave) {
                        // The file's bytes are needed side by side for the checksum, so they are
                        // read here before being spread over every other address.
                        temp = static_cast<uint8_t*>(malloc(n ? n : 1));
                        if (temp == nullptr) {
                            printf("Out of memory reading ROM %s\n", name);
                            goto fail;
                        }
                        if (osd_fread(f, temp, static_cast<int>(n)) != static_cast<int>(n)) {
                            printf("Unable to read ROM %s\n", name);
                            notice = true;
                            goto fail;
                        }
                        for (uint32_t i = 0; i < n; i++) data[e->offset + 2 * i] = temp[i];
                        words = temp;
                    } else {
                        if (osd_fread(f, data + e->offset, static_cast<int>(n)) != static_cast<int>(n)) {
                            printf("Unable to read ROM %s\n", name);
                            notice = true;
                            goto fail;
                        }
                        words = data + e->offset;
                    }
                    // The halves are accumulated apart because one adds and the other xors.
                    // Carries beyond 16 bits drop out in the final shift: part sums FFFF and 2
                    // give 10001, which leaves 0001.
                    uint32_t part = rom_checksum(words, n);
                    sum += part >> 16;
                    x ^= part & 0xFFFF;
                    free(temp);
                    temp = nullptr;
                    // Swapping comes after the checksum, which is taken over the bytes in file
                    // order.
                    if (!interleave && (e->length & ROMFLAG_SWAP) == ROMFLAG_SWAP)
                        for (uint32_t i = 0; i + 1 < n; i += 2) {
                            uint8_t t = data[e->offset + i];
                            data[e->offset + i] = data[e->offset + i + 1];
                            data[e->offset + i + 1] = t;
                        }
                }
                uint32_t found = sum << 16 | (x & 0xFFFF);
                if (found != expected) {
                    if (mismatches == 0)
                        printf("The checksum of some ROMs does not match that of the ones RUVA was tested with.\n"
                               "WARNING: the game might not run correctly.\n"
                               "Name         Expected  Found\n");
                    printf("%-12s %08x %08x\n", name, expected, found);
                    mismatches++;
                }
                osd_fclose(f);
                // Keeps a later failure from closing this file a second time.
                f = nullptr;
            }
        }
        region++;
    }
    if (mismatches > 0) wait_return();
    return 0;

fail:
    free(temp);
    if (f != nullptr) osd_fclose(f);
    if (notice) {
        printf("\n");
        showdisclaimer();
        wait_return();
        // Starts from the head of the list, as e has stopped at the failing entry.
        printromlist(list, basename);
    }
    free_memory_regions();
    return 1;
}

void printromlist(const RomEntry* list, const char* basename) {
    printf("This is the list of the ROMs required.\n"
           "All the ROMs must reside in a subdirectory called \"ROMS\\%s\".\n"
           "Name             Size      Checksum\n",
           basename);
    for (const RomEntry* e = list; !is_end(e); e++) {
        if (e->name == nullptr || e->name == ROM_RELOAD_NAME || e->length == 0) continue;
        // Only "%s" in a name stands for the base name; the rest is text.
        char name[256];
        size_t len = 0;
        // The bound leaves room for the terminating zero, so a name longer than 255 characters is
        // cut.
        for (const char* p = e->name; *p && len + 1 < sizeof name;) {
            if (p[0] == '%' && p[1] == 's') {
                for (const char* b = basename; *b && len + 1 < sizeof name; b++) name[len++] = *b;
                p += 2;
            } else {
                name[len++] = *p++;
            }
        }
        name[len] = 0;
        uint32_t size = e->length & ROM_SIZE_MASK;
        // Continuations add to the file size, while a reload starts it anew because it reads the
        // same file again. A load of 0x2000 and a continuation of 0x2000 make 0x4000, and a
        // following reload of 0x4000 leaves it at 0x4000.
        for (const RomEntry* c = e + 1; c->length != 0 && (c->name == nullptr || c->name == ROM_RELOAD_NAME); c++)
            size = c->name == ROM_RELOAD_NAME ? (c->length & ROM_SIZE_MASK) : size + (c->length & ROM_SIZE_MASK);
        printf("%-12s %5d bytes   %08x\n", name, static_cast<int>(size), e->checksum);
    }
}

// Frees the samples before the set that holds their pointers; null entries are allowed.
void freesamples(SampleSet* samples) {
    if (samples == nullptr) return;
    for (int i = 0; i < samples->total; i++) free(samples->sample[i]);
    free(samples);
}

void coin_counter_w(int counter, int value) {
    if (counter < 0 || counter > 3) return;
    // Counts only the step from zero to nonzero, so a line that is held counts once: the writes 1,
    // 1, 0, 1 add 2.
    if (value && lastcoin[counter] == 0) coins[counter]++;
    lastcoin[counter] = value;
}

int find_driver() { return 1; }
