// The demo program as a whole process: its output, and the two ways out.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <regex>

#include "support.h"
#include "x11_close.h"

static const std::regex timing_line("frame_time: [0-9]+\\.[0-9]{6} fps: ([0-9]+\\.[0-9]{6}|inf)");

static bool is_timing_line(const std::string& line) { return std::regex_match(line, timing_line); }

// The X window of a child process, by the _NET_WM_PID that GLFW sets.
// xdotool's --sync search dies with BadWindow when any window on the display
// goes away meanwhile (other tests run in parallel), so search repeatedly.
static std::string window_of(int pid)
{
    for (int attempt = 0; attempt < 200; attempt++) {
        std::string id =
            shell_output("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | head -n1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        if (!id.empty())
            return id;
        usleep(100000);
    }
    return "";
}

// Startup lines in order, then only timing lines (debug lines may interleave).
static void expect_demo_output(const std::string& out, const std::string& texture_line_re)
{
    std::vector<std::string> lines = split_lines(out);
    std::vector<std::regex> startup = {
        std::regex("\\[GLFW\\] Initialized successfully"),
        std::regex("\\[OPENGL\\] Using OpenGL 4\\.6"),
        std::regex("\\[GLFW\\] Window created successfully"),
        std::regex("\\[GLAD\\] Initialized successfully"),
    };
    // The textured quads' four programs: the slot-selecting one, the one
    // plain sampler, then both without the tint's multiply, each a compile
    // of both files, link and deletion.
    for (int program = 0; program < 4; program++)
        startup.insert(
            startup.end(),
            {
                std::regex("\\[Shader (\\d+), assets/texture\\.frag\\] Compiled successfully"),
                std::regex("\\[Shader (\\d+), assets/texture\\.vert\\] Compiled successfully"),
                std::regex("\\[Shader \\d+\\] Attached to program \\d+"),
                std::regex("\\[Shader \\d+\\] Attached to program \\d+"),
                std::regex("\\[Program \\d+\\] Linked successfully"),
                std::regex("\\[Shader \\d+\\] Deleted successfully"),
                std::regex("\\[Shader \\d+\\] Deleted successfully"),
            });
    startup.push_back(std::regex(texture_line_re));
    ASSERT_GT(lines.size(), startup.size()) << out;
    for (size_t i = 0; i < startup.size(); i++)
        EXPECT_TRUE(std::regex_match(lines[i], startup[i])) << "line " << i << ": " << lines[i];
    size_t timing = 0;
    for (size_t i = startup.size(); i < lines.size(); i++) {
        if (is_timing_line(lines[i]))
            timing++;
        else
            EXPECT_EQ(lines[i].rfind("[", 0), 0u) << "unexpected line: " << lines[i];
    }
    EXPECT_GE(timing, 1u);
    EXPECT_TRUE(is_timing_line(lines.back())) << "the last frame is timed: " << lines.back();
}

static const char* cat_loaded =
    "\\[Texture \\d+, assets/cat\\.png\\] Loaded successfully \\(\\d+x\\d+, \\d channels\\)";

TEST(Demo, EscapeHeldEndsTheRunAfterThatFrameWithStatus0)
{
    // A private X server: key events go to the focused window, and other
    // tests' windows must not take the focus away.
    std::string script = "\"" DEMO_PATH "\" & pid=$!; "
                         "wid=$(timeout 20 xdotool search --sync --pid $pid | head -n1); "
                         "sleep 0.5; xdotool windowfocus --sync $wid keydown Escape; "
                         "wait $pid; rc=$?; xdotool keyup Escape; exit $rc";
    ProcessResult r =
        wait_process(spawn_process({SOURCE_DIR "/scripts/with_xvfb", "bash", "-c", script}), 60);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_demo_output(r.out, cat_loaded);
}

TEST(Demo, CloseRequestFromTheWindowSystemEndsTheRunWithStatus0)
{
    Child child = spawn_process({DEMO_PATH});
    ASSERT_GT(child.pid, 0);
    std::string id = window_of(child.pid);
    ASSERT_FALSE(id.empty()) << "demo window not found";
    usleep(300000); // let a few frames run
    ASSERT_TRUE(send_close_request(std::stoul(id)));
    ProcessResult r = wait_process(child, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_demo_output(r.out, cat_loaded);
    EXPECT_EQ(r.err, "");
}

TEST(Demo, RunsWithTheFallbackWhenTheImageIsMissing)
{
    // Same assets but no cat.png: the working directory is a copy without it.
    char dir_template[] = "/tmp/batch2d-demo-XXXXXX";
    std::string dir = mkdtemp(dir_template);
    ASSERT_EQ(system(("mkdir -p " + dir +
                      "/assets && cp " SOURCE_DIR "/assets/*.vert " SOURCE_DIR "/assets/*.frag " +
                      dir + "/assets/")
                         .c_str()),
              0);
    Child child = spawn_process({DEMO_PATH}, dir);
    std::string id = window_of(child.pid);
    ASSERT_FALSE(id.empty());
    usleep(300000);
    ASSERT_TRUE(send_close_request(std::stoul(id)));
    ProcessResult r = wait_process(child, 30);
    EXPECT_EQ(r.status, 0) << r.err;
    expect_demo_output(
        r.out,
        "\\[Texture \\d+, assets/cat\\.png\\] Failed to load image data: Unable to open file");
    EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(Demo, MissingShaderFileExitsWithStatus1AndOnlyTheErrorLine)
{
    char dir_template[] = "/tmp/batch2d-demo-XXXXXX";
    std::string dir = mkdtemp(dir_template);
    ProcessResult r = run_process({DEMO_PATH}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: could not open file assets/texture.frag\n");
    // Nothing about the shader reaches standard output.
    EXPECT_EQ(r.out.find("texture.frag"), std::string::npos) << r.out;
    rmdir(dir.c_str());
}

// Standard output is line-buffered: killed mid-run, the demo has written
// every line up to its last frame, and no line is cut.
TEST(Demo, KilledMidRunLeavesALogOfCompleteLines)
{
    Child child = spawn_process({DEMO_PATH});
    ASSERT_GT(child.pid, 0);
    std::string head;
    char buf[4096];
    auto timing_lines = [&] {
        size_t n = 0;
        for (const std::string& line : split_lines(head))
            n += is_timing_line(line);
        return n;
    };
    // Read as it arrives until three frames are in (a buffered log would
    // show nothing for many frames).
    for (int waited_ms = 0; timing_lines() < 3 && waited_ms < 30000;) {
        pollfd fd{child.out_fd, POLLIN, 0};
        if (poll(&fd, 1, 100) > 0) {
            ssize_t n = read(child.out_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            head.append(buf, (size_t)n);
        } else
            waited_ms += 100;
    }
    kill(child.pid, SIGKILL);
    ProcessResult r = wait_process(child, 30);
    EXPECT_EQ(r.status, 128 + SIGKILL);
    const std::string out = head + r.out;
    EXPECT_GE(timing_lines(), 3u) << out;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n') << "the last line is cut: " << out;
    expect_demo_output(out, cat_loaded);
}
