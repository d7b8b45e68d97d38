// The test window with a current GL context, and a window for scenarios.
//
// GL errors fail tests: every debug report of type error that the GL makes
// while a test runs on test_window()'s context fails that test, unless the
// test calls expect_gl_errors().
#ifndef BATCH2D_TESTS_SUPPORT_WINDOW_H
#define BATCH2D_TESTS_SUPPORT_WINDOW_H

#include <glad/gl.h>

#include <batch2d/init.h>

// The process's test window (created on first use, 800x600 unless the first
// caller asks otherwise) with its context current and debug output on. Its
// debug reports go through a guard that prints them with the library's
// message_callback and counts the GL's errors.
Window test_window(int width = 800, int height = 600);
// The same window with debug output exactly as enable_debugging leaves it:
// message_callback is the GL's callback and no error fails the test.
Window test_window_without_guard(int width = 800, int height = 600);
// The running test provokes GL errors on purpose: they do not fail it.
void expect_gl_errors();

// A window with a current context whose start-up lines are kept off
// standard output, for scenarios whose output is the library's lines alone.
Window quiet_window(int width = 100, int height = 100);

#endif
