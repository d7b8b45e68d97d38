// Expected output: what a call prints on standard output, the library's
// lines as they must read, the driver's own logs to compare them with, and
// GL calls as the call recorder (gl_trace.h) writes them.
#ifndef BATCH2D_TESTS_SUPPORT_LINES_H
#define BATCH2D_TESTS_SUPPORT_LINES_H

#include <glad/gl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Everything fn prints on standard output.
std::string capture_stdout(const std::function<void()>& fn);

// Splits text into lines without their newlines.
std::vector<std::string> split_lines(const std::string& text);

// Standard error without the warning lines AddressSanitizer adds when it
// refuses an allocation, for tests of exact error output.
std::string without_sanitizer_lines(const std::string& text);

// The first decimal number after prefix in text (-1 when there is none).
int number_after(const std::string& text, const std::string& prefix);

// --- texture loads -----------------------------------------------------------

// The lines load_texture prints.
std::string texture_success_line(uint32_t name, const std::string& path, int width, int height,
                                 int channels);
std::string texture_failure_line(uint32_t name, const std::string& path, const std::string& reason);

// Loads the file, returning the texture's name and what was printed.
uint32_t load_logged(const std::string& path, std::string* out);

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

#endif
