// The log hook: every line the library prints reaches the callback instead
// of standard output, whole, and NULL brings printing back.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <batch2d/log.h>
#include <batch2d/textures.h>
#include "support.h"

namespace
{

// A library line as the callback receives it: without its newline.
std::string without_newline(std::string line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// Debug reports may arrive on the driver's thread.
struct Collected {
    std::mutex mutex;
    std::vector<std::string> lines;
};

void collect(const char* line, void* user)
{
    Collected* c = (Collected*)user;
    std::lock_guard<std::mutex> lock(c->mutex);
    c->lines.push_back(line);
}

} // namespace

TEST(Log, CallbackReceivesEveryLineWholeAndNothingIsPrinted)
{
    test_window();
    // Longer than any stack buffer a line is formatted into.
    const std::string long_path = "missing/" + std::string(700, 'p') + ".png";
    Collected c;
    GLuint first = 0;
    GLuint second = 0;
    std::string printed = capture_stdout([&] {
        set_log_callback(collect, &c);
        first = load_texture("missing.png");
        second = load_texture(long_path.c_str());
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 7,
                             GL_DEBUG_SEVERITY_HIGH, -1, "marker from the test");
        glFinish();
        set_log_callback(NULL, NULL);
    });
    EXPECT_EQ(printed, "");
    std::lock_guard<std::mutex> lock(c.mutex);
    ASSERT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(c.lines[0],
              without_newline(texture_failure_line(first, "missing.png", "Unable to open file")));
    EXPECT_EQ(c.lines[1],
              without_newline(texture_failure_line(second, long_path, "Unable to open file")));
    EXPECT_EQ(c.lines[2], "[APPLICATION] OTHER (HIGH): 7, marker from the test");
}

TEST(Log, NullCallbackRestoresPrinting)
{
    test_window();
    Collected c;
    set_log_callback(collect, &c);
    set_log_callback(NULL, NULL);
    GLuint name = 0;
    std::string printed = capture_stdout([&] { name = load_texture("missing.png"); });
    EXPECT_EQ(printed, texture_failure_line(name, "missing.png", "Unable to open file"));
    EXPECT_TRUE(c.lines.empty());
}

// Set-up lines and the failures that end the process go through the hook
// too, standard error's file lines included; the scenario prefixes each
// line it receives with "hook: ".
TEST(Log, StartupAndFatalLinesReachTheCallback)
{
    const std::string startup = "hook: [GLFW] Initialized successfully\n"
                                "hook: [OPENGL] Using OpenGL 4.6\n"
                                "hook: [GLFW] Window created successfully\n"
                                "hook: [GLAD] Initialized successfully\n";
    {
        TempDir dir;
        ProcessResult r =
            run_process({SCENARIO_PATH, "log-callback", "missing.vert"}, dir.path.string());
        EXPECT_EQ(r.out, startup + "hook: Error: could not open file missing.vert\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
    }
    {
        TempDir dir;
        dir.write("shader.vert", "#version 460 core\nvoid main() { undeclared = 1.0; }\n");
        ProcessResult r =
            run_process({SCENARIO_PATH, "log-callback", "shader.vert"}, dir.path.string());
        const std::string id = std::to_string(number_after(r.out, "hook: [Shader "));
        EXPECT_EQ(
            r.out.rfind(startup + "hook: [Shader " + id + ", shader.vert] Failed to compile: ", 0),
            0u)
            << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 255);
    }
}
