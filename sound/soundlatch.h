// Four one-byte mailboxes from a main CPU to a sound CPU. A write lands at
// the next scheduling point, so the writing CPU reads the old value until
// its time slice ends.
#pragma once

void soundlatch_w(int offset, int data);
int soundlatch_r(int offset);
void soundlatch_callback(int param);
void soundlatch2_w(int offset, int data);
int soundlatch2_r(int offset);
void soundlatch2_callback(int param);
void soundlatch3_w(int offset, int data);
int soundlatch3_r(int offset);
void soundlatch3_callback(int param);
void soundlatch4_w(int offset, int data);
int soundlatch4_r(int offset);
void soundlatch4_callback(int param);
