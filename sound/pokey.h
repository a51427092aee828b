// POKEY sound core: one to four chips, four channels each, mixed into one
// signed 8-bit stream. The render jumps from one divider event to the next,
// so its cost follows the number of level changes and not the chip clock.
#pragma once

#include <cstdint>

constexpr int MAX_POKEYS = 4;

// Per chip: 1 while the RANDOM register runs (SKCTL bits 0-1 not both 0).
extern uint8_t rng[MAX_POKEYS];

// 0, or 1 when the noise table cannot be allocated.
int Pokey_sound_init(uint32_t clock, uint16_t rate, uint8_t num_pokeys, uint8_t clip);
void Pokey_sound_exit();
// A register write (low 4 bits of addr) of one chip; gain scales the volume.
void Update_pokey_sound(uint16_t addr, uint8_t value, uint8_t chip, uint8_t gain);
void Pokey_process(int8_t* buffer, uint16_t n);
