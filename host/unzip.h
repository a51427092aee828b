// Reads one member of a ZIP archive into memory (stored or deflated).
#pragma once

// Reads the member called `filename` from the archive at `zipfile` into a new
// block. The name is matched without regard to the case of a-z, either whole
// or against the last path component of an entry; at most 31 characters.
// Returns 0 with *buf = the block (release with free(); at least one byte is
// allocated, even for an empty member) and *length = the member's size.
// Returns non-zero on failure, after printing the reason on stdout; *buf and
// *length are then left as they were.
int load_zipped_file(const char* zipfile, const char* filename,
                     unsigned char** buf, int* length);

// Output hook of the deflate decoder: appends count bytes to the block being
// filled by the load running on this thread. Non-zero when they do not fit,
// or when no load is running.
int inflate_FLUSH(const unsigned char* data, unsigned int count);
