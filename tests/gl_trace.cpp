#include "gl_trace.h"

#include <cstdio>
#include <cstdlib>

#include "gl_calls.h"
#include "support.h"

namespace
{

bool recording = false;
std::vector<std::string> calls;
// GL calls in progress on this thread; lets allocation counters tell the
// driver's allocations apart.
thread_local int gl_call_depth = 0;

// The wrapper of one entry point: Real holds the pointer it replaced.
template <const char* Name, auto* Real, typename Ret, typename... Args>
Ret GLAD_API_PTR record(Args... args)
{
    struct Depth {
        Depth() { gl_call_depth++; }
        ~Depth() { gl_call_depth--; }
    } depth;
    if (recording)
        calls.push_back(gl_call(Name, args...));
    return (*Real)(args...);
}

// Per entry point: its name, the pointer the wrapper forwards to, the pointer
// the loader had when the wrapper went in (a reload puts that one back).
#define DECLARE_ENTRY(ret, name, ...)                                                              \
    constexpr char name_##name[] = #name;                                                          \
    decltype(glad_##name) real_##name = nullptr;                                                   \
    decltype(glad_##name) loaded_##name = nullptr;                                                 \
    constexpr auto recorder_##name =                                                               \
        &record<name_##name, &real_##name, ret __VA_OPT__(, ) __VA_ARGS__>;                        \
    constexpr bool listed_##name = true;
GL_CALLS(DECLARE_ENTRY)
#undef DECLARE_ENTRY

// Every GL entry point the library's archive calls (generated at build time
// from its symbols) must be in the list: one that is not names an undeclared
// listed_glName and stops the build here.
#define LIBRARY_GL_CALL(name) static_assert(listed_##name);
#include "library_gl_calls.h"
#undef LIBRARY_GL_CALL

// Assigning the wrapper to the loader's pointer checks the listed types: a
// wrapper of other parameter types does not convert.
void install(const char* name, auto& pointer, auto& real, auto& loaded, auto recorder)
{
    if (pointer == recorder)
        return;
    if (pointer == nullptr) {
        fprintf(stderr, "gl_trace: %s is not loaded (no window yet?)\n", name);
        abort();
    }
    // The first time, or the loader reloaded it: wrap the loaded pointer. A
    // stand-in a test installed over the wrapper stays and calls the wrapper.
    if (loaded == nullptr || pointer == loaded) {
        loaded = pointer;
        real = pointer;
        pointer = recorder;
    }
}

} // namespace

void trace_install_wrappers()
{
#define INSTALL_ENTRY(ret, name, ...)                                                              \
    install(#name, glad_##name, real_##name, loaded_##name, recorder_##name);
    GL_CALLS(INSTALL_ENTRY)
#undef INSTALL_ENTRY
}

bool trace_inside_gl_call() { return gl_call_depth > 0; }

void trace_begin()
{
    trace_install_wrappers();
    calls.clear();
    recording = true;
}

std::vector<std::string> trace_end()
{
    recording = false;
    return calls;
}
