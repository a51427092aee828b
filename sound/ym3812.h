// The YM3812 handed to the host's FM hooks: the chip itself is not emulated.
#pragma once

int YM3812_status_port_0_r(int offset);
int YM3812_read_port_0_r(int offset);
void YM3812_control_port_0_w(int offset, int data);
void YM3812_write_port_0_w(int offset, int data);
int YM3812_sh_start(const void* intf);
void YM3812_sh_stop();
void YM3812_sh_update();
