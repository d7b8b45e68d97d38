// Reliability: whatever the caller feeds the library or does to the window,
// it prints the documented line, ends with the documented status, and never
// crashes, hangs, makes a GL error or grows its memory frame after frame.
// Also proves the suite's GL-error guard (support_window.h) really fails a test.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/events.h>
#include <batch2d/quad.h>
#include "support.h"
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>
#include "window_size_fake.h"

namespace fs = std::filesystem;

namespace
{

// --- helpers -----------------------------------------------------------------

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A field of /proc/self/status in kB ("VmRSS", ...).
long status_kb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// A well-formed PNG whose header claims width x height RGBA pixels but whose
// data is one empty stored deflate block: only a decoder that believes the
// header and allocates for it gets past the header.
std::string png_claiming(uint32_t width, uint32_t height)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, width);
    put_be32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    png_chunk(out, "IHDR", header);
    png_chunk(out, "IDAT", std::string("\x78\x01\x01\x00\x00\xFF\xFF\x00\x00\x00\x01", 11));
    png_chunk(out, "IEND", "");
    return out;
}

// Valid files of formats the decoder leaves out (checked against a decoder
// with every format enabled): each must get the fallback like any file it
// cannot read.
//
// A baseline JPEG of 8 x 8 mid-grey pixels: one block whose only coefficient
// (DC) is 0, Huffman tables of one code each.
std::string jpeg_8x8()
{
    std::string j = "\xFF\xD8";                                                   // SOI
    j += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');        // DQT
    j += std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13); // SOF0
    const std::string one_code = std::string("\x01", 1) + std::string(15, '\0') + '\0';
    j += std::string("\xFF\xC4\x00\x14\x00", 5) + one_code;           // DC: category 0
    j += std::string("\xFF\xC4\x00\x14\x10", 5) + one_code;           // AC: end of block
    j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10); // SOS
    j += "\x3F";     // DC code, EOB code, padded with ones
    j += "\xFF\xD9"; // EOI
    return j;
}

void put_le(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back((char)((v >> (8 * i)) & 255));
}

// 2 x 2 red pixels, 24 bits, rows padded to 4 bytes.
std::string bmp_2x2()
{
    std::string b = "BM";
    put_le(b, 14 + 40 + 16, 4);
    put_le(b, 0, 4);
    put_le(b, 14 + 40, 4);
    for (uint32_t v : {40u, 2u, 2u})
        put_le(b, v, 4);
    put_le(b, 1, 2);
    put_le(b, 24, 2);
    for (uint32_t v : {0u, 16u, 2835u, 2835u, 0u, 0u})
        put_le(b, v, 4);
    for (int row = 0; row < 2; row++)
        b += std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);
    return b;
}

// 1 x 1 with a two-colour global palette.
std::string gif_1x1()
{
    return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                       "\x00\x00\x00\xFF\xFF\xFF"
                       "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                       "\x02\x02\x44\x01\x00\x3B",
                       35);
}

// 2 x 2 uncompressed true colour, origin at the top left.
std::string tga_2x2()
{
    return std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x02\x00\x18\x20",
                       18) +
           std::string(12, '\x7F');
}

// Runs argv on an X server of its own: windows that come and go on the
// shared display can make other tests' searches for their windows fail.
ProcessResult run_on_own_display(std::vector<std::string> argv, const std::string& cwd = SOURCE_DIR)
{
    argv.insert(argv.begin(), SOURCE_DIR "/scripts/with_xvfb");
    return wait_process(spawn_process(argv, cwd), 60);
}

// The window with both primitives set up, an orthographic camera on
// binding 0 and a black screen.
class Scene : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        capture_stdout([] {
            setup_quads();
            setup_textures();
        });
        camera = create_camera(vec2{0.0f, 0.0f});
        buffer = create_uniform_buffer(sizeof(CameraMatrices));
        capture_stdout([&] { fallback = load_texture("assets/does-not-exist.png"); });
        begin_frame();
    }

    // The demo's frame start: camera, matrices, clear.
    void begin_frame()
    {
        process_input(window);
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The demo's frame end after the drawing.
    void end_frame()
    {
        glfwSwapBuffers(window);
        glfwPollEvents();
    }

    Window window = nullptr;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
    uint32_t fallback = 0; // the checkerboard: black top-left, magenta beside it
};

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Rgba kBlackPixel{0, 0, 0, 255};
const Rgba kGreenPixel{0, 255, 0, 255};

std::vector<GLint> viewport()
{
    std::vector<GLint> v(4, -1);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

} // namespace

// --- the GL-error guard ------------------------------------------------------

// Tests that exist only in a child run of this executable (with
// BATCH2D_GUARD_SUBJECT set), so their failing is observed from outside.
namespace
{

class Subject : public testing::Test
{
  public:
    explicit Subject(std::function<void()> body) : body_(std::move(body)) {}
    void TestBody() override { body_(); }

  private:
    std::function<void()> body_;
};

void subject(const char* name, std::function<void()> body)
{
    testing::RegisterTest("GuardSubject", name, nullptr, nullptr, __FILE__, __LINE__,
                          [=]() -> Subject* { return new Subject(body); });
}

const bool subjects_registered = [] {
    if (getenv("BATCH2D_GUARD_SUBJECT") == nullptr)
        return false;
    subject("Unexpected", [] {
        test_window();
        glEnable(0xFFFF); // not a capability
    });
    subject("Declared", [] {
        test_window();
        expect_gl_errors();
        glEnable(0xFFFF);
    });
    subject("CleanAfterAnError", [] { test_window(); });
    subject("InsertedByTheTest", [] {
        test_window();
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_ERROR, 1,
                             GL_DEBUG_SEVERITY_HIGH, -1, "inserted");
    });
    subject("WithoutGuard", [] {
        test_window_without_guard();
        glEnable(0xFFFF);
    });
    return true;
}();

ProcessResult run_subjects(const std::string& filter)
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    setenv("BATCH2D_GUARD_SUBJECT", "1", 1);
    ProcessResult r = run_on_own_display({self, "--gtest_filter=" + filter});
    unsetenv("BATCH2D_GUARD_SUBJECT");
    return r;
}

} // namespace

TEST(GlErrorGuard, UnexpectedGlErrorFailsTheTestAndQuotesTheReport)
{
    ProcessResult r = run_subjects("GuardSubject.Unexpected");
    EXPECT_EQ(r.status, 1) << r.out;
    // Still printed by the library's callback, then turned into a failure.
    EXPECT_NE(r.out.find("\n[API] ERROR (HIGH): "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 unexpected GL error report(s):\n  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[  FAILED  ] GuardSubject.Unexpected"), std::string::npos) << r.out;
}

TEST(GlErrorGuard, DeclaredInsertedOrUnguardedErrorsPassAndNothingCarriesOver)
{
    ProcessResult r = run_subjects("GuardSubject.Declared:GuardSubject.CleanAfterAnError:"
                                   "GuardSubject.InsertedByTheTest:GuardSubject.WithoutGuard");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 4 tests."), std::string::npos) << r.out;
    // The errors were real: each erring subject printed its report.
    size_t reports = 0;
    for (size_t at = r.out.find("[API] ERROR"); at != std::string::npos;
         at = r.out.find("[API] ERROR", at + 1))
        reports++;
    EXPECT_EQ(reports, 2u) << r.out;
}

// --- images ------------------------------------------------------------------

class BadImages : public testing::Test
{
  protected:
    void SetUp() override { test_window(); }
    TempDir dir;
};

TEST_F(BadImages, FilesItCannotDecodeGetTheCheckerboardAndTheirReason)
{
    const std::string unknown = "Image not of any known type, or corrupt";
    const std::string jpeg = jpeg_8x8();
    fs::create_directory(dir.file("folder.png"));
    // Longer than PATH_MAX, and a single name longer than NAME_MAX.
    std::string deep = dir.path.string();
    while (deep.size() < 5000)
        deep += "/" + std::string(99, 'd');
    deep += "/cat.png";
    const std::string long_name = dir.file(std::string(300, 'n') + ".png");

    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    } cases[] = {
        {"jpeg", dir.write("photo.jpg", jpeg), "Only PNG images are decoded (the file is JPEG)"},
        {"truncated jpeg", dir.write("cut.jpg", jpeg.substr(0, jpeg.size() / 2)),
         "Only PNG images are decoded (the file is JPEG)"},
        {"bmp", dir.write("image.bmp", bmp_2x2()), "Only PNG images are decoded (the file is BMP)"},
        {"gif", dir.write("image.gif", gif_1x1()), "Only PNG images are decoded (the file is GIF)"},
        // No magic bytes: the decoder's own reason.
        {"tga", dir.write("image.tga", tga_2x2()), unknown},
        // Only regular files are decoded.
        {"directory", dir.file("folder.png"), "Not a regular file"},
        {"5000-character path", deep, "Unable to open file"},
        {"300-character name", long_name, "Unable to open file"},
    };
    ASSERT_GT(deep.size(), 4096u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_fallback(c.path, c.reason);
    }
}

// Every prefix of a real PNG: no cut crashes the decoder; one that loses
// image data gives the checkerboard, and any cut that still loads gives
// the whole image.
TEST_F(BadImages, EveryTruncationOfARealPngFallsBackOrLoadsWhole)
{
    const std::string png = read_file("assets/cat.png");
    ASSERT_GT(png.size(), 33u);
    // End of the last IDAT chunk, CRC included.
    size_t data_end = 0;
    for (size_t at = 8; at + 8 <= png.size();) {
        const size_t length = be32(png, at);
        if (png.compare(at + 4, 4, "IDAT") == 0)
            data_end = at + 12 + length;
        at += 12 + length;
    }
    ASSERT_GT(data_end, 33u);
    const int width = (int)be32(png, 16);
    const int height = (int)be32(png, 20);
    std::string whole_out;
    const std::vector<uint8_t> whole =
        read_texture(load_logged("assets/cat.png", &whole_out)).pixels;
    ASSERT_EQ(whole.size(), (size_t)width * height * 4) << whole_out;

    const std::string path = dir.file("cut.png");
    for (size_t cut = 0; cut < png.size(); cut += cut < 64 || cut > data_end - 64 ? 1 : 13) {
        SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
        std::ofstream(path, std::ios::binary) << png.substr(0, cut);
        std::string out;
        const uint32_t name = load_logged(path, &out);
        const TextureImage level = read_texture(name);
        if (out.find("] Loaded successfully") != std::string::npos) {
            EXPECT_GE(cut, data_end);
            EXPECT_EQ(out, texture_success_line(name, path, width, height, 4));
            EXPECT_EQ(level.pixels, whole);
        } else {
            const std::string prefix = texture_failure_line(name, path, "");
            EXPECT_EQ(out.substr(0, prefix.size() - 1), prefix.substr(0, prefix.size() - 1));
            EXPECT_EQ(split_lines(out).size(), 1u) << out;
            EXPECT_EQ(level.pixels, kFallbackPixels);
        }
    }
}

// Loads the image at path in a scenario that has only 256 MB of address space
// to spare, so any larger allocation fails even if it is never touched.
ProcessResult load_with_bounded_memory(const std::string& path)
{
    ProcessResult r = run_on_own_display({SCENARIO_PATH, "load-image-bounded", path});
    r.err = without_sanitizer_lines(r.err);
    return r;
}

// A header can claim any size: the claim is refused at once, before the
// decoder allocates for it (a 100000 x 100000 RGBA image is 40 GB).
TEST_F(BadImages, HeaderClaimingAHugeImageIsRefusedAtOnceWithoutAllocating)
{
    const std::string reason = "Very large image (corrupt?)";
    struct Case {
        uint32_t width, height;
    } cases[] = {{100000, 100000}, {1, 100000}, {100000, 1}, {16385, 16385}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = dir.write("huge.png", png_claiming(c.width, c.height));
        EXPECT_LT(expect_fallback(path, reason), 0.5) << "seconds";

        const ProcessResult r = load_with_bounded_memory(path);
        EXPECT_EQ(r.out, texture_failure_line(number_after(r.out, "[Texture "), path, reason));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// Within the decoding budget a header still makes the decoder allocate for
// the whole image (about 512 MB here) before it finds the data missing;
// where that allocation fails, the line must still say why.
TEST_F(BadImages, AllocationFailingInsideTheDecoderStillNamesTheReason)
{
    const std::string path = dir.write("max.png", png_claiming(8000, 8000));
    const ProcessResult r = load_with_bounded_memory(path);
    EXPECT_EQ(r.out, texture_failure_line(number_after(r.out, "[Texture "), path, "Out of memory"));
    EXPECT_EQ(r.status, 0);
}

TEST_F(BadImages, NonAsciiPathLoadsAndIsPrintedUnchanged)
{
    TempDir assets("batch2d-assets-\xC3\xBC\xE2\x80\xA6-");
    const std::string png = read_file("assets/cat.png");
    const std::string path = assets.write("caf\xC3\xA9-\xE7\x8C\xAB.png", png);
    std::string out;
    const uint32_t name = load_logged(path, &out);
    const int width = (int)be32(png, 16);
    const int height = (int)be32(png, 20);
    ASSERT_EQ(png[25], 6) << "the cat is stored as RGBA";
    EXPECT_EQ(out, texture_success_line(name, path, width, height, 4));
    std::string plain_out;
    EXPECT_EQ(read_texture(name).pixels,
              read_texture(load_logged("assets/cat.png", &plain_out)).pixels);
}

// Opening a FIFO for reading waits for a writer that never comes.
TEST_F(BadImages, FifoIsRefusedInsteadOfWaitedOn)
{
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0644), 0);
    ProcessResult r =
        wait_process(spawn_process({SCENARIO_PATH, "load-image", dir.file("pipe.png")}), 10);
    EXPECT_EQ(r.status, 0);
    const int name = number_after(r.out, "[Texture ");
    EXPECT_EQ(r.out, texture_failure_line(name, dir.file("pipe.png"), "Not a regular file"))
        << r.out;
}

// --- shader files of the textured primitive -----------------------------------

namespace
{

const char* const kVertexWithUv = "#version 460 core\n"
                                  "layout(location = 0) in vec3 Position;\n"
                                  "out vec2 uv;\n"
                                  "void main() { uv = Position.xy; gl_Position = vec4(Position, "
                                  "1.0); }\n";
// Same name, other type: each compiles, the pair does not link.
const char* const kFragmentWithUv3 = "#version 460 core\n"
                                     "in vec3 uv;\n"
                                     "out vec4 colour;\n"
                                     "void main() { colour = vec4(uv, 1.0); }\n";

} // namespace

TEST(BadShaderFiles, SetupWithFilesThatAreNotAProgramEndsWithTheDriversLogAnd255)
{
    test_window();
    expect_gl_errors(); // the driver reports the failures it is asked about here
    const std::string png = read_file(SOURCE_DIR "/assets/cat.png");
    const std::string c_source = "#include <stdio.h>\nint main(void) { puts(\"hi\"); }\n";
    struct Case {
        const char* name;
        std::string vertex, fragment;
        bool links;         // both compile: the link decides
        const char* reason; // the library's own, not the driver's
    } cases[] = {
        // Never handed to the driver: after the signature's 8 bytes comes
        // the first chunk's length, 0 0 0 13.
        {"binary image", kVertexWithUv, png, false, "the file holds a NUL byte at offset 8"},
        {"C source", kVertexWithUv, c_source, false, nullptr},
        {"mismatched pair", kVertexWithUv, kFragmentWithUv3, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("assets/texture.vert", c.vertex);
        dir.write("assets/texture.frag", c.fragment);
        ProcessResult r = run_on_own_display({SCENARIO_PATH, "setup-textures"}, dir.path);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "");
        const int f = number_after(r.out, "[Shader ");
        std::string expected;
        if (c.reason != nullptr) {
            expected = "[Shader " + std::to_string(f) +
                       ", assets/texture.frag] Failed to compile: " + c.reason + "\n";
        } else if (!c.links) {
            const DriverVerdict driver = driver_compile(GL_FRAGMENT_SHADER, c.fragment);
            ASSERT_FALSE(driver.ok);
            expected = "[Shader " + std::to_string(f) +
                       ", assets/texture.frag] Failed to compile: " + clipped_log(driver.log) +
                       "\n";
        } else {
            const DriverVerdict driver =
                driver_link({{GL_VERTEX_SHADER, c.vertex}, {GL_FRAGMENT_SHADER, c.fragment}});
            ASSERT_FALSE(driver.ok);
            const int v = number_after(r.out, "Compiled successfully\n[Shader ");
            const int p = number_after(r.out, "Attached to program ");
            const std::string sv = std::to_string(v), sf = std::to_string(f);
            const std::string sp = std::to_string(p);
            for (const std::string& line : {
                     "[Shader " + sf + ", assets/texture.frag] Compiled successfully",
                     "[Shader " + sv + ", assets/texture.vert] Compiled successfully",
                     "[Shader " + sv + "] Attached to program " + sp,
                     "[Shader " + sf + "] Attached to program " + sp,
                     "[Program " + sp + "] Failed to link: " + clipped_log(driver.log),
                 })
                expected += line + "\n";
        }
        EXPECT_EQ(r.out, expected);
    }
}

// --- broken preconditions ----------------------------------------------------

// Calls made too early, into a batch that cannot take the quad or with
// buffer sizes GLFW does not take stop on an assertion that names the call
// and carries a hint, instead of jumping through a null GL entry point,
// writing past a block or leaving GLFW to pick a window.
TEST(BrokenPreconditions, EachAbortsOnAnAssertionWithItsHint)
{
    const std::string no_gl = "GLAD_GL_VERSION_1_0 && \"was create_window() called?\"";
    const std::string capacity =
        "batch->max_vertices >= 6 && \"batch has room for fewer than the 6 vertices of a quad\"";
    const std::string slots = "slots >= 1 && slots <= MAX_TEXTURE_SLOTS && \"max_textures must "
                              "be 1 to 32, the shaders' samplers\"";
    const std::string textured = "write_texture_quad";
    const std::string not_textured =
        "batch->flush_callback == texture_flush_callback && \"batch is not a textured batch, was "
        "it made by create_texture_quad_batch()?\"";
    const std::string null_target =
        "target != NULL && \"target is null, was it made by create_render_target()?\"";
    const std::string present_mode =
        "(mode == PRESENT_INTEGER_SCALE || mode == PRESENT_FIT) && \"mode is not a PresentMode\"";
    const std::string zoom =
        "std::isfinite((camera)->zoom) && (camera)->zoom != 0.0f && \"camera zoom must be finite "
        "and non-zero\"";
    const std::string rotation =
        "std::isfinite((camera)->rotation) && \"camera rotation must be finite (radians)\"";
    const std::string depth_bits = "(depth_bits >= 0 || depth_bits == GLFW_DONT_CARE) && "
                                   "\"depth_bits must be 0 or more, or GLFW_DONT_CARE\"";
    const std::string stencil_bits = "(stencil_bits >= 0 || stencil_bits == GLFW_DONT_CARE) && "
                                     "\"stencil_bits must be 0 or more, or GLFW_DONT_CARE\"";
    const std::string quad_size = std::to_string(sizeof(QuadVertex));
    const std::string texture_size = std::to_string(sizeof(TextureQuadVertex));
    struct Case {
        std::vector<std::string> scenario; // name and arguments
        std::string expression, function;
    } cases[] = {
        {{"load-texture-before-window"}, no_gl, "load_texture"},
        {{"load-texture-from-memory-before-window"}, no_gl, "load_texture_from_memory"},
        {{"setup-quads-before-window"}, no_gl, "create_batch"},
        {{"setup-textures-before-window"}, no_gl, "create_batch"},
        {{"create-batch-before-window"}, no_gl, "create_batch"},
        {{"create-uniform-buffer-before-window"}, no_gl, "create_uniform_buffer"},
        {{"compile-shader-before-window"}, no_gl, "compile_shader"},
        {{"compile-shader-text-before-window"}, no_gl, "compile_shader_text"},
        {{"load-shader-program-before-window"}, no_gl, "load_shader_program"},
        {{"enable-debugging-before-window"}, no_gl, "enable_debugging"},
        {{"set-blend-mode-before-window"}, no_gl, "set_blend_mode"},
        {{"use-camera-before-window"}, no_gl, "use_camera"},
        {{"upload-camera-before-window"}, no_gl, "upload_camera"},
        {{"upload-camera-never-updated"},
         "!matrices_never_updated(camera->m) && \"camera was never updated, call update_camera() "
         "or update_camera_size() first\"",
         "upload_camera"},
        {{"upload-camera-small-buffer"},
         "buffer->size == sizeof(CameraMatrices) && \"buffer is not the 128 bytes of a camera's "
         "matrices\"",
         "upload_camera"},
        {{"upload-never-updated-camera"},
         "!camera_never_updated(data) && \"data is a camera's matrices before any update, was "
         "update_camera() called?\"",
         "set_uniform_data"},
        {{"camera-out-of-range", "update", "zoom", "0"}, zoom, "update_camera"},
        {{"camera-out-of-range", "update", "zoom", "nan"}, zoom, "update_camera"},
        {{"camera-out-of-range", "update-size", "zoom", "-0"}, zoom, "update_camera_size"},
        {{"camera-out-of-range", "use", "zoom", "inf"}, zoom, "use_camera"},
        {{"camera-out-of-range", "world-to-screen", "zoom", "0"}, zoom, "world_to_screen"},
        {{"camera-out-of-range", "screen-to-world", "zoom", "-inf"}, zoom, "screen_to_world"},
        {{"camera-out-of-range", "update", "rotation", "inf"}, rotation, "update_camera"},
        {{"camera-out-of-range", "use", "rotation", "nan"}, rotation, "use_camera"},
        {{"camera-out-of-range", "world-to-screen", "rotation", "nan"},
         rotation,
         "world_to_screen"},
        {{"camera-out-of-range", "screen-to-world", "rotation", "-inf"},
         rotation,
         "screen_to_world"},
        {{"create-render-target-before-window"}, no_gl, "create_render_target"},
        {{"begin-render-target-before-window"}, no_gl, "begin_render_target"},
        {{"end-render-target-before-window"}, no_gl, "end_render_target"},
        {{"present-render-target-before-window"}, no_gl, "present_render_target"},
        {{"read-pixels-before-window"}, no_gl, "read_pixels"},
        {{"save-screenshot-before-window"}, no_gl, "save_screenshot"},
        {{"save-render-target-before-window"}, no_gl, "save_render_target"},
        {{"begin-render-target-twice"},
         "bound_target == NULL && \"a render target is bound already, call end_render_target() "
         "first\"",
         "begin_render_target"},
        {{"end-render-target-unbound"},
         "bound_target != NULL && \"no render target is bound, call begin_render_target() first\"",
         "end_render_target"},
        {{"present-inside-render-target"},
         "bound_target == NULL && \"present_render_target() inside a render target, call "
         "end_render_target() first\"",
         "present_render_target"},
        {{"render-target-call-null", "begin"}, null_target, "begin_render_target"},
        {{"render-target-call-null", "present"}, null_target, "present_render_target"},
        {{"render-target-call-null", "window-to-target"}, null_target, "window_to_target"},
        {{"render-target-call-null", "save"}, null_target, "save_render_target"},
        {{"present-mode-out-of-range", "present"}, present_mode, "present_render_target"},
        {{"present-mode-out-of-range", "window-to-target"}, present_mode, "window_to_target"},
        {{"set-texture-filter-before-window"}, no_gl, "set_texture_filter"},
        {{"renderer-draw-before-window"}, no_gl, "renderer_draw"},
        {{"framebuffer-size-callback-before-window"}, no_gl, "framebuffer_size_callback"},
        {{"draw-quad-into-batch", quad_size, "3"}, capacity, "batch_draw_quad"},
        {{"draw-quad-into-batch", "12", "600"},
         "batch->vertex_size >= sizeof(QuadVertex) && \"batch's vertices are smaller than a "
         "QuadVertex\"",
         "batch_draw_quad"},
        {{"draw-texture-into-batch", texture_size, "3"}, capacity, textured},
        {{"draw-texture-into-batch", quad_size, "600"},
         "batch->vertex_size >= sizeof(TextureQuadVertex) && \"batch's vertices are smaller than "
         "a TextureQuadVertex\"",
         textured},
        {{"draw-texture-into-coloured-batch"}, not_textured, textured},
        {{"draw-texture-into-foreign-batch"}, not_textured, textured},
        {{"draw-texture-with-slots", "33"}, slots, "set_max_textures"},
        {{"draw-texture-with-slots", "40"}, slots, "set_max_textures"},
        {{"draw-texture-with-slots", "0"}, slots, "set_max_textures"},
        {{"draw-texture-with-slots", "-1"}, slots, "set_max_textures"},
        {{"draw-bound-target-texture"},
         "!into_itself && \"drawing the bound render target's texture into it, call "
         "end_render_target() first\"",
         "texture_room"},
        {{"window-buffers", "-2", "0"}, depth_bits, "set_window_buffers"},
        {{"window-buffers", "-2147483648", "8"}, depth_bits, "set_window_buffers"},
        {{"window-buffers", "24", "-2"}, stencil_bits, "set_window_buffers"},
        {{"window-buffers", "-1", "-9"}, stencil_bits, "set_window_buffers"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {SCENARIO_PATH};
        argv.insert(argv.end(), c.scenario.begin(), c.scenario.end());
        std::string name;
        for (const std::string& part : c.scenario)
            name += part + " ";
        SCOPED_TRACE(name);
        const ProcessResult r = run_process(argv);
        expect_assertion_failure(r, c.expression, c.function);
    }
}

// --- drawing with values out of range ----------------------------------------

TEST_F(Scene, NonFiniteAndDegenerateQuadsGoThroughFlushWithoutGlErrors)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const vec2 positions[] = {{nan, 100.0f}, {100.0f, nan},   {inf, 100.0f},
                              {-inf, -inf},  {1e30f, -1e30f}, {3.0e38f, 3.0e38f}};
    const vec2 sizes[] = {{nan, nan}, {inf, 10.0f}, {-inf, inf}, {1e30f, 1e30f}};
    const vec4 colours[] = {{nan, nan, nan, nan}, {inf, -inf, 0.0f, 1.0f}};
    mat4 poisoned = mat4Identity();
    poisoned.m12 = nan;
    poisoned.m5 = inf;

    // Transparent where a quad could cover the pixels looked at below.
    const vec4 clear{1.0f, 1.0f, 1.0f, 0.0f};

    int quads = 0;
    auto both = [&](vec2 pos, vec2 size, vec4 colour) {
        draw_quad(pos, size, colour);
        draw_texture(fallback, pos, size, colour);
        quads++;
    };
    for (const vec2& p : positions)
        both(p, vec2{20.0f, 20.0f}, clear);
    for (const vec2& s : sizes)
        both(vec2{400.0f, 300.0f}, s, clear);
    for (const vec4& c : colours)
        both(vec2{700.0f, 500.0f}, vec2{20.0f, 20.0f}, c);
    draw_quad_trans(poisoned, clear);
    draw_texture_trans(fallback, poisoned, clear);
    quads++;
    // Zero sizes cover nothing; a negative size mirrors the quad.
    both(vec2{100.0f, 500.0f}, vec2{0.0f, 0.0f}, kGreen);
    both(vec2{150.0f, 500.0f}, vec2{0.0f, 30.0f}, kGreen);
    draw_quad(vec2{600.0f, 100.0f}, vec2{-40.0f, -40.0f}, kGreen);
    quads++;

    flush();
    for (RenderBatch* b : {quad_batch, texture_quad_batch}) {
        EXPECT_EQ(b->stats.draw_calls, 1u);
        EXPECT_EQ(b->vertex_count, 0u);
    }
    EXPECT_EQ(quad_batch->stats.total_verts, 6u * quads);
    EXPECT_EQ(texture_quad_batch->stats.total_verts, 6u * (quads - 1));

    EXPECT_TRUE(near_rgb(read_pixel(100, 500), kBlackPixel, 1)) << rgba_text(read_pixel(100, 500));
    EXPECT_TRUE(near_rgb(read_pixel(150, 500), kBlackPixel, 1)) << rgba_text(read_pixel(150, 500));
    EXPECT_TRUE(near_rgb(read_pixel(600, 100), kGreenPixel, 1)) << rgba_text(read_pixel(600, 100));
    end_frame();

    // The next frame draws as if nothing had happened.
    begin_frame();
    draw_quad(vec2{200.0f, 200.0f}, vec2{40.0f, 40.0f}, kGreen);
    draw_texture(fallback, vec2{500.0f, 400.0f}, vec2{40.0f, 40.0f}, kWhite);
    flush();
    EXPECT_TRUE(near_rgb(read_pixel(200, 200), kGreenPixel, 1)) << rgba_text(read_pixel(200, 200));
    EXPECT_TRUE(near_rgb(read_pixel(490, 390), kBlackPixel, 1)) << rgba_text(read_pixel(490, 390));
    EXPECT_TRUE(near_rgb(read_pixel(510, 390), Rgba{255, 0, 255, 255}, 1))
        << rgba_text(read_pixel(510, 390));
    EXPECT_TRUE(near_rgb(read_pixel(300, 300), kBlackPixel, 1)) << rgba_text(read_pixel(300, 300));
}

// Colours reach the screen clamped to 0..1, alpha included (before blending).
TEST_F(Scene, ColoursOutsideZeroToOneAreClampedOnScreen)
{
    draw_quad(vec2{200.0f, 200.0f}, vec2{50.0f, 50.0f}, vec4{2.0f, -1.0f, 0.5f, 3.0f});
    draw_quad(vec2{300.0f, 200.0f}, vec2{50.0f, 50.0f}, vec4{1.0f, 1.0f, 1.0f, -2.0f});
    // The checkerboard's magenta (1, 0, 1) times the tint; its black stays black.
    draw_texture(fallback, vec2{500.0f, 200.0f}, vec2{100.0f, 100.0f},
                 vec4{0.5f, 4.0f, 7.0f, 9.0f});
    flush();
    struct Probe {
        int x, y;
        Rgba want;
    } probes[] = {
        {200, 200, {255, 0, 128, 255}},
        {300, 200, {0, 0, 0, 255}}, // alpha 0: nothing over the black
        {475, 175, {0, 0, 0, 255}},
        {525, 175, {128, 0, 255, 255}},
        {475, 225, {128, 0, 255, 255}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near_rgb(read_pixel(p.x, p.y), p.want, 1))
            << p.x << ", " << p.y << ": " << rgba_text(read_pixel(p.x, p.y)) << ", want "
            << rgba_text(p.want);
}

// Texture names are not checked: a bad one is a GL error, printed by the
// debug output, and everything else carries on.
TEST_F(Scene, TextureNameThatIsNotATexturePrintsTheGlErrorAndDrawingGoesOn)
{
    expect_gl_errors();
    GLuint reserved = 0; // a name, but no texture object behind it yet
    glGenTextures(1, &reserved);
    GLuint deleted = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &deleted);
    glDeleteTextures(1, &deleted);
    struct Case {
        const char* name;
        uint32_t texture;
        bool error;
    } cases[] = {
        {"never made", 0x7FFFFF00u, true},
        {"only reserved", reserved, true},
        {"deleted", deleted, true},
        {"zero", 0, false}, // unbinds the unit: legal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(glIsTexture(c.texture));
        begin_frame();
        const std::string out = capture_stdout([&] {
            draw_texture(c.texture, vec2{100.0f, 100.0f}, vec2{40.0f, 40.0f}, kWhite);
            draw_texture(fallback, vec2{300.0f, 300.0f}, vec2{40.0f, 40.0f}, kWhite);
            flush();
            glFinish();
        });
        EXPECT_EQ(texture_quad_batch->stats.draw_calls, 1u);
        EXPECT_EQ(texture_quad_batch->stats.total_verts, 12u);
        if (c.error) {
            ASSERT_FALSE(out.empty());
            for (const std::string& line : split_lines(out))
                EXPECT_EQ(line.rfind("[API] ERROR (HIGH): ", 0), 0u) << line;
        } else {
            EXPECT_EQ(out, "");
        }
        // The quad after the bad one shows its own texture.
        EXPECT_TRUE(near_rgb(read_pixel(290, 290), kBlackPixel, 1))
            << rgba_text(read_pixel(290, 290));
        EXPECT_TRUE(near_rgb(read_pixel(310, 290), Rgba{255, 0, 255, 255}, 1))
            << rgba_text(read_pixel(310, 290));
        end_frame();
    }
}

// --- window faults -----------------------------------------------------------

// A minimised window has a 0 x 0 framebuffer and window size: frames go on,
// the camera's matrices become non-finite, nothing is drawn, and drawing
// works again once the size is back. X never reports that size, so the test
// hands it to both size callbacks, as GLFW does elsewhere, and the window
// size query answers it too.
TEST_F(Scene, ZeroSizedWindowAndBackKeepsTheLoopDrawing)
{
    auto frame = [&](bool check_drawn) {
        begin_frame();
        draw_quad(vec2{400.0f, 300.0f}, vec2{100.0f, 100.0f}, kGreen);
        draw_texture(fallback, vec2{100.0f, 100.0f}, vec2{60.0f, 60.0f}, kWhite);
        flush();
        if (check_drawn) {
            EXPECT_TRUE(near_rgb(read_pixel(400, 300), kGreenPixel, 1))
                << rgba_text(read_pixel(400, 300));
            EXPECT_TRUE(near_rgb(read_pixel(110, 80), Rgba{255, 0, 255, 255}, 1))
                << rgba_text(read_pixel(110, 80));
        }
        end_frame();
    };
    frame(true);

    fake_zero_window_size(true);
    window_size_callback(window, 0, 0);
    framebuffer_size_callback(window, 0, 0);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 0, 0}));
    for (CAMERA_PROJECTION projection :
         {CAMERA_ORTHOGRAPHIC, CAMERA_PERSPECTIVE, CAMERA_ORTHOGRAPHIC}) {
        camera->projection = projection;
        for (int i = 0; i < 5; i++) {
            frame(false);
            EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 0, 0}));
        }
    }
    EXPECT_FALSE(std::isfinite(camera->m->projection.m0)) << "the size really was 0 x 0";
    // Nothing was drawn over the clear colour.
    EXPECT_TRUE(near_rgb(read_pixel(400, 300), kBlackPixel, 1)) << rgba_text(read_pixel(400, 300));

    fake_zero_window_size(false);
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    window_size_callback(window, width, height);
    glfwGetFramebufferSize(window, &width, &height);
    framebuffer_size_callback(window, width, height);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, width, height}));
    frame(true);
    frame(true);
    EXPECT_FALSE(glfwWindowShouldClose(window));
}

// 200 resizes with events and frames between them: the viewport and the
// camera end at the last size, and quads land where the caller put them.
TEST_F(Scene, ResizeStormLeavesViewportAndCameraAtTheFinalSize)
{
    for (int i = 0; i < 200; i++) {
        glfwSetWindowSize(window, 200 + (i * 37) % 900, 150 + (i * 53) % 700);
        glfwPollEvents();
        begin_frame();
        draw_quad(vec2{50.0f, 50.0f}, vec2{20.0f, 20.0f}, kGreen);
        flush();
        end_frame();
    }
    const int final_width = 1000;
    const int final_height = 700;
    glfwSetWindowSize(window, final_width, final_height);
    int width = 0, height = 0;
    for (int i = 0; i < 500; i++) {
        glfwPollEvents();
        glfwGetFramebufferSize(window, &width, &height);
        if (width == final_width && height == final_height)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(width, final_width);
    ASSERT_EQ(height, final_height);
    // Events of earlier sizes that were still queued are all handled now.
    for (int i = 0; i < 20; i++) {
        glfwPollEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, final_width, final_height}));

    begin_frame();
    draw_quad(vec2{980.0f, 680.0f}, vec2{20.0f, 20.0f}, kGreen);
    draw_quad(vec2{10.0f, 10.0f}, vec2{20.0f, 20.0f}, kGreen);
    flush();
    for (auto [x, y] : {std::pair{975, 675}, std::pair{989, 689}, std::pair{5, 5}})
        EXPECT_TRUE(near_rgb(read_pixel(x, y, final_height), kGreenPixel, 1))
            << x << ", " << y << ": " << rgba_text(read_pixel(x, y, final_height));
    for (auto [x, y] : {std::pair{965, 675}, std::pair{975, 665}, std::pair{25, 5}})
        EXPECT_TRUE(near_rgb(read_pixel(x, y, final_height), kBlackPixel, 1))
            << x << ", " << y << ": " << rgba_text(read_pixel(x, y, final_height));
}

// Key events go to the focused window, so the scenario gets an X server of its
// own (other tests' windows must not take the focus).
TEST(WindowFaults, EscapeHeldOverManyFramesSetsTheFlagEveryFrameAndReleaseKeepsIt)
{
    const std::string script =
        "\"" SCENARIO_PATH "\" hold-escape & pid=$!; "
        "wid=$(timeout 20 xdotool search --sync --onlyvisible --pid $pid | head -n1); "
        "xdotool windowfocus --sync $wid keydown Escape; sleep 0.5; xdotool keyup Escape; "
        "wait $pid";
    ProcessResult r = run_on_own_display({"bash", "-c", script});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int held = 0, held_set = 0, kept = 0;
    ASSERT_EQ(sscanf(r.out.c_str(),
                     "held: %d frames, flag set in %d\nreleased: 20 frames, flag "
                     "kept in %d\n",
                     &held, &held_set, &kept),
              3)
        << r.out;
    EXPECT_GE(held, 5) << r.out;
    EXPECT_EQ(held_set, held) << r.out;
    EXPECT_EQ(kept, 20) << r.out;
}

// --- long runs ---------------------------------------------------------------

// Frames of textured quads through the batch: once warm, resident memory
// stays where it is. BATCH2D_SOAK_QUADS sets the number of quads.
TEST_F(Scene, ManyFramesOfTexturedQuadsKeepResidentMemoryFlat)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's quarantine grows resident memory by design";
#endif
    long quads = 1000000;
    if (const char* env = getenv("BATCH2D_SOAK_QUADS"))
        quads = std::atol(env);
    const int per_frame = 2000;
    const long frames = std::max(10L, quads / per_frame);
    const long warm = frames / 10;
    uint32_t textures[4] = {fallback};
    for (int i = 1; i < 4; i++)
        capture_stdout([&] { textures[i] = load_texture("assets/cat.png"); });

    std::vector<std::pair<long, long>> samples; // (quads so far, VmRSS kB)
    for (long f = 0; f < frames; f++) {
        begin_frame();
        for (int i = 0; i < per_frame; i++) {
            const float x = (float)((f * 7 + i * 13) % 800);
            const float y = (float)((f * 3 + i * 29) % 600);
            draw_texture(textures[i & 3], vec2{x, y}, vec2{4.0f, 4.0f}, kWhite);
        }
        flush();
        end_frame();
        if ((f + 1) % warm == 0) {
            glFinish();
            samples.emplace_back((f + 1) * per_frame, status_kb("VmRSS"));
        }
    }
    ASSERT_GE(samples.size(), 10u);
    for (const auto& [n, rss] : samples)
        printf("quads %ld: VmRSS %ld kB\n", n, rss);
    const long growth = samples.back().second - samples.front().second;
    printf("growth after warm-up: %ld kB over %ld quads\n", growth,
           samples.back().first - samples.front().first);
    // At the default count, a third of a byte kept per quad would show (ten
    // bytes per draw call, 600 per frame).
    EXPECT_LT(growth, 256);
}

// --- output that survives the process ----------------------------------------

namespace
{

// Runs `scenario print-lines-then MARKER mode` with standard output going to
// a file; once the marker exists, kills it (mode "wait") or lets it exit.
// Returns what the file holds.
std::string lines_in_file(const TempDir& dir, const std::string& mode)
{
    const std::string out_path = dir.file(mode + ".out");
    const std::string marker = dir.file(mode + ".ready");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        if (out < 0 || null < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0 || dup2(null, 0) < 0 ||
            chdir(SOURCE_DIR) != 0)
            _exit(120);
        execl(SCENARIO_PATH, SCENARIO_PATH, "print-lines-then", marker.c_str(), mode.c_str(),
              (char*)nullptr);
        _exit(121);
    }
    EXPECT_GT(pid, 0);
    for (int waited = 0; waited < 3000 && !fs::exists(marker); waited++)
        usleep(10000);
    EXPECT_TRUE(fs::exists(marker)) << "the scenario never got through its set-up";
    if (mode == "wait")
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (mode == "wait")
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return read_file(out_path);
}

} // namespace

// A program killed after start-up, its output a file, leaves in the file
// every line the library printed: each reaches it when printed.
TEST(Output, EveryLibraryLineReachesAFileBeforeTheProgramIsKilled)
{
    TempDir dir{"batch2d-output-"};
    const std::string exited = lines_in_file(dir, "exit");
    const std::string killed = lines_in_file(dir, "wait");
    for (const char* kind :
         {"[GLFW] Window created successfully", "[GLAD] Initialized", "Compiled successfully",
          "Linked successfully", "Deleted successfully", "[Texture ", "Failed to load image data",
          "[Font ", "the scenario's own report"})
        EXPECT_NE(exited.find(kind), std::string::npos) << kind << " missing from:\n" << exited;
    EXPECT_EQ(killed, exited);
}
