// log.h - where the library's lines go.
//
// Every line the library prints (set-up, failures, the GL's debug reports,
// the file utilities' errors) goes to standard output, or standard error for
// the file utilities, one line at a time and flushed at once, unless a log
// callback is set: then each line goes to the callback instead, without its
// newline, and nothing is printed. The texts are the same either way.
// A failed assertion's report is the C library's and is not routed.
//
// The GL may deliver a debug report on a thread of its own: the callback
// must then be safe to call from there. A report that arrives while the
// callback is being changed sees either the old pair or the new one, never
// a mix.
#ifndef BATCH2D_LOG_H
#define BATCH2D_LOG_H

// Receives one line of the library's, without its newline, and the `user`
// pointer given to set_log_callback.
typedef void (*LogCallback)(const char* line, void* user);

// Sends every later line to `fn` with `user`; NULL restores printing.
void set_log_callback(LogCallback fn, void* user);

#endif
