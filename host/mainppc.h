// The emulator's end of the host link: the task entry with its loop over run
// requests, the request functions of the OS layer, and the start of each run.
#pragma once

#include <cstdint>

#include "host/hostrecords.h"

struct PPCMessage;
struct PPCMsgPort;

// Link state.
extern int32_t DebugCon;            // debug console handle, 0 when it did not open
extern PPCMsgPort* PPCPort;           // this task's port
extern PPCMsgPort* M68kPort;           // the host's port
extern PPCMessage* Msg;             // the one request message
extern void* MsgData;               // the 40-byte request block
extern intptr_t Options[OPTION_WORDS];
extern ChannelBuffer* ChannelArray[2];
extern intptr_t ChannelArraySize;
extern PixelBuffer* PixelArray[2];
extern intptr_t PixelArraySize;
extern VectorBuffer* VectorArray[2];
extern intptr_t VectorArraySize;
extern uint8_t* Keys;
extern PortState* Port1;
extern PortState* Port2;
extern int CurrentArray;
extern int32_t UClock;

int VideoOpen(int width, int height, int zero);
void VideoClose();
void InputUpdate(int flag);
HostFile* OpenFileType(const char* game, const char* file, int32_t mode, int32_t type);
void CloseFile(HostFile* file);
void VSetPixelFrame();
void VSetVectorFrame(VectorBuffer* buffer);
void ASetChannelFrame(ChannelBuffer* buffer);
int uclock();
HostSampleInfo* AReadSound(int32_t ignored, int32_t handle);
void PRINTLONG(int32_t value);

// Sends a request that has no answer and waits for it to come back.
void SendRequest(uint32_t id, intptr_t data, uint32_t length);

// One run from the current Options: logs, RunOptions, run_game.
void StartGame();

// The task's entry: announces the drivers, runs each run request, ends on a
// request without data. Start-up failures end it without a message.
int kivo_task_main();

// The frame value of a hand-over: buffer index, frame skip, bit 8.
constexpr intptr_t frame_value(int current, int frameskip) {
    return (current & 1) | ((frameskip & 0xF) << 4) | 0x100;
}
