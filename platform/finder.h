// The host's file finder: answers the emulator's open requests from the image
// named by the user, the ROM paths and the data directory. Every name that
// comes from the emulator is cleaned first, so no request reaches outside the
// configured directories.
#pragma once

#include <string>
#include <vector>

// A file the user named on the command line, offered to the emulator under a
// short alias because the request's name field holds 15 characters.
struct FinderAlias {
    std::string alias; // empty: none
    std::string path;
    std::string member; // for an image inside a ZIP archive: the member's name
    bool zip = false;
};

struct FinderConfig {
    std::vector<std::string> rompaths;
    std::string datadir;
    std::vector<std::string> systems; // short names of the driver list
    FinderAlias image, record, playback;
    FinderAlias discs[4]; // disc images of drives 0-3, written in place
};

struct FinderResult {
    int kind = 0;         // 0 refused, 1 plain file (fd), 2 member of zip_path
    int fd = -1;
    std::string zip_path;
    std::string opened;   // the file opened (for tests), or the archive
    std::string temp;     // written here, renamed over `target` at close
    std::string target;
    std::string why;      // reason of a refusal
    bool needs_run = false; // put in place only by a run that started (the record log)
};

// Opens what the request (bounded fields as the emulator sent them) names.
FinderResult finder_open(const FinderConfig& config, const char* game, const char* name, int mode,
                         int type);
// Finishes a file at its close: renames a temporary file over its target.
// False (errno set) when that failed; the temporary file is then removed.
bool finder_commit(const FinderResult& result);
// Drops a file written anew: its target stays as it was.
void finder_discard(const FinderResult& result);

// True when a read of `name` as the system's own ROM or image would be
// answered from the ROM paths, with no image on the command line: an image
// offered under that alias would shadow the system's file.
bool finder_serves_rom(const FinderConfig& config, const std::string& game, const std::string& name);
// The alias of a user path: its base name when that is short and plain, else
// fallback plus the extension, cut to 15 characters.
std::string finder_alias(const std::string& path, const std::string& fallback);
// That fallback alone: `fallback` plus the extension of `base` when it is
// plain, cut to 15 characters, whatever `base` itself is.
std::string finder_fallback_alias(const std::string& base, const std::string& fallback);
// Bytes outside 0x20-0x7E, "/", "\" and a leading "." become "_".
std::string finder_clean_name(const std::string& name);
// Names of the entries of a ZIP archive's central directory (bounded as the
// emulator's reader is); false when the archive is not readable.
bool finder_zip_names(const std::string& path, std::vector<std::string>& names);
// The archive's entry matching `wanted` by the emulator's name rule.
bool finder_zip_has(const std::string& path, const std::string& wanted);
// Sets up an image given as a ZIP archive: picks the member (the only file,
// or `member`) and its alias. Empty result on success, else the reason.
std::string finder_prepare_zip_image(FinderAlias& image, const std::string& member,
                                     const std::string& fallback = "IMAGE");
