// Read-back and PNG files: rows top first, the caller's pack and read state
// neither used nor changed, the size check, read-backs the GL refuses, files
// read back through the library's own decoder, the modes and names of the
// files written, and paths that cannot be written.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/quad.h>
#include <batch2d/render_target.h>
#include <batch2d/screenshot.h>
#include "support.h"
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

// Calls of umask in this process, the library's included.
int umask_calls = 0;

} // namespace

// Stands in for the C library's umask, counting the calls: the mask is the
// process's, and changing it even for a moment lets another thread's files
// be made under the wrong one, which no read of the mask afterwards shows.
extern "C" mode_t umask(mode_t mask) noexcept
{
    umask_calls++;
    return (mode_t)syscall(SYS_umask, mask);
}

namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A red square at the top-left, a green one at the bottom-left and a
// half-transparent blue one, drawn over black.
class ReadBack : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window(kWidth, kHeight);
        capture_stdout([] {
            setup_quads();
            setup_textures();
        });
        camera = create_camera(vec2{0.0f, 0.0f});
        buffer = create_uniform_buffer(sizeof(CameraMatrices));
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_quad(vec2{10, 10}, vec2{20, 20}, vec4{1, 0, 0, 1});
        draw_quad(vec2{10, 590}, vec2{20, 20}, vec4{0, 1, 0, 1});
        draw_quad(vec2{400, 300}, vec2{20, 20}, vec4{0, 0, 1, 0.5f});
    }

    std::vector<Rgba> read() const
    {
        std::vector<Rgba> pixels((size_t)kWidth * kHeight);
        EXPECT_TRUE(read_pixels(window, (unsigned char*)pixels.data(), pixels.size() * 4));
        return pixels;
    }

    Window window = nullptr;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
};

Rgba at(const std::vector<Rgba>& pixels, int x, int y) { return pixels[(size_t)y * kWidth + x]; }

std::set<std::string> listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// The pixels of a PNG file through load_texture, row 0 first.
TextureImage decoded(const std::string& path)
{
    Texture texture = 0;
    const std::string out = capture_stdout([&] { texture = load_texture(path.c_str()); });
    EXPECT_NE(out.find("Loaded successfully"), std::string::npos) << out;
    return read_texture(texture);
}

std::vector<uint8_t> bytes_of(const std::vector<Rgba>& pixels)
{
    const uint8_t* p = (const uint8_t*)pixels.data();
    return std::vector<uint8_t>(p, p + pixels.size() * 4);
}

std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The permission bits of what is at path itself (a symlink not followed),
// in octal, after "folder " or "other " for what is no regular file; ""
// when nothing is there.
std::string mode_of(const std::string& path)
{
    struct stat st = {};
    if (lstat(path.c_str(), &st) != 0)
        return "";
    const char* kind = S_ISREG(st.st_mode) ? "" : S_ISDIR(st.st_mode) ? "folder " : "other ";
    char text[32];
    snprintf(text, sizeof text, "%s%04o", kind, (unsigned)(st.st_mode & 07777));
    return text;
}

// The Umask line of /proc/self/status, what the kernel holds for the process.
std::string status_umask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return line;
    return "";
}

RenderTarget* quiet_target(int width, int height)
{
    RenderTarget* target = nullptr;
    capture_stdout([&] { target = create_render_target(width, height); });
    return target;
}

// A target holding a picture of its own: every texel a different colour.
RenderTarget* target_with_picture(int width, int height)
{
    RenderTarget* target = quiet_target(width, height);
    std::vector<Rgba> picture;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            picture.push_back(Rgba{(uint8_t)(x * 16), (uint8_t)(y * 32), 200, (uint8_t)(255 - x)});
    glTextureSubImage2D(target->texture, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                        picture.data());
    return target;
}

// Stand-ins that hand the driver a buffer size too small for the read, so
// that the driver itself refuses it with GL_INVALID_OPERATION.
PFNGLREADNPIXELSPROC real_read_pixels = nullptr;
PFNGLGETTEXTUREIMAGEPROC real_get_texture_image = nullptr;

void GLAD_API_PTR refused_read_pixels(GLint x, GLint y, GLsizei width, GLsizei height,
                                      GLenum format, GLenum type, GLsizei, void* data)
{
    real_read_pixels(x, y, width, height, format, type, 1, data);
}

void GLAD_API_PTR refused_get_texture_image(GLuint texture, GLint level, GLenum format, GLenum type,
                                            GLsizei, void* pixels)
{
    real_get_texture_image(texture, level, format, type, 1, pixels);
}

} // namespace

// Pending quads are submitted first; the top row comes first, and every
// pixel is opaque although the framebuffer holds the blended alpha.
TEST_F(ReadBack, ReadPixelsSubmitsPendingQuadsAndGivesTheTopRowFirstOpaque)
{
    EXPECT_GT(quad_batch->vertex_count, 0u);
    const std::vector<Rgba> pixels = read();
    EXPECT_EQ(quad_batch->vertex_count, 0u);
    EXPECT_EQ(at(pixels, 5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 5, 595), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(pixels, 400, 300), (Rgba{0, 0, 128, 255}));
    EXPECT_EQ(at(pixels, 400, 100), (Rgba{0, 0, 0, 255}));
    Rgba stored{};
    glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &stored);
    EXPECT_NE(stored.a, 255); // what the opaque copy hides
}

// Whatever pack state the caller has set, the read gives the same pixels
// and leaves that state as it was.
TEST_F(ReadBack, ReadPixelsIgnoresTheCallersPackStateAndGivesItBack)
{
    const std::vector<Rgba> plain = read();
    GLuint pack_buffer = 0;
    glCreateBuffers(1, &pack_buffer);
    glNamedBufferData(pack_buffer, 64, nullptr, GL_STREAM_READ);
    struct Case {
        const char* name;
        GLenum parameter;
        GLint value;
    } cases[] = {
        {"alignment 8", GL_PACK_ALIGNMENT, 8},
        {"alignment 1", GL_PACK_ALIGNMENT, 1},
        {"row length", GL_PACK_ROW_LENGTH, 1000},
        {"skipped rows", GL_PACK_SKIP_ROWS, 5},
        {"skipped pixels", GL_PACK_SKIP_PIXELS, 7},
        {"pack buffer", GL_PIXEL_PACK_BUFFER_BINDING, (GLint)pack_buffer},
    };
    RenderTarget* target = nullptr;
    capture_stdout([&] { target = create_render_target(16, 8); });
    const TextureImage target_plain = read_texture(target->texture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.parameter == GL_PIXEL_PACK_BUFFER_BINDING)
            glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
        else
            glPixelStorei(c.parameter, c.value);
        EXPECT_EQ(read(), plain);
        const TempDir dir;
        EXPECT_TRUE(save_render_target(target, dir.file("t.png").c_str()));
        GLint now = -1;
        glGetIntegerv(c.parameter, &now);
        EXPECT_EQ(now, c.value);
        // Back to the defaults for the next case (and for the decoder).
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        EXPECT_EQ(decoded(dir.file("t.png")).pixels, target_plain.pixels);
    }
}

// A buffer smaller than the framebuffer is refused with one line and left untouched.
TEST_F(ReadBack, ReadPixelsRefusesABufferTooSmall)
{
    const size_t needed = (size_t)kWidth * kHeight * 4;
    std::vector<unsigned char> buffer(needed, 0xCD);
    bool ok = true;
    std::string out = capture_stdout([&] { ok = read_pixels(window, buffer.data(), needed - 1); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "[Screenshot] read_pixels: a buffer of 1919999 bytes for 800x600 pixels needs "
                   "1920000\n");
    EXPECT_EQ(buffer, std::vector<unsigned char>(needed, 0xCD));
    out = capture_stdout([&] { ok = read_pixels(window, nullptr, needed); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out,
              "[Screenshot] read_pixels: a buffer of 0 bytes for 800x600 pixels needs 1920000\n");
}

// The screenshot file holds exactly what read_pixels gives, and the target's
// file exactly its texture, alpha included: both top row first.
TEST_F(ReadBack, SavedFilesHoldTheWindowAndTheTargetTopRowFirst)
{
    const TempDir dir;
    const std::string shot = dir.file("shot.png");
    EXPECT_TRUE(save_screenshot(window, shot.c_str()));
    const std::vector<Rgba> pixels = read();
    const TextureImage image = decoded(shot);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    EXPECT_EQ(0, memcmp(image.pixels.data(), pixels.data(), image.pixels.size()));

    RenderTarget* target = nullptr;
    capture_stdout([&] { target = create_render_target(40, 20); });
    begin_render_target(target);
    update_camera_size(camera, 40, 20);
    set_uniform_data(buffer, camera->m);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_quad(vec2{5, 5}, vec2{10, 10}, vec4{1, 0, 0, 0.5f});
    const std::string saved = dir.file("target.png");
    EXPECT_TRUE(save_render_target(target, saved.c_str()));
    end_render_target();
    const TextureImage held = read_texture(target->texture);
    const TextureImage written = decoded(saved);
    EXPECT_EQ(written.pixels, held.pixels);
    EXPECT_EQ(written.pixels[3], 64); // translucent, at the top-left
    EXPECT_EQ(listing(dir.path.string()), (std::set<std::string>{"shot.png", "target.png"}));
}

// Paths that cannot be written: false, one line with the reason, no file
// left behind (temporary ones included), an existing file untouched.
TEST_F(ReadBack, UnwritablePathsReturnFalseWithOneLineAndLeaveNothing)
{
    const TempDir dir;
    dir.write("plain", "a file");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.file("missing/shot.png"), "No such file or directory"},
        {dir.file("plain/shot.png"), "Not a directory"},
        {dir.file("folder"), "Is a directory"},
        {"", "no path given"},
        {dir.file(std::string(300, 'x') + ".png"), "File name too long"},
    };
    const std::set<std::string> before = listing(dir.path.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool ok = true;
        const std::string out =
            capture_stdout([&] { ok = save_screenshot(window, c.path.c_str()); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, "[Screenshot] Cannot write " + c.path + ": " + c.reason + "\n");
        EXPECT_EQ(listing(dir.path.string()), before);
    }
    bool ok = true;
    const std::string out = capture_stdout([&] { ok = save_screenshot(window, nullptr); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "[Screenshot] Cannot write (null): no path given\n");
    EXPECT_EQ(std::filesystem::is_empty(dir.file("folder")), true);
}

// A file that cannot be written to the end (the process may not grow files
// past 2000 bytes) is not half-written: the old file stays as it was.
TEST(ReadBackFiles, FileCutShortLeavesTheOldOneIntact)
{
    const TempDir dir;
    const std::string path = dir.write("shot.png", "old picture");
    const ProcessResult r = run_process({SCENARIO_PATH, "save-screenshot-file-limit", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[Screenshot] Cannot write " + path + ": File too large\nsaved: 0\n");
    std::ifstream file(path);
    const std::string content((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old picture");
    EXPECT_EQ(listing(dir.path.string()), (std::set<std::string>{"shot.png"}));
}

// Read-backs set the read state they need: an incomplete framebuffer bound
// for reading, the window's read buffer set to none or to the front buffer,
// a target whose framebuffer was made incomplete. The pixels and files are
// the same as without, no GL error is raised, and the state is the caller's
// again afterwards.
TEST_F(ReadBack, CallersReadStateChangesNeitherWhatIsReadNorItself)
{
    const std::vector<Rgba> plain = read();
    RenderTarget* target = target_with_picture(16, 8);
    const TextureImage target_plain = read_texture(target->texture);
    GLuint empty_framebuffer = 0;
    glCreateFramebuffers(1, &empty_framebuffer);
    ASSERT_NE(glCheckNamedFramebufferStatus(empty_framebuffer, GL_READ_FRAMEBUFFER),
              (GLenum)GL_FRAMEBUFFER_COMPLETE);
    auto read_binding = [] {
        GLint value = -1;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
        return value;
    };
    auto read_buffer = [] {
        GLint value = -1;
        glGetIntegerv(GL_READ_BUFFER, &value);
        return value;
    };
    struct Case {
        const char* name;
        std::function<void()> set, undo;
        std::function<GLint()> state;
        GLint expected;
    } cases[] = {
        {"incomplete framebuffer bound for reading",
         [&] { glBindFramebuffer(GL_READ_FRAMEBUFFER, empty_framebuffer); },
         [] { glBindFramebuffer(GL_READ_FRAMEBUFFER, 0); }, read_binding, (GLint)empty_framebuffer},
        {"window read buffer none", [] { glNamedFramebufferReadBuffer(0, GL_NONE); },
         [] { glNamedFramebufferReadBuffer(0, GL_BACK); }, read_buffer, GL_NONE},
        {"window read buffer front", [] { glNamedFramebufferReadBuffer(0, GL_FRONT); },
         [] { glNamedFramebufferReadBuffer(0, GL_BACK); }, read_buffer, GL_FRONT},
        {"target framebuffer incomplete",
         [&] { glNamedFramebufferTexture(target->framebuffer, GL_COLOR_ATTACHMENT0, 0, 0); },
         [&] {
             glNamedFramebufferTexture(target->framebuffer, GL_COLOR_ATTACHMENT0, target->texture,
                                       0);
         },
         [&] { return (GLint)glCheckNamedFramebufferStatus(target->framebuffer, GL_FRAMEBUFFER); },
         GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        const TempDir dir;
        std::vector<Rgba> pixels;
        bool saved = false, target_saved = false;
        const std::string out = capture_stdout([&] {
            pixels = read();
            saved = save_screenshot(window, dir.file("shot.png").c_str());
            target_saved = save_render_target(target, dir.file("target.png").c_str());
        });
        EXPECT_EQ(out, "");
        EXPECT_EQ(pixels, plain);
        EXPECT_EQ(c.state(), c.expected);
        c.undo();
        ASSERT_TRUE(saved);
        ASSERT_TRUE(target_saved);
        EXPECT_EQ(decoded(dir.file("shot.png")).pixels, bytes_of(plain));
        EXPECT_EQ(decoded(dir.file("target.png")).pixels, target_plain.pixels);
    }
    // The front buffer holds another picture, so reading it would have shown.
    glNamedFramebufferReadBuffer(0, GL_FRONT);
    Rgba front{};
    glReadPixels(5, kHeight - 6, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &front);
    glNamedFramebufferReadBuffer(0, GL_BACK);
    EXPECT_NE(front, at(plain, 5, 5)) << rgba_text(front);
}

// A target's texture the caller deleted, or replaced by one of another size
// or without storage: false, a line saying which, and the file that was
// there left as it was. Found before the read, so the GL raises no error.
TEST_F(ReadBack, TargetTextureDeletedOrReplacedFailsAndLeavesTheFileAlone)
{
    Texture small = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &small);
    glTextureStorage2D(small, 1, GL_RGBA8, 8, 4);
    Texture bare = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &bare);
    struct Case {
        const char* name;
        std::function<void(RenderTarget*)> change;
        std::string reason; // "%u" for the texture's name
    } cases[] = {
        {"deleted", [](RenderTarget* t) { glDeleteTextures(1, &t->texture); },
         "the target's texture %u is no longer a texture (deleted?)"},
        {"smaller", [&](RenderTarget* t) { t->texture = small; },
         "the target's texture %u is 8x4, not the target's 16x8"},
        {"without storage", [&](RenderTarget* t) { t->texture = bare; },
         "the target's texture %u is 0x0, not the target's 16x8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTarget* target = target_with_picture(16, 8);
        const TempDir dir;
        const std::string path = dir.file("target.png");
        ASSERT_TRUE(save_render_target(target, path.c_str()));
        const std::string good = contents(path);
        c.change(target);
        char reason[128];
        snprintf(reason, sizeof reason, c.reason.c_str(), target->texture);
        bool ok = true;
        const std::string out =
            capture_stdout([&] { ok = save_render_target(target, path.c_str()); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, "[Screenshot] Cannot write " + path + ": " + reason + "\n");
        EXPECT_EQ(contents(path), good);
        EXPECT_EQ(listing(dir.path.string()), (std::set<std::string>{"target.png"}));
    }
}

// A read-back the GL refuses: false, one line naming the error, the
// caller's buffer zeroed rather than left holding what it held, the file at
// the path left alone, and the error taken as the read-back's (none left
// pending for the caller).
TEST_F(ReadBack, ReadBackTheGlRefusesFailsWithOneLineAndLeavesTheFileAlone)
{
    expect_gl_errors(); // the driver reports each refusal
    RenderTarget* target = target_with_picture(16, 8);
    const TempDir dir;
    const std::string path = dir.file("shot.png");
    ASSERT_TRUE(save_screenshot(window, path.c_str()));
    const std::string good = contents(path);
    const size_t size = (size_t)kWidth * kHeight * 4;
    struct Case {
        const char* name;
        std::function<bool()> call;
        std::string line;
    } cases[] = {
        {"read_pixels",
         [&] {
             std::vector<unsigned char> buffer(size + 4, 0xCD);
             const bool ok = read_pixels(window, buffer.data(), size);
             std::vector<unsigned char> expected(size + 4, 0);
             std::fill(expected.begin() + (ptrdiff_t)size, expected.end(), 0xCD); // not touched
             EXPECT_EQ(buffer, expected);
             return ok;
         },
         "[Screenshot] read_pixels: the GL could not read the window's framebuffer "
         "(GL_INVALID_OPERATION)\n"},
        {"save_screenshot", [&] { return save_screenshot(window, path.c_str()); },
         "[Screenshot] Cannot write " + path +
             ": the GL could not read the window's framebuffer (GL_INVALID_OPERATION)\n"},
        {"save_render_target", [&] { return save_render_target(target, path.c_str()); },
         "[Screenshot] Cannot write " + path + ": the GL could not read the target's texture " +
             std::to_string(target->texture) + " (GL_INVALID_OPERATION)\n"},
    };
    real_read_pixels = glad_glReadnPixels;
    real_get_texture_image = glad_glGetTextureImage;
    glad_glReadnPixels = refused_read_pixels;
    glad_glGetTextureImage = refused_get_texture_image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        const std::string out = capture_stdout([&] { ok = c.call(); });
        EXPECT_FALSE(ok);
        // The library's lines alone, without the driver's report.
        std::string own;
        for (const std::string& line : split_lines(out))
            if (line.rfind("[Screenshot]", 0) == 0)
                own += line + "\n";
        EXPECT_EQ(own, c.line);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(contents(path), good);
        EXPECT_EQ(listing(dir.path.string()), (std::set<std::string>{"shot.png"}));
    }
    glad_glReadnPixels = real_read_pixels;
    glad_glGetTextureImage = real_get_texture_image;
}

// An error the caller made before a read-back is not taken for the
// read-back's: the read-back succeeds, and one line names the error it
// cleared, which a caller polling glGetError would otherwise lose.
TEST_F(ReadBack, ErrorMadeBeforeAReadBackIsNamedAndNotTakenForItsOwn)
{
    expect_gl_errors(); // the caller's own error, reported by the driver
    const std::vector<Rgba> plain = read();
    RenderTarget* target = target_with_picture(16, 8);
    const TextureImage target_plain = read_texture(target->texture);
    const TempDir dir;
    const std::string shot = dir.file("shot.png");
    const std::string saved = dir.file("target.png");
    std::vector<Rgba> pixels(plain.size());
    struct Case {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"read_pixels",
         [&] { return read_pixels(window, (unsigned char*)pixels.data(), pixels.size() * 4); }},
        {"save_screenshot", [&] { return save_screenshot(window, shot.c_str()); }},
        {"save_render_target", [&] { return save_render_target(target, saved.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glEnable(0xFFFF); // not a capability: GL_INVALID_ENUM
        bool ok = false;
        const std::string out = capture_stdout([&] { ok = c.call(); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(out,
                  "[Screenshot] Cleared GL errors made before the read-back: GL_INVALID_ENUM\n");
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    EXPECT_EQ(pixels, plain);
    EXPECT_EQ(decoded(shot).pixels, bytes_of(plain));
    EXPECT_EQ(decoded(saved).pixels, target_plain.pixels);
}

// The files a save makes: a new one takes the umask (0027 here), an
// existing regular file's mode goes to its replacement, a 255-byte name
// works, a symlink is replaced by a regular file while what it points to
// stays as it was, a folder or a missing folder fails. Each row in a folder
// of its own: the result, the line, the mode, and everything the folder
// holds after; a file made first, other than the one saved, is untouched.
TEST_F(ReadBack, FilesTakeTheModeOfWhatTheyReplaceAndLeaveNothingElse)
{
    const std::vector<Rgba> plain = read();
    const std::string long_name = std::string(251, 'n') + ".png";
    struct Case {
        const char* name;
        std::string existing; // a file made first, holding "old"
        mode_t existing_mode;
        std::string link_to; // a symlink made first at path, to this
        std::string path;
        std::string failure; // the line's reason, "" for a save
        std::string mode;    // of what is at path after
        std::set<std::string> left;
    } cases[] = {
        {"new file", "", 0, "", "shot.png", "", "0640", {"shot.png"}},
        {"existing 0600 file", "shot.png", 0600, "", "shot.png", "", "0600", {"shot.png"}},
        {"existing 0664 file", "shot.png", 0664, "", "shot.png", "", "0664", {"shot.png"}},
        {"existing 0444 file", "shot.png", 0444, "", "shot.png", "", "0444", {"shot.png"}},
        {"255-byte name", "", 0, "", long_name, "", "0640", {long_name}},
        {"symlink", "pic.png", 0600, "pic.png", "link.png", "", "0640", {"link.png", "pic.png"}},
        {"dangling symlink", "", 0, "nowhere.png", "link.png", "", "0640", {"link.png"}},
        {"folder", "folder/f.png", 0600, "", "folder", "Is a directory", "folder 0750", {"folder"}},
        {"missing folder", "", 0, "", "missing/shot.png", "No such file or directory", "", {}},
    };
    const mode_t mask = umask(027);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        if (!c.existing.empty()) {
            dir.write(c.existing, "old");
            chmod(dir.file(c.existing).c_str(), c.existing_mode);
        }
        const std::string path = dir.file(c.path);
        if (!c.link_to.empty()) {
            ASSERT_EQ(symlink(c.link_to.c_str(), path.c_str()), 0);
        }
        bool ok = false;
        const std::string out = capture_stdout([&] { ok = save_screenshot(window, path.c_str()); });
        EXPECT_EQ(ok, c.failure.empty());
        const std::string line = "[Screenshot] Cannot write " + path + ": " + c.failure + "\n";
        EXPECT_EQ(out, c.failure.empty() ? "" : line);
        EXPECT_EQ(mode_of(path), c.mode);
        EXPECT_EQ(listing(dir.path.string()), c.left);
        if (!c.existing.empty() && c.existing != c.path) {
            EXPECT_EQ(contents(dir.file(c.existing)), "old");
            EXPECT_EQ(mode_of(dir.file(c.existing)), "0600");
        }
        if (ok) {
            EXPECT_EQ(decoded(path).pixels, bytes_of(plain));
        }
    }
    umask(mask);
}

// The umask is the process's: no save calls umask, to set it or to read
// it, and the kernel's value is the same after.
TEST_F(ReadBack, SavesNeverCallUmask)
{
    const mode_t mask = umask(027);
    const std::string before = status_umask();
    EXPECT_EQ(before, "Umask:\t0027");
    RenderTarget* target = target_with_picture(16, 8);
    const TempDir dir;
    dir.write("old.png", "old");
    umask_calls = 0;
    capture_stdout([&] {
        EXPECT_TRUE(save_screenshot(window, dir.file("new.png").c_str()));
        EXPECT_TRUE(save_screenshot(window, dir.file("old.png").c_str()));
        EXPECT_TRUE(save_render_target(target, dir.file("target.png").c_str()));
        EXPECT_FALSE(save_screenshot(window, dir.file("missing/shot.png").c_str()));
    });
    EXPECT_EQ(umask_calls, 0);
    EXPECT_EQ(status_umask(), before);
    umask(mask);
}
