/*
 * Shared support for the tests: a GL window with a check for unexpected GL errors, child processes
 * with captured output, scratch directories, a PNG writer, and checks on textures and shaders. The
 * window and the error guard live for the whole process: test_window installs a callback that
 * gathers errors under a mutex, and a test listener clears them at the start of a test and judges
 * them at its end. Children go from spawn_process to wait_process, which drains their pipes and
 * reaps them. The texture and shader helpers need a current GL context.
 */
#include "support.h"

#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "textures.h"

// Handed to posix_spawnp so that children inherit this process's environment. POSIX leaves the
// declaration to the program.
extern char** environ;

namespace
{

// --- the GL-error guard ------------------------------------------------------

// The GL may report from a thread of its own (output is not synchronous).
std::mutex guard_mutex;
std::vector<std::string> gl_errors; // texts of this test's error reports
// Holds for one test; the listener resets it when the next one starts. Guarded by guard_mutex,
// like gl_errors.
bool gl_errors_expected = false;
// True while guarded_callback is the callback in place. It outlasts a test, because the shared
// window does too.
bool guard_installed = false;

void GLAPIENTRY guarded_callback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 GLsizei length, const GLchar* message, const void* user)
{
    // Forwarded first and unchanged, so message_callback sees the same reports with the guard as
    // without it.
    message_callback(source, type, id, severity, length, message, user);
    // Reports a test inserts itself (glDebugMessageInsert) are not GL errors.
    if (type == GL_DEBUG_TYPE_ERROR && source != GL_DEBUG_SOURCE_APPLICATION) {
        std::lock_guard<std::mutex> lock(guard_mutex);
        // Copies the text, since the GL owns the message only for the length of the callback.
        gl_errors.push_back(message);
    }
}

// Fails a test, at its end, for the errors its GL calls caused.
class GlErrorGuard : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(guard_mutex);
        gl_errors.clear();
        gl_errors_expected = false;
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        // Reports still queued in the GL arrive before it finishes.
        if (guard_installed && glfwGetCurrentContext() != NULL)
            glFinish();
        // Taken only after glFinish: the callback may run during that call and locks the same
        // mutex, which is not recursive, so holding it earlier could deadlock.
        std::lock_guard<std::mutex> lock(guard_mutex);
        if (gl_errors_expected || gl_errors.empty())
            return;
        std::string texts;
        for (const std::string& text : gl_errors)
            texts += "\n  " + text;
        ADD_FAILURE() << gl_errors.size() << " unexpected GL error report(s):" << texts;
    }
};

// Listeners appended after the default printer end a test before it does,
// so the printer already sees the failure.
const bool guard_registered = [] {
    // Runs before main, as the initializer of a global. The listener list takes ownership of the
    // guard and deletes it.
    testing::UnitTest::GetInstance()->listeners().Append(new GlErrorGuard);
    return true;
}();

// Creates the window on the first call and returns the same one from then on, so only the first
// caller's width and height have an effect.
Window shared_window(int width, int height)
{
    static Window window = NULL;
    if (window == NULL) {
        window = create_window(width, height, "tests");
        enable_debugging();
    }
    return window;
}

} // namespace

Window test_window(int width, int height)
{
    Window window = shared_window(width, height);
    if (!guard_installed) {
        // A context has one debug callback, so this replaces the one enable_debugging set. That is
        // why guarded_callback has to forward to it.
        glDebugMessageCallback(guarded_callback, NULL);
        guard_installed = true;
    }
    return window;
}

// Gives the same shared window with message_callback directly in place. Errors gathered earlier in
// the test stay in gl_errors and still fail it at the end.
Window test_window_without_guard(int width, int height)
{
    Window window = shared_window(width, height);
    if (guard_installed) {
        enable_debugging(); // puts message_callback back
        guard_installed = false;
    }
    return window;
}

// Covers the whole test, errors already reported included, because the flag is read only at the
// end of the test.
void expect_gl_errors()
{
    std::lock_guard<std::mutex> lock(guard_mutex);
    gl_errors_expected = true;
}

// Makes a new window on each call, apart from the shared one, and discards what its creation
// prints.
Window quiet_window(int width, int height)
{
    Window window = NULL;
    capture_stdout([&] { window = create_window(width, height, "scenario"); });
    return window;
}

// Returns what fn prints to stdout. GoogleTest allows one stdout capture at a time, so fn must not
// use this function or a helper built on it, such as load_logged or driver_compile.
std::string capture_stdout(const std::function<void()>& fn)
{
    // Text still buffered from before would otherwise be written after the redirect and show up in
    // the capture.
    fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    // Pushes out what fn left in the buffer while stdout still goes to the capture.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A closing newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". Empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Takes x and y from the top left corner of the window: in a window 600 high, y = 0 reads GL row
// 599.
Rgba read_pixel(int x, int y, int window_height)
{
    Rgba pixel{};
    glFinish();
    // GL's rows count from the bottom.
    glReadPixels(x, window_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

std::string rgba_text(Rgba p)
{
    char buf[48];
    snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", p.r, p.g, p.b, p.a);
    return buf;
}

// Compares each colour channel on its own, bounds included, and ignores alpha. With a tolerance of
// 2, 10 matches 12 but not 13.
bool near_rgb(Rgba got, Rgba want, int tolerance)
{
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// Starts argv[0] with stdout and stderr on pipes and returns their read ends, which the caller
// passes on to wait_process. If the pipes or the start fail, the result is a default Child. The
// directory change happens before the program is executed, so a relative path with a slash in it
// is resolved against cwd.
Child spawn_process(const std::vector<std::string>& argv, const std::string& cwd)
{
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps these descriptors out of other children. A stray copy of a write end
    // would hold the pipe open after this child has ended. The dup2 actions below make copies
    // without that flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // A child that reads its input gets end of file at once and does not wait on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument list must end with a null pointer. The other pointers refer to the strings in
    // argv, which outlive the call.
    args.push_back(nullptr);

    Child child;
    pid_t pid = -1;
    // Searches PATH when the name has no slash, as with "setpriv". It returns an error number and
    // not -1, hence the test against 0.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write ends, or the pipes would never report end of file and
    // wait_process would keep polling.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return {};
    }
    child.pid = pid;
    child.out_fd = out_pipe[0];
    child.err_fd = err_pipe[0];
    return child;
}

// Collects both streams until they close, then reaps the child. An exit code is returned as it is,
// and death by a signal as 128 plus its number: SIGABRT (6) gives 134, SIGKILL (9) gives 137. The
// descriptors in child are closed on the way.
ProcessResult wait_process(Child child, double timeout_s)
{
    ProcessResult result;
    if (child.pid < 0)
        return result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    bool killed = false;
    // Both pipes are watched together. Reading one to its end first could hang, with the child
    // blocked on the other once that pipe is full.
    pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Kills once. The loop then goes on, because output written before the kill may still be
        // in the pipes.
        if (left <= 0 && !killed) {
            kill(child.pid, SIGKILL);
            killed = true;
        }
        // Sleeps until output arrives or the deadline passes: with 2.5 seconds left it waits up to
        // 2500 ms. After the deadline it polls in steps of 100 ms, as a negative timeout would
        // mean waiting for ever.
        if (poll(fds, 2, left > 0 ? (int)left : 100) < 0)
            break;
        for (int i = 0; i < 2; i++) {
            // A hang-up counts as readable too, since data may remain and only read can report the
            // end of the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the other stream can go on
                // alone.
                fds[i].fd = -1;
                open_fds--;
            } else {
                (i == 0 ? result.out : result.err).append(buf, (size_t)n);
            }
        }
    }
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd)
{
    return wait_process(spawn_process(argv, cwd));
}

// Returns only the command's stdout. Its exit status is dropped, and a failed popen gives the same
// empty text as a command that prints nothing.
std::string shell_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

void expect_assertion_failure(const ProcessResult& r, const std::string& expression,
                              const std::string& function)
{
    // 128 + 6: the child died from the SIGABRT that a failed assert raises.
    EXPECT_EQ(r.status, 134);
    const std::string tail = ": Assertion `" + expression + "' failed.\n";
    // Must stop the function here: with a shorter text the subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    // In C++ glibc prints the function's whole signature, so its name is followed by a
    // parenthesis.
    EXPECT_NE(r.err.find(function + "("), std::string::npos) << r.err;
}

std::string without_sanitizer_lines(const std::string& text)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        // Both conditions must hold, so other sanitizer reports stay in the text and make a
        // comparison fail.
        if (line.rfind("==", 0) == 0 &&
            line.find("AddressSanitizer failed to allocate") != std::string::npos)
            continue;
        // Every kept line gets a newline, even a last one that had none: "abc" becomes "abc\n".
        // Empty text stays empty.
        kept += line + "\n";
    }
    return kept;
}

// Looks only at the first occurrence of prefix and wants a digit straight after it: "size 42 px"
// with "size " gives 42. A missing prefix, a space or a minus sign gives -1.
int number_after(const std::string& text, const std::string& prefix)
{
    const size_t at = text.find(prefix);
    if (at == std::string::npos || at + prefix.size() >= text.size() ||
        !isdigit((unsigned char)text[at + prefix.size()]))
        return -1;
    return std::atoi(text.c_str() + at + prefix.size());
}

std::vector<uint32_t> float_bits(const void* data, size_t count)
{
    std::vector<uint32_t> out(count);
    memcpy(out.data(), data, count * sizeof(float));
    return out;
}

std::vector<uint32_t> float_bits(const std::vector<float>& values)
{
    return float_bits(values.data(), values.size());
}

// Both matrices are stored column by column, so the last four values are the translation; this one
// shifts z by -3.
const std::vector<float> kCameraView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -3, 1};
// Maps x = 0..800 to -1..1 and y = 0..600 to 1..-1, so y points down: 0.0025 x 800 - 1 = 1.
const std::vector<float> kCameraOrtho800x600 = {
    0.0025f, 0, 0, 0, 0, -0.0033333334f, 0, 0, 0, 0, -0.002f, 0, -1, 1, -1, 1};

// --- scratch files -----------------------------------------------------------

TempDir::TempDir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // Replaces the six X characters in place, so afterwards pattern holds the name of the
    // directory made.
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    path = pattern;
    // mkdtemp makes the directory for its owner only. Children run as another user must be able to
    // enter it.
    chmod(path.c_str(), 0755);
}

// Symbolic links inside are removed themselves, not what they point to, so tests may link to
// devices and system files.
TempDir::~TempDir() { std::filesystem::remove_all(path); }

// An absolute name replaces the directory, as std::filesystem's / operator does, so names should
// be relative.
std::string TempDir::file(const std::string& name) const { return (path / name).string(); }

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    // Lets name contain subdirectories, such as "a/b.png".
    std::filesystem::create_directories((path / name).parent_path());
    // The stream is a temporary and closes at the end of this statement, so the content is written
    // out before the path is returned.
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
}

// --- PNG files ---------------------------------------------------------------

int png_channels(PngColor color)
{
    // Counts samples per pixel. A palette image stores one index per pixel, whatever its palette
    // holds.
    switch (color) {
    case GREY: return 1;
    case GREY_ALPHA: return 2;
    case RGB: return 3;
    case PALETTE: return 1;
    case RGBA: return 4;
    }
    return 0;
}

// Appends the highest byte first: 0x01020304 becomes 01 02 03 04.
void put_be32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((char)((v >> shift) & 255));
}

// The caller must make sure that four bytes exist from at onwards.
uint32_t be32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // Without the cast a byte from 0x80 up could be sign-extended and overwrite the higher bits
    // with ones.
    for (size_t i = 0; i < 4; i++)
        v = v << 8 | (unsigned char)bytes[at + i];
    return v;
}

// The CRC-32 that PNG chunks use, computed a byte at a time from a table that the first call
// fills.
uint32_t crc32_of(const std::string& bytes)
{
    static uint32_t table[256];
    // Entry 0 is zero even in a filled table, so entry 1 tells whether it has been built.
    if (table[1] == 0)
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        crc = table[(crc ^ b) & 255] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A zlib stream of stored (uncompressed) deflate blocks.
static std::string zlib_stored(const std::string& raw)
{
    // The zlib header. Its two bytes read as one number, 0x7801 = 30721, must be a multiple of 31,
    // and 31 x 991 is.
    std::string out = "\x78\x01";
    size_t at = 0;
    // Runs at least once, so empty input still gets its one final block, of length 0.
    do {
        // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465.
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        out.push_back(at + n == raw.size() ? 1 : 0); // final block?
        // The length and then its complement, low byte first: n = 5 gives 05 00 FA FF.
        out.push_back((char)(n & 255));
        out.push_back((char)(n >> 8));
        out.push_back((char)(~n & 255));
        out.push_back((char)((~n >> 8) & 255));
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // The Adler-32 checksum of the uncompressed bytes. Unlike the block lengths it is stored high
    // byte first. For empty input it is 1.
    uint32_t a = 1;
    uint32_t b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(out, b << 16 | a);
    return out;
}

// The length counts only the data, while the CRC covers the type and the data. type must have four
// characters. An empty chunk takes 4 + 4 + 4 = 12 bytes.
void png_chunk(std::string& out, const char* type, const std::string& data)
{
    put_be32(out, (uint32_t)data.size());
    const std::string body = std::string(type, 4) + data;
    out += body;
    put_be32(out, crc32_of(body));
}

// Each pass is first x, first y, x step, y step, the order encode_png reads them in. Over an 8x8
// block they take 1, 1, 2, 4, 8, 16 and 32 pixels, 64 in all.
const int kAdam7Passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Writes the samples row by row without real compression. A sample takes two bytes at depth 16,
// high byte first, and one byte otherwise.
std::string encode_png(const Png& png)
{
    const int n = png_channels(png.color);
    std::string raw;
    auto put_row = [&](int y, int x0, int dx) {
        // Every row starts with its own filter byte, the short rows of an interlaced pass too.
        raw.push_back(0); // filter: none
        for (int x = x0; x < png.width; x += dx)
            for (int c = 0; c < n; c++) {
                uint16_t s = png.samples[((size_t)y * png.width + x) * n + c];
                if (png.depth == 16)
                    raw.push_back((char)(s >> 8));
                raw.push_back((char)(s & 255));
            }
    };
    if (png.interlaced) {
        for (const auto& p : kAdam7Passes) {
            // With a width of 4, the pass that starts at x = 4 has no pixels. Without this check
            // its rows would still add their filter bytes.
            if (p[0] >= png.width || p[1] >= png.height)
                continue; // empty passes are left out
            for (int y = p[1]; y < png.height; y += p[3])
                put_row(y, p[0], p[2]);
        }
    } else {
        for (int y = 0; y < png.height; y++)
            put_row(y, 0, 1);
    }
    return png_file(png, zlib_stored(raw));
}

// Wraps idat as given, without looking inside, so a caller can supply a stream of its own and
// still get valid chunk checksums. PNG requires PLTE before tRNS and both before IDAT.
std::string png_file(const Png& png, const std::string& idat)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, (uint32_t)png.width);
    put_be32(header, (uint32_t)png.height);
    header += (char)png.depth;
    // Written as a number, so the PngColor values have to be PNG's own colour type codes.
    header += (char)png.color;
    header += '\0'; // deflate
    header += '\0'; // adaptive filtering
    header += (char)(png.interlaced ? 1 : 0);
    png_chunk(out, "IHDR", header);
    if (!png.palette.empty())
        png_chunk(out, "PLTE", std::string(png.palette.begin(), png.palette.end()));
    if (!png.alpha.empty())
        png_chunk(out, "tRNS", std::string(png.alpha.begin(), png.alpha.end()));
    png_chunk(out, "IDAT", idat);
    png_chunk(out, "IEND", "");
    return out;
}

// --- textures ----------------------------------------------------------------

TextureImage read_texture(uint32_t name)
{
    TextureImage image;
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_HEIGHT, &image.height);
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_INTERNAL_FORMAT, &image.format);
    // The filler makes bytes that the GL did not write stand out from black or transparent pixels.
    image.pixels.assign((size_t)image.width * image.height * 4, 0xCD);
    glGetTextureImage(name, 0, GL_RGBA, GL_UNSIGNED_BYTE, (GLsizei)image.pixels.size(),
                      image.pixels.data());
    return image;
}

TextureParams read_texture_params(uint32_t name)
{
    TextureParams p{};
    glGetTextureParameteriv(name, GL_TEXTURE_WRAP_S, &p.wrap_s);
    glGetTextureParameteriv(name, GL_TEXTURE_WRAP_T, &p.wrap_t);
    glGetTextureParameteriv(name, GL_TEXTURE_MIN_FILTER, &p.min_filter);
    glGetTextureParameteriv(name, GL_TEXTURE_MAG_FILTER, &p.mag_filter);
    // Zero unless the storage is immutable, so the 1 in the expected parameters also checks how
    // the texture was allocated.
    glGetTextureParameteriv(name, GL_TEXTURE_IMMUTABLE_LEVELS, &p.levels);
    return p;
}

// Two rows of two opaque pixels: black and magenta, then magenta and black.
const std::vector<uint8_t> kFallbackPixels = {0,   0, 0,   255, 255, 0, 255, 255,
                                              255, 0, 255, 255, 0,   0, 0,   255};
const TextureParams kDecodedParams{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, 1};
const TextureParams kFallbackParams{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, 1};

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

// Loads a path that must fail and checks the log line, the name and the substitute texture. An
// empty reason accepts whatever reason is printed, as long as it stays on one line. Returns the
// seconds the load took, so callers can put a limit on it.
double expect_fallback(const std::string& path, const std::string& reason)
{
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    const uint32_t name = load_logged(path, &out);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(name, 0u);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    if (reason.empty()) {
        std::string prefix = texture_failure_line(name, path, "");
        prefix.pop_back(); // the newline
        EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
        EXPECT_EQ(split_lines(out).size(), 1u) << out;
    } else {
        EXPECT_EQ(out, texture_failure_line(name, path, reason));
    }
    const TextureImage image = read_texture(name);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.format, GL_RGBA8);
    EXPECT_EQ(image.pixels, kFallbackPixels);
    EXPECT_EQ(read_texture_params(name), kFallbackParams);
    return seconds;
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

// Compiles text directly with the driver, to have its verdict and log for comparison.
DriverVerdict driver_compile(GLenum type, const std::string& text)
{
    DriverVerdict verdict;
    capture_stdout([&] { // its debug reports are not under test
        GLuint shader = driver_shader(type, text);
        GLint ok = 0, length = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminator and is 0 when there is no log; one more byte
        // keeps the buffer usable in that case.
        std::string log((size_t)length + 1, '\0');
        glGetShaderInfoLog(shader, length + 1, nullptr, log.data());
        // Going through c_str ends the text at its first zero byte and drops the padding.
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
        for (const auto& [type, text] : sources)
            glAttachShader(program, driver_shader(type, text));
        // Compile results are not checked before, so a shader that failed to compile shows up as a
        // failed link.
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

std::string clipped_log(const std::string& log) { return log.substr(0, 511); }

// --- GL call texts -----------------------------------------------------------

std::string trace_ptr(const void* p)
{
    // Spelled out because the text %p prints for a null pointer depends on the C library.
    if (p == nullptr)
        return "null";
    char buf[32];
    snprintf(buf, sizeof buf, "ptr:%p", p);
    return buf;
}

// Keeps the calls in their order. The parenthesis makes the match exact: "glBindTexture" does not
// pick up "glBindTextureUnit(".
std::vector<std::string> calls_named(const std::vector<std::string>& calls,
                                     const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        for (const std::string& name : names)
            if (call.rfind(name + "(", 0) == 0)
                out.push_back(call);
    return out;
}

// --- the window-size query ---------------------------------------------------

static bool zero_window_size = false;
// Kept per thread, so a query on one thread does not mark calls made on another.
static thread_local int window_size_depth = 0;

// Stays in force until it is switched off again, so a test has to reset it.
void fake_zero_window_size(bool on) { zero_window_size = on; }

bool inside_window_size_query() { return window_size_depth > 0; }

// Takes the place of GLFW's own for the whole executable, the library's
// calls included, and forwards to it unless the size is faked.
extern "C" void glfwGetWindowSize(GLFWwindow* window, int* width, int* height)
{
    window_size_depth++;
    if (zero_window_size) {
        *width = 0;
        *height = 0;
    } else {
        using Fn = void (*)(GLFWwindow*, int*, int*);
        // RTLD_NEXT continues the search after this executable and finds GLFW's function in its
        // shared library; an ordinary lookup could return this function and recurse. It is
        // resolved once, at the first call that is not faked.
        static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glfwGetWindowSize"));
        real(window, width, height);
    }
    window_size_depth--;
}
