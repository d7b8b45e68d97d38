// How the library configures stb_image; shared by the implementations source
// and the decoder's fuzz targets, so the fuzzers test exactly what ships.
//
// The decoder is hardened against hostile files:
// - images larger than 16384 pixels on a side are refused before any
//   allocation (a header can claim 100000 x 100000);
// - every allocation goes through image_decode.h's counting allocator, which
//   refuses whatever would take the bytes held by one decode past its budget
//   (BATCH2D_IMAGE_BUDGET), and image_decode.h refuses a PNG whose decode
//   would need more before the decoder starts;
// - only PNG is decoded unless BATCH2D_TRUSTED_IMAGE_FORMATS is defined:
//   stb_image's other decoders have known memory-safety faults (JPEG
//   Huffman tables, uninitialised pixels from PNM, PIC and TGA, a heap
//   over-read on a 19-byte 16-bit PGM, an endless loop on a truncated RLE
//   HDR file that hangs the load for good). A file of a disabled format
//   fails like any undecodable file.
#ifndef BATCH2D_STB_IMAGE_CONFIG_H
#define BATCH2D_STB_IMAGE_CONFIG_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The decoder's allocator: malloc, realloc and free that count the bytes held.
void* batch2d_image_malloc(size_t size);
void* batch2d_image_realloc(void* block, size_t size);
void batch2d_image_free(void* block);

// Forgets the reason of the last failed decode on this thread, so that a
// failure without a reason of its own is not reported with a stale one.
void batch2d_image_clear_failure_reason(void);

#ifdef __cplusplus
}
#endif

#define STBI_MALLOC(size) batch2d_image_malloc(size)
#define STBI_REALLOC(block, size) batch2d_image_realloc(block, size)
#define STBI_FREE(block) batch2d_image_free(block)
#define STBI_MAX_DIMENSIONS 16384
// User-facing failure texts ("Unable to open file", ...) for the log line.
#define STBI_FAILURE_USERMSG
#ifndef BATCH2D_TRUSTED_IMAGE_FORMATS
#define STBI_ONLY_PNG
#endif

#endif
