// Records the GL calls made through the loader: the loaded entry points of
// gl_calls.h are swapped for wrappers that note each call and forward it.
#ifndef BATCH2D_TESTS_GL_TRACE_H
#define BATCH2D_TESTS_GL_TRACE_H

#include <string>
#include <vector>

// Starts recording (and forgets earlier calls).
void trace_begin();
// Stops recording and returns the calls, each as gl_call (support_lines.h)
// writes it: "glName(arg, arg, ...)", integers in decimal, booleans as 0/1,
// pointers as "ptr:0x..." (or "null").
std::vector<std::string> trace_end();

// Installs the wrappers without recording (trace_begin does it too), so that
// trace_inside_gl_call works. Needs the loader loaded (a window made). A
// pointer a test has put in place of a loaded one is left where it is.
void trace_install_wrappers();
// True while this thread is inside a GL call made through a wrapper, the
// driver's own work included.
bool trace_inside_gl_call();

#endif
