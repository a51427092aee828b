// Sound-board handlers of the Megadrive that no map of this machine names:
// a DAC and FM pass-through, a sample trigger, a fake FM status and a
// nibble-serial command link. They are kept for a map that wants them.
#pragma once

void genesis_dac_w(int offset, int data);
void genesis_ym2612_w(int offset, int data);
int genesis_ym2612_r(int offset);
void genesis_r_wr_b000(int offset, int data); // starts one of six samples on channel 7
void genesis_r_wr_d000(int offset, int data); // 0 stops it
void genesis_r_wr_c000(int offset, int data);
int genesis_rYMport(int offset);
int genesis_rYMdata(int offset);
void genesis_wYMport(int offset, int data);
void genesis_wYMdata(int offset, int data);
int genesis_r_rd_a000(int offset);
void genesis_r_wr_a000(int offset, int data);
void genesis_r_wr_a001(int offset, int data);
int genesis_r_rd_a001(int offset);
void genesis_sound_port_w(int offset, int data);
void genesis_sound_comm_w(int offset, int data);
int genesis_sound_port_r(int offset);
int genesis_sound_comm_r(int offset);
