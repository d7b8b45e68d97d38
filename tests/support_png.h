// PNG files written byte by byte, so that tests choose every chunk, colour
// type, bit depth and interlacing a decoder has to handle.
#ifndef BATCH2D_TESTS_SUPPORT_PNG_H
#define BATCH2D_TESTS_SUPPORT_PNG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum PngColor { GREY = 0, RGB = 2, PALETTE = 3, GREY_ALPHA = 4, RGBA = 6 };

struct Png {
    int width = 0;
    int height = 0;
    PngColor color = RGBA;
    int depth = 8;                 // 8 or 16 bits per sample
    bool interlaced = false;       // Adam7
    std::vector<uint16_t> samples; // row by row, png_channels(color) per pixel
    std::vector<uint8_t> palette;  // RGB triples
    std::vector<uint8_t> alpha;    // tRNS: alpha of the first palette entries
};

int png_channels(PngColor color);
// The file's bytes: stored (uncompressed) image data, no filtering.
std::string encode_png(const Png& png);
// A file of png's header, palette and transparency (samples unused, any bit
// depth) with idat, a zlib stream, as its image data in one IDAT chunk.
std::string png_file(const Png& png, const std::string& idat);
// The Adam7 passes: first column, first row, column step, row step of each.
extern const int kAdam7Passes[7][4];
// Appends a chunk of the given four-letter type, with its length and CRC.
void png_chunk(std::string& out, const char* type, const std::string& data);
// The CRC-32 of bytes as PNG chunks carry it.
uint32_t crc32_of(const std::string& bytes);
void put_be32(std::string& out, uint32_t v);
uint32_t be32(const std::string& bytes, size_t at);

#endif
