// Stand-in for the co-processor runtime: message ports, messages, memory,
// cache calls and file handles, with the behaviour the emulator's host link
// expects. Two processors become two threads of one process; ports are
// mutex-guarded queues and the cache calls do nothing (memory is coherent).
#pragma once

#include <chrono>
#include <cstdint>

struct HostStartupInfo;
struct PPCMsgPort;
struct PPCMessage;

constexpr uint32_t PPCTASKTAG_PORT = 0x80020014;    // the task's own port
constexpr uint32_t PPCTASKTAG_STARTUP = 0x80020016; // the host's HostStartupInfo
constexpr uint32_t PPCMSGTAG_DATA = 0x80025000;
constexpr uint32_t PPCMSGTAG_LENGTH = 0x80025001;
constexpr uint32_t PPCMSGTAG_ID = 0x80025002;
constexpr uint32_t PPCMSGTAG_REPLIED = 0x80025003; // 1 when the message came back as a reply

// Id of the notice that reaches the host port when the task's entry returns.
constexpr uint32_t PPC_MSG_TASK_ENDED = 0x80000001;

// ---- the runtime calls of the task
PPCMessage* PPCCreateMessage(PPCMsgPort* reply_port, uint32_t length);
void PPCDeleteMessage(PPCMessage* msg);
void* PPCAllocVec(uint32_t size, uint32_t flags); // zero-filled
void PPCFreeVec(void* block);
int PPCSendMessage(PPCMsgPort* port, PPCMessage* msg, intptr_t data, uint32_t length, uint32_t id);
int PPCWaitPort(PPCMsgPort* port); // 1 when a message waits, 0 when the wait failed
PPCMessage* PPCGetMessage(PPCMsgPort* port); // NULL when the port is empty
intptr_t PPCGetMessageAttr(PPCMessage* msg, uint32_t attr);
void PPCReplyMessage(PPCMessage* msg);
void PPCCacheFlush(void* start, uint32_t length);
void PPCCacheFlushAll();
void PPCCacheInvalid(void* start, uint32_t length);
intptr_t PPCGetTaskAttr(uint32_t attr);

// Files: handles are small integers from 1; 0 is never a file. Open modes are
// 1005 (existing, read) and 1006 (new, write); "CON:" names are the debug console.
int32_t PPCOpen(const char* name, int32_t mode);
int PPCClose(int32_t handle);
int32_t PPCRead(int32_t handle, void* buffer, int32_t length);   // bytes, -1 on error
int32_t PPCWrite(int32_t handle, const void* buffer, int32_t length);
int32_t PPCSeek(int32_t handle, int32_t offset, int32_t origin); // origin -1 start, 0 current, 1 end; 0 or -1

// ---- calls of the host side
PPCMsgPort* ppc_make_port();
void ppc_free_port(PPCMsgPort* port);
// Waits until a message is queued or the deadline passes; true when one waits.
bool ppc_wait_port_until(PPCMsgPort* port, std::chrono::steady_clock::time_point deadline);
bool ppc_wait_port_forever(PPCMsgPort* port);

// Runs entry on the task thread with the given start-up data and task port.
// When entry returns, a PPC_MSG_TASK_ENDED notice goes to notice_port.
void ppc_start_task(int (*entry)(), const HostStartupInfo* startup, PPCMsgPort* task_port,
                    PPCMsgPort* notice_port);
void ppc_join_task();
// CPU time the task thread has used, in ms; INT64_MAX when no task runs.
int64_t ppc_task_cpu_ms();
// Start-up data and port seen by PPCGetTaskAttr when a test calls the entry itself.
void ppc_set_task_attrs(const HostStartupInfo* startup, PPCMsgPort* task_port);

int32_t ppc_register_fd(int fd); // takes the descriptor over; 0 when the table is full
int ppc_fd_of(int32_t handle);   // -1 when the handle is not open
// Closes a handle and says whether all went to the file: 0, or the errno of
// its first failed or short write, else that of the close.
int ppc_close_checked(int32_t handle);
void ppc_set_console_path(const char* path); // NULL: standard error

// Direct-handler mode for unit tests: a message sent or replied to `port` runs
// handler(msg, ctx) in the caller's thread instead of being queued.
void ppc_set_direct_handler(PPCMsgPort* port, void (*handler)(PPCMessage*, void*), void* ctx);
// A wait on an empty `port` calls hook(ctx), which may queue a message; the wait
// fails when the port is still empty, so a test never hangs. A NULL hook fails at once.
void ppc_set_idle_hook(PPCMsgPort* port, void (*hook)(void*), void* ctx);

uint64_t ppc_write_calls(); // PPCWrite calls so far, for tests that count writes
