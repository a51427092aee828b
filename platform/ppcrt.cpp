// The co-processor runtime stand-in (see ppcrt.h).
#include "platform/ppcrt.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/hostrecords.h"

// One object makes the whole trip: the send fills it in, and the reply marks it and puts it on
// reply_port. The data is a bare value that the message does not own.
struct PPCMessage {
    PPCMsgPort* reply_port;
    intptr_t data;
    uint32_t length;
    uint32_t id;
    bool replied;
};

// A port works in one of three ways: with a handler, messages bypass the queue; with never_blocks,
// a wait polls and runs the idle hook; otherwise the waiting thread spins and then sleeps on the
// condition variable.
struct PPCMsgPort {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<PPCMessage*> queue;
    std::atomic<bool> waiting{false}; // the queue is not empty; read without the lock
    void (*handler)(PPCMessage*, void*) = nullptr;
    void* handler_ctx = nullptr;
    bool never_blocks = false;
    void (*idle)(void*) = nullptr;
    void* idle_ctx = nullptr;
};

namespace {

// Each side answers the other within microseconds while a run goes, and a
// sleep on the condition variable costs two trips through the kernel per
// message, so a wait first watches the queue for a short while; on a single
// processor that would only keep the other side from running.
int processors_to_run_on() {
    // The affinity mask counts the processors this process may use, not those of the machine. A
    // failed query counts as one, which turns spinning off.
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}
// Zero disables both the watching in spin_until and the repeated tries in lock_port.
const std::chrono::microseconds spin{processors_to_run_on() > 1 ? 1000 : 0};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The two sides take a port's lock for a moment at a time, and a sleep in
// the kernel over it would cost more than the wait: a few tries come first.
std::unique_lock<std::mutex> lock_port(PPCMsgPort* port) {
    for (int i = 0; spin.count() && i < 200; ++i) {
        if (port->lock.try_lock())
            return std::unique_lock<std::mutex>(port->lock, std::adopt_lock);
        relax();
    }
    return std::unique_lock<std::mutex>(port->lock);
}

// Guards the two task attributes below; the thread object is not covered by it.
std::mutex task_lock;
const HostStartupInfo* task_startup = nullptr;
PPCMsgPort* task_port = nullptr;
std::thread task_thread;
// A static object without a reply port: replying to it does nothing, and it must not be passed to
// PPCDeleteMessage.
PPCMessage task_ended_notice{nullptr, 0, 0, PPC_MSG_TASK_ENDED, false};

std::mutex file_lock;
// The two tables run in parallel and must grow together. Since slot 0 is never handed out, a
// handle of 0 can mean failure.
std::vector<int> handle_fds{-1}; // index = handle; slot 0 is never used
std::vector<int> handle_errors{0}; // the errno of a handle's first failed or short write, else 0
std::string console_path;
bool console_to_file = false;
std::atomic<uint64_t> write_calls{0};

void deliver(PPCMsgPort* port, PPCMessage* msg) {
    if (!port)
        return;
    // The handler runs on the sender's own thread before the send returns, and without the port's
    // lock, so it may itself send or reply.
    if (port->handler) {
        port->handler(msg, port->handler_ctx);
        return;
    }
    {
        auto g = lock_port(port);
        port->queue.push_back(msg);
        // Set while the lock is held, so the flag agrees with the queue whenever the lock is free;
        // the release pairs with the acquire loads of the lock-free checks.
        port->waiting.store(true, std::memory_order_release);
    }
    // Notified after the lock is released, so the woken thread does not run straight into it.
    port->arrived.notify_one();
}

bool spin_until(PPCMsgPort* port, std::chrono::steady_clock::time_point deadline) {
    if (port->waiting.load(std::memory_order_acquire))
        return true;
    if (spin.count() == 0)
        return false;
    // Short bursts, and the processor handed on between them: on a busy
    // machine the thread being waited for may need it.
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + spin);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (port->waiting.load(std::memory_order_acquire))
                return true;
            relax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

} // namespace

PPCMessage* PPCCreateMessage(PPCMsgPort* reply_port, uint32_t) {
    // A failed allocation gives NULL instead of an exception.
    return new (std::nothrow) PPCMessage{reply_port, 0, 0, 0, false};
}

void PPCDeleteMessage(PPCMessage* msg) { delete msg; }

// The block comes zeroed, and a size of 0 still gets one byte, so NULL means that memory ran out.
void* PPCAllocVec(uint32_t size, uint32_t) { return std::calloc(1, size ? size : 1); }

void PPCFreeVec(void* block) { std::free(block); }

int PPCSendMessage(PPCMsgPort* port, PPCMessage* msg, intptr_t data, uint32_t length, uint32_t id) {
    if (!port || !msg)
        return 0;
    // Every field but the reply port is set anew, so a message can be sent again once its reply
    // has been taken. It must not be reused while it is still queued.
    msg->data = data;
    msg->length = length;
    msg->id = id;
    msg->replied = false;
    deliver(port, msg);
    return 1;
}

int PPCWaitPort(PPCMsgPort* port) {
    if (!port)
        return 0;
    if (port->never_blocks) {
        {
            auto g = lock_port(port);
            if (!port->queue.empty())
                return 1;
        }
        // The hook runs between two checks and outside the lock, so it may deliver to this very
        // port; the second check then finds that message. A result of 0 means there is still none.
        if (port->idle)
            port->idle(port->idle_ctx);
        auto g = lock_port(port);
        return port->queue.empty() ? 0 : 1;
    }
    return ppc_wait_port_forever(port) ? 1 : 0;
}

PPCMessage* PPCGetMessage(PPCMsgPort* port) {
    // An empty port is polled without touching the lock. The queue is checked again under it,
    // since another reader may have taken the message in between.
    if (!port || !port->waiting.load(std::memory_order_acquire))
        return nullptr;
    auto g = lock_port(port);
    if (port->queue.empty())
        return nullptr;
    PPCMessage* msg = port->queue.front();
    port->queue.pop_front();
    port->waiting.store(!port->queue.empty(), std::memory_order_relaxed);
    return msg;
}

intptr_t PPCGetMessageAttr(PPCMessage* msg, uint32_t attr) {
    if (!msg)
        return 0;
    switch (attr) {
    case PPCMSGTAG_DATA: return msg->data;
    case PPCMSGTAG_LENGTH: return msg->length;
    case PPCMSGTAG_ID: return msg->id;
    case PPCMSGTAG_REPLIED: return msg->replied ? 1 : 0;
    default: return 0;
    }
}

void PPCReplyMessage(PPCMessage* msg) {
    if (!msg || !msg->reply_port)
        return; // the runtime's own notices need no reply
    // Marked before delivery, because the other side may take, reuse or delete the message as soon
    // as it is queued. The message must not be touched after deliver.
    msg->replied = true;
    deliver(msg->reply_port, msg);
}

// Both sides are threads of one process and see the same memory, so the cache calls have nothing
// to do.
void PPCCacheFlush(void*, uint32_t) {}
void PPCCacheFlushAll() {}
void PPCCacheInvalid(void*, uint32_t) {}

intptr_t PPCGetTaskAttr(uint32_t attr) {
    std::lock_guard<std::mutex> g(task_lock);
    switch (attr) {
    case PPCTASKTAG_STARTUP: return reinterpret_cast<intptr_t>(task_startup);
    case PPCTASKTAG_PORT: return reinterpret_cast<intptr_t>(task_port);
    default: return 0;
    }
}

int32_t ppc_register_fd(int fd) {
    if (fd < 0)
        return 0;
    std::lock_guard<std::mutex> g(file_lock);
    // The lowest free slot is reused and its old error cleared: with handles 1 to 3 open and 2
    // closed, the next one is 2.
    for (size_t h = 1; h < handle_fds.size(); ++h)
        if (handle_fds[h] < 0) {
            handle_fds[h] = fd;
            handle_errors[h] = 0;
            return static_cast<int32_t>(h);
        }
    // The limit includes slot 0, so at most 4095 handles are open at once. On a 0 result the
    // descriptor still belongs to the caller.
    if (handle_fds.size() >= 4096)
        return 0;
    handle_fds.push_back(fd);
    handle_errors.push_back(0);
    return static_cast<int32_t>(handle_fds.size() - 1);
}

int ppc_fd_of(int32_t handle) {
    std::lock_guard<std::mutex> g(file_lock);
    if (handle <= 0 || static_cast<size_t>(handle) >= handle_fds.size())
        return -1;
    return handle_fds[handle];
}

void ppc_set_console_path(const char* path) {
    std::lock_guard<std::mutex> g(file_lock);
    // The flag is kept apart from the path so that NULL, which sends console output to standard
    // error, differs from an empty path.
    console_to_file = path != nullptr;
    console_path = path ? path : "";
}

int32_t PPCOpen(const char* name, int32_t mode) {
    if (!name)
        return 0;
    int fd;
    if (std::strncmp(name, "CON:", 4) == 0) {
        std::string path;
        bool to_file;
        {
            // The settings are copied out so that the open itself does not hold up other file
            // calls.
            std::lock_guard<std::mutex> g(file_lock);
            path = console_path;
            to_file = console_to_file;
        }
        // Standard error is duplicated, so closing the handle leaves descriptor 2 open; the 3
        // keeps the copy clear of the standard descriptors.
        fd = to_file ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                     : fcntl(2, F_DUPFD_CLOEXEC, 3);
    } else if (mode == MODE_OLDFILE) {
        fd = open(name, O_RDONLY | O_CLOEXEC);
    } else if (mode == MODE_NEWFILE) {
        fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } else {
        return 0;
    }
    if (fd < 0)
        return 0;
    int32_t handle = ppc_register_fd(fd);
    if (!handle)
        close(fd);
    return handle;
}

// Takes a handle out of the table: its descriptor, or -1, and the error its
// writes left.
static int take_handle(int32_t handle, int& failed) {
    // The slot is emptied under the lock before the caller closes the descriptor, so a second
    // close of the same handle gets -1 instead of closing a descriptor twice.
    std::lock_guard<std::mutex> g(file_lock);
    if (handle <= 0 || static_cast<size_t>(handle) >= handle_fds.size() || handle_fds[handle] < 0)
        return -1;
    const int fd = handle_fds[handle];
    failed = handle_errors[handle];
    handle_fds[handle] = -1;
    return fd;
}

int PPCClose(int32_t handle) {
    int failed = 0;
    const int fd = take_handle(handle, failed);
    return fd >= 0 && close(fd) == 0 ? 1 : 0;
}

// Returns 0 or an errno value. An earlier write error wins over one from the close, as it is the
// first cause; PPCClose drops the write error.
int ppc_close_checked(int32_t handle) {
    int failed = 0;
    const int fd = take_handle(handle, failed);
    if (fd < 0)
        return EBADF;
    if (close(fd) != 0 && !failed)
        failed = errno;
    return failed;
}

int32_t PPCRead(int32_t handle, void* buffer, int32_t length) {
    int fd = ppc_fd_of(handle);
    if (fd < 0 || length < 0 || (!buffer && length > 0))
        return -1;
    int32_t done = 0;
    // Short reads are continued until the length is met or the file ends: asking for 100 bytes
    // with 60 left returns 60. An error after some bytes returns their count, and -1 only when
    // there were none.
    while (done < length) {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(length - done));
        if (n < 0)
            return done ? done : -1;
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t PPCWrite(int32_t handle, const void* buffer, int32_t length) {
    // Counted before the checks, so refused calls are included.
    ++write_calls;
    int fd = ppc_fd_of(handle);
    if (fd < 0 || length < 0 || (!buffer && length > 0))
        return -1;
    int32_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(length - done));
        if (n <= 0) {
            // Remembered for the close, which then keeps the old file.
            const int why = n < 0 ? errno : EIO;
            std::lock_guard<std::mutex> g(file_lock);
            // The first error is kept; later ones may only be its consequences.
            if (handle_errors[static_cast<size_t>(handle)] == 0)
                handle_errors[static_cast<size_t>(handle)] = why;
            return done ? done : -1;
        }
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t PPCSeek(int32_t handle, int32_t offset, int32_t origin) {
    int fd = ppc_fd_of(handle);
    if (fd < 0)
        return -1;
    int whence;
    // Origins are -1 for the start, 0 for the current position and 1 for the end. Success returns
    // 0, not the new position.
    switch (origin) {
    case -1: whence = SEEK_SET; break;
    case 0: whence = SEEK_CUR; break;
    case 1: whence = SEEK_END; break;
    default: return -1;
    }
    return lseek(fd, offset, whence) < 0 ? -1 : 0;
}

uint64_t ppc_write_calls() { return write_calls.load(); }

PPCMsgPort* ppc_make_port() { return new PPCMsgPort; }

void ppc_free_port(PPCMsgPort* port) { delete port; }

bool ppc_wait_port_until(PPCMsgPort* port, std::chrono::steady_clock::time_point deadline) {
    if (spin_until(port, deadline))
        return true;
    auto g = lock_port(port);
    // The queue is tested under the lock before sleeping and after each wake-up, so a message that
    // came between the spin and the lock is not missed, nor does a spurious wake-up count. False
    // means the deadline passed.
    return port->arrived.wait_until(g, deadline, [port] { return !port->queue.empty(); });
}

bool ppc_wait_port_forever(PPCMsgPort* port) {
    // With the farthest deadline, the spin is bounded by its own short span alone.
    if (spin_until(port, std::chrono::steady_clock::time_point::max()))
        return true;
    auto g = lock_port(port);
    port->arrived.wait(g, [port] { return !port->queue.empty(); });
    return true;
}

void ppc_set_task_attrs(const HostStartupInfo* startup, PPCMsgPort* port) {
    std::lock_guard<std::mutex> g(task_lock);
    task_startup = startup;
    task_port = port;
}

void ppc_start_task(int (*entry)(), const HostStartupInfo* startup, PPCMsgPort* port,
                    PPCMsgPort* notice_port) {
    // Set before the thread exists, so the task can ask for its attributes from its first
    // instruction.
    ppc_set_task_attrs(startup, port);
    task_thread = std::thread([entry, notice_port] {
        entry();
        // The notice is the thread's last act and the entry's result is dropped. The notice port
        // must therefore live until the task has been joined.
        PPCSendMessage(notice_port, &task_ended_notice, 0, 0, PPC_MSG_TASK_ENDED);
    });
}

int64_t ppc_task_cpu_ms() {
    // The task's own CPU time tells a task that spins on Keys (it burns CPU)
    // from one that the machine simply has not scheduled yet.
    clockid_t clock;
    timespec ts;
    // The thread must be joinable before its handle is used. Without a reading the result is
    // INT64_MAX, which no real CPU time reaches.
    if (!task_thread.joinable() || pthread_getcpuclockid(task_thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &ts) != 0)
        return INT64_MAX;
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void ppc_join_task() {
    // The check makes a call without a started task, or a second call, do nothing.
    if (task_thread.joinable())
        task_thread.join();
}

void ppc_set_direct_handler(PPCMsgPort* port, void (*handler)(PPCMessage*, void*), void* ctx) {
    // Both fields are read without the lock in deliver, so they must be set before another thread
    // sends to the port.
    port->handler = handler;
    port->handler_ctx = ctx;
}

void ppc_set_idle_hook(PPCMsgPort* port, void (*hook)(void*), void* ctx) {
    // Set even when the hook is NULL, in which case PPCWaitPort becomes a plain poll. The two
    // ppc_wait_port functions ignore this and still sleep.
    port->never_blocks = true;
    port->idle = hook;
    port->idle_ctx = ctx;
}
