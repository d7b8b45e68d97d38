// GL debug output: one tagged line per report on standard output.
//
// Synchronous output is not enabled, so the driver may call the callback on a
// thread of its own; it therefore touches nothing but the log, which prints
// and flushes its line at once or hands it to the caller's log callback.
#include "gl_loaded.h"
#include "log.h"
#include <batch2d/init.h>

// Values outside the tables (push/pop group types, future enums) still get
// a line, with this text in their place.
static const char* const unknown_text = "UNKNOWN";

static const char* source_text(GLenum source)
{
    switch (source) {
    case GL_DEBUG_SOURCE_API: return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "WINDOW SYSTEM";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "SHADER COMPILER";
    case GL_DEBUG_SOURCE_THIRD_PARTY: return "THIRD PARTY";
    case GL_DEBUG_SOURCE_APPLICATION: return "APPLICATION";
    case GL_DEBUG_SOURCE_OTHER: return "OTHER";
    default: return unknown_text;
    }
}

static const char* type_text(GLenum type)
{
    switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "ERROR";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "DEPRECATED_BEHAVIOR";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "UNDEFINED_BEHAVIOR";
    case GL_DEBUG_TYPE_PORTABILITY: return "PORTABILITY";
    case GL_DEBUG_TYPE_PERFORMANCE: return "PERFORMANCE";
    case GL_DEBUG_TYPE_MARKER: return "MARKER";
    case GL_DEBUG_TYPE_OTHER: return "OTHER";
    default: return unknown_text;
    }
}

static const char* severity_text(GLenum severity)
{
    switch (severity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION: return "NOTIFICATION";
    case GL_DEBUG_SEVERITY_LOW: return "LOW";
    case GL_DEBUG_SEVERITY_MEDIUM: return "MEDIUM";
    case GL_DEBUG_SEVERITY_HIGH: return "HIGH";
    default: return unknown_text;
    }
}

void GLAPIENTRY message_callback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 GLsizei length, const GLchar* message, const void* user_param)
{
    (void)length;
    (void)user_param;
    log_line(stdout, "[%s] %s (%s): %d, %s", source_text(source), type_text(type),
             severity_text(severity), (int)id, message);
}

void enable_debugging(void)
{
    assert_gl_loaded();
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, NULL,
                          GL_FALSE);
    // The GL starts with low-severity reports disabled; every severity but
    // notification is meant to print, so low is switched on explicitly.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_LOW, 0, NULL, GL_TRUE);
    glDebugMessageCallback(message_callback, NULL);
}
