// The OS-dependent services (see osdepend.h).
#include "host/osdepend.h"

#include <cstdlib>
#include <cstring>

#include "host/mainppc.h"
#include "host/unzip.h"
#include "platform/ppcrt.h"

const char ruvaversion[] = "0.1";

// ---------------------------------------------------------------- files

char ROMZipName[ZIP_PATH_FIELD];
char SampleZipName[ZIP_PATH_FIELD];

namespace {

bool in_memory(const HostFile* f) { return f->kind == HOSTFILE_ZIP_MEMBER || f->kind == HOSTFILE_MEMORY; }

char* remembered_archive(int filetype) {
    switch (filetype) {
    case FILETYPE_ROM: return ROMZipName;
    case FILETYPE_SAMPLE: return SampleZipName;
    default: return nullptr;
    }
}

// Copies the host's archive path with a bound; false when it has no NUL.
bool copy_path(char* to, const char* from) {
    const void* end = std::memchr(from, '\0', ZIP_PATH_FIELD);
    if (!end)
        return false;
    std::memcpy(to, from, static_cast<const char*>(end) - from + 1);
    return true;
}

} // namespace

HostFile* osd_fopen(const char* game, const char* filename, int filetype, int write) {
    char* archive = remembered_archive(filetype);
    if (!write && archive && archive[0] && filename) {
        auto* file = static_cast<HostFile*>(std::calloc(1, sizeof(HostFile)));
        if (file) {
            if (load_zipped_file(archive, filename, &file->data, &file->length) == 0) {
                file->kind = HOSTFILE_MEMORY;
                return file;
            }
            std::free(file);
        }
    }

    HostFile* file = OpenFileType(game, filename, write ? MODE_NEWFILE : MODE_OLDFILE, filetype);
    if (!file || file->kind != HOSTFILE_ZIP_MEMBER)
        return file;

    char path[ZIP_PATH_FIELD];
    bool ok = copy_path(path, file->zip_path);
    if (ok && archive)
        std::memcpy(archive, path, std::strlen(path) + 1);
    if (ok && filename && load_zipped_file(path, filename, &file->data, &file->length) == 0)
        return file;
    file->data = nullptr;
    CloseFile(file);
    return nullptr;
}

int osd_fread(HostFile* file, void* buffer, int length) {
    if (length < 1)
        return 0;
    if (!in_memory(file))
        return PPCRead(file->handle, buffer, length);
    if (!file->data || file->position < 0 || file->position >= file->length)
        return 0;
    int n = file->length - file->position;
    if (length < n)
        n = length;
    std::memcpy(buffer, file->data + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

int osd_fwrite(HostFile* file, const void* buffer, int length) {
    if (in_memory(file))
        return -1;
    int32_t n = PPCWrite(file->handle, buffer, length);
    return n < 0 ? 0 : n;
}

int osd_fseek(HostFile* file, int offset, int whence) {
    if (whence < 0 || whence > 2)
        return -1;
    if (!in_memory(file))
        return PPCSeek(file->handle, offset, whence - 1);
    // Positions outside the copy are allowed here; reads check them. The sum
    // is taken wide so that no offset can overflow.
    const int64_t base = whence == 0 ? 0 : whence == 1 ? file->position : file->length;
    int64_t to = base + offset;
    if (to < INT32_MIN)
        to = INT32_MIN;
    if (to > INT32_MAX)
        to = INT32_MAX;
    file->position = static_cast<int32_t>(to);
    return 0;
}

void osd_fclose(HostFile* file) {
    if (!file)
        return;
    if (in_memory(file)) {
        std::free(file->data);
        file->data = nullptr;
    }
    if (file->kind == HOSTFILE_MEMORY)
        std::free(file);
    else
        CloseFile(file);
}

int osd_faccess(const char*, int) { return 1; }

void osd_led_w(int, int) {}

int osd_fdc_init() { return 1; }
void osd_fdc_exit() {}
void osd_fdc_motors(unsigned char) {}
void osd_fdc_density(unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
                     unsigned char) {}
void osd_fdc_interrupt(int) {}
unsigned char osd_fdc_recal(unsigned char*) { return 0; }
unsigned char osd_fdc_seek(unsigned char, unsigned char*) { return 0; }
unsigned char osd_fdc_step(int, unsigned char*) { return 0; }
unsigned char osd_fdc_format(unsigned char, unsigned char, unsigned char, unsigned char*) { return 0; }
unsigned char osd_fdc_put_sector(unsigned char, unsigned char, unsigned char, unsigned char,
                                 unsigned char*, unsigned char) {
    return 0;
}
unsigned char osd_fdc_get_sector(unsigned char, unsigned char, unsigned char, unsigned char,
                                 unsigned char*) {
    return 0;
}
