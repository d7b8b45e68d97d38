/*
 * Runs child processes and collects what they print. spawn_process hands the read ends of two
 * pipes to the Child it returns; wait_process drains and closes them, then reaps the process, so a
 * Child is waited for once. A failed start travels as pid -1 and comes out as status -1.
 */
#include "support_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

extern char** environ;

Child spawn_process(const std::vector<std::string>& argv, const std::string& cwd)
{
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec leaves the child only the copies on descriptors 1 and 2. A stray write end in
    // another child would keep the pipe from reaching its end.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    Child child;
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or the reads in wait_process would never see end of
    // file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return {};
    }
    child.pid = pid;
    child.out_fd = out_pipe[0];
    child.err_fd = err_pipe[0];
    return child;
}

ProcessResult wait_process(Child child, double timeout_s)
{
    ProcessResult result;
    if (child.pid < 0)
        return result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    bool killed = false;
    pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Past the deadline the child is killed once, and the loop goes on to collect the output
        // left in the pipes. From then on poll gets 100 ms, since a negative timeout would wait
        // without limit.
        if (left <= 0 && !killed) {
            kill(child.pid, SIGKILL);
            killed = true;
        }
        if (poll(fds, 2, left > 0 ? (int)left : 100) < 0)
            break;
        // Both pipes are served in each round, so a child filling one cannot stall while the other
        // is read. A closed entry holds -1, which poll ignores.
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_fds--;
            } else {
                (i == 0 ? result.out : result.err).append(buf, (size_t)n);
            }
        }
    }
    int status = 0;
    waitpid(child.pid, &status, 0);
    // A child killed at the deadline by SIGKILL (9) reports 137.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd)
{
    return wait_process(spawn_process(argv, cwd));
}

std::string shell_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

void expect_assertion_failure(const ProcessResult& r, const std::string& expression,
                              const std::string& function)
{
    // abort raises SIGABRT (6), hence 128 + 6.
    EXPECT_EQ(r.status, 134);
    const std::string tail = ": Assertion `" + expression + "' failed.\n";
    // Stops here on a short report, where the subtraction below would wrap around.
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    EXPECT_NE(r.err.find(function + "("), std::string::npos) << r.err;
}
