// Internal: encoded image bytes to 8-bit RGBA pixels. The decoder is
// stb_image, compiled and configured in image_decode.c alone, with what it
// cannot do itself:
//
// - Nothing from outside the file. A palette index past the file's palette
//   gives opaque black, never the decoder's stack memory, and every block
//   the decoder gets holds zeros where it has not written.
// - A memory budget for the whole decode, the encoded bytes included: a PNG
//   whose decode would hold more than BATCH2D_IMAGE_BUDGET at once is refused
//   from its chunks before decoding, and the decoder's allocator refuses
//   anything past it as well.
// - Reasons that name the cause: a PNG that ends before its IEND chunk, or
//   whose chunk runs past the end, is reported as such.
// - PNG only, unless BATCH2D_TRUSTED_IMAGE_FORMATS is defined where
//   image_decode.c is compiled (see there why); a file of another format
//   known by its magic bytes is refused with a reason that names it.
//
// Plain C that C++ can call, so a MemorySanitizer fuzz target builds it
// (with budget_alloc.c) and the C library alone. One decode at a time (the
// counters are global).
#ifndef BATCH2D_IMAGE_DECODE_H
#define BATCH2D_IMAGE_DECODE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bytes one decode may hold at once, the encoded bytes included: 512 MiB.
#define BATCH2D_IMAGE_BUDGET ((size_t)512 * 1024 * 1024)
#define BATCH2D_IMAGE_TOO_LARGE "Image too large to decode (over the 512 MiB decoding budget)"

// The image in bytes as rows of 8-bit RGBA from the top, or NULL with
// *reason set. *channels is the file's own channel count. Free the pixels
// with batch2d_free_image.
unsigned char* batch2d_decode_image(const unsigned char* bytes, size_t size, int* width,
                                    int* height, int* channels, const char** reason);

// Frees pixels batch2d_decode_image returned; NULL is ignored.
void batch2d_free_image(unsigned char* pixels);

// The most bytes decoding the PNG in bytes holds at once, as the budget
// counts them; 0 for bytes that are not a PNG the decoder would start on.
size_t batch2d_png_decode_cost(const unsigned char* bytes, size_t size);

// The most bytes the last decode held at once, as the budget counts them.
size_t batch2d_image_peak_bytes(void);

#ifdef __cplusplus
}
#endif

#endif
