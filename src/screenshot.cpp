// Read-back of the window and of render targets, and PNG files of them.
#include <batch2d/screenshot.h>

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>

#include "always_assert.h"
#include <batch2d/batch.h>
#include "gl_loaded.h"
#include "log.h"
#include "pixel_store.h"
#include "png_encode.h"

namespace
{

bool fail(const char* path, const char* reason)
{
    log_line(stdout, "[Screenshot] Cannot write %s: %s", path != NULL ? path : "(null)", reason);
    return false;
}

bool fail_errno(const char* path, int error) { return fail(path, strerror(error)); }

struct PngSink {
    FILE* file;
    bool failed;
};

void write_to_file(void* context, void* data, int size)
{
    PngSink* sink = (PngSink*)context;
    if (!sink->failed && fwrite(data, 1, (size_t)size, sink->file) != (size_t)size)
        sink->failed = true;
}

// ".batch2d-" and 8 random characters: short whatever the length of the
// file's own name, so a legal 255-byte name leaves room for it, and unlikely
// to be anyone else's; O_EXCL settles a clash anyway.
constexpr size_t kTemporaryLength = 17;

void temporary_name(char name[kTemporaryLength + 1])
{
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes) {
        // No entropy to be had: the time and the process id, mixed.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t x = ((uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec) ^
                     ((uint64_t)getpid() << 32);
        x += 0x9E3779B97F4A7C15u;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        x ^= x >> 31;
        memcpy(bytes, &x, sizeof bytes);
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    memcpy(name, ".batch2d-", 9);
    for (size_t i = 0; i < sizeof bytes; i++)
        name[9 + i] = digits[bytes[i] & 31];
    name[kTemporaryLength] = '\0';
}

// Writes the PNG into a new file of the folder that `dir` holds open,
// under a temporary name, then renames it over `name`. The new file is made
// with mode 0666 for the kernel to apply the umask (and a default ACL), so
// the process's umask is never read or changed; a regular file at `name`
// gives the replacement its permission bits instead.
bool write_png_in(int dir, const char* path, const char* name, int width, int height,
                  const unsigned char* rgba)
{
    if (name[0] == '\0')
        return fail_errno(path, EISDIR); // the path ends in a slash: it names a folder
    struct stat existing = {};
    bool keep_mode = false;
    if (fstatat(dir, name, &existing, AT_SYMLINK_NOFOLLOW) == 0)
        keep_mode = S_ISREG(existing.st_mode); // a symlink itself is replaced, not followed
    else if (errno != ENOENT)
        return fail_errno(path, errno);
    const mode_t mode = keep_mode ? existing.st_mode & 0777 : 0666;

    char temporary[kTemporaryLength + 1];
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; attempt++) {
        temporary_name(temporary);
        // Created no wider than the file it replaces; widened below to
        // exactly that file's bits, which the umask may have narrowed.
        fd = openat(dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail_errno(path, errno);

    const char* reason = NULL;
    int error = 0;
    if (keep_mode && fchmod(fd, mode) != 0)
        error = errno;
    PngSink sink{error == 0 ? fdopen(fd, "wb") : NULL, false};
    if (sink.file == NULL) {
        if (error == 0)
            error = errno;
        close(fd);
    } else {
        errno = 0; // a failed write below that sets none is reported as EIO
        if (!encode_png(write_to_file, &sink, width, height, rgba))
            reason = "the PNG encoder ran out of memory";
        if (fflush(sink.file) != 0 || sink.failed || fsync(fd) != 0)
            error = errno != 0 ? errno : EIO;
        if (fclose(sink.file) != 0 && error == 0)
            error = errno;
    }
    if (reason == NULL && error == 0 && renameat(dir, temporary, dir, name) != 0)
        error = errno;
    if (reason == NULL && error != 0)
        reason = strerror(error);
    if (reason != NULL) {
        unlinkat(dir, temporary, 0);
        return fail(path, reason);
    }
    return true;
}

// rgba: width x height pixels, top row first. The temporary file and the
// rename both go through one handle on the path's folder, so they land in
// the same folder however long its path is.
bool write_png(const char* path, int width, int height, const unsigned char* rgba)
{
    if (path == NULL || path[0] == '\0')
        return fail(path, "no path given");
    const char* slash = strrchr(path, '/');
    char* folder = slash == NULL   ? strdup(".")
                   : slash == path ? strdup("/")
                                   : strndup(path, (size_t)(slash - path));
    if (folder == NULL)
        return fail(path, "out of memory");
    const int dir = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    free(folder);
    if (dir < 0)
        return fail_errno(path, error);
    const bool ok = write_png_in(dir, path, slash == NULL ? path : slash + 1, width, height, rgba);
    close(dir);
    return ok;
}

const char* gl_error_name(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_CONTEXT_LOST: return "GL_CONTEXT_LOST";
    default: return "an unknown GL error";
    }
}

// A read-back checks glGetError after its transfer, so errors raised before
// it (the caller's, or from submitting pending batches) are read and cleared
// first: they would pass for the read-back's own, or hide it where the GL
// keeps only the first error. Clearing them takes them from a caller who
// polls glGetError later, so they are named in one line instead.
void clear_earlier_gl_errors(void)
{
    char names[256] = "";
    size_t used = 0;
    // The GL keeps at most one flag per error code; the bound stops a
    // driver that would repeat one.
    for (int i = 0; i < 8; i++) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        used += (size_t)snprintf(names + used, sizeof names - used, "%s%s", used > 0 ? ", " : "",
                                 gl_error_name(error));
        if (used >= sizeof names)
            break;
    }
    if (used > 0)
        log_line(stdout, "[Screenshot] Cleared GL errors made before the read-back: %s", names);
}

// The window's framebuffer into rgba (width x height x 4 bytes), top row
// first, alpha 255. Reads the buffer that is drawn and shown next (the back
// buffer of a double-buffered window) whatever read framebuffer or read
// buffer the caller has set, and gives both back. A GL error zeroes rgba
// and returns it (GL_NO_ERROR on success).
GLenum read_window(int width, int height, unsigned char* rgba, size_t size)
{
    flush_pending();
    clear_earlier_gl_errors();
    GLint read_framebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    if (read_framebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    GLint read_buffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    GLint double_buffered = GL_TRUE;
    glGetNamedFramebufferParameteriv(0, GL_DOUBLEBUFFER, &double_buffered);
    const GLint wanted = double_buffered ? GL_BACK : GL_FRONT;
    if (read_buffer != wanted)
        glNamedFramebufferReadBuffer(0, (GLenum)wanted);
    const PixelStore store = pixel_store_begin(PIXEL_PACK, 4);
    glReadnPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, (GLsizei)size, rgba);
    const GLenum error = glGetError();
    pixel_store_end(&store);
    if (read_buffer != wanted)
        glNamedFramebufferReadBuffer(0, (GLenum)read_buffer);
    if (read_framebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_framebuffer);
    if (error != GL_NO_ERROR) {
        memset(rgba, 0, size);
        return error;
    }

    // GL rows run bottom-up: swap them into top-first order.
    const size_t row = (size_t)width * 4;
    for (int y = 0; y < height / 2; y++) {
        unsigned char* a = rgba + (size_t)y * row;
        unsigned char* b = rgba + (size_t)(height - 1 - y) * row;
        for (size_t i = 0; i < row; i++) {
            const unsigned char t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
    }
    // Blending leaves a mix of alphas in the framebuffer that the window
    // never shows.
    for (size_t i = 3; i < size; i += 4)
        rgba[i] = 255;
    return GL_NO_ERROR;
}

} // namespace

bool read_pixels(Window window, unsigned char* rgba, size_t size)
{
    assert_gl_loaded();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    const size_t needed = (size_t)width * (size_t)height * 4;
    if (rgba == NULL || size < needed) {
        log_line(stdout,
                 "[Screenshot] read_pixels: a buffer of %zu bytes for %dx%d pixels needs %zu",
                 rgba == NULL ? (size_t)0 : size, width, height, needed);
        return false;
    }
    if (needed == 0)
        return true;
    const GLenum error = read_window(width, height, rgba, needed);
    if (error != GL_NO_ERROR) {
        log_line(stdout,
                 "[Screenshot] read_pixels: the GL could not read the window's framebuffer (%s)",
                 gl_error_name(error));
        return false;
    }
    return true;
}

bool save_screenshot(Window window, const char* png_path)
{
    assert_gl_loaded();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return fail(png_path, "the window has no pixels");
    const size_t size = (size_t)width * (size_t)height * 4;
    unsigned char* rgba = (unsigned char*)calloc(size, 1);
    if (rgba == NULL)
        return fail(png_path, "out of memory");
    const GLenum error = read_window(width, height, rgba, size);
    bool ok = false;
    if (error != GL_NO_ERROR) {
        char reason[96];
        snprintf(reason, sizeof reason, "the GL could not read the window's framebuffer (%s)",
                 gl_error_name(error));
        fail(png_path, reason);
    } else {
        ok = write_png(png_path, width, height, rgba);
    }
    free(rgba);
    return ok;
}

bool save_render_target(RenderTarget* target, const char* png_path)
{
    assert_gl_loaded();
    always_assert(target != NULL && "target is null, was it made by create_render_target()?");
    flush_pending();
    clear_earlier_gl_errors();
    // A texture the caller deleted or changed would make the GL refuse the
    // read, or write fewer texels than the file is to hold: said first,
    // with no GL error raised.
    char reason[160];
    const unsigned texture = target->texture;
    if (!glIsTexture(texture)) {
        snprintf(reason, sizeof reason, "the target's texture %u is no longer a texture (deleted?)",
                 texture);
        return fail(png_path, reason);
    }
    GLint width = 0;
    GLint height = 0;
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_HEIGHT, &height);
    if (width != target->width || height != target->height) {
        snprintf(reason, sizeof reason, "the target's texture %u is %dx%d, not the target's %dx%d",
                 texture, (int)width, (int)height, target->width, target->height);
        return fail(png_path, reason);
    }
    const size_t size = (size_t)target->width * (size_t)target->height * 4;
    unsigned char* rgba = (unsigned char*)calloc(size, 1);
    if (rgba == NULL)
        return fail(png_path, "out of memory");
    const PixelStore store = pixel_store_begin(PIXEL_PACK, 4);
    // Row 0 is the picture's top row already (render_target.h).
    glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, (GLsizei)size, rgba);
    const GLenum error = glGetError();
    pixel_store_end(&store);
    bool ok = false;
    if (error != GL_NO_ERROR) {
        snprintf(reason, sizeof reason, "the GL could not read the target's texture %u (%s)",
                 texture, gl_error_name(error));
        fail(png_path, reason);
    } else {
        ok = write_png(png_path, target->width, target->height, rgba);
    }
    free(rgba);
    return ok;
}
