// Shared helpers for the test suite: a window with a current GL context,
// stdout capture, pixel and texture read-back, child processes and the
// scenario program, scratch directories, PNG files, the library's expected
// log lines, the driver's own verdict on shaders, GL call texts and a
// stand-in for the window-size query.
//
// GL errors fail tests: every debug report of type error that the GL makes
// while a test runs on test_window()'s context fails that test, unless the
// test calls expect_gl_errors().
#ifndef BATCH2D_TESTS_SUPPORT_H
#define BATCH2D_TESTS_SUPPORT_H

#include <glad/gl.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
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

// A window with a current context whose start-up lines are kept off
// standard output, for scenarios whose output is the library's lines alone.
Window quiet_window(int width = 100, int height = 100);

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
// "(r, g, b, a)".
std::string rgba_text(Rgba p);
// Red, green and blue each within tolerance of want (alpha not compared).
bool near_rgb(Rgba got, Rgba want, int tolerance);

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

// Standard error without the warning lines AddressSanitizer adds when it
// refuses an allocation, for tests of exact error output.
std::string without_sanitizer_lines(const std::string& text);

// The first decimal number after prefix in text (-1 when there is none).
int number_after(const std::string& text, const std::string& prefix);

// The bit patterns of count floats at data, or of values: for comparisons
// that tell -0 from 0 and see NaN.
std::vector<uint32_t> float_bits(const void* data, size_t count);
std::vector<uint32_t> float_bits(const std::vector<float>& values);

// The camera's matrices, column-major, for a camera at (0, 0) in an 800 x 600
// window with the orthographic projection.
extern const std::vector<float> kCameraView;
extern const std::vector<float> kCameraOrtho800x600;

// --- scratch files -----------------------------------------------------------

// A private directory, removed with everything in it when the value goes.
// It is reachable by the unprivileged user some tests run scenarios as.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& prefix = "batch2d-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The path of name inside the directory.
    std::string file(const std::string& name) const;
    // Writes content to name (creating its directories) and returns its path.
    std::string write(const std::string& name, const std::string& content) const;
};

// --- PNG files ---------------------------------------------------------------

enum PngColor { GREY = 0, RGB = 2, PALETTE = 3, GREY_ALPHA = 4, RGBA = 6 };

struct Png {
    int width = 0;
    int height = 0;
    PngColor color = RGBA;
    int depth = 8;                 // 8 or 16 bits per sample
    bool interlaced = false;       // Adam7
    std::vector<uint16_t> samples; // row by row, png_channels(color) per pixel
    std::vector<uint8_t> palette;  // RGB triples
    std::vector<uint8_t> alpha;    // tRNS: alpha of the first palette entries
};

int png_channels(PngColor color);
// The file's bytes: stored (uncompressed) image data, no filtering.
std::string encode_png(const Png& png);
// A file of png's header, palette and transparency (samples unused, any bit
// depth) with idat, a zlib stream, as its image data in one IDAT chunk.
std::string png_file(const Png& png, const std::string& idat);
// The Adam7 passes: first column, first row, column step, row step of each.
extern const int kAdam7Passes[7][4];
// Appends a chunk of the given four-letter type, with its length and CRC.
void png_chunk(std::string& out, const char* type, const std::string& data);
// The CRC-32 of bytes as PNG chunks carry it.
uint32_t crc32_of(const std::string& bytes);
void put_be32(std::string& out, uint32_t v);
uint32_t be32(const std::string& bytes, size_t at);

// --- textures ----------------------------------------------------------------

// Level 0 of a texture, read back as RGBA8.
struct TextureImage {
    int width = 0;
    int height = 0;
    int format = 0; // internal format
    std::vector<uint8_t> pixels;
};
TextureImage read_texture(uint32_t name);

struct TextureParams {
    int wrap_s, wrap_t, min_filter, mag_filter, levels;
    bool operator==(const TextureParams&) const = default;
};
TextureParams read_texture_params(uint32_t name);

// The 2 x 2 fallback's pixels, row 0 first: black, magenta / magenta, black.
extern const std::vector<uint8_t> kFallbackPixels;
extern const TextureParams kDecodedParams;
extern const TextureParams kFallbackParams;

// The lines load_texture prints.
std::string texture_success_line(uint32_t name, const std::string& path, int width, int height,
                                 int channels);
std::string texture_failure_line(uint32_t name, const std::string& path, const std::string& reason);

// Loads the file, returning the texture's name and what was printed.
uint32_t load_logged(const std::string& path, std::string* out);
// Loads path and expects the fallback texture and exactly the failure line
// with reason (an empty reason accepts any single failure line). Returns the
// seconds load_texture took.
double expect_fallback(const std::string& path, const std::string& reason);

// --- the driver's own verdict ------------------------------------------------

// What the driver says, asked directly, about a shader source or a program.
struct DriverVerdict {
    bool ok = false;
    std::string log; // the whole info log
};
DriverVerdict driver_compile(GLenum type, const std::string& text);
// A program of the given (type, source) shaders, none at all included.
DriverVerdict driver_link(const std::vector<std::pair<GLenum, std::string>>& sources);
// The log as the library prints it: what fits its 512-byte buffer.
std::string clipped_log(const std::string& log);

// --- GL call texts -----------------------------------------------------------

// "ptr:0x..." for a pointer, "null" for a null one.
std::string trace_ptr(const void* p);

// One argument as the GL call recorder (gl_trace.h) prints it: integers in
// decimal (booleans as 0/1), pointers by trace_ptr. Other types do not compile.
template <typename T>
std::string gl_arg_text(T value)
{
    if constexpr (std::is_same_v<T, std::nullptr_t>)
        return "null";
    else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        return trace_ptr(reinterpret_cast<const void*>(value));
    else if constexpr (std::is_pointer_v<T>)
        return trace_ptr(value);
    else {
        static_assert(std::is_integral_v<T>, "no text for this argument type");
        return std::to_string(+value);
    }
}

// One GL call as the recorder prints it: "glName(arg, arg, ...)".
template <typename... Args>
std::string gl_call(const char* name, Args... args)
{
    std::string text = std::string(name) + "(";
    bool first = true;
    ((text += (first ? "" : ", ") + gl_arg_text(args), first = false), ...);
    return text + ")";
}

// The calls to any of names, in their order.
std::vector<std::string> calls_named(const std::vector<std::string>& calls,
                                     const std::vector<std::string>& names);

// --- the window-size query ---------------------------------------------------

// While set, glfwGetWindowSize (which the library calls) reports 0 x 0, as
// for a minimised window, which X never reports; otherwise it asks GLFW.
void fake_zero_window_size(bool on);
// True while this thread is inside glfwGetWindowSize.
bool inside_window_size_query();

#endif
