// The Megadrive's cartridge image, plain or interleaved in 16 KB blocks
// behind a 512-byte header, loaded into region 0.
#pragma once

struct HostFile;

// The loader the system record names; "No Megadrive image given." without
// an image name.
int genesis_load_rom();
// The loader behind genesis_load_rom, on an open image that it closes.
int genesis_load_image(HostFile* f);
int genesis_id_rom(const char* name, const char* gamename);
