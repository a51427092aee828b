// The OS-dependent services that the rest of the emulator calls.
#pragma once

#include <cstdint>

#include "host/hostrecords.h"

extern const char ruvaversion[]; // "0.1"

// ---- files
// The archive in which the host last found a ROM or a sample file; emptied
// at the start of every run.
extern char ROMZipName[ZIP_PATH_FIELD];
extern char SampleZipName[ZIP_PATH_FIELD];

HostFile* osd_fopen(const char* game, const char* filename, int filetype, int write);
int osd_fread(HostFile* file, void* buffer, int length);
int osd_fwrite(HostFile* file, const void* buffer, int length);
int osd_fseek(HostFile* file, int offset, int whence);
void osd_fclose(HostFile* file);
int osd_faccess(const char* filename, int filetype);
void osd_led_w(int led, int on);

// Hooks of a host floppy controller; the emulated controller works on the
// image files itself and calls none of them.
int osd_fdc_init();
void osd_fdc_exit();
void osd_fdc_motors(unsigned char unit);
void osd_fdc_density(unsigned char unit, unsigned char density, unsigned char tracks,
                     unsigned char spt, unsigned char eot, unsigned char secl);
void osd_fdc_interrupt(int param);
unsigned char osd_fdc_recal(unsigned char* track);
unsigned char osd_fdc_seek(unsigned char t, unsigned char* track);
unsigned char osd_fdc_step(int dir, unsigned char* track);
unsigned char osd_fdc_format(unsigned char t, unsigned char h, unsigned char spt, unsigned char* fmt);
unsigned char osd_fdc_put_sector(unsigned char track, unsigned char side, unsigned char head,
                                 unsigned char sector, unsigned char* buff, unsigned char ddam);
unsigned char osd_fdc_get_sector(unsigned char track, unsigned char side, unsigned char head,
                                 unsigned char sector, unsigned char* buff);
