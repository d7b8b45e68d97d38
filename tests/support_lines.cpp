/*
 * Captures what code prints, builds the exact texts to compare it with, and asks the driver
 * directly for compile and link results. Captures go through GoogleTest's single stdout capturer
 * and cannot be nested, so load_logged and the driver functions, which capture by themselves, must
 * not run inside another capture. The driver functions also need a current GL context.
 */
#include "support_lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <batch2d/textures.h>

std::string capture_stdout(const std::function<void()>& fn)
{
    // Text still buffered from earlier would otherwise be flushed during the capture and count as
    // fn's output.
    fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and "b", and
    // empty text gives no lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string without_sanitizer_lines(const std::string& text)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        // Both conditions must hold, so other sanitizer reports stay in the text and still fail an
        // exact comparison.
        if (line.rfind("==", 0) == 0 &&
            line.find("AddressSanitizer failed to allocate") != std::string::npos)
            continue;
        kept += line + "\n";
    }
    return kept;
}

int number_after(const std::string& text, const std::string& prefix)
{
    // Only the first occurrence of prefix counts, and a digit must follow it directly: after "id
    // ", the text "id 12, id 7" gives 12, while "id -5" gives -1.
    const size_t at = text.find(prefix);
    if (at == std::string::npos || at + prefix.size() >= text.size() ||
        !isdigit((unsigned char)text[at + prefix.size()]))
        return -1;
    return std::atoi(text.c_str() + at + prefix.size());
}

// --- texture loads -----------------------------------------------------------

std::string texture_success_line(uint32_t name, const std::string& path, int width, int height,
                                 int channels)
{
    return "[Texture " + std::to_string((int)name) + ", " + path + "] Loaded successfully (" +
           std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(channels) +
           " channels)\n";
}

std::string texture_failure_line(uint32_t name, const std::string& path, const std::string& reason)
{
    return "[Texture " + std::to_string((int)name) + ", " + path +
           "] Failed to load image data: " + reason + "\n";
}

uint32_t load_logged(const std::string& path, std::string* out)
{
    uint32_t name = 0;
    *out = capture_stdout([&] { name = load_texture(path.c_str()); });
    return name;
}

// --- the driver's own verdict ------------------------------------------------

static GLuint driver_shader(GLenum type, const std::string& text)
{
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

DriverVerdict driver_compile(GLenum type, const std::string& text)
{
    DriverVerdict verdict;
    capture_stdout([&] { // its debug reports are not under test
        GLuint shader = driver_shader(type, text);
        GLint ok = 0, length = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminating NUL and is 0 when there is no log. The
        // extra byte keeps the buffer non-empty, and reading it back through c_str() drops the
        // padding.
        std::string log((size_t)length + 1, '\0');
        glGetShaderInfoLog(shader, length + 1, nullptr, log.data());
        verdict = {ok != 0, log.c_str()};
        glDeleteShader(shader);
    });
    return verdict;
}

DriverVerdict driver_link(const std::vector<std::pair<GLenum, std::string>>& sources)
{
    DriverVerdict verdict;
    capture_stdout([&] {
        GLuint program = glCreateProgram();
        // A shader that failed to compile is attached all the same; the link then fails and the
        // verdict shows it.
        for (const auto& [type, text] : sources)
            glAttachShader(program, driver_shader(type, text));
        glLinkProgram(program);
        GLint ok = 0, length = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log((size_t)length + 1, '\0');
        glGetProgramInfoLog(program, length + 1, nullptr, log.data());
        verdict = {ok != 0, log.c_str()};
    });
    return verdict;
}

// 511 characters and the terminating NUL fill the buffer; a shorter log comes back whole.
std::string clipped_log(const std::string& log) { return log.substr(0, 511); }

// --- GL call texts -----------------------------------------------------------

std::string trace_ptr(const void* p)
{
    // What %p prints for null depends on the C library, so null gets a fixed word.
    if (p == nullptr)
        return "null";
    char buf[32];
    snprintf(buf, sizeof buf, "ptr:%p", p);
    return buf;
}

std::vector<std::string> calls_named(const std::vector<std::string>& calls,
                                     const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    // The parenthesis makes the whole name match: "glClear" does not pick up "glClearColor(...)".
    // A name listed twice returns its calls twice.
    for (const std::string& call : calls)
        for (const std::string& name : names)
            if (call.rfind(name + "(", 0) == 0)
                out.push_back(call);
    return out;
}
