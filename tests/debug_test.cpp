// GL debug output: which reports print, and the exact line they print.
#include <gtest/gtest.h>

#include <batch2d/init.h>
#include "support.h"

// Checks the debug callback in two ways: through GL, by inserting reports or provoking an error in
// a test window, and by calling message_callback directly with chosen arguments. Either way
// standard output is captured and compared with the line format, source in brackets, type,
// severity in parentheses, id, text. The GL route also covers which reports are filtered out,
// while the direct route reaches values that GL would not accept from a caller.
TEST(Debug, EnableTurnsOutputOnAsynchronouslyWithOurCallback)
{
    test_window_without_guard();
    EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT));
    // With synchronous output off, GL may run the callback after the call that caused the report
    // has returned, so the tests below finish the GL work before they read the output.
    EXPECT_FALSE(glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS));
    void* callback = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &callback);
    EXPECT_EQ(callback, (void*)message_callback);
}

// Returns what one inserted report prints, or an empty string when it is filtered. The length -1
// tells GL that the text is null-terminated.
static std::string insert_report(GLenum type, GLuint id, GLenum severity, const char* text)
{
    return capture_stdout([&] {
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, type, id, severity, -1, text);
        // Must stay inside the capture: a report delivered after it ends would be missing from the
        // returned string.
        glFinish();
    });
}

TEST(Debug, ApplicationReportsPrintForEverySeverityButNotification)
{
    test_window();
    struct Case {
        GLenum severity;
        const char* expected;
    } cases[] = {
        {GL_DEBUG_SEVERITY_HIGH, "[APPLICATION] OTHER (HIGH): 7, hello\n"},
        {GL_DEBUG_SEVERITY_MEDIUM, "[APPLICATION] OTHER (MEDIUM): 7, hello\n"},
        {GL_DEBUG_SEVERITY_LOW, "[APPLICATION] OTHER (LOW): 7, hello\n"},
        {GL_DEBUG_SEVERITY_NOTIFICATION, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insert_report(GL_DEBUG_TYPE_OTHER, 7, c.severity, "hello"), c.expected)
            << "severity " << c.severity;
}

TEST(Debug, NotificationsAreSilencedForEveryType)
{
    test_window();
    for (GLenum type : {GL_DEBUG_TYPE_ERROR, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_TYPE_MARKER,
                        GL_DEBUG_TYPE_OTHER})
        EXPECT_EQ(insert_report(type, 1, GL_DEBUG_SEVERITY_NOTIFICATION, "quiet"), "");
}

TEST(Debug, TypeTextsKeepTheirUnderscores)
{
    test_window();
    struct Case {
        GLenum type;
        const char* text;
    } cases[] = {
        {GL_DEBUG_TYPE_ERROR, "ERROR"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "DEPRECATED_BEHAVIOR"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "UNDEFINED_BEHAVIOR"},
        {GL_DEBUG_TYPE_PORTABILITY, "PORTABILITY"},
        {GL_DEBUG_TYPE_PERFORMANCE, "PERFORMANCE"},
        {GL_DEBUG_TYPE_MARKER, "MARKER"},
        {GL_DEBUG_TYPE_OTHER, "OTHER"},
    };
    // The type DEPRECATED_BEHAVIOR, for example, must give "[APPLICATION] DEPRECATED_BEHAVIOR
    // (LOW): 3, m", whereas two-word sources print with a space.
    for (const Case& c : cases)
        EXPECT_EQ(insert_report(c.type, 3, GL_DEBUG_SEVERITY_LOW, "m"),
                  std::string("[APPLICATION] ") + c.text + " (LOW): 3, m\n");
}

TEST(Debug, IdsPrintAsSignedDecimals)
{
    test_window();
    EXPECT_EQ(insert_report(GL_DEBUG_TYPE_OTHER, 2147483647u, GL_DEBUG_SEVERITY_HIGH, "x"),
              "[APPLICATION] OTHER (HIGH): 2147483647, x\n");
    // 2147483648 is 2^31, one past the largest signed 32-bit value, so it wraps to the smallest;
    // 4294967295 likewise becomes -1.
    EXPECT_EQ(insert_report(GL_DEBUG_TYPE_OTHER, 2147483648u, GL_DEBUG_SEVERITY_HIGH, "x"),
              "[APPLICATION] OTHER (HIGH): -2147483648, x\n");
    EXPECT_EQ(insert_report(GL_DEBUG_TYPE_OTHER, 4294967295u, GL_DEBUG_SEVERITY_HIGH, "x"),
              "[APPLICATION] OTHER (HIGH): -1, x\n");
}

TEST(Debug, SourceTextsAndValuesOutsideTheTablesStillPrintALine)
{
    struct Case {
        GLenum source, type, severity;
        const char* expected;
    } cases[] = {
        {GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH,
         "[API] ERROR (HIGH): 5, msg\n"},
        {GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW,
         "[WINDOW SYSTEM] OTHER (LOW): 5, msg\n"},
        {GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW,
         "[SHADER COMPILER] OTHER (LOW): 5, msg\n"},
        {GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW,
         "[THIRD PARTY] OTHER (LOW): 5, msg\n"},
        {GL_DEBUG_SOURCE_OTHER, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION,
         "[OTHER] OTHER (NOTIFICATION): 5, msg\n"},
        {GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_SEVERITY_MEDIUM,
         "[APPLICATION] UNKNOWN (MEDIUM): 5, msg\n"},
        {0x1234, 0x5678, 0x9abc, "[UNKNOWN] UNKNOWN (UNKNOWN): 5, msg\n"},
    };
    for (const Case& c : cases) {
        // Called directly, the callback prints even a notification, so the silence in the tests
        // above comes from GL's filtering, not from the callback.
        std::string out = capture_stdout(
            [&] { message_callback(c.source, c.type, 5, c.severity, 3, "msg", nullptr); });
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Debug, RealApiErrorReachesTheLog)
{
    test_window();
    expect_gl_errors();
    std::string out = capture_stdout([] {
        glEnable(0xFFFF); // not a capability
        glFinish();
    });
    // rfind from position 0 matches only at the start; severity, id and wording are the driver's
    // choice and stay unchecked.
    EXPECT_EQ(out.rfind("[API] ERROR (", 0), 0u) << out;
}
