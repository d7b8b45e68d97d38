// Internal: PNG encoding of the library's read-backs, through stb_image_write.
//
// The encoder is compiled in implementations.cpp with every name of its own
// private to that file, so a program that compiles stb_image_write itself
// links beside the library, and nothing the program sets (the flip-on-write
// flag, the compression level) reaches the library's files.
#ifndef BATCH2D_PNG_ENCODE_H
#define BATCH2D_PNG_ENCODE_H

// Hands one PNG file's bytes to `write` in pieces, in order.
typedef void PngWrite(void* context, void* data, int size);

// rgba: width x height pixels of 4 bytes, top row first, written top row
// first. False when the encoder runs out of memory.
bool encode_png(PngWrite* write, void* context, int width, int height, const unsigned char* rgba);

#endif
