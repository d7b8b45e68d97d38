// Shared helpers for the test suite: a window with a current GL context,
// stdout capture, pixel read-back and child processes.
//
// GL errors fail tests: every debug report of type error that the GL makes
// while a test runs on test_window()'s context fails that test, unless the
// test calls expect_gl_errors().
#ifndef BATCH2D_TESTS_SUPPORT_H
#define BATCH2D_TESTS_SUPPORT_H

#include <glad/gl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "init.h"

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

// Everything fn prints on standard output.
std::string capture_stdout(const std::function<void()>& fn);

// Splits text into lines without their newlines.
std::vector<std::string> split_lines(const std::string& text);

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
// The pixel at window coordinates (x from the left, y from the top).
Rgba read_pixel(int x, int y, int window_height = 600);

struct ProcessResult {
    int status = -1; // exit status, or 128 + signal
    std::string out; // standard output
    std::string err; // standard error
};

// Runs argv in cwd (the repository root by default) and waits for it.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::string& cwd = SOURCE_DIR);

// A child process whose output is collected until it ends.
struct Child {
    int pid = -1;
    int out_fd = -1;
    int err_fd = -1;
};
Child spawn_process(const std::vector<std::string>& argv, const std::string& cwd = SOURCE_DIR);
// Waits up to timeout_s for the child to end; kills it past that.
ProcessResult wait_process(Child child, double timeout_s = 30.0);

// Checks that a child ended on a failed assertion of `expression` in the
// function named `function`: status 134 and the standard report last.
void expect_assertion_failure(const ProcessResult& result, const std::string& expression,
                              const std::string& function);

// Text of a shell command's standard output (for xdotool and friends).
std::string shell_output(const std::string& command);

#endif
