#include "gl_trace.h"

#include <glad/gl.h>

#include <cstdarg>
#include <cstdio>
#include <map>

static bool recording = false;
static std::vector<std::string> calls;
// GL calls in progress on this thread: the pre-hook enters, the post-hook
// leaves. Lets allocation counters tell the driver's allocations apart.
static thread_local int gl_call_depth = 0;

// Argument kinds after default promotion: u unsigned, i int, l long
// (GLintptr, GLsizeiptr), b GLboolean (promoted to int), p pointer,
// d float or double (promoted to double).
static const std::map<std::string, std::string> signatures = {
    {"glActiveTexture", "u"},
    {"glAttachShader", "uu"},
    {"glBindBufferBase", "uuu"},
    {"glBindTextureUnit", "uu"},
    {"glBindVertexArray", "u"},
    {"glBlendFunc", "uu"},
    {"glClear", "u"},
    {"glClearColor", "dddd"},
    {"glCompileShader", "u"},
    {"glCreateBuffers", "ip"},
    {"glCreateProgram", ""},
    {"glCreateShader", "u"},
    {"glCreateTextures", "uip"},
    {"glCreateVertexArrays", "ip"},
    {"glDebugMessageCallback", "pp"},
    {"glDebugMessageControl", "uuuipb"},
    {"glDeleteShader", "u"},
    {"glDrawArrays", "uii"},
    {"glEnable", "u"},
    {"glEnableVertexArrayAttrib", "uu"},
    {"glGetIntegerv", "up"},
    {"glGetProgramInfoLog", "uipp"},
    {"glGetProgramiv", "uup"},
    {"glGetShaderInfoLog", "uipp"},
    {"glGetShaderiv", "uup"},
    {"glLinkProgram", "u"},
    {"glNamedBufferStorage", "ulpu"},
    {"glNamedBufferSubData", "ullp"},
    {"glShaderSource", "uipp"},
    {"glTextureParameteri", "uui"},
    {"glTextureStorage2D", "uiuii"},
    {"glTextureSubImage2D", "uiiiiiuup"},
    {"glUseProgram", "u"},
    {"glVertexArrayAttribBinding", "uuu"},
    {"glVertexArrayAttribFormat", "uuiubu"},
    {"glVertexArrayVertexBuffer", "uuuli"},
    {"glViewport", "iiii"},
};

std::string trace_ptr(const void* p)
{
    if (p == nullptr)
        return "null";
    char buf[32];
    snprintf(buf, sizeof buf, "ptr:%p", p);
    return buf;
}

static void pre_call(const char* name, GLADapiproc, int len_args, ...)
{
    gl_call_depth++;
    if (!recording)
        return;
    std::string call = std::string(name) + "(";
    auto it = signatures.find(name);
    if (it == signatures.end() || (int)it->second.size() != len_args) {
        call += "?)";
        calls.push_back(call);
        return;
    }
    va_list args;
    va_start(args, len_args);
    char buf[64];
    for (size_t i = 0; i < it->second.size(); i++) {
        switch (it->second[i]) {
        case 'u': snprintf(buf, sizeof buf, "%u", va_arg(args, unsigned)); break;
        case 'i':
        case 'b': snprintf(buf, sizeof buf, "%d", va_arg(args, int)); break;
        case 'l': snprintf(buf, sizeof buf, "%ld", va_arg(args, long)); break;
        case 'd': snprintf(buf, sizeof buf, "%g", va_arg(args, double)); break;
        default: snprintf(buf, sizeof buf, "%s", trace_ptr(va_arg(args, void*)).c_str()); break;
        }
        if (i > 0)
            call += ", ";
        call += buf;
    }
    va_end(args);
    calls.push_back(call + ")");
}

static void post_call(void*, const char*, GLADapiproc, int, ...) { gl_call_depth--; }

void trace_install_hooks()
{
    gladSetGLPreCallback(pre_call);
    gladSetGLPostCallback(post_call);
}

bool trace_inside_gl_call() { return gl_call_depth > 0; }

void trace_begin()
{
    trace_install_hooks();
    calls.clear();
    recording = true;
}

std::vector<std::string> trace_end()
{
    recording = false;
    return calls;
}
