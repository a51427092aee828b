// The host's file finder (see finder.h).
#include "platform/finder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hostrecords.h"
#include "host/unzip.h"

namespace {

constexpr size_t name_field = 16;
constexpr size_t alias_max = 15;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

bool ends_with_ignoring_case(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && same_ignoring_case(s.substr(s.size() - n), tail);
}

bool plain_alias_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool plain_alias(const std::string& s) {
    return !s.empty() && s.size() <= alias_max && s[0] != '.' &&
           std::all_of(s.begin(), s.end(), plain_alias_char);
}

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens an existing regular file without blocking on a FIFO or a device.
int open_regular(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The entry of `dir` named `name`, ignoring ASCII case; an exact match wins,
// and among the others the first in byte order, so the choice is stable.
std::string find_in_dir(const std::string& dir, const std::string& name) {
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0)
        return dir + "/" + name;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return {};
    std::string best;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (same_ignoring_case(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    closedir(d);
    return best.empty() ? std::string{} : dir + "/" + best;
}

bool open_found(FinderResult& r, const std::string& dir, const std::string& name, int flags) {
    std::string path = find_in_dir(dir, name);
    if (path.empty())
        return false;
    int fd = open_regular(path, flags);
    if (fd < 0)
        return false;
    r.kind = 1;
    r.fd = fd;
    r.opened = path;
    return true;
}

bool make_dirs(const std::string& path) {
    std::string part;
    size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        part = path.substr(0, at);
        if (part.empty())
            continue;
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A new file written beside its target and renamed over it at close, so the
// old one stays whole until then. The temporary name is new to the
// directory, so one a crashed run left behind is neither reused nor taken
// for the target.
bool open_temp_for(FinderResult& r, const std::string& dir, const std::string& target) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = dir + "/.kivo-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            r.kind = 1;
            r.fd = fd;
            r.opened = target;
            r.temp = temp;
            r.target = target;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool open_replacement(FinderResult& r, const std::string& dir, const std::string& name) {
    if (!make_dirs(dir))
        return false;
    std::string target = find_in_dir(dir, name);
    if (target.empty())
        target = dir + "/" + name;
    return open_temp_for(r, dir, target);
}

// A member copied into memory; a sealed copy refuses every write, so a disc
// from an archive reads as write-protected rather than losing what is written.
bool open_memory_copy(FinderResult& r, const std::string& archive, const std::string& member, bool sealed) {
    unsigned char* data = nullptr;
    int length = 0;
    if (load_zipped_file(archive.c_str(), member.c_str(), &data, &length) != 0)
        return false;
    int fd = memfd_create("kivo-image", MFD_CLOEXEC | (sealed ? MFD_ALLOW_SEALING : 0u));
    bool ok = fd >= 0;
    for (int done = 0; ok && done < length;) {
        ssize_t n = write(fd, data + done, static_cast<size_t>(length - done));
        ok = n > 0;
        done += ok ? static_cast<int>(n) : 0;
    }
    std::free(data);
    if (ok)
        ok = lseek(fd, 0, SEEK_SET) == 0;
    if (ok && sealed)
        ok = fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0;
    if (!ok) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    r.kind = 1;
    r.fd = fd;
    r.opened = archive + ":" + member;
    return true;
}

// The member of an archive alias, which is never written: the emulator reads
// it itself when it can pick it by the alias, else it is served from memory
// (sealed against writes when asked).
bool open_member(FinderResult& r, const FinderAlias& a, bool sealed) {
    if (a.member == a.alias && a.path.size() < ZIP_PATH_FIELD) {
        r.kind = 2;
        r.zip_path = a.path;
        r.opened = a.path;
        return true;
    }
    return open_memory_copy(r, a.path, a.member, sealed);
}

bool open_alias(FinderResult& r, const FinderAlias& a, const std::string& name, int flags) {
    if (a.alias.empty() || a.alias != name)
        return false;
    if (a.zip)
        return flags == O_RDONLY && open_member(r, a, false);
    int fd = open_regular(a.path, flags);
    if (fd < 0)
        return false;
    r.kind = 1;
    r.fd = fd;
    r.opened = a.path;
    return true;
}

// A disc the user named: written in place, never made or truncated; read
// only when the user may not write it, or when it lies in an archive, where
// a write must fail rather than be lost with the copy.
bool open_disc(FinderResult& r, const FinderAlias& a, const std::string& name) {
    if (a.zip)
        return !a.alias.empty() && a.alias == name && open_member(r, a, true);
    if (open_alias(r, a, name, O_RDWR))
        return true;
    return (errno == EACCES || errno == EROFS || errno == EPERM) && open_alias(r, a, name, O_RDONLY);
}

bool open_rom(FinderResult& r, const FinderConfig& c, const std::string& game, const std::string& name,
              bool directories) {
    for (const std::string& dir : c.rompaths) {
        if (directories && (open_found(r, dir + "/" + game, name, O_RDONLY) || open_found(r, dir, name, O_RDONLY)))
            return true;
        if (!directories && open_found(r, dir + "/" + game, name, O_RDONLY))
            return true;
        std::string zip = find_in_dir(dir, game + ".zip");
        if (!zip.empty() && zip.size() < ZIP_PATH_FIELD && finder_zip_has(zip, name)) {
            r.kind = 2;
            r.zip_path = zip;
            r.opened = zip;
            return true;
        }
    }
    return false;
}

uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) { return le16(p) | (le16(p + 2) << 16); }

// The emulator's name rule: whole names of equal length, else the last
// component of an entry that is not a directory.
bool zip_name_matches(const std::string& entry, const std::string& wanted) {
    std::string e = entry.substr(0, 254);
    if (e.size() == wanted.size())
        return same_ignoring_case(e, wanted);
    if (e.empty() || e.back() == '/')
        return false;
    return same_ignoring_case(base_name(e), wanted);
}

} // namespace

std::string finder_clean_name(const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || (i == 0 && c == '.'))
            out[i] = '_';
    }
    return out;
}

std::string finder_alias(const std::string& path, const std::string& fallback) {
    std::string base = base_name(path);
    return plain_alias(base) ? base : finder_fallback_alias(base, fallback);
}

std::string finder_fallback_alias(const std::string& base, const std::string& fallback) {
    std::string ext;
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        ext = base.substr(dot);
        if (!std::all_of(ext.begin(), ext.end(), plain_alias_char))
            ext.clear();
    }
    return (fallback + ext).substr(0, alias_max);
}

bool finder_zip_names(const std::string& path, std::vector<std::string>& names) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = false;
    unsigned char buf[4096];
    long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    long n = std::min(length, 4096L);
    if (n >= 22 && std::fseek(f, length - n, SEEK_SET) == 0 &&
        std::fread(buf, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n)) {
        for (long at = n - 22; at >= 0; --at) {
            if (le32(buf + at) != 0x06054b50)
                continue;
            uint32_t total = le16(buf + at + 10);
            uint32_t size = le32(buf + at + 12);
            uint32_t offset = le32(buf + at + 16);
            size_t want = std::min<uint32_t>(size, sizeof buf);
            if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 ||
                std::fread(buf, 1, want, f) != want)
                break;
            ok = true;
            size_t pos = 0;
            for (uint32_t i = 0; i < total && pos + 46 <= want; ++i) {
                size_t name_len = le16(buf + pos + 28);
                if (pos + 46 + name_len > want)
                    break;
                names.emplace_back(reinterpret_cast<const char*>(buf + pos + 46), name_len);
                pos += 46 + name_len + le16(buf + pos + 30) + le16(buf + pos + 32);
            }
            break;
        }
    }
    std::fclose(f);
    return ok;
}

bool finder_zip_has(const std::string& path, const std::string& wanted) {
    std::vector<std::string> names;
    if (!finder_zip_names(path, names))
        return false;
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& e) { return zip_name_matches(e, wanted); });
}

std::string finder_prepare_zip_image(FinderAlias& image, const std::string& member, const std::string& fallback) {
    std::vector<std::string> names;
    if (!finder_zip_names(image.path, names))
        return "not a readable ZIP archive";
    std::vector<std::string> files;
    for (const std::string& e : names)
        if (!e.empty() && e.back() != '/' && (member.empty() || e == member))
            files.push_back(e);
    if (files.empty())
        return member.empty() ? "the archive holds no file" : "no member " + member + " in the archive";
    if (files.size() > 1)
        return "the archive holds several files; name one with --member";
    image.zip = true;
    const std::string last = base_name(files[0]);
    const size_t chosen = static_cast<size_t>(std::find(names.begin(), names.end(), files[0]) - names.begin());
    // The reader takes the first entry that answers to a name.
    auto picks = [&](const std::string& wanted) {
        auto first = std::find_if(names.begin(), names.end(),
                                  [&](const std::string& e) { return zip_name_matches(e, wanted); });
        return wanted.size() <= 31 && static_cast<size_t>(first - names.begin()) == chosen;
    };
    // The member is read back by a name that picks out this entry alone and
    // fits the reader's 31 characters: its last component when the emulator
    // can be given that as the alias, else its whole name, else the last
    // component all the same.
    if (plain_alias(last) && picks(last))
        image.member = last;
    else if (picks(files[0]))
        image.member = files[0];
    else if (picks(last))
        image.member = last;
    else
        return "the member " + files[0] + " cannot be picked out by a name of 31 characters";
    // The emulator reads the member itself when the alias is that name.
    if (plain_alias(last) && image.member == last)
        image.alias = last;
    else
        image.alias = finder_alias(files[0], fallback);
    return {};
}

FinderResult finder_open(const FinderConfig& c, const char* game_field, const char* name_field_p, int mode,
                         int type) {
    FinderResult r;
    std::string game(game_field, strnlen(game_field, name_field));
    std::string raw(name_field_p, strnlen(name_field_p, name_field));
    if (std::find(c.systems.begin(), c.systems.end(), game) == c.systems.end()) {
        r.why = "unknown system";
        return r;
    }
    if (mode != MODE_OLDFILE && mode != MODE_NEWFILE) {
        r.why = "unknown mode";
        return r;
    }
    const bool write = mode == MODE_NEWFILE;
    std::string name = finder_clean_name(raw);
    if (name.empty() && type != FILETYPE_INPUT_SETTINGS) {
        r.why = "empty name";
        return r;
    }
    const std::string data_dir = c.datadir + "/" + game;
    switch (type) {
    case FILETYPE_ROM:
    case FILETYPE_IMAGE:
        if (!write && (open_alias(r, c.image, raw, O_RDONLY) || open_rom(r, c, game, name, true)))
            return r;
        break;
    case FILETYPE_DRIVE_IMAGE:
        // A write is a new recording when the name ends ".cas" (disc aliases
        // never do), else a disc.
        if (!write) {
            if (open_alias(r, c.image, raw, O_RDONLY) ||
                std::any_of(std::begin(c.discs), std::end(c.discs),
                            [&](const FinderAlias& d) { return open_alias(r, d, raw, O_RDONLY); }) ||
                open_found(r, data_dir, name, O_RDONLY) || open_rom(r, c, game, name, true))
                return r;
        } else if (ends_with_ignoring_case(name, ".cas")) {
            if (open_replacement(r, data_dir, name))
                return r;
        } else if (std::any_of(std::begin(c.discs), std::end(c.discs),
                               [&](const FinderAlias& d) { return open_disc(r, d, raw); }) ||
                   open_found(r, data_dir, name, O_RDWR)) {
            return r; // a disc image is written in place, never made or truncated
        }
        break;
    case FILETYPE_INPUT_SETTINGS:
        if (write ? open_replacement(r, c.datadir + "/cfg", game + ".cfg")
                  : open_found(r, c.datadir + "/cfg", game + ".cfg", O_RDONLY))
            return r;
        break;
    case FILETYPE_INPUT_LOG:
        if (write && !c.record.alias.empty() && c.record.alias == raw) {
            // Written beside the log it replaces, which may be the one played back.
            const size_t slash = c.record.path.find_last_of('/');
            const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : c.record.path.substr(0, slash);
            if (open_temp_for(r, dir, c.record.path)) {
                r.needs_run = true;
                return r;
            }
        } else if (!write && open_alias(r, c.playback, raw, O_RDONLY)) {
            return r;
        }
        break;
    case FILETYPE_SAMPLE:
        if (!write && open_rom(r, c, game, name, false))
            return r;
        break;
    default:
        r.why = "unknown type";
        return r;
    }
    r = FinderResult{};
    r.why = "not found";
    return r;
}

bool finder_serves_rom(const FinderConfig& c, const std::string& game, const std::string& name) {
    FinderConfig without = c;
    without.image = FinderAlias{};
    char game_field[name_field + 1] = {}, name_text[name_field + 1] = {};
    std::strncpy(game_field, game.c_str(), name_field);
    std::strncpy(name_text, name.c_str(), name_field);
    FinderResult r = finder_open(without, game_field, name_text, MODE_OLDFILE, FILETYPE_IMAGE);
    if (r.fd >= 0)
        close(r.fd);
    return r.kind != 0;
}

bool finder_commit(const FinderResult& r) {
    if (r.temp.empty())
        return true;
    if (std::rename(r.temp.c_str(), r.target.c_str()) == 0)
        return true;
    const int why = errno;
    unlink(r.temp.c_str());
    errno = why;
    return false;
}

void finder_discard(const FinderResult& r) {
    if (!r.temp.empty())
        unlink(r.temp.c_str());
}
