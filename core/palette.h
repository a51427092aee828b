// The system's colours: its palette and colour table, reduced to at most 256
// host pens, and the Machine pen and colour tables that drawing reads.
#pragma once

#include <cstddef>

// Test seam: the allocation of each of the tables (calloc's arguments).
extern void* (*palette_alloc)(size_t count, size_t size);

// Allocates the tables; 0 on success, 1 (with nothing left allocated) when
// memory runs out.
int palette_start();
// Frees the tables; safe after a partial start and when called twice.
void palette_stop();
// Fills the tables and obtains the host pens; needs Machine->scrbitmap.
// Returns what osd_allocate_colors returned.
int palette_init();
void palette_change_color(int color, unsigned char red, unsigned char green, unsigned char blue);
