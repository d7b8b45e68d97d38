// The library's log: printing, or the caller's callback.
#include "log.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>

namespace
{

// A zeroed block, or the end of the process with the line every other
// allocation of the library's prints. Not sl_calloc: the file utilities
// print their failures through this log, which calls nothing of theirs.
void* allocate(size_t count, size_t size)
{
    void* block = calloc(count, size);
    if (block == NULL)
        fatal(stderr, 1, "Error: out of memory allocating %zu elements of %zu bytes", count, size);
    return block;
}

// A callback and its user pointer, swapped as one so that a debug report on
// the driver's thread never sees half of a change. Records are never freed
// (a report may still be reading the old one); each keeps the previous one
// reachable.
struct LogHook {
    LogCallback fn;
    void* user;
    const LogHook* previous;
};

std::atomic<const LogHook*> hook{nullptr};

void write_line(FILE* stream, const char* format, va_list args)
{
    const LogHook* current = hook.load(std::memory_order_acquire);
    if (current == nullptr || current->fn == nullptr) {
        vfprintf(stream, format, args);
        fputc('\n', stream);
        fflush(stream);
        return;
    }
    // Most lines fit the stack buffer; a longer one (a driver's compile log,
    // a long path) is formatted again into a block of its own size.
    char buffer[512];
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) {
        va_end(again);
        current->fn("(a line the C library could not format)", current->user);
        return;
    }
    if ((size_t)length < sizeof buffer) {
        va_end(again);
        current->fn(buffer, current->user);
        return;
    }
    char* line = (char*)allocate((size_t)length + 1, 1);
    vsnprintf(line, (size_t)length + 1, format, again);
    va_end(again);
    current->fn(line, current->user);
    free(line);
}

} // namespace

void set_log_callback(LogCallback fn, void* user)
{
    const LogHook* previous = hook.load(std::memory_order_acquire);
    LogHook* next = (LogHook*)allocate(1, sizeof(LogHook));
    *next = LogHook{fn, user, previous};
    hook.store(next, std::memory_order_release);
}

void log_line(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(stream, format, args);
    va_end(args);
}

void fatal(FILE* stream, int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(stream, format, args);
    va_end(args);
    exit(status);
}
