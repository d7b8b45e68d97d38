// Records the GL calls that library code makes, through the hooks of a
// loader generated in debug mode (link the test with batch2d_traced).
#ifndef BATCH2D_TESTS_GL_TRACE_H
#define BATCH2D_TESTS_GL_TRACE_H

#include <string>
#include <vector>

// Starts recording (and forgets earlier calls).
void trace_begin();
// Stops recording and returns the calls, each as "glName(arg, arg, ...)":
// integers in decimal, pointers as "ptr:0x..." (or "null"), booleans as 0/1.
std::vector<std::string> trace_end();

// "ptr:0x..." for a pointer, as the trace prints it.
std::string trace_ptr(const void* p);

// Installs the loader hooks without recording (trace_begin does it too), so
// that trace_inside_gl_call works.
void trace_install_hooks();
// True while this thread is inside a GL call made through the loader: from
// the pre-hook to the post-hook, the driver's own work included.
bool trace_inside_gl_call();

#endif
