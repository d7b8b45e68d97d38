// screenshot.h - pixels of the window or of a render target, in memory or
// as PNG files.
//
// Every call first submits pending batches, so what was drawn is what is
// read. Rows come top row first. Read-back does not depend on the caller's
// pixel-pack state: alignment, row length, skips and the pixel-pack buffer
// are set for the read and given back afterwards; the window is read from
// the buffer drawn into and shown next (its back buffer) whatever read
// framebuffer or read buffer the caller has bound, which are given back
// too.
//
// GL errors: a read-back the GL refuses returns false with one line naming
// the error, writes no file and, for read_pixels, zeroes the bytes it would
// have filled. Errors still pending from before the call (the caller's, or
// from the submission) are cleared first, so they are not taken for the
// read-back's, and named in one line: a call that reaches the read leaves
// no GL error pending.
//
// PNG files are written through stb_image_write (the library compiles a
// private copy, which a program's own copy and its settings never reach)
// into a temporary file of a short generated name in the same folder, then
// renamed over png_path: a file that cannot be written completely leaves no
// file behind and none half-written. A new file gets mode 0666 less the umask (which is never
// changed, not even for a moment); a regular file replaced gives its
// permission bits to the new one. A symlink at png_path is replaced by a
// regular file, its target left as it was. A failure returns false and
// prints one line saying why.
#ifndef BATCH2D_SCREENSHOT_H
#define BATCH2D_SCREENSHOT_H

#include <stddef.h>

#include <batch2d/init.h>
#include <batch2d/render_target.h>

// The window's framebuffer as RGBA8, alpha 255 (the window shows none):
// width * height * 4 bytes of its framebuffer size. False, with a line,
// when size is smaller than that or the GL refuses the read.
bool read_pixels(Window window, unsigned char* rgba, size_t size);
// The window's framebuffer as an opaque PNG file.
bool save_screenshot(Window window, const char* png_path);
// The target's texture as a PNG file, alpha as it holds it. False, with a
// line, when target->texture is no longer a texture of the target's size
// (deleted or replaced by the caller).
bool save_render_target(RenderTarget* target, const char* png_path);

#endif
