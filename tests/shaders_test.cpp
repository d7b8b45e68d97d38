// Shader compilation and linking with their log lines and GL calls, and the
// fatal compile and link failures.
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
#include <batch2d/shaders.h>
#include <batch2d/slibs.h>
#include "support.h"

namespace fs = std::filesystem;

// --- helpers -----------------------------------------------------------------

static const char* const vertex_source = "#version 460 core\n"
                                         "layout(location = 0) in vec3 position;\n"
                                         "void main() { gl_Position = vec4(position, 1.0); }\n";
// The program made of this and vertex_source needs no other function, so it also serves as the
// good case of the link failure test.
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
    // Only non-null pointers match the pattern. A null argument is logged as "null" and stays so,
    // which lets the tests tell a null lengths array from a real one: "glShaderSource(5, 1,
    // ptr:0x7f10, null)" becomes "glShaderSource(5, 1, ptr, null)".
    for (const std::string& c : calls)
        out.push_back(std::regex_replace(c, std::regex("ptr:0x[0-9a-f]+"), "ptr"));
    return out;
}

// Reads back the source text that the GL holds for a shader, so that a test can compare it byte
// for byte with what it handed in. Works on a shader flagged for deletion too, as long as it is
// still attached to a program.
static std::string shader_source(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    // The length reported by the GL counts the terminator and is 0 for a shader without source. At
    // least one byte is allocated so that the buffer is never empty.
    std::string text((size_t)std::max(length, 1), '\0');
    glGetShaderSource(shader, length, nullptr, text.data());
    // Drops the terminator that glGetShaderSource wrote: a 63-byte source reports 64, fills 64
    // bytes and is cut back to 63. A length of 0 gives an empty string, not a wrapped-around size.
    text.resize(length > 0 ? (size_t)length - 1 : 0);
    return text;
}

// --- compiling and linking ---------------------------------------------------

TEST(Shaders, ProgramFromFilesLogsCompileAttachLinkDeleteInOrder)
{
    test_window();
    TempDir dir;
    std::string vert = dir.write("quad.vert", vertex_source);
    std::string frag = dir.write("quad.frag", fragment_source);

    // The three names start at 0, which the GL never gives to a shader or program, and are filled
    // in by the captured lambdas.
    uint32_t v = 0, f = 0, program = 0;
    std::string out = capture_stdout([&] {
        v = compile_shader(vert.c_str(), GL_VERTEX_SHADER);
        f = compile_shader(frag.c_str(), GL_FRAGMENT_SHADER);
    });
    // Tracing starts after both compiles, so the call list holds only what load_shader_program
    // does.
    trace_begin();
    // The final 0 ends the list of shader names. The output is appended to that of the compiles,
    // so one comparison checks the order of all seven lines.
    out += capture_stdout([&] { program = load_shader_program(v, f, 0); });
    // The trace ends before the test's own GL queries below, which would otherwise appear in the
    // list.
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
    // Room for four names where two are expected, so a shader attached by mistake raises the count
    // instead of being cut off.
    GLuint attached[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 4, &count, attached);
    // An assertion that stops the test, because the next check reads two entries of the array.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<GLuint>(attached, attached + 2), (std::vector<GLuint>{v, f}));
    // A shader deleted while attached lives on until it is detached or its program goes. That is
    // why its status, type and source can still be queried here.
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

// Links one vertex shader with seven fragment shaders: a main that calls part1 to part6, and six
// more that each define one of them. Leaving out any of the eight names would break the link or
// the expected lines, so the test shows that the whole argument list is used.
TEST(Shaders, ProgramAttachesAndDeletesEveryShaderInArgumentOrder)
{
    test_window();
    // Eight shaders: the list of names grows past capacities 1, 3 and 7.
    std::vector<uint32_t> shaders;
    // The compile lines are thrown away here; only the output of linking is compared.
    capture_stdout([&] {
        shaders.push_back(compile_shader_text("main.vert", vertex_source, GL_VERTEX_SHADER));
        std::string main = "#version 460 core\nout vec4 colour;\n";
        // Starting from "0.0" lets each term be added with the same " + " prefix. The result reads
        // "0.0 + part1() + part2()" and so on up to part6().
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
    // Stops the test if a compile was skipped, since the indices 0 to 7 are read next.
    ASSERT_EQ(shaders.size(), 8u);

    uint32_t program = 0;
    std::string out = capture_stdout([&] {
        program = load_shader_program(shaders[0], shaders[1], shaders[2], shaders[3], shaders[4],
                                      shaders[5], shaders[6], shaders[7], 0);
    });
    std::string sp = std::to_string(program);
    std::vector<std::string> expected;
    // Two separate loops build the expected lines because the attach lines for all shaders come
    // first, then the link line, then the delete lines. A shader is not deleted right after it is
    // attached.
    for (uint32_t s : shaders)
        expected.push_back("[Shader " + std::to_string(s) + "] Attached to program " + sp);
    expected.push_back("[Program " + sp + "] Linked successfully");
    for (uint32_t s : shaders)
        expected.push_back("[Shader " + std::to_string(s) + "] Deleted successfully");
    EXPECT_EQ(split_lines(out), expected);

    // Twice the expected number of slots, so that a surplus attachment shows in the count.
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
        // The trace spans exactly one compile_shader_text call, so the list also proves that no
        // further GL call is made, such as a query for the log after a success.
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
        // Queried after trace_end, so these calls stay out of the list compared above.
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
// Stays empty when the block is too small to hold a terminator, which makes the comparison in the
// test fail.
static std::string handed_text;
// The usable size that malloc reports for the first string. The pointer must be the start of a
// heap block, so the hook suits compile_shader's buffer but not a string literal.
static size_t handed_block_size = 0;
// Starts as true so that the test fails if the hook is never called: it expects false, which only
// a call with one string and no lengths can set.
static bool handed_with_lengths = true;

// Must be set before the hook is installed, since the hook calls through it.
static PFNGLSHADERSOURCEPROC real_shader_source = nullptr;

// Stands in for the loaded glShaderSource and forwards to it.
static void GLAD_API_PTR catch_shader_source(GLuint shader, GLsizei count,
                                             const GLchar* const* strings, const GLint* lengths)
{
    // With a null lengths array the GL reads each string up to its NUL. False therefore means one
    // string that relies on its terminator.
    handed_with_lengths = lengths != nullptr || count != 1;
    // The block must have room for the terminator before its byte is read.
    handed_block_size = malloc_usable_size((void*)strings[0]);
    // Reading handed_length + 1 bytes needs a block of at least that size, hence the strict
    // comparison: for 63 bytes of text the block must hold 64.
    if (handed_block_size > handed_length)
        handed_text.assign(strings[0], handed_length + 1);
    // Forwarding keeps the compile real, so the log line and the source read back afterwards can
    // be checked as well.
    real_shader_source(shader, count, strings, lengths);
}

TEST(Shaders, CompileShaderHandsTheFileAsOneNulTerminatedString)
{
    test_window();
    TempDir dir;
    // 63 bytes: without a terminator of its own the text would fill its
    // block (capacity 63) exactly.
    std::string text = "#version 460 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    // The 3 stands for the two slashes and the newline. The text so far has 59 bytes, which leaves
    // 63 - 59 - 3 = 1 letter, and "//x" with its newline adds the 4 bytes needed.
    text += "//" + std::string(63 - text.size() - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), 63u);
    std::string path = dir.write("padded.vert", text);

    // The hook reads this length to know where the terminator belongs, so it is set before the
    // compile.
    handed_length = text.size();
    real_shader_source = glad_glShaderSource;
    glad_glShaderSource = catch_shader_source;
    uint32_t id = 0;
    std::string out = capture_stdout([&] { id = compile_shader(path.c_str(), GL_VERTEX_SHADER); });
    // Put back straight after the compile, so that later calls and later tests in this process
    // reach the loaded function directly.
    glad_glShaderSource = real_shader_source;

    EXPECT_FALSE(handed_with_lengths);
    // 63 bytes and the terminator, appended by the growth rule, take 127.
    EXPECT_GE(handed_block_size, 127u);
    // Compares 64 bytes: the 63 of the file and the terminator at offset 63.
    EXPECT_EQ(handed_text, text + '\0');
    EXPECT_EQ(shader_source(id), text);
    EXPECT_EQ(out, "[Shader " + std::to_string(id) + ", " + path + "] Compiled successfully\n");
}

// --- fatal compile and link failures (scenarios) -----------------------------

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
        // The same text is compiled in this process first, so the expected verdict and log come
        // from the driver in use and are not fixed in the test. Whether an empty shader compiles
        // is left to the driver too.
        DriverVerdict driver = driver_compile(GL_VERTEX_SHADER, c.text);
        ProcessResult r = run_process({SCENARIO_PATH, "compile-file"}, dir.path.string());
        // The shader is created in the child process, so its name can only be read from the
        // output. A result of -1 means that no such line was printed.
        std::string id = std::to_string(number_after(r.out, "[Shader "));
        ASSERT_NE(id, "-1") << r.out;
        if (driver.ok) {
            EXPECT_EQ(r.out, "[Shader " + id + ", shader.vert] Compiled successfully\n");
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.out, "[Shader " + id + ", shader.vert] Failed to compile: " +
                                 clipped_log(driver.log) + "\n");
            EXPECT_EQ(r.status, 255);
        }
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(driver_compile(GL_VERTEX_SHADER, broken).ok);
    // Guards the test's premise: 511 characters and a terminator fill the 512-byte buffer, so only
    // a longer log exercises the clipping.
    EXPECT_GT(driver_compile(GL_VERTEX_SHADER, broken).log.size(), 511u);
}

// The GL takes a shader's text up to its first NUL, so a file holding one
// would compile as text it does not hold: it fails before the GL sees it.
TEST(Shaders, FileHoldingANulByteFailsToCompileWithoutReachingTheGl)
{
    const std::string good = "#version 460 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    // In the case inside a comment the first line takes 18 bytes with its newline and "// a" takes
    // 4, so the NUL lies at offset 22. The texts are built with explicit lengths or single
    // characters because a plain C string would end at the NUL.
    struct Case {
        const char* name;
        std::string text;
        long nul_at; // -1: none, the control case
    } cases[] = {
        {"none", good, -1},
        {"after a whole shader", good + std::string("\0garbage", 8), (long)good.size()},
        {"first byte", std::string(1, '\0') + good, 0},
        {"inside a comment", std::string("#version 460 core\n// a") + '\0' + "b\nvoid main() {}\n",
         22},
        {"last byte", good + std::string(1, '\0'), (long)good.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("shader.vert", c.text);
        ProcessResult r = run_process({SCENARIO_PATH, "compile-file-watched"}, dir.path.string());
        std::string id = std::to_string(number_after(r.out, "[Shader "));
        // A name is expected in the failing cases as well: the shader object already exists when
        // the NUL byte is found.
        ASSERT_NE(id, "-1") << r.out;
        if (c.nul_at < 0) {
            EXPECT_EQ(r.out, "[Shader " + id + ", shader.vert] Compiled successfully\n");
            // This scenario reports a call of glShaderSource on stderr. The control case shows
            // that the report works, which gives the empty stderr of the other cases its meaning.
            EXPECT_EQ(r.err, "glShaderSource called\n");
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.out, "[Shader " + id +
                                 ", shader.vert] Failed to compile: the file holds a NUL byte at "
                                 "offset " +
                                 std::to_string(c.nul_at) + "\n");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 255);
        }
    }
}

// Shader files are read up to 16 MiB; a larger one is refused unread with
// the reader's own line. The files are sparse: nothing large is written.
TEST(Shaders, FileOverSixteenMiBIsRefusedUnreadWithStatus1)
{
    const off_t limit = 16 * 1024 * 1024;
    struct Case {
        const char* name;
        // An off_t because 4 GiB does not fit in a 32-bit int.
        off_t size;
    } cases[] = {{"one byte over", limit + 1}, {"4 GiB", (off_t)4 << 30}, {"at the limit", limit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("shader.vert", "");
        // Extends the empty file to the wanted size; the added range reads as zero bytes.
        ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        ProcessResult r =
            wait_process(spawn_process({SCENARIO_PATH, "compile-file"}, dir.path.string()), 20.0);
        // The limit is inclusive: 16777216 bytes are read, 16777217 are refused. A refused file
        // ends with status 1 and prints nothing on stdout, while a shader that fails to compile
        // ends with 255.
        if (c.size > limit) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "Error: could not read file shader.vert\n");
            EXPECT_EQ(r.status, 1);
        } else {
            // Read whole: its zero bytes are what refuses it.
            const std::string id = std::to_string(number_after(r.out, "[Shader "));
            EXPECT_EQ(r.out, "[Shader " + id +
                                 ", shader.vert] Failed to compile: the file holds a NUL byte at "
                                 "offset 0\n");
            EXPECT_EQ(r.status, 255);
        }
    }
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
        // Links the same two sources in this process to learn the driver's verdict and log,
        // against which the child's output is measured.
        DriverVerdict driver =
            driver_link({{GL_VERTEX_SHADER, vertex_source}, {GL_FRAGMENT_SHADER, c.fragment}});
        ProcessResult r = run_process({SCENARIO_PATH, "link-files"}, dir.path.string());

        std::string v = std::to_string(number_after(r.out, "[Shader "));
        // The search text spans the whole first line and the start of the second, so the number
        // found is the fragment shader's and not the vertex shader's again.
        std::string f = std::to_string(
            number_after(r.out, "[Shader " + v + ", link.vert] Compiled successfully\n[Shader "));
        std::string p = std::to_string(number_after(r.out, "Attached to program "));
        ASSERT_TRUE(v != "-1" && f != "-1" && p != "-1") << r.out;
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
        // The delete lines are expected only after a successful link. A failed one ends the
        // process with its log line, before any shader is deleted.
        if (driver.ok) {
            expected += "[Program " + p +
                        "] Linked successfully\n"
                        "[Shader " +
                        v +
                        "] Deleted successfully\n"
                        "[Shader " +
                        f + "] Deleted successfully\n";
        } else {
            expected += "[Program " + p + "] Failed to link: " + clipped_log(driver.log) + "\n";
        }
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, driver.ok ? 0 : 255);
    }
}

TEST(Shaders, ProgramOfNoShadersAttachesNothingAndLinksAsTheDriverSays)
{
    test_window();
    // The outcome of linking an empty program is taken from the driver, and both outcomes are
    // accepted as long as the child reports the same one.
    DriverVerdict driver = driver_link({});
    ProcessResult r = run_process({SCENARIO_PATH, "link-nothing"});
    std::string p = std::to_string(number_after(r.out, "[Program "));
    ASSERT_NE(p, "-1") << r.out;
    if (driver.ok) {
        EXPECT_EQ(r.out, "[Program " + p + "] Linked successfully\n");
        EXPECT_EQ(r.status, 0);
    } else {
        EXPECT_EQ(r.out, "[Program " + p + "] Failed to link: " + clipped_log(driver.log) + "\n");
        EXPECT_EQ(r.status, 255);
    }
    EXPECT_EQ(r.err, "");
}

TEST(Shaders, MissingFilePrintsOnlyTheErrorLineBeforeAnyGlCall)
{
    // The directory is left empty, so the shader.vert that the scenario asks for does not exist
    // there.
    TempDir dir;
    // No context in the scenario: a GL call before the read would crash it.
    ProcessResult r =
        run_process({SCENARIO_PATH, "compile-file-without-context"}, dir.path.string());
    EXPECT_EQ(r.out, "");
    // A file that cannot be opened has its own wording, apart from the "could not read" line for
    // an oversized one; both end with status 1.
    EXPECT_EQ(r.err, "Error: could not open file shader.vert\n");
    EXPECT_EQ(r.status, 1);
}
