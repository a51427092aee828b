// TMS5220-style LPC speech synthesiser: a 16-byte FIFO, the Speak External
// command, the variable-length frame parser, parameter interpolation,
// chirp or noise excitation and a ten-stage lattice filter, giving signed
// 8-bit samples at the chip clock / 80.
#pragma once

#include <cstdint>

void tms5220_reset();
void tms5220_set_irq(void (*func)());
void tms5220_data_write(int data);
int tms5220_status_read(); // clears the interrupt pin
int tms5220_ready_read();
int tms5220_int_read();
void tms5220_process(int8_t* buffer, int n);
