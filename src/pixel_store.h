// Internal: the GL pixel-store state of the library's own pixel transfers.
//
// An upload from client memory reads through the unpack parameters and the
// bound GL_PIXEL_UNPACK_BUFFER; a read-back writes through the pack ones and
// GL_PIXEL_PACK_BUFFER. Whatever a caller left there would make the GL skip
// rows, read past the pixels (or crash inside the driver), or take the
// pointer as an offset into a buffer. Each transfer is bracketed by
// pixel_store_begin and pixel_store_end: the caller's values are read, those
// that differ from what the library needs are set, and exactly those are put
// back afterwards.
#ifndef BATCH2D_PIXEL_STORE_H
#define BATCH2D_PIXEL_STORE_H

#include <glad/gl.h>

enum PixelTransfer { PIXEL_UNPACK, PIXEL_PACK };

// Row length, image height, skipped rows, pixels and images, swapped bytes,
// LSB first, alignment, the pixel buffer binding.
#define PIXEL_STORE_PARAMETERS 9

struct PixelStore {
    PixelTransfer transfer;
    GLint saved[PIXEL_STORE_PARAMETERS]; // the caller's values
    unsigned changed;                    // bit i: parameter i is to be put back
};

// Saves the caller's state for transfer and sets the library's: rows tightly
// packed at `alignment` (1, 2, 4 or 8), nothing skipped or swapped, no
// pixel buffer bound.
PixelStore pixel_store_begin(PixelTransfer transfer, GLint alignment);
// Puts back what pixel_store_begin changed.
void pixel_store_end(const PixelStore* store);

#endif
