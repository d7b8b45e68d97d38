// Internal: the one way the library prints a line, and the one way a
// set-up failure ends the process.
#ifndef BATCH2D_LOG_INTERNAL_H
#define BATCH2D_LOG_INTERNAL_H

#include <cstdio>

#include <batch2d/log.h>

// One line from printf-style arguments, without its newline: to the log
// callback if one is set, else onto `stream` with a newline, flushed.
void log_line(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// log_line, then the end of the process with `status`.
[[noreturn]] void fatal(FILE* stream, int status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#endif
