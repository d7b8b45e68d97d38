// How the library configures stb_image; shared by the implementations source
// and the decoder's fuzz target, so the fuzzer tests exactly what ships.
//
// The decoder is hardened against hostile files:
// - images larger than 16384 pixels on a side are refused before any
//   allocation (a header can claim 100000 x 100000);
// - every allocation the decoder makes is bounded, so no file can make it
//   ask for gigabytes;
// - only PNG is decoded unless BATCH2D_TRUSTED_IMAGE_FORMATS is defined:
//   stb_image's other decoders have known memory-safety faults (JPEG
//   Huffman tables, an endless HDR loop, uninitialised pixels from PNM, PIC
//   and TGA). A file of a disabled format fails like any undecodable file.
#ifndef BATCH2D_STB_IMAGE_CONFIG_H
#define BATCH2D_STB_IMAGE_CONFIG_H

#include <stdlib.h>

// Largest single allocation: a 16384 x 16384 RGBA8 image plus slack.
#define BATCH2D_IMAGE_MAX_ALLOCATION ((size_t)16384 * 16384 * 4 + 65536)

static inline void* batch2d_image_malloc(size_t size)
{
    return size > BATCH2D_IMAGE_MAX_ALLOCATION ? NULL : malloc(size);
}

static inline void* batch2d_image_realloc(void* block, size_t size)
{
    return size > BATCH2D_IMAGE_MAX_ALLOCATION ? NULL : realloc(block, size);
}

// Forgets the reason of the last failed decode on this thread, so that a
// failure without a reason of its own is not reported with a stale one.
void batch2d_image_clear_failure_reason(void);

#define STBI_MALLOC(size) batch2d_image_malloc(size)
#define STBI_REALLOC(block, size) batch2d_image_realloc(block, size)
#define STBI_FREE(block) free(block)
#define STBI_MAX_DIMENSIONS 16384
// User-facing failure texts ("Unable to open file", ...) for the log line.
#define STBI_FAILURE_USERMSG
#ifndef BATCH2D_TRUSTED_IMAGE_FORMATS
#define STBI_ONLY_PNG
#endif

#endif
