// Shader compilation and linking with their log lines, the whole-file
// reader, and growable arrays (growth rule, failure to grow).
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gl_trace.h"
#include "shaders.h"
#include "slibs.h"
#include "sanitizer_noise.h"
#include "support.h"

namespace fs = std::filesystem;

// --- helpers -----------------------------------------------------------------

// A private directory, removed with everything in it at the end of the test.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "batch2d-shaders-XXXXXX").string();
        path = mkdtemp(pattern.data());
        // Reachable by the unprivileged user some tests run the probe as.
        chmod(path.c_str(), 0755);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::string write(const std::string& name, const std::string& content) const
    {
        std::ofstream(file(name), std::ios::binary) << content;
        return file(name);
    }
};

static const char* const vertex_source = "#version 460 core\n"
                                         "layout(location = 0) in vec3 position;\n"
                                         "void main() { gl_Position = vec4(position, 1.0); }\n";
static const char* const fragment_source = "#version 460 core\n"
                                           "out vec4 colour;\n"
                                           "void main() { colour = vec4(1.0, 0.5, 0.25, 1.0); }\n";
// Compiles, but calls a function that no shader of the program defines.
static const char* const unresolved_fragment_source = "#version 460 core\n"
                                                      "out vec4 colour;\n"
                                                      "vec4 shade();\n"
                                                      "void main() { colour = shade(); }\n";

// Pointer arguments whose value the test cannot know print as "ptr".
static std::vector<std::string> without_addresses(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        out.push_back(std::regex_replace(c, std::regex("ptr:0x[0-9a-f]+"), "ptr"));
    return out;
}

static std::string shader_source(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    std::string text((size_t)std::max(length, 1), '\0');
    glGetShaderSource(shader, length, nullptr, text.data());
    text.resize(length > 0 ? (size_t)length - 1 : 0);
    return text;
}

// What the driver itself says about a source or a set of sources, asked
// directly, for comparison with the library's lines.
struct DriverVerdict {
    bool ok;
    std::string log;
};

static DriverVerdict driver_compile(GLenum type, const std::string& text)
{
    DriverVerdict verdict{};
    capture_stdout([&] { // its debug reports are not under test
        GLuint shader = glCreateShader(type);
        const char* source = text.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0, length = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string log((size_t)length + 1, '\0');
        glGetShaderInfoLog(shader, length + 1, nullptr, log.data());
        verdict = {ok != 0, log.c_str()};
        glDeleteShader(shader);
    });
    return verdict;
}

static DriverVerdict driver_link(const std::vector<std::pair<GLenum, std::string>>& sources)
{
    DriverVerdict verdict{};
    capture_stdout([&] {
        GLuint program = glCreateProgram();
        for (const auto& [type, text] : sources) {
            GLuint shader = glCreateShader(type);
            const char* source = text.c_str();
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
        }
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

// The log as it fits the library's 512-character buffer.
static std::string clipped(const std::string& log) { return log.substr(0, 511); }

// The first number after prefix in text ("" when there is none).
static std::string name_after(const std::string& text, const std::string& prefix)
{
    size_t at = text.find(prefix);
    if (at == std::string::npos)
        return "";
    at += prefix.size();
    size_t end = text.find_first_not_of("0123456789", at);
    return text.substr(at, end - at);
}

static std::string read_into(const std::string& path, sl_string* text)
{
    sl_read_file(path.c_str(), text);
    return std::string(text->data, text->size);
}

// --- compiling and linking ---------------------------------------------------

TEST(Shaders, ProgramFromFilesLogsCompileAttachLinkDeleteInOrder)
{
    test_window();
    TempDir dir;
    std::string vert = dir.write("quad.vert", vertex_source);
    std::string frag = dir.write("quad.frag", fragment_source);

    uint32_t v = 0, f = 0, program = 0;
    std::string out = capture_stdout([&] {
        v = compile_shader(vert.c_str(), GL_VERTEX_SHADER);
        f = compile_shader(frag.c_str(), GL_FRAGMENT_SHADER);
    });
    trace_begin();
    out += capture_stdout([&] { program = load_shader_program(v, f, 0); });
    std::vector<std::string> calls = without_addresses(trace_end());

    std::string sv = std::to_string(v), sf = std::to_string(f), sp = std::to_string(program);
    EXPECT_EQ(split_lines(out), (std::vector<std::string>{
                                    "[Shader " + sv + ", " + vert + "] Compiled successfully",
                                    "[Shader " + sf + ", " + frag + "] Compiled successfully",
                                    "[Shader " + sv + "] Attached to program " + sp,
                                    "[Shader " + sf + "] Attached to program " + sp,
                                    "[Program " + sp + "] Linked successfully",
                                    "[Shader " + sv + "] Deleted successfully",
                                    "[Shader " + sf + "] Deleted successfully",
                                }));
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "glCreateProgram()",
                         "glAttachShader(" + sp + ", " + sv + ")",
                         "glAttachShader(" + sp + ", " + sf + ")",
                         "glLinkProgram(" + sp + ")",
                         "glGetProgramiv(" + sp + ", " + std::to_string(GL_LINK_STATUS) + ", ptr)",
                         "glDeleteShader(" + sv + ")",
                         "glDeleteShader(" + sf + ")",
                     }));

    // The shaders are flagged for deletion but stay attached to the program.
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    GLuint attached[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 4, &count, attached);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<GLuint>(attached, attached + 2), (std::vector<GLuint>{v, f}));
    for (GLuint shader : {v, f}) {
        GLint deleted = 0;
        glGetShaderiv(shader, GL_DELETE_STATUS, &deleted);
        EXPECT_EQ(deleted, GL_TRUE) << shader;
    }
    GLint type = 0;
    glGetShaderiv(v, GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_VERTEX_SHADER);
    glGetShaderiv(f, GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_FRAGMENT_SHADER);
    EXPECT_EQ(shader_source(v), vertex_source);
    EXPECT_EQ(shader_source(f), fragment_source);
}

TEST(Shaders, ProgramAttachesAndDeletesEveryShaderInArgumentOrder)
{
    test_window();
    // Eight shaders: the list of names grows past capacities 1, 3 and 7.
    std::vector<uint32_t> shaders;
    capture_stdout([&] {
        shaders.push_back(compile_shader_text("main.vert", vertex_source, GL_VERTEX_SHADER));
        std::string main = "#version 460 core\nout vec4 colour;\n";
        std::string sum = "0.0";
        for (int i = 1; i <= 6; i++) {
            main += "float part" + std::to_string(i) + "();\n";
            sum += " + part" + std::to_string(i) + "()";
        }
        main += "void main() { colour = vec4(" + sum + "); }\n";
        shaders.push_back(compile_shader_text("main.frag", main.c_str(), GL_FRAGMENT_SHADER));
        for (int i = 1; i <= 6; i++) {
            std::string part = "#version 460 core\nfloat part" + std::to_string(i) +
                               "() { return " + std::to_string(i) + ".0 / 64.0; }\n";
            shaders.push_back(compile_shader_text("part", part.c_str(), GL_FRAGMENT_SHADER));
        }
    });
    ASSERT_EQ(shaders.size(), 8u);

    uint32_t program = 0;
    std::string out = capture_stdout([&] {
        program = load_shader_program(shaders[0], shaders[1], shaders[2], shaders[3], shaders[4],
                                      shaders[5], shaders[6], shaders[7], 0);
    });
    std::string sp = std::to_string(program);
    std::vector<std::string> expected;
    for (uint32_t s : shaders)
        expected.push_back("[Shader " + std::to_string(s) + "] Attached to program " + sp);
    expected.push_back("[Program " + sp + "] Linked successfully");
    for (uint32_t s : shaders)
        expected.push_back("[Shader " + std::to_string(s) + "] Deleted successfully");
    EXPECT_EQ(split_lines(out), expected);

    GLuint attached[16] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 16, &count, attached);
    EXPECT_EQ(count, 8);
}

TEST(Shaders, CompileTextLabelsLinesWithTheGivenName)
{
    test_window();
    struct Case {
        const char* name;
        const char* text;
        GLenum type;
    } cases[] = {
        {"my vertex shader", vertex_source, GL_VERTEX_SHADER},
        {"", fragment_source, GL_FRAGMENT_SHADER},
    };
    for (const Case& c : cases) {
        uint32_t id = 0;
        trace_begin();
        std::string out = capture_stdout([&] { id = compile_shader_text(c.name, c.text, c.type); });
        std::vector<std::string> calls = without_addresses(trace_end());
        std::string sid = std::to_string(id);
        EXPECT_EQ(out, "[Shader " + sid + ", " + c.name + "] Compiled successfully\n");
        EXPECT_EQ(calls,
                  (std::vector<std::string>{
                      "glCreateShader(" + std::to_string(c.type) + ")",
                      "glShaderSource(" + sid + ", 1, ptr, null)",
                      "glCompileShader(" + sid + ")",
                      "glGetShaderiv(" + sid + ", " + std::to_string(GL_COMPILE_STATUS) + ", ptr)",
                  }));
        GLint type = 0, compiled = 0;
        glGetShaderiv(id, GL_SHADER_TYPE, &type);
        glGetShaderiv(id, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(type, (GLint)c.type);
        EXPECT_EQ(compiled, GL_TRUE);
        EXPECT_EQ(shader_source(id), c.text);
    }
}

// The text that glShaderSource received, up to and including the byte
// after the expected length.
static size_t handed_length = 0;
static std::string handed_text;
static size_t handed_block_size = 0;
static bool handed_with_lengths = true;

static PFNGLSHADERSOURCEPROC real_shader_source = nullptr;

// Stands in for the loaded glShaderSource and forwards to it.
static void GLAD_API_PTR catch_shader_source(GLuint shader, GLsizei count,
                                             const GLchar* const* strings, const GLint* lengths)
{
    handed_with_lengths = lengths != nullptr || count != 1;
    // The block must have room for the terminator before its byte is read.
    handed_block_size = malloc_usable_size((void*)strings[0]);
    if (handed_block_size > handed_length)
        handed_text.assign(strings[0], handed_length + 1);
    real_shader_source(shader, count, strings, lengths);
}

TEST(Shaders, CompileShaderHandsTheFileAsOneNulTerminatedString)
{
    test_window();
    TempDir dir;
    // 63 bytes: without a terminator of its own the text would fill its
    // block (capacity 63) exactly.
    std::string text = "#version 460 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    text += "//" + std::string(63 - text.size() - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), 63u);
    std::string path = dir.write("padded.vert", text);

    handed_length = text.size();
    real_shader_source = glad_glShaderSource;
    glad_glShaderSource = catch_shader_source;
    uint32_t id = 0;
    std::string out = capture_stdout([&] { id = compile_shader(path.c_str(), GL_VERTEX_SHADER); });
    glad_glShaderSource = real_shader_source;

    EXPECT_FALSE(handed_with_lengths);
    // 63 bytes and the terminator, appended by the growth rule, take 127.
    EXPECT_GE(handed_block_size, 127u);
    EXPECT_EQ(handed_text, text + '\0');
    EXPECT_EQ(shader_source(id), text);
    EXPECT_EQ(out, "[Shader " + std::to_string(id) + ", " + path + "] Compiled successfully\n");
}

// --- fatal compile and link failures (probe) ---------------------------------

TEST(Shaders, FileThatDoesNotCompileEndsWithTheDriversLog)
{
    test_window();
    expect_gl_errors(); // asking the driver about the broken source reports its errors
    // Many errors: the driver's log is longer than the 512-byte buffer.
    std::string broken = "#version 460 core\nvoid main() {\n";
    for (int i = 0; i < 40; i++)
        broken += "    undeclared_" + std::to_string(i) + " = 1.0;\n";
    broken += "}\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"broken", broken}, {"empty", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("shader.vert", c.text);
        DriverVerdict driver = driver_compile(GL_VERTEX_SHADER, c.text);
        ProcessResult r = run_process({PROBE_PATH, "compile-file"}, dir.path.string());
        std::string id = name_after(r.out, "[Shader ");
        ASSERT_FALSE(id.empty()) << r.out;
        if (driver.ok) {
            EXPECT_EQ(r.out, "[Shader " + id + ", shader.vert] Compiled successfully\n");
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.out, "[Shader " + id +
                                 ", shader.vert] Failed to compile: " + clipped(driver.log) + "\n");
            EXPECT_EQ(r.status, 255);
        }
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(driver_compile(GL_VERTEX_SHADER, broken).ok);
    EXPECT_GT(driver_compile(GL_VERTEX_SHADER, broken).log.size(), 511u);
}

TEST(Shaders, ProgramThatDoesNotLinkEndsWithTheDriversLogAndDeletesNothing)
{
    test_window();
    struct Case {
        const char* name;
        const char* fragment;
    } cases[] = {{"unresolved", unresolved_fragment_source}, {"good", fragment_source}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("link.vert", vertex_source);
        dir.write("link.frag", c.fragment);
        DriverVerdict driver =
            driver_link({{GL_VERTEX_SHADER, vertex_source}, {GL_FRAGMENT_SHADER, c.fragment}});
        ProcessResult r = run_process({PROBE_PATH, "link-files"}, dir.path.string());

        std::string v = name_after(r.out, "[Shader ");
        std::string f =
            name_after(r.out, "[Shader " + v + ", link.vert] Compiled successfully\n[Shader ");
        std::string p = name_after(r.out, "Attached to program ");
        ASSERT_FALSE(v.empty() || f.empty() || p.empty()) << r.out;
        std::string expected = "[Shader " + v +
                               ", link.vert] Compiled successfully\n"
                               "[Shader " +
                               f +
                               ", link.frag] Compiled successfully\n"
                               "[Shader " +
                               v + "] Attached to program " + p +
                               "\n"
                               "[Shader " +
                               f + "] Attached to program " + p + "\n";
        if (driver.ok) {
            expected += "[Program " + p +
                        "] Linked successfully\n"
                        "[Shader " +
                        v +
                        "] Deleted successfully\n"
                        "[Shader " +
                        f + "] Deleted successfully\n";
        } else {
            expected += "[Program " + p + "] Failed to link: " + clipped(driver.log) + "\n";
        }
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, driver.ok ? 0 : 255);
    }
}

TEST(Shaders, ProgramOfNoShadersAttachesNothingAndLinksAsTheDriverSays)
{
    test_window();
    DriverVerdict driver = driver_link({});
    ProcessResult r = run_process({PROBE_PATH, "link-nothing"});
    std::string p = name_after(r.out, "[Program ");
    ASSERT_FALSE(p.empty()) << r.out;
    if (driver.ok) {
        EXPECT_EQ(r.out, "[Program " + p + "] Linked successfully\n");
        EXPECT_EQ(r.status, 0);
    } else {
        EXPECT_EQ(r.out, "[Program " + p + "] Failed to link: " + clipped(driver.log) + "\n");
        EXPECT_EQ(r.status, 255);
    }
    EXPECT_EQ(r.err, "");
}

TEST(Shaders, MissingFilePrintsOnlyTheErrorLineBeforeAnyGlCall)
{
    TempDir dir;
    // No context in the probe: a GL call before the read would crash it.
    ProcessResult r = run_process({PROBE_PATH, "compile-file-without-context"}, dir.path.string());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: could not open file shader.vert\n");
    EXPECT_EQ(r.status, 1);
}

// --- the whole-file reader ---------------------------------------------------

TEST(ReadFile, AppendsEveryByteAfterWhatTheStringHoldsWithoutTerminator)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string before;
        std::string content;
        size_t capacity;
    } cases[] = {
        // 3 + 4 bytes: a terminator would push the capacity from 7 to 15.
        {"after three", "abc", std::string("d\0\r\n", 4), 7},
        {"binary into empty", "", std::string("\xff\x00\x1a\n\n", 5), 7},
        {"empty file", "xyz", "", 3},
        {"32 bytes", "", std::string(32, 'q'), 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sl_string text = {NULL, 0, 0};
        for (char ch : c.before)
            sl_append(&text, ch);
        std::string path = dir.write(c.name, c.content);
        EXPECT_EQ(read_into(path, &text), c.before + c.content);
        EXPECT_EQ(text.size, c.before.size() + c.content.size());
        EXPECT_EQ(text.capacity, c.capacity);
        free(text.data);
    }
    // Nothing to append leaves an empty string all zero.
    sl_string empty = {NULL, 0, 0};
    sl_read_file(dir.write("nothing", "").c_str(), &empty);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.capacity, 0u);
}

TEST(ReadFile, PathsThatAreNotReadableFilesEndTheProcess)
{
    const std::string cannot_open = "Error: could not open file input\n";
    const std::string cannot_read = "Error: could not read file input\n";
    // A file that claims more bytes than it yields: sysfs reports a page.
    const char* short_file = "/sys/devices/system/cpu/online";
    struct stat st {
    };
    ASSERT_EQ(stat(short_file, &st), 0);
    ASSERT_GT(st.st_size, 64);

    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        bool unprivileged;
        std::string out, err;
        int status;
    } cases[] = {
        {"regular file", [](const TempDir& d) { d.write("input", "text\n"); }, false, "old:text\n",
         "", 0},
        {"missing", [](const TempDir&) {}, false, "", cannot_open, 1},
        {"directory", [](const TempDir& d) { fs::create_directory(d.file("input")); }, false, "",
         cannot_open, 1},
        // Opened for reading with no writer it would block for ever.
        {"fifo", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("input").c_str(), 0644), 0); },
         false, "", cannot_open, 1},
        {"endless device",
         [](const TempDir& d) { fs::create_symlink("/dev/zero", d.file("input")); }, false, "",
         cannot_open, 1},
        {"shorter than its size",
         [&](const TempDir& d) { fs::create_symlink(short_file, d.file("input")); }, false, "",
         cannot_read, 1},
        {"readable by all, unprivileged",
         [](const TempDir& d) {
             d.write("input", "shared");
             chmod(d.file("input").c_str(), 0644);
         },
         true, "old:shared", "", 0},
        {"owner only, unprivileged",
         [](const TempDir& d) {
             d.write("input", "secret");
             chmod(d.file("input").c_str(), 0600);
         },
         true, "", cannot_open, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        std::vector<std::string> argv = {PROBE_PATH, "read-file"};
        if (c.unprivileged)
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        ProcessResult r = wait_process(spawn_process(argv, dir.path.string()), 10.0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(without_sanitizer_lines(r.err), c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// --- growable arrays ---------------------------------------------------------

TEST(GrowableArray, AppendingOneByteAtATimeGrowsAtSizes0_1_3_7_15)
{
    sl_string text = {NULL, 0, 0};
    std::vector<std::pair<size_t, size_t>> growth; // (size before, new capacity)
    for (int i = 0; i < 40; i++) {
        size_t before = text.capacity;
        sl_append(&text, (char)('a' + i % 26));
        if (text.capacity != before)
            growth.emplace_back(text.size - 1, text.capacity);
    }
    EXPECT_EQ(growth, (std::vector<std::pair<size_t, size_t>>{
                          {0, 1}, {1, 3}, {3, 7}, {7, 15}, {15, 31}, {31, 63}}));
    std::string expected;
    for (int i = 0; i < 40; i++)
        expected += (char)('a' + i % 26);
    EXPECT_EQ(std::string(text.data, text.size), expected);
    free(text.data);
}

TEST(GrowableArray, GrowthThatCannotHappenEndsTheProcessKeepingTheBlock)
{
    const size_t huge = (size_t)1 << 61;
    struct Case {
        size_t elem_size, capacity;
        std::string out, err;
        int status;
    } cases[] = {
        {1, 3, "block: kept, capacity 7\n", "", 0},
        // 3 x 2^61 bytes fits in a size_t, but no allocator can provide it.
        {huge, 1, "block: kept, capacity 1\n", "Error: could not grow array to 3 elements\n", 1},
        {huge, 3, "block: kept, capacity 3\n", "Error: could not grow array to 7 elements\n", 1},
        // 9 x 2^61 bytes cannot even be counted.
        {huge, 4, "block: kept, capacity 4\n", "Error: could not grow array beyond 4 elements\n",
         1},
        {1, SIZE_MAX / 2, "block: kept, capacity " + std::to_string(SIZE_MAX / 2) + "\n",
         "Error: could not grow array to " + std::to_string(SIZE_MAX) + " elements\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elem_size) + " x " + std::to_string(c.capacity));
        setenv("PROBE_GROW_ELEM", std::to_string(c.elem_size).c_str(), 1);
        setenv("PROBE_GROW_CAP", std::to_string(c.capacity).c_str(), 1);
        ProcessResult r = run_process({PROBE_PATH, "grow-array"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(without_sanitizer_lines(r.err), c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(GrowableArray, AppendPastTheLargestCapacityLeavesTheArrayAsItWas)
{
    const std::string limit = std::to_string(SIZE_MAX / 2 + 1);
    ProcessResult r = run_process({PROBE_PATH, "append-past-limit"});
    EXPECT_EQ(r.out, "same block: 1, text: abc, size " + limit + ", capacity " + limit + "\n");
    EXPECT_EQ(r.err, "Error: could not grow array beyond " + limit + " elements\n");
    EXPECT_EQ(r.status, 1);
}
