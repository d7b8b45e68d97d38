// Child processes: the demo, the scenario program and shell commands, run
// with their output collected, and the check of an assertion's report.
#ifndef BATCH2D_TESTS_SUPPORT_PROCESS_H
#define BATCH2D_TESTS_SUPPORT_PROCESS_H

#include <string>
#include <vector>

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
