// Texture loading (every PNG kind, the fallback and its reasons, from files
// and from memory), image decoding (palettes, inflated bytes, the decoding
// budget) and textured quads (vertices, texture slots, submissions and what
// reaches the screen).
#include <gtest/gtest.h>
#include <malloc.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include "gl_trace.h"
#include "image_decode.h"
#include <batch2d/quad.h>
#include "support.h"
#include <batch2d/textures.h>
#include "texture_quads.h"
#include <batch2d/uniform_buffer.h>

namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// --- GL limits as another GL would report them -----------------------------

GLint reported_max_texture_size = 0; // 0: the real value
GLint reported_texture_units = 0;
PFNGLGETINTEGERVPROC real_get_integerv = nullptr;

void GLAD_API_PTR limited_get_integerv(GLenum pname, GLint* data)
{
    real_get_integerv(pname, data);
    if (pname == GL_MAX_TEXTURE_SIZE && reported_max_texture_size > 0)
        *data = reported_max_texture_size;
    if (pname == GL_MAX_TEXTURE_IMAGE_UNITS && reported_texture_units > 0)
        *data = reported_texture_units;
}

// From now on glGetIntegerv reports these limits (0 for the real one).
void report_limits(GLint max_texture_size, GLint texture_units)
{
    if (real_get_integerv == nullptr) {
        real_get_integerv = glad_glGetIntegerv;
        glad_glGetIntegerv = limited_get_integerv;
    }
    reported_max_texture_size = max_texture_size;
    reported_texture_units = texture_units;
}

// --- images ------------------------------------------------------------------

// The RGBA8 pixels a decoder hands over for the image: grey spread to three
// channels, missing alpha opaque, 16-bit samples reduced to their high byte.
std::vector<uint8_t> expected_rgba(const Png& png)
{
    const int n = png_channels(png.color);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < (size_t)png.width * png.height; i++) {
        const uint16_t* s = &png.samples[i * n];
        auto b = [&](int c) { return (uint8_t)(png.depth == 16 ? s[c] >> 8 : s[c]); };
        uint8_t px[4];
        switch (png.color) {
        case GREY:
            px[0] = px[1] = px[2] = b(0);
            px[3] = 255;
            break;
        case GREY_ALPHA:
            px[0] = px[1] = px[2] = b(0);
            px[3] = b(1);
            break;
        case RGB:
            px[0] = b(0);
            px[1] = b(1);
            px[2] = b(2);
            px[3] = 255;
            break;
        case RGBA:
            for (int c = 0; c < 4; c++)
                px[c] = b(c);
            break;
        case PALETTE:
            for (int c = 0; c < 3; c++)
                px[c] = png.palette[3 * s[0] + c];
            px[3] = s[0] < png.alpha.size() ? png.alpha[s[0]] : 255;
            break;
        }
        out.insert(out.end(), px, px + 4);
    }
    return out;
}

// An image whose every sample differs from its neighbours.
Png pattern(int width, int height, PngColor color, int depth = 8, bool interlaced = false)
{
    Png png;
    png.width = width;
    png.height = height;
    png.color = color;
    png.depth = depth;
    png.interlaced = interlaced;
    const int n = png_channels(color);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < n; c++) {
                uint16_t v = (uint16_t)((x * 37 + y * 101 + c * 59 + 13) & 255);
                if (color == PALETTE)
                    v = (uint16_t)((x + 3 * y) % 16);
                else if (depth == 16)
                    v = (uint16_t)(v << 8 | ((v * 7 + 3) & 255));
                png.samples.push_back(v);
            }
    if (color == PALETTE)
        for (int i = 0; i < 16; i++) {
            png.palette.push_back((uint8_t)(i * 16));
            png.palette.push_back((uint8_t)(255 - i * 9));
            png.palette.push_back((uint8_t)(i * 5 + 40));
        }
    return png;
}

Png solid(int width, int height, Rgba top, Rgba bottom)
{
    Png png;
    png.width = width;
    png.height = height;
    png.color = RGBA;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const Rgba c = y < height / 2 ? top : bottom;
            png.samples.insert(png.samples.end(), {c.r, c.g, c.b, c.a});
        }
    return png;
}

// A window and a scratch directory for image files.
class Images : public testing::Test
{
  protected:
    void SetUp() override { test_window(); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        return dir.write(name, bytes);
    }

    TempDir dir{"batch2d-images-"};
};

} // namespace

TEST_F(Images, EveryPngKindLoadsAsRgba8WithItsChannelCount)
{
    struct Case {
        const char* name;
        Png png;
        int channels;
    };
    Png palette_alpha = pattern(10, 7, PALETTE);
    palette_alpha.alpha = {0, 30, 60, 90, 120, 150, 180, 210, 240, 17};
    const Case cases[] = {
        {"grey", pattern(10, 7, GREY), 1},
        {"grey_alpha", pattern(10, 7, GREY_ALPHA), 2},
        {"rgb", pattern(10, 7, RGB), 3},
        {"rgba", pattern(10, 7, RGBA), 4},
        {"palette", pattern(10, 7, PALETTE), 3},
        {"palette_alpha", palette_alpha, 4},
        {"grey16", pattern(10, 7, GREY, 16), 1},
        {"rgba16", pattern(10, 7, RGBA, 16), 4},
        {"rgb_adam7", pattern(10, 7, RGB, 8, true), 3},
        {"rgba16_adam7", pattern(10, 7, RGBA, 16, true), 4},
        {"one_pixel", pattern(1, 1, RGBA), 4},
        {"three_wide", pattern(3, 5, RGB), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(std::string(c.name) + ".png", encode_png(c.png));
        std::string out;
        uint32_t name = load_logged(path, &out);
        EXPECT_EQ(out, texture_success_line(name, path, c.png.width, c.png.height, c.channels));
        TextureImage level = read_texture(name);
        EXPECT_EQ(level.width, c.png.width);
        EXPECT_EQ(level.height, c.png.height);
        EXPECT_EQ(level.format, GL_RGBA8);
        // Row 0 of the file is texture row 0 (t = 0): no flip.
        EXPECT_EQ(level.pixels, expected_rgba(c.png));
        EXPECT_EQ(read_texture_params(name), kDecodedParams);
    }
}

TEST_F(Images, LoadingOnePathTwiceMakesTwoTextures)
{
    const Png png = pattern(4, 2, RGB);
    const std::string path = write("twice.png", encode_png(png));
    std::string first_out;
    std::string second_out;
    uint32_t first = load_logged(path, &first_out);
    uint32_t second = load_logged(path, &second_out);
    EXPECT_NE(first, second);
    EXPECT_EQ(first_out, texture_success_line(first, path, 4, 2, 3));
    EXPECT_EQ(second_out, texture_success_line(second, path, 4, 2, 3));
    EXPECT_EQ(read_texture(first).pixels, expected_rgba(png));
    EXPECT_EQ(read_texture(second).pixels, expected_rgba(png));
}

TEST_F(Images, UndecodableFilesGetTheCheckerboardAndTheReason)
{
    std::string png = encode_png(pattern(16, 16, RGBA));
    // Cut inside the image data: the IDAT chunk claims more than is there.
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const std::string truncated = png.substr(0, idat + 4 + 10);

    expect_fallback(dir.file("missing.png"), "Unable to open file");
    expect_fallback(write("notes.png", "this is not an image, just some text\n"),
                    "Image not of any known type, or corrupt");
    expect_fallback(write("truncated.png", truncated),
                    "Corrupt PNG: a chunk runs past the end of the file (truncated?)");
    expect_fallback(write("empty.png", ""), "Image not of any known type, or corrupt");
}

TEST_F(Images, ImageBeyondMaxTextureSizeGetsTheCheckerboard)
{
    // A GL with a small limit: one pixel past it either way is refused.
    report_limits(64, 0);
    const Rgba c{1, 2, 3, 4};
    expect_fallback(write("wide.png", encode_png(solid(65, 1, c, c))),
                    "Image larger than GL_MAX_TEXTURE_SIZE");
    expect_fallback(write("high.png", encode_png(solid(1, 65, c, c))),
                    "Image larger than GL_MAX_TEXTURE_SIZE");
    // Exactly the limit still fits.
    const Png png = pattern(64, 64, RGBA);
    const std::string path = write("limit.png", encode_png(png));
    std::string out;
    uint32_t name = load_logged(path, &out);
    EXPECT_EQ(out, texture_success_line(name, path, 64, 64, 4));
    EXPECT_EQ(read_texture(name).pixels, expected_rgba(png));

    // The real limit: an image one pixel wider never ends up without storage.
    report_limits(0, 0);
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    ASSERT_GT(max_size, 64);
    expect_fallback(write("big.png", encode_png(solid(max_size + 1, 1, c, c))), "");
}

// The decoded pixels are released once uploaded (also when the image is
// refused for its size): heap use does not grow by the image.
TEST_F(Images, DecodedPixelsAreReleasedAfterLoading)
{
    report_limits(2048, 0);
    auto heap = [] {
        struct mallinfo2 info = mallinfo2();
        return (long long)(info.uordblks + info.hblkhd);
    };
    struct Case {
        const char* name;
        Png png;
    };
    const Case cases[] = {
        {"refused", solid(2049, 2048, Rgba{5, 5, 5, 5}, Rgba{5, 5, 5, 5})},
        {"uploaded", solid(2048, 2048, Rgba{5, 5, 5, 5}, Rgba{5, 5, 5, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long image_bytes = (long long)c.png.width * c.png.height * 4;
        const std::string path = write("large.png", encode_png(c.png));
        std::string out;
        glFinish();
        const long long before = heap();
        uint32_t name = load_logged(path, &out);
        // Release the GL storage too, so only a kept pixel array would remain.
        glDeleteTextures(1, &name);
        glFinish();
        const long long grown = heap() - before;
        EXPECT_LT(grown, image_bytes / 4) << out;
    }
}

// --- decoding: only what the file holds, memory within the budget ------------

namespace
{

// A PNG of an all-black (all-zero samples) image, its data deflated by zlib:
// every row is a filter byte 0 and zero samples, so the data is all zeros.
std::string zero_png(int width, int height, PngColor color, int depth, bool interlaced,
                     int level = 9)
{
    const size_t n = png_channels(color);
    auto data_size = [&](size_t w, size_t h) {
        return w && h ? h * (1 + (n * w * depth + 7) / 8) : 0;
    };
    size_t raw = 0;
    if (interlaced) {
        for (const auto& p : kAdam7Passes)
            raw += data_size((width - p[0] + p[2] - 1) / p[2], (height - p[1] + p[3] - 1) / p[3]);
    } else {
        raw = data_size(width, height);
    }
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, level), Z_OK);
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 20);
    std::string compressed;
    size_t left = raw;
    int flush = Z_NO_FLUSH;
    do {
        const size_t part = std::min(left, zeros.size());
        left -= part;
        z.next_in = zeros.data();
        z.avail_in = (uInt)part;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = (uInt)out.size();
            deflate(&z, flush);
            compressed.append((const char*)out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);

    const Png header{.width = width,
                     .height = height,
                     .color = color,
                     .depth = depth,
                     .interlaced = interlaced,
                     .samples = {},
                     .palette = color == PALETTE ? std::vector<uint8_t>{0, 0, 0, 255, 255, 255}
                                                 : std::vector<uint8_t>{},
                     .alpha = {}};
    return png_file(header, compressed);
}

// The same PNG with its image data split into IDAT chunks of `size` bytes.
std::string split_data(const std::string& png, size_t size)
{
    const size_t at = png.find("IDAT") - 4;
    const size_t length = be32(png, at);
    const std::string data = png.substr(at + 8, length);
    std::string out = png.substr(0, at);
    for (size_t from = 0; from < data.size(); from += size)
        png_chunk(out, "IDAT", data.substr(from, size));
    return out + png.substr(at + 12 + length);
}

// 16x16, palette of one entry, indices 0 to 255 (355 bytes): every index but 0
// lies past the palette.
Png short_palette()
{
    Png png;
    png.width = 16;
    png.height = 16;
    png.color = PALETTE;
    for (int i = 0; i < 256; i++)
        png.samples.push_back((uint16_t)i);
    png.palette = {0x10, 0x20, 0x30};
    return png;
}

// What an image decodes to when indices past the palette give opaque black.
std::vector<uint8_t> black_past_palette(const Png& png)
{
    std::vector<uint8_t> out;
    const size_t entries = png.palette.size() / 3;
    for (uint16_t index : png.samples) {
        if (index < entries)
            out.insert(out.end(), {png.palette[3 * index], png.palette[3 * index + 1],
                                   png.palette[3 * index + 2],
                                   index < png.alpha.size() ? png.alpha[index] : (uint8_t)255});
        else
            out.insert(out.end(), {0, 0, 0, 255});
    }
    return out;
}

} // namespace

TEST_F(Images, PaletteIndicesPastThePaletteAreOpaqueBlack)
{
    const std::string file = encode_png(short_palette());
    ASSERT_EQ(file.size(), 355u);
    Png one_bit = short_palette(); // 1-bit indices: 1 is past a palette of one
    one_bit.width = 8;
    one_bit.height = 2;
    one_bit.samples = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    Png with_alpha = short_palette();
    with_alpha.palette = {9, 8, 7, 6, 5, 4};
    with_alpha.alpha = {100, 200};
    struct Case {
        const char* name;
        Png png;
        int depth;
        int channels;
    } cases[] = {
        {"one entry", short_palette(), 8, 3},
        {"one entry, 1-bit", one_bit, 1, 3},
        {"two entries with alpha", with_alpha, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = encode_png(c.png);
        if (c.depth == 1) { // pack the indices 8 to a byte
            Png packed = c.png;
            packed.width = 1;
            packed.samples.clear();
            for (size_t row = 0; row < 2; row++) {
                uint16_t byte = 0;
                for (int x = 0; x < 8; x++)
                    byte = (uint16_t)(byte << 1 | c.png.samples[row * 8 + x]);
                packed.samples.push_back(byte);
            }
            bytes = encode_png(packed);
            bytes[16 + 3] = 8; // width 8
            bytes[24] = 1;     // bit depth 1
            std::string header = bytes.substr(12, 17);
            put_be32(header, crc32_of(header));
            bytes.replace(12, 21, header);
        }
        const std::string path = write("palette.png", bytes);
        std::string out;
        const uint32_t name = load_logged(path, &out);
        EXPECT_EQ(out, texture_success_line(name, path, c.png.width, c.png.height, c.channels));
        EXPECT_EQ(read_texture(name).pixels, black_past_palette(c.png));
        // From memory, the same texels.
        uint32_t again = 0;
        capture_stdout([&] {
            again =
                load_texture_from_memory((const unsigned char*)bytes.data(), bytes.size(), "mem");
        });
        EXPECT_EQ(read_texture(again).pixels, black_past_palette(c.png));
    }

    // A transparency table longer than the palette stays refused, and a palette
    // that is empty is not padded into one.
    Png long_alpha = short_palette();
    long_alpha.alpha = {1, 2};
    expect_fallback(write("long_alpha.png", encode_png(long_alpha)), "Corrupt PNG");
    std::string empty = encode_png(short_palette());
    const size_t plte = empty.find("PLTE") - 4;
    empty.replace(plte, 15, std::string("\0\0\0\0PLTE\x00\x00\x00\x00", 12));
    expect_fallback(write("empty_palette.png", empty), "Corrupt PNG");
}

namespace
{

// The PNG as Apple's CgBI variant: a CgBI chunk before IHDR and image data
// in raw deflate (the zlib stream without its header and checksum).
std::string behind_cgbi(const std::string& png)
{
    std::string out = png.substr(0, 8);
    png_chunk(out, "CgBI", std::string("\x50\x00\x20\x02", 4));
    for (size_t at = 8; at < png.size();) {
        const size_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        png_chunk(out, type.c_str(), type == "IDAT" ? data.substr(2, data.size() - 6) : data);
        at += 12 + length;
    }
    return out;
}

// Leaves bytes that are not zero where the decoder's stack frames and its
// palette-sized blocks will be.
__attribute__((noinline)) void dirty_stack_and_heap()
{
    volatile unsigned char stack[64 * 1024];
    for (size_t i = 0; i < sizeof stack; i++)
        stack[i] = (unsigned char)(0xA5 ^ i);
    std::vector<void*> blocks;
    for (int i = 0; i < 64; i++) {
        const size_t size = 256 + 128 * (size_t)(i % 12);
        blocks.push_back(malloc(size));
        memset(blocks.back(), 0xC3, size);
    }
    for (void* block : blocks)
        free(block);
}

} // namespace

// The decoder steps over CgBI chunks before IHDR: the palette behind them is
// padded all the same, from a file and from memory.
TEST_F(Images, PaletteIndicesPastThePaletteAreOpaqueBlackBehindCgbi)
{
    Png four = short_palette(); // 4x1, 2-bit: indices 1 to 3 lie past one entry
    four.width = 1;
    four.height = 1;
    four.samples = {0x1B};
    std::string four_file = encode_png(four);
    four_file[16 + 3] = 4; // width 4
    four_file[24] = 2;     // bit depth 2
    std::string header = four_file.substr(12, 17);
    put_be32(header, crc32_of(header));
    four_file.replace(12, 21, header);
    Png four_expected = four;
    four_expected.width = 4;
    four_expected.samples = {0, 1, 2, 3};
    struct Case {
        const char* name;
        std::string bytes;
        Png expected;
    } cases[] = {
        {"4x1, 2-bit, one entry", behind_cgbi(four_file), four_expected},
        {"16x16, one entry, indices 0-255", behind_cgbi(encode_png(short_palette())),
         short_palette()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.substr(12, 4), "CgBI");
        const std::string path = write("cgbi.png", c.bytes);
        dirty_stack_and_heap();
        std::string out;
        const uint32_t name = load_logged(path, &out);
        EXPECT_EQ(out, texture_success_line(name, path, c.expected.width, c.expected.height, 3));
        EXPECT_EQ(read_texture(name).pixels, black_past_palette(c.expected));
        dirty_stack_and_heap();
        uint32_t again = 0;
        capture_stdout([&] {
            again = load_texture_from_memory((const unsigned char*)c.bytes.data(), c.bytes.size(),
                                             "mem");
        });
        EXPECT_EQ(read_texture(again).pixels, black_past_palette(c.expected));
    }
}

// A deflate distance code of 30 or 31 stands for no distance: the decoder
// copies inflated bytes it has not written yet. Those must be zeros, not
// what the heap held: the heap is dirtied with blocks of the same size first.
TEST_F(Images, InflatedBytesNotWrittenByTheFileAreZero)
{
    // 4x4 RGBA, fixed Huffman codes: per row a literal 0 (filter none), then
    // 16 bytes from distance code 30.
    std::string bits = "110";                   // final block, type 1 (low bit first)
    auto put = [&](uint32_t code, int length) { // a Huffman code, first bit first
        for (int i = length - 1; i >= 0; i--)
            bits += (char)('0' + ((code >> i) & 1));
    };
    for (int row = 0; row < 4; row++) {
        put(0x30, 8); // literal 0
        put(11, 7);   // length code 267: 15 + 1 extra bit
        bits += "1";  // the extra bit: length 16
        put(30, 5);   // distance code 30
    }
    put(0, 7); // end of block
    std::string data = "\x78\x01";
    for (size_t at = 0; at < bits.size(); at += 8) {
        uint8_t byte = 0;
        for (size_t i = 0; i < 8 && at + i < bits.size(); i++)
            byte |= (uint8_t)((bits[at + i] - '0') << i);
        data += (char)byte;
    }
    put_be32(data, 1); // Adler-32 of nothing: the decoder does not check it
    std::string png = encode_png(pattern(4, 4, RGBA));
    const size_t idat = png.find("IDAT") - 4;
    const size_t iend = png.find("IEND") - 4;
    std::string file = png.substr(0, idat);
    png_chunk(file, "IDAT", data);
    file += png.substr(iend);
    const std::string path = write("distance30.png", file);

    // The decoder's inflate buffer for this image is 68 bytes.
    std::vector<void*> blocks;
    for (int i = 0; i < 64; i++) {
        blocks.push_back(malloc(84 - 8 * (i % 3)));
        memset(blocks.back(), 0xAB, 84 - 8 * (i % 3));
    }
    for (void* block : blocks)
        free(block);
    std::string out;
    const uint32_t name = load_logged(path, &out);
    EXPECT_EQ(out, texture_success_line(name, path, 4, 4, 4));
    EXPECT_EQ(read_texture(name).pixels, std::vector<uint8_t>(64, 0));
}

TEST_F(Images, LoadingFromMemoryMatchesTheFileAndFailsWithItsLines)
{
    std::ifstream in("assets/cat.png", std::ios::binary);
    const std::string cat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(cat.size(), 33u);
    std::string file_out;
    const uint32_t from_file = load_logged("assets/cat.png", &file_out);
    uint32_t from_memory = 0;
    const std::string memory_out = capture_stdout([&] {
        from_memory =
            load_texture_from_memory((const unsigned char*)cat.data(), cat.size(), "cat in memory");
    });
    const TextureImage file_level = read_texture(from_file);
    const TextureImage memory_level = read_texture(from_memory);
    EXPECT_EQ(memory_out, texture_success_line(from_memory, "cat in memory", file_level.width,
                                               file_level.height, 4));
    EXPECT_EQ(memory_level.width, file_level.width);
    EXPECT_EQ(memory_level.height, file_level.height);
    EXPECT_EQ(memory_level.pixels, file_level.pixels);
    EXPECT_EQ(read_texture_params(from_memory), kDecodedParams);
    EXPECT_EQ(texture_size(from_memory).x, (float)file_level.width);
    EXPECT_EQ(texture_size(from_memory).y, (float)file_level.height);

    const std::string truncated = cat.substr(0, cat.size() / 2);
    struct Case {
        const char* name;
        const unsigned char* bytes;
        size_t size;
        const char* label;
        std::string reason;
    } cases[] = {
        {"truncated", (const unsigned char*)truncated.data(), truncated.size(), "half a cat",
         "Corrupt PNG: a chunk runs past the end of the file (truncated?)"},
        {"0 bytes", (const unsigned char*)cat.data(), 0, "nothing", "No image data (0 bytes)"},
        {"null", nullptr, 100, "null", "No image data (null pointer)"},
        {"null label", (const unsigned char*)"text", 4, nullptr,
         "Image not of any known type, or corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t name = 0;
        const std::string out =
            capture_stdout([&] { name = load_texture_from_memory(c.bytes, c.size, c.label); });
        EXPECT_EQ(out, texture_failure_line(name, c.label ? c.label : "(null)", c.reason));
        const TextureImage level = read_texture(name);
        EXPECT_EQ(level.width, 2);
        EXPECT_EQ(level.pixels, kFallbackPixels);
        EXPECT_EQ(read_texture_params(name), kFallbackParams);
        EXPECT_EQ(texture_size(name).x, 2.0f);
        EXPECT_EQ(texture_size(name).y, 2.0f);
    }
}

// What the budget check predicts a decode holds at its peak is what the
// decoder then holds, for every kind of PNG and layout of its data.
TEST_F(Images, PredictedDecodingPeakIsTheDecodersOwn)
{
    Png grey_alpha_key = pattern(37, 23, GREY);
    grey_alpha_key.alpha = {0, 7}; // tRNS of a grey image: one 16-bit grey level
    Png rgb_key = pattern(37, 23, RGB);
    rgb_key.alpha = {0, 1, 0, 2, 0, 3};
    Png palette_alpha = pattern(37, 23, PALETTE);
    palette_alpha.alpha = {10, 20, 30};
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"grey", encode_png(pattern(37, 23, GREY))},
        {"grey with key", encode_png(grey_alpha_key)},
        {"grey alpha", encode_png(pattern(37, 23, GREY_ALPHA))},
        {"rgb", encode_png(pattern(37, 23, RGB))},
        {"rgb with key", encode_png(rgb_key)},
        {"rgba", encode_png(pattern(37, 23, RGBA))},
        {"grey16", encode_png(pattern(37, 23, GREY, 16))},
        {"rgb16", encode_png(pattern(37, 23, RGB, 16))},
        {"rgba16", encode_png(pattern(37, 23, RGBA, 16))},
        {"palette", encode_png(pattern(37, 23, PALETTE))},
        {"palette alpha", encode_png(palette_alpha)},
        {"rgba adam7", encode_png(pattern(37, 23, RGBA, 8, true))},
        {"grey16 adam7", encode_png(pattern(37, 23, GREY, 16, true))},
        {"palette adam7", encode_png(pattern(37, 23, PALETTE, 8, true))},
        {"palette behind CgBI", behind_cgbi(encode_png(pattern(37, 23, PALETTE)))},
        {"1-bit palette", zero_png(300, 200, PALETTE, 1, false)},
        {"1-bit palette adam7", zero_png(300, 200, PALETTE, 1, true)},
        {"2-bit grey adam7", zero_png(301, 199, GREY, 2, true)},
        {"rgba in 1000-byte chunks", split_data(encode_png(pattern(60, 50, RGBA)), 1000)},
        {"rgb in 5000-byte chunks", split_data(encode_png(pattern(200, 90, RGB)), 5000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned char* bytes = (const unsigned char*)c.bytes.data();
        const size_t predicted = batch2d_png_decode_cost(bytes, c.bytes.size());
        int width = 0, height = 0, channels = 0;
        const char* reason = nullptr;
        unsigned char* pixels =
            batch2d_decode_image(bytes, c.bytes.size(), &width, &height, &channels, &reason);
        ASSERT_NE(pixels, nullptr) << reason;
        batch2d_free_image(pixels);
        EXPECT_EQ(batch2d_image_peak_bytes(), predicted);
        EXPECT_GT(predicted, (size_t)width * height * 4);
    }
}

// The scenario loads the file in a process of its own, with headroom_mb of
// address space to spare (no limit for 0), and says what it got.
ProcessResult load_measured(const std::string& path, int headroom_mb = 0)
{
    return wait_process(
        spawn_process({SCENARIO_PATH, "load-image-measured", path, std::to_string(headroom_mb)}),
        60);
}

// A 32 KB file that claims 16384 x 16384 one-bit pixels would make the
// decoder hold 1.3 GB (its data inflated, the indices, the RGBA image): it
// is refused before decoding, without memory to speak of.
TEST_F(Images, SmallFileOfAHugeImageIsRefusedBeforeDecoding)
{
    const std::string plain = zero_png(16384, 16384, PALETTE, 1, false);
    // Behind a CgBI chunk, the same: nothing held but the encoded bytes.
    for (const std::string& file : {plain, behind_cgbi(plain)}) {
        SCOPED_TRACE(file.substr(12, 4));
        int width = 0, height = 0, channels = 0;
        const char* reason = nullptr;
        EXPECT_EQ(batch2d_decode_image((const unsigned char*)file.data(), file.size(), &width,
                                       &height, &channels, &reason),
                  nullptr);
        EXPECT_STREQ(reason, BATCH2D_IMAGE_TOO_LARGE);
        EXPECT_EQ(batch2d_image_peak_bytes(), file.size());
    }
    const std::string file = plain;
    ASSERT_LT(file.size(), 33000u);
    const std::string path = write("huge-1bit.png", file);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = load_measured(path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const uint32_t name = (uint32_t)number_after(r.out, "[Texture ");
    EXPECT_EQ(lines[0] + "\n", texture_failure_line(name, path, BATCH2D_IMAGE_TOO_LARGE));
    EXPECT_EQ(lines[1], "level 0: 2x2, first texel 0 0 0 255");
    const int peak_kb = number_after(r.out, "peak resident: ");
    EXPECT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, 700 * 1024) << "kB";
    EXPECT_LT(seconds, 5.0); // the whole process, window included: loosely
}

TEST_F(Images, ReasonsNameWhatWentWrong)
{
    std::string png = encode_png(pattern(8, 8, RGB));
    // 45 bytes: an IDAT chunk whose length field says 2 GiB.
    std::string huge_chunk = png.substr(0, 33);
    put_be32(huge_chunk, 0x80000000u);
    huge_chunk += "IDAT";
    huge_chunk += std::string(4, '\x78');
    ASSERT_EQ(huge_chunk.size(), 45u);
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"valid 12000x12000 RGBA8 interlaced", zero_png(12000, 12000, RGBA, 8, true, 1),
         BATCH2D_IMAGE_TOO_LARGE},
        {"IDAT length 0x80000000", huge_chunk,
         "Corrupt PNG: a chunk runs past the end of the file (truncated?)"},
        {"cut before IEND", png.substr(0, png.size() - 12),
         "Corrupt PNG: the file ends before its IEND chunk (truncated?)"},
        {"cut inside IEND", png.substr(0, png.size() - 6),
         "Corrupt PNG: the file ends before its IEND chunk (truncated?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_fallback(write("case.png", c.bytes), c.reason);
    }

    // A file larger than the budget (sparse: nothing stored) is refused alike.
    const std::string sparse = write("sparse.png", png);
    std::filesystem::resize_file(sparse, BATCH2D_IMAGE_BUDGET + 1);
    expect_fallback(sparse, BATCH2D_IMAGE_TOO_LARGE);
}

// The largest square RGBA8 image the budget admits loads, within the budget;
// one pixel more on each side is refused.
TEST_F(Images, LargestSquareInsideTheBudgetLoadsAndTheNextIsRefused)
{
    int side = 8192;
    std::string file = zero_png(side, side, RGBA, 8, false);
    auto cost = [&] {
        return batch2d_png_decode_cost((const unsigned char*)file.data(), file.size());
    };
    ASSERT_GT(cost(), BATCH2D_IMAGE_BUDGET);
    while (cost() > BATCH2D_IMAGE_BUDGET) {
        side--;
        file = zero_png(side, side, RGBA, 8, false);
    }
    EXPECT_GT(side, 8000);
    const std::string path = write("largest.png", file);
    std::string out;
    const uint32_t name = load_logged(path, &out);
    EXPECT_EQ(out, texture_success_line(name, path, side, side, 4));
    EXPECT_EQ(batch2d_image_peak_bytes(), cost());
    EXPECT_LE(batch2d_image_peak_bytes(), BATCH2D_IMAGE_BUDGET);
    GLint width = 0;
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, side);
    uint8_t corner[4] = {1, 2, 3, 4};
    glGetTextureSubImage(name, 0, side - 1, side - 1, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4,
                         corner);
    EXPECT_EQ(std::vector<uint8_t>(corner, corner + 4), std::vector<uint8_t>(4, 0));
    glDeleteTextures(1, &name);

    expect_fallback(write("larger.png", zero_png(side + 1, side + 1, RGBA, 8, false)),
                    BATCH2D_IMAGE_TOO_LARGE);
}

// A GL that cannot allocate the storage (here: address space runs out after
// the decode) leaves the texture without it: the fallback takes its place.
TEST_F(Images, StorageTheGlCannotAllocateGivesTheFallback)
{
    // 4096 x 4096 one-bit: the decode holds 86 MB at most, then the pixels
    // (64 MB) wait while the GL asks for 64 MB more.
    const std::string path = write("4k.png", zero_png(4096, 4096, PALETTE, 1, false));
    const ProcessResult r = load_measured(path, 100);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const uint32_t name = (uint32_t)number_after(r.out, "[Texture ");
    EXPECT_EQ(lines[0] + "\n",
              texture_failure_line(name, path, "The GL could not allocate the texture's storage"));
    EXPECT_EQ(lines[1], "level 0: 2x2, first texel 0 0 0 255");

    // With room to spare the same file loads.
    const ProcessResult roomy = load_measured(path, 400);
    EXPECT_EQ(split_lines(roomy.out).at(1), "level 0: 4096x4096, first texel 0 0 0 255")
        << roomy.out;
}

// --- textured quads ----------------------------------------------------------

namespace
{

const TextureQuadVertex* pending(const RenderBatch* batch)
{
    return static_cast<const TextureQuadVertex*>(batch->vertices);
}

std::string bind(int unit, uint32_t texture)
{
    return "glBindTextureUnit(" + std::to_string(unit) + ", " + std::to_string(texture) + ")";
}

std::string draw(int count) { return "glDrawArrays(4, 0, " + std::to_string(count) + ")"; }

// The whole window, read once; at(x, y) with y from the top.
using Screen = Region;

Screen read_screen() { return read_region(0, 0, kWidth, kHeight); }

// Counts the pixels of [x0, x1) x [y0, y1) whose colour is not exactly want
// (alpha aside), reporting the first.
int count_not(const Screen& s, int x0, int y0, int x1, int y1, Rgba want)
{
    int wrong = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const Rgba got = s.at(x, y);
            if (!near_rgb(got, want, 0)) {
                if (wrong == 0)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << rgba_text(got) << ", want "
                                  << rgba_text(want);
                wrong++;
            }
        }
    return wrong;
}

// The textured batch, a camera on binding 0, a black screen and textures.
class TexturedQuads : public Images
{
  protected:
    void SetUp() override
    {
        Images::SetUp();
        window = test_window();
        capture_stdout([] { setup_textures(); });
        camera = create_camera(vec2{0.0f, 0.0f});
        update_camera(camera, window);
        set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    uint32_t texture_of(const Png& png, const std::string& name)
    {
        const std::string path = write(name + ".png", encode_png(png));
        uint32_t id = 0;
        capture_stdout([&] { id = load_texture(path.c_str()); });
        return id;
    }

    // n textures, each one solid colour.
    std::vector<uint32_t> solid_textures(int n)
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; i++) {
            const Rgba c = slot_color(i);
            ids.push_back(texture_of(solid(2, 2, c, c), "solid" + std::to_string(i)));
        }
        return ids;
    }

    static Rgba slot_color(int i)
    {
        return Rgba{(uint8_t)(i * 8), (uint8_t)(255 - i * 7), (uint8_t)((i * 77) & 255), 255};
    }

    Window window = nullptr;
    Camera* camera = nullptr;
};

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

TEST_F(TexturedQuads, SetupMakesA40ByteBatchAndCapsSlotsAt32)
{
    ASSERT_NE(texture_quad_batch, nullptr);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(max_textures, units < 32 ? units : 32);
    const RenderBatch* b = texture_quad_batch;
    EXPECT_EQ(b->vertex_size, 40u);
    EXPECT_EQ(b->max_vertices, 2500u);
    EXPECT_EQ(b->flush_callback, &texture_flush_callback);
    ASSERT_NE(b->data, nullptr);
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(b->data)->texture_index, 0.0f);
    ASSERT_EQ(b->layout.size, 4u);
    const int counts[4] = {3, 4, 2, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(b->layout.data[i].type, GL_FLOAT);
        EXPECT_EQ(b->layout.data[i].size, 4u);
        EXPECT_EQ(b->layout.data[i].count, counts[i]);
    }

    // Other GLs: the limit is capped at 32 and has no lower bound.
    const int reported[][2] = {{64, 32}, {33, 32}, {32, 32}, {16, 16}, {5, 5}};
    for (const auto& r : reported) {
        report_limits(0, r[0]);
        RenderBatch* before = texture_quad_batch;
        capture_stdout([] { setup_textures(); });
        EXPECT_EQ(max_textures, r[1]) << r[0] << " units";
        EXPECT_NE(texture_quad_batch, before);
    }
}

TEST(TexturedSetup, PrintsShaderLinesInOrderThenDescribesFourAttributes)
{
    test_window();
    trace_begin();
    std::string out = capture_stdout([] { setup_textures(); });
    std::vector<std::string> calls = trace_end();
    std::vector<std::string> lines = split_lines(out);
    // The slot-selecting program, then the plain sampler's, group by group.
    ASSERT_EQ(lines.size(), 14u) << out;
    const TextureQuadBatchData* data =
        static_cast<const TextureQuadBatchData*>(texture_quad_batch->data);
    const uint32_t programs[2] = {data->programs[1], data->programs[0]};
    EXPECT_EQ(texture_quad_batch->shader, programs[0]);
    for (int group = 0; group < 2; group++) {
        SCOPED_TRACE(group == 0 ? "array program" : "plain program");
        const size_t at = 7 * (size_t)group;
        int frag = 0;
        int vert = 0;
        ASSERT_EQ(sscanf(lines[at].c_str(),
                         "[Shader %d, assets/texture.frag] Compiled successfully", &frag),
                  1)
            << lines[at];
        ASSERT_EQ(sscanf(lines[at + 1].c_str(),
                         "[Shader %d, assets/texture.vert] Compiled successfully", &vert),
                  1)
            << lines[at + 1];
        const std::string v = std::to_string(vert);
        const std::string f = std::to_string(frag);
        const std::string p = std::to_string(programs[group]);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + (long)at, lines.begin() + (long)at + 7),
                  (std::vector<std::string>{
                      lines[at],
                      lines[at + 1],
                      "[Shader " + v + "] Attached to program " + p,
                      "[Shader " + f + "] Attached to program " + p,
                      "[Program " + p + "] Linked successfully",
                      "[Shader " + v + "] Deleted successfully",
                      "[Shader " + f + "] Deleted successfully",
                  }));
        GLint type = 0;
        glGetShaderiv((GLuint)frag, GL_SHADER_TYPE, &type);
        EXPECT_EQ(type, GL_FRAGMENT_SHADER);
    }
    // Another textured batch shares both programs and compiles nothing.
    RenderBatch* second = nullptr;
    EXPECT_EQ(capture_stdout([&] { second = create_texture_quad_batch(); }), "");
    EXPECT_EQ(second->shader, programs[0]);
    const TextureQuadBatchData* second_data =
        static_cast<const TextureQuadBatchData*>(second->data);
    EXPECT_EQ(second_data->programs[0], data->programs[0]);
    EXPECT_EQ(second_data->programs[1], data->programs[1]);

    // Position, Tint, TexCoord, TexID at offsets 0, 12, 28, 36; stride 40.
    const RenderBatch* b = texture_quad_batch;
    const std::string vao = std::to_string(b->vao);
    std::vector<std::string> expected = {"glNamedBufferStorage(" + std::to_string(b->vbo) +
                                         ", 100000, null, 256)"};
    const int layout[4][2] = {{3, 0}, {4, 12}, {2, 28}, {1, 36}};
    for (int i = 0; i < 4; i++) {
        const std::string at = vao + ", " + std::to_string(i);
        expected.push_back("glEnableVertexArrayAttrib(" + at + ")");
        expected.push_back("glVertexArrayAttribFormat(" + at + ", " + std::to_string(layout[i][0]) +
                           ", 5126, 0, " + std::to_string(layout[i][1]) + ")");
        expected.push_back("glVertexArrayAttribBinding(" + at + ", 0)");
    }
    expected.push_back("glVertexArrayVertexBuffer(" + vao + ", 0, " + std::to_string(b->vbo) +
                       ", 0, 40)");
    expected.push_back("glGetIntegerv(34930, " + trace_ptr(&max_textures) + ")");
    EXPECT_EQ(calls_named(calls, {"glNamedBufferStorage", "glEnableVertexArrayAttrib",
                                  "glVertexArrayAttribFormat", "glVertexArrayAttribBinding",
                                  "glVertexArrayVertexBuffer", "glGetIntegerv"}),
              expected);
}

TEST_F(TexturedQuads, DrawTextureWritesCornersTexcoordsTintAndSlot)
{
    const uint32_t tex = texture_of(pattern(2, 2, RGB), "any");
    const vec4 tint{0.5f, -1.0f, 2.0f, 0.25f};
    trace_begin();
    draw_texture(tex, vec2{100.0f, 200.0f}, vec2{50.0f, 20.0f}, tint);
    std::vector<std::string> calls = trace_end();
    // The slot's texture is only remembered: the submission binds it.
    EXPECT_EQ(calls, (std::vector<std::string>{}));
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(texture_quad_batch->data)->slot_textures[0], tex);

    ASSERT_EQ(texture_quad_batch->vertex_count, 6u);
    const float pos[6][2] = {{75, 210}, {75, 190}, {125, 190}, {75, 210}, {125, 190}, {125, 210}};
    const float uv[6][2] = {{0, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}};
    const TextureQuadVertex* v = pending(texture_quad_batch);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_EQ(v[i].Position.x, pos[i][0]);
        EXPECT_EQ(v[i].Position.y, pos[i][1]);
        EXPECT_EQ(v[i].Position.z, 0.0f);
        EXPECT_EQ(std::memcmp(&v[i].Tint, &tint, sizeof tint), 0);
        EXPECT_EQ(v[i].TexCoord.x, uv[i][0]);
        EXPECT_EQ(v[i].TexCoord.y, uv[i][1]);
        EXPECT_EQ(texture_quad_texcoords[i].x, uv[i][0]);
        EXPECT_EQ(texture_quad_texcoords[i].y, uv[i][1]);
        EXPECT_EQ(v[i].TexID, 0.0f);
    }

    // The identity places the unit quad itself; the same texture keeps
    // its slot, another takes the next one.
    draw_texture_trans(tex, mat4Identity(), kWhite);
    const uint32_t other = texture_of(pattern(2, 2, RGB), "other");
    draw_texture_trans(other, mat4Identity(), kWhite);
    ASSERT_EQ(texture_quad_batch->vertex_count, 18u);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(v[6 + i].Position.x, pos[i][0] < 100 ? -0.5f : 0.5f);
        EXPECT_EQ(v[6 + i].Position.y, pos[i][1] > 200 ? 0.5f : -0.5f);
        EXPECT_EQ(v[6 + i].TexID, 0.0f);
        EXPECT_EQ(v[12 + i].TexID, 1.0f);
    }
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(texture_quad_batch->data)->slot_textures[1],
              other);
}

TEST_F(TexturedQuads, ThirtyTwoQuadsShareOneDrawCallAndThe33rdStartsAtSlotZero)
{
    ASSERT_EQ(max_textures, 32) << "needs a GL with at least 32 texture units";
    const std::vector<uint32_t> ids = solid_textures(33);
    flush();
    RenderBatch* b = texture_quad_batch;

    // The submission binds every slot, in slot order, with the program
    // current and before the upload.
    const std::string program = "glUseProgram(" + std::to_string(b->shader) + ")";
    const std::string upload = "glNamedBufferSubData(" + std::to_string(b->vbo) + ", 0, 7680, " +
                               trace_ptr(b->vertices) + ")";
    const std::vector<std::string> submission_calls = {"glUseProgram", "glBindTextureUnit",
                                                       "glNamedBufferSubData", "glDrawArrays"};
    trace_begin();
    for (int i = 0; i < 32; i++)
        draw_texture(ids[i], vec2{10.0f + i, 10.0f}, vec2{1.0f, 1.0f}, kWhite);
    flush();
    std::vector<std::string> calls = trace_end();
    std::vector<std::string> expected = {program};
    for (int i = 0; i < 32; i++)
        expected.push_back(bind(i, ids[i]));
    expected.insert(expected.end(), {upload, draw(192), "glUseProgram(0)"});
    EXPECT_EQ(calls_named(calls, submission_calls), expected);

    // The units keep their textures after the draw.
    for (int i = 0; i < 32; i++) {
        GLint bound = 0;
        glGetIntegeri_v(GL_TEXTURE_BINDING_2D, (GLuint)i, &bound);
        EXPECT_EQ(bound, (GLint)ids[i]) << "unit " << i;
    }

    std::vector<TextureQuadVertex> gpu(192);
    glGetNamedBufferSubData(b->vbo, 0, 192 * sizeof(TextureQuadVertex), gpu.data());
    for (int i = 0; i < 192; i++)
        ASSERT_EQ(gpu[i].TexID, (float)(i / 6)) << "vertex " << i;

    // Full slots: the 33rd quad submits the 32 first and takes slot 0.
    for (int i = 0; i < 32; i++)
        draw_texture(ids[i], vec2{10.0f + i, 10.0f}, vec2{1.0f, 1.0f}, kWhite);
    trace_begin();
    draw_texture(ids[32], vec2{5.0f, 5.0f}, vec2{1.0f, 1.0f}, kWhite);
    calls = trace_end();
    EXPECT_EQ(calls_named(calls, submission_calls), expected);
    ASSERT_EQ(b->vertex_count, 6u);
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(b->data)->slot_textures[0], ids[32]);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pending(b)[i].TexID, 0.0f);
}

// Quads share the slot of their texture: 1,000 quads of one texture or of
// 16 submit only when the vertex space is full, every 416 quads.
TEST_F(TexturedQuads, QuadsOfFewTexturesSubmitOnlyWhenTheVertexSpaceIsFull)
{
    ASSERT_EQ(max_textures, 32);
    const std::vector<uint32_t> ids = solid_textures(16);
    struct Case {
        const char* name;
        int textures;
        bool runs; // in runs of 7 quads of one texture, or changing every quad
    };
    const Case cases[] = {
        {"one texture", 1, false},
        {"16 textures in turn", 16, false},
        {"16 textures in runs", 16, true},
    };
    RenderBatch* b = texture_quad_batch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flush();
        trace_begin();
        for (int i = 0; i < 1000; i++) {
            const int t = (c.runs ? i / 7 : i) % c.textures;
            draw_texture(ids[(size_t)t], vec2{10.0f + (float)(i % 700), 10.0f + (float)(i / 7)},
                         vec2{4.0f, 4.0f}, kWhite);
        }
        flush();
        EXPECT_EQ(calls_named(trace_end(), {"glDrawArrays"}),
                  (std::vector<std::string>{draw(2496), draw(2496), draw(1008)}));
        EXPECT_EQ(b->last_frame.draw_calls, 3u);
        EXPECT_EQ(b->last_frame.total_verts, 6000u);
    }
}

// 33 textures, each drawn three times in a row, then all once again, every
// quad in a cell of its own: each shows its own texture at every pixel,
// over the three submissions that 33 slots need.
TEST_F(TexturedQuads, EveryQuadShowsItsTextureWhenSlotsAreSharedAndRunOut)
{
    ASSERT_EQ(max_textures, 32);
    const std::vector<uint32_t> ids = solid_textures(33);
    std::vector<int> order;
    for (int t = 0; t < 33; t++)
        order.insert(order.end(), {t, t, t});
    for (int t = 0; t < 33; t++)
        order.push_back(t);
    // 12 x 11 cells of 66 x 54 pixels, quads of 60 x 48 in them.
    trace_begin();
    for (size_t k = 0; k < order.size(); k++)
        draw_texture(ids[(size_t)order[k]],
                     vec2{33.0f + 66.0f * (float)(k % 12), 27.0f + 54.0f * (float)(k / 12)},
                     vec2{60.0f, 48.0f}, kWhite);
    flush();
    // 32 textures, three times each; then the 33rd three times and 31 more;
    // then the last two.
    EXPECT_EQ(calls_named(trace_end(), {"glDrawArrays"}),
              (std::vector<std::string>{draw(576), draw(204), draw(12)}));
    const Screen screen = read_screen();
    for (size_t k = 0; k < order.size(); k++) {
        SCOPED_TRACE("quad " + std::to_string(k) + ", texture " + std::to_string(order[k]));
        const int x0 = 3 + 66 * (int)(k % 12), y0 = 3 + 54 * (int)(k / 12);
        EXPECT_EQ(count_not(screen, x0, y0, x0 + 60, y0 + 48, slot_color(order[k])), 0);
    }
}

TEST_F(TexturedQuads, SixteenUnitsSubmitEverySixteenTextures)
{
    report_limits(0, 16);
    capture_stdout([] { setup_textures(); });
    ASSERT_EQ(max_textures, 16);
    const std::vector<uint32_t> ids = solid_textures(40);
    trace_begin();
    for (int i = 0; i < 40; i++)
        draw_texture(ids[i], vec2{10.0f, 10.0f}, vec2{2.0f, 2.0f}, kWhite);
    std::vector<std::string> calls = trace_end();
    // Each early submission binds the 16 slots it draws; the 8 pending
    // quads are bound by the next one.
    std::vector<std::string> expected;
    for (int i : {16, 32}) {
        for (int j = i - 16; j < i; j++)
            expected.push_back(bind(j % 16, ids[(size_t)j]));
        expected.push_back(draw(96));
    }
    EXPECT_EQ(calls_named(calls, {"glBindTextureUnit", "glDrawArrays"}), expected);
    EXPECT_EQ(texture_quad_batch->vertex_count, 48u);
    EXPECT_EQ(pending(texture_quad_batch)[47].TexID, 7.0f);
}

// A batch made before setup_textures has its slots: quads of one texture
// share slot 0 and submit only when the vertex space is full.
TEST_F(Images, BatchMadeBeforeSetupSubmitsAtTheVertexLimit)
{
    ASSERT_EQ(max_textures, 0);
    RenderBatch* b = nullptr;
    capture_stdout([&] { b = create_texture_quad_batch(); });
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(texture_quad_batch, nullptr);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(max_textures, units < 32 ? units : 32);
    std::string out;
    const uint32_t tex = load_logged(dir.file("none.png"), &out);
    const mat4 transform = mat4Multiply(mat4Scale(4, 4, 1), mat4Translate(20, 20, 0));
    trace_begin();
    for (int i = 0; i < 417; i++)
        batch_draw_texture(b, tex, transform, kWhite);
    std::vector<std::string> calls = trace_end();
    EXPECT_EQ(calls_named(calls, {"glDrawArrays", "glBindTextureUnit"}),
              (std::vector<std::string>{bind(0, tex), draw(2496)}));
    ASSERT_EQ(b->vertex_count, 6u);
    EXPECT_EQ(pending(b)[5].TexID, 0.0f);
    EXPECT_EQ(static_cast<TextureQuadBatchData*>(b->data)->texture_index, 1.0f);
    EXPECT_EQ(b->stats.draw_calls, 1u);
    EXPECT_EQ(b->stats.total_verts, 2496u);
}

// Different textures in one draw call: each quad shows its own.
TEST_F(TexturedQuads, EachQuadOfOneDrawCallSamplesItsOwnTexture)
{
    ASSERT_EQ(max_textures, 32);
    const std::vector<uint32_t> ids = solid_textures(32);
    trace_begin();
    for (int i = 0; i < 32; i++)
        draw_texture(ids[i], vec2{50.0f + (i % 8) * 100.0f, 60.0f + (i / 8) * 120.0f},
                     vec2{80.0f, 100.0f}, kWhite);
    flush();
    std::vector<std::string> draws = calls_named(trace_end(), {"glDrawArrays"});
    EXPECT_EQ(draws, (std::vector<std::string>{draw(192)}));

    for (int i = 0; i < 32; i++) {
        const int cx = 50 + (i % 8) * 100;
        const int cy = 60 + (i / 8) * 120;
        const Rgba want = slot_color(i);
        for (const auto& p :
             {std::pair{cx, cy}, std::pair{cx - 39, cy - 49}, std::pair{cx + 39, cy + 49}}) {
            const Rgba got = read_pixel(p.first, p.second);
            EXPECT_TRUE(near_rgb(got, want, 0))
                << "quad " << i << " at " << p.first << ", " << p.second << ": " << rgba_text(got)
                << ", want " << rgba_text(want);
        }
    }
}

// Texture units belong to the context: a batch filled after another in the
// same frame must not leave its textures on the units the first one draws,
// and each batch's slots hold its own textures.
TEST_F(TexturedQuads, BatchesFilledInOneFrameEachDrawWithTheirOwnTextures)
{
    const Rgba red{255, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const uint32_t red_texture = texture_of(solid(2, 2, red, red), "red");
    const uint32_t green_texture = texture_of(solid(2, 2, green, green), "green");
    const uint32_t blue_texture = texture_of(solid(2, 2, blue, blue), "blue");
    RenderBatch* second = nullptr;
    capture_stdout([&] { second = create_texture_quad_batch(); });
    // Slot 1 holds blue in the first batch and red in the second.
    struct Quad {
        RenderBatch* batch;
        uint32_t texture;
        Rgba shown;
    };
    const Quad quads[] = {
        {texture_quad_batch, red_texture, red},   {second, green_texture, green},
        {texture_quad_batch, blue_texture, blue}, {second, red_texture, red},
        {texture_quad_batch, red_texture, red},   {second, green_texture, green},
        {texture_quad_batch, blue_texture, blue}, {second, red_texture, red},
    };
    for (int i = 0; i < 8; i++)
        batch_draw_texture(
            quads[i].batch, quads[i].texture,
            mat4Multiply(mat4Scale(80, 80, 1), mat4Translate(50.0f + 100.0f * (float)i, 300, 0)),
            kWhite);
    flush();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(read_pixel(50 + 100 * i, 300), quads[i].shown) << "quad " << i;
}

// Three batches take 100 quads in turn, each with a texture of its own
// colour, so every batch is also submitted early while the others hold
// quads bound to the same units.
TEST_F(TexturedQuads, ThreeBatchesInterleavedQuadByQuadKeepEveryQuadsTexture)
{
    ASSERT_EQ(max_textures, 32);
    auto color_of = [](int i) {
        return Rgba{(uint8_t)(2 * i), (uint8_t)(255 - i), (uint8_t)((i * 53) & 255), 255};
    };
    std::vector<uint32_t> ids;
    for (int i = 0; i < 100; i++)
        ids.push_back(
            texture_of(solid(2, 2, color_of(i), color_of(i)), "interleaved" + std::to_string(i)));
    RenderBatch* batch_of[3] = {texture_quad_batch, nullptr, nullptr};
    capture_stdout([&] {
        batch_of[1] = create_texture_quad_batch();
        batch_of[2] = create_texture_quad_batch();
    });
    // A 10 x 10 grid of 70 x 50 quads in cells of 80 x 60.
    trace_begin();
    for (int i = 0; i < 100; i++) {
        const mat4 transform = mat4Multiply(
            mat4Scale(70, 50, 1), mat4Translate(40.0f + (i % 10) * 80, 30.0f + (i / 10) * 60, 0));
        batch_draw_texture(batch_of[i % 3], ids[i], transform, kWhite);
    }
    flush();
    const std::vector<std::string> draws = calls_named(trace_end(), {"glDrawArrays"});
    // 34, 33 and 33 quads: one early submission of 32 each, then the rest.
    EXPECT_EQ(draws, (std::vector<std::string>{draw(192), draw(192), draw(192), draw(12), draw(6),
                                               draw(6)}));
    for (int i = 0; i < 100; i++) {
        const Rgba got = read_pixel(40 + (i % 10) * 80, 30 + (i / 10) * 60);
        EXPECT_EQ(got, color_of(i)) << "quad " << i << ": " << rgba_text(got);
    }
}

// One frame of the demo: camera upload, clear, 32 quads of one texture,
// flush. The submission binds the cat to unit 0 and draws once with the
// plain sampler. The clear is the test's own call and is not recorded.
TEST_F(TexturedQuads, DemoFrameBindsTheCatToUnit0ThenUploadsAndDrawsOnce)
{
    ASSERT_EQ(max_textures, 32);
    std::string out;
    const uint32_t cat = load_logged("assets/cat.png", &out);
    UniformBuffer* buffer = create_uniform_buffer(sizeof(CameraMatrices));
    const RenderBatch* b = texture_quad_batch;
    for (int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame);
        trace_begin();
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 32; i++) {
            const float x = (float)(rand() % 600);
            const float y = (float)(rand() % 600);
            draw_texture(cat, vec2{x, y}, vec2{500.0f, 500.0f}, kWhite);
        }
        flush();
        const std::vector<std::string> calls = trace_end();
        std::vector<std::string> expected = {
            "glNamedBufferSubData(" + std::to_string(buffer->ubo) + ", 0, 128, " +
                trace_ptr(camera->m) + ")",
            "glUseProgram(" +
                std::to_string(static_cast<TextureQuadBatchData*>(b->data)->programs[0]) + ")",
            bind(0, cat),
            "glNamedBufferSubData(" + std::to_string(b->vbo) + ", 0, 7680, " +
                trace_ptr(b->vertices) + ")",
            "glBindVertexArray(" + std::to_string(b->vao) + ")",
            draw(192),
            "glBindVertexArray(0)",
            "glUseProgram(0)",
        };
        EXPECT_EQ(calls, expected);
    }
}

// The file's first row lies at the top of the quad in window coordinates,
// the tint multiplies, and a negative height flips the image.
TEST_F(TexturedQuads, ImageShowsUprightAndTintedByMultiplying)
{
    const Rgba top{200, 100, 50, 255};
    const Rgba bottom{20, 40, 240, 255};
    const uint32_t tex = texture_of(solid(4, 8, top, bottom), "halves");
    struct Case {
        const char* name;
        float height;
        vec4 tint;
        Rgba up, down;
    };
    const Case cases[] = {
        {"white", 160.0f, kWhite, top, bottom},
        {"tinted", 160.0f, vec4{0.5f, 0.25f, 1.0f, 1.0f}, Rgba{100, 25, 50, 255},
         Rgba{10, 10, 240, 255}},
        {"flipped", -160.0f, kWhite, bottom, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_texture(tex, vec2{400.0f, 300.0f}, vec2{100.0f, c.height}, c.tint);
        flush();
        // Quad 350..449 x 220..379; rows of pure colour well away from the middle.
        for (int y : {221, 260}) {
            const Rgba got = read_pixel(400, y);
            EXPECT_TRUE(near_rgb(got, c.up, 1)) << y << ": " << rgba_text(got);
        }
        for (int y : {340, 378}) {
            const Rgba got = read_pixel(400, y);
            EXPECT_TRUE(near_rgb(got, c.down, 1)) << y << ": " << rgba_text(got);
        }
        EXPECT_TRUE(near_rgb(read_pixel(400, 218), Rgba{0, 0, 0, 255}, 0));
        EXPECT_TRUE(near_rgb(read_pixel(400, 381), Rgba{0, 0, 0, 255}, 0));
    }
}

TEST_F(TexturedQuads, FallbackDrawnLargeIsAHardEdgedCheckerboardBlackAtTopLeft)
{
    std::string out;
    const uint32_t tex = load_logged(dir.file("absent.png"), &out);
    draw_texture(tex, vec2{400.0f, 300.0f}, vec2{400.0f, 400.0f}, kWhite);
    flush();
    // Quad 200..599 x 100..499, split into four squares at x = 400, y = 300.
    struct Probe {
        int x, y;
        bool magenta;
    };
    const Probe probes[] = {
        {200, 100, false}, {399, 299, false}, {400, 299, true},  {599, 100, true},
        {399, 300, true},  {200, 499, true},  {400, 300, false}, {599, 499, false},
        {300, 200, false}, {500, 200, true},  {300, 400, true},  {500, 400, false},
    };
    for (const Probe& p : probes) {
        const Rgba got = read_pixel(p.x, p.y);
        const int m = p.magenta ? 255 : 0;
        EXPECT_TRUE(near_rgb(got, Rgba{(uint8_t)m, 0, (uint8_t)m, 255}, 0))
            << p.x << ", " << p.y << ": " << rgba_text(got);
    }
}

TEST(TexturedAssertion, DrawingBeforeSetupAbortsWithTheHint)
{
    const std::string expression = "texture_quad_batch != NULL && \"texture_quad_batch is null, "
                                   "was setup_textures() called?\"";
    for (const char* scenario : {"draw-texture-before-setup", "draw-texture-trans-before-setup"}) {
        SCOPED_TRACE(scenario);
        ProcessResult r = run_process({SCENARIO_PATH, scenario});
        expect_assertion_failure(r, expression, "draw_texture_trans");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// --- texture sizes, filters and regions --------------------------------------

namespace
{

// An RGBA image whose texel (x, y) is color(x, y).
template <typename F>
Png image(int width, int height, F color)
{
    Png png;
    png.width = width;
    png.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const Rgba c = color(x, y);
            for (uint16_t sample : {c.r, c.g, c.b, c.a})
                png.samples.push_back(sample);
        }
    return png;
}

// Four cells of 2x2 texels each, every texel its own colour.
Rgba sheet_color(int x, int y)
{
    return Rgba{(uint8_t)(40 + 50 * x), (uint8_t)(230 - 90 * y), (uint8_t)(20 + 30 * (x + y)), 255};
}

} // namespace

TEST_F(Images, TextureSizeIsTheLoadedImagesOrTheFallbacks)
{
    // A name the library did not make, below the ones it makes next.
    GLuint foreign = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &foreign);
    report_limits(64, 0);
    struct Case {
        const char* name;
        std::string bytes;
        float width, height;
    };
    const Rgba c{9, 9, 9, 255};
    const Case cases[] = {
        {"one", encode_png(pattern(1, 1, RGBA)), 1, 1},
        {"odd", encode_png(pattern(3, 5, RGB)), 3, 5},
        {"wide", encode_png(solid(64, 2, c, c)), 64, 2},
        {"text", "not an image", 2, 2},
        // The decoder has written 65 x 1 before the image is refused.
        {"too_wide", encode_png(solid(65, 1, c, c)), 2, 2},
    };
    std::vector<std::pair<uint32_t, const Case*>> loaded;
    for (const Case& k : cases) {
        std::string out;
        loaded.push_back({load_logged(write(std::string(k.name) + ".png", k.bytes), &out), &k});
    }
    std::string out;
    loaded.push_back({load_logged(dir.file("missing.png"), &out), nullptr});
    for (const auto& [name, k] : loaded) {
        SCOPED_TRACE(k != nullptr ? k->name : "missing");
        const vec2 size = texture_size(name);
        EXPECT_EQ(size.x, k != nullptr ? k->width : 2.0f);
        EXPECT_EQ(size.y, k != nullptr ? k->height : 2.0f);
        const TextureImage level = read_texture(name);
        EXPECT_EQ(size.x, (float)level.width);
        EXPECT_EQ(size.y, (float)level.height);
    }
    for (uint32_t never : {0u, foreign, loaded.back().first + 1, 0xFFFFFFFFu}) {
        EXPECT_EQ(texture_size(never).x, 0.0f) << never;
        EXPECT_EQ(texture_size(never).y, 0.0f) << never;
    }
}

// A 2x2 image on 64x64 pixels: four hard-edged blocks with nearest filtering,
// the bilinear blend of the four texels with linear filtering.
TEST_F(TexturedQuads, NearestShowsHardBlocksAndLinearAGradient)
{
    const uint32_t tex = texture_of(image(2, 2, sheet_color), "two_by_two");
    auto draw_at_origin = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        draw_texture(tex, vec2{400.0f, 300.0f}, vec2{64.0f, 64.0f}, kWhite);
        flush();
        return read_screen();
    };

    trace_begin();
    set_texture_filter(tex, TEXTURE_FILTER_NEAREST);
    EXPECT_EQ(trace_end(), (std::vector<std::string>{
                               "glTextureParameteri(" + std::to_string(tex) + ", 10241, 9728)",
                               "glTextureParameteri(" + std::to_string(tex) + ", 10240, 9728)",
                           }));
    Screen s = draw_at_origin();
    // Quad 368..431 x 268..331; the image's first row at the top.
    for (int ty = 0; ty < 2; ty++)
        for (int tx = 0; tx < 2; tx++) {
            SCOPED_TRACE("texel " + std::to_string(tx) + ", " + std::to_string(ty));
            const int x0 = 368 + 32 * tx;
            const int y0 = 268 + 32 * ty;
            EXPECT_EQ(count_not(s, x0, y0, x0 + 32, y0 + 32, sheet_color(tx, ty)), 0);
        }

    set_texture_filter(tex, TEXTURE_FILTER_LINEAR);
    EXPECT_EQ(read_texture_params(tex), kDecodedParams);
    s = draw_at_origin();
    // Texel centres at 16 and 48 pixels into the quad; clamped beyond them.
    auto weight = [](int p) { return std::clamp(((float)p + 0.5f) / 32.0f - 0.5f, 0.0f, 1.0f); };
    int wrong = 0;
    int distinct_greens = 0;
    int last_green = -1;
    for (int py = 0; py < 64; py++)
        for (int px = 0; px < 64; px++) {
            const float wx = weight(px);
            const float wy = weight(py);
            auto blend = [&](auto channel) {
                const float top =
                    (1 - wx) * channel(sheet_color(0, 0)) + wx * channel(sheet_color(1, 0));
                const float bottom =
                    (1 - wx) * channel(sheet_color(0, 1)) + wx * channel(sheet_color(1, 1));
                return (int)std::lround((1 - wy) * top + wy * bottom);
            };
            const int r = blend([](Rgba c) { return (float)c.r; });
            const int g = blend([](Rgba c) { return (float)c.g; });
            const int b = blend([](Rgba c) { return (float)c.b; });
            const Rgba got = s.at(368 + px, 268 + py);
            if (!near_rgb(got, Rgba{(uint8_t)r, (uint8_t)g, (uint8_t)b, 255}, 1) && wrong++ == 0)
                ADD_FAILURE() << "at " << px << ", " << py << ": " << rgba_text(got) << ", want ("
                              << r << ", " << g << ", " << b << ")";
            if (px == 20 && got.g != last_green) {
                distinct_greens++;
                last_green = got.g;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(distinct_greens, 20) << "a gradient down the middle column";
}

// A 4x4 sheet of 3x2-texel cells, each cell drawn on its own: every pixel of
// each quad is that cell's colour, nothing bleeds in from its neighbours, and
// nothing is drawn outside the quad.
TEST_F(TexturedQuads, SheetCellsDrawnOneByOneShowOnlyTheirCell)
{
    auto cell_color = [](int col, int row) {
        return Rgba{(uint8_t)(30 + 60 * col), (uint8_t)(250 - 60 * row),
                    (uint8_t)(((col + 4 * row) * 37) & 255), 255};
    };
    const uint32_t sheet =
        texture_of(image(12, 8, [&](int x, int y) { return cell_color(x / 3, y / 2); }), "sheet");
    const vec2 size = texture_size(sheet);
    ASSERT_EQ(size.x, 12.0f);
    ASSERT_EQ(size.y, 8.0f);
    set_texture_filter(sheet, TEXTURE_FILTER_NEAREST);
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++)
            draw_texture_region(sheet, vec4{3.0f * col, 2.0f * row, 3.0f, 2.0f},
                                vec2{100.0f + 60 * col, 100.0f + 50 * row}, vec2{36.0f, 24.0f},
                                kWhite);
    flush();
    const Screen s = read_screen();
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            SCOPED_TRACE("cell " + std::to_string(col) + ", " + std::to_string(row));
            // Quad 82..117 x 88..111 for cell (0, 0); one pixel of black around.
            const int x0 = 82 + 60 * col;
            const int y0 = 88 + 50 * row;
            EXPECT_EQ(count_not(s, x0, y0, x0 + 36, y0 + 24, cell_color(col, row)), 0);
            const Rgba black{0, 0, 0, 255};
            EXPECT_EQ(count_not(s, x0 - 1, y0 - 1, x0 + 37, y0, black), 0);
            EXPECT_EQ(count_not(s, x0 - 1, y0 + 24, x0 + 37, y0 + 25, black), 0);
            EXPECT_EQ(count_not(s, x0 - 1, y0, x0, y0 + 24, black), 0);
            EXPECT_EQ(count_not(s, x0 + 36, y0, x0 + 37, y0 + 24, black), 0);
        }
}

TEST_F(TexturedQuads, RegionTexcoordsFollowTheRegionInTexels)
{
    const uint32_t sheet = texture_of(pattern(12, 8, RGBA), "sheet");
    struct Case {
        const char* name;
        vec4 region;
        float u0, v0, u1, v1; // at the corners of texcoord 0 and 1
    };
    const Case cases[] = {
        {"cell", vec4{3, 2, 3, 2}, 0.25f, 0.25f, 0.5f, 0.5f},
        {"mirrored_x", vec4{3, 2, -3, 2}, 0.5f, 0.25f, 0.25f, 0.5f},
        {"mirrored_y", vec4{3, 2, 3, -2}, 0.25f, 0.5f, 0.5f, 0.25f},
        {"mirrored_both", vec4{3, 2, -3, -2}, 0.5f, 0.5f, 0.25f, 0.25f},
        {"last_column", vec4{11, 0, 1, 8}, 11.0f / 12.0f, 0.0f, 1.0f, 1.0f},
        {"beyond", vec4{-6, 4, 24, 8}, -0.5f, 0.5f, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flush();
        trace_begin();
        draw_texture_region(sheet, c.region, vec2{100.0f, 200.0f}, vec2{50.0f, 20.0f}, kWhite);
        // No GL call: the slot's texture is bound when the batch is submitted.
        EXPECT_EQ(trace_end(), (std::vector<std::string>{}));
        EXPECT_EQ(static_cast<TextureQuadBatchData*>(texture_quad_batch->data)->slot_textures[0],
                  sheet);
        ASSERT_EQ(texture_quad_batch->vertex_count, 6u);
        const TextureQuadVertex* v = pending(texture_quad_batch);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(v[i].TexCoord.x, texture_quad_texcoords[i].x == 0.0f ? c.u0 : c.u1) << i;
            EXPECT_EQ(v[i].TexCoord.y, texture_quad_texcoords[i].y == 0.0f ? c.v0 : c.v1) << i;
        }
    }
}

// The whole image as a region writes the very vertices of draw_texture, and
// so the same pixels: by centre and size, and by transform.
//
// The background is cleared to a colour that 8 bits hold exactly: Mesa's
// softpipe blends against a clear colour they do not hold in two ways.
// Cleared to (0.2, 0.3, 0.4), green reads back as 76 in every frame, yet a
// cleared pixel under an almost transparent black texel (alpha 3/255) comes
// out 75 (76 x 252/255) in the context's first frame and 76 (76.5 x
// 252/255, the unrounded 0.3) in every later one. With the cat the first
// frame differs from every later one in 4,899 pixels by one step of green,
// whether draw_texture or the region draws them; later frames all agree.
// One draw call before the first clear, even of no vertices, gives the
// first frame the later result; with blending off, or a clear colour of
// whole 8-bit steps, all frames agree. The result thus depends on whether a
// draw call ever preceded the clear, which neither GL state nor the
// framebuffer's contents show: softpipe breaks the GL's rule that the same
// command on the same state gives the same result. llvmpipe blends with 76
// in every frame.
TEST_F(TexturedQuads, WholeImageRegionIsExactlyDrawTexture)
{
    std::string out;
    struct Case {
        const char* name;
        uint32_t texture;
    };
    const Case textures[] = {
        {"cat", load_logged("assets/cat.png", &out)},
        {"odd", texture_of(pattern(3, 5, RGB), "odd")},
        {"wide", texture_of(pattern(7, 1, RGBA), "wide")},
        {"fallback", load_logged(dir.file("missing.png"), &out)},
    };
    const mat4 turned =
        mat4Multiply(mat4Multiply(mat4Scale(301.3f, -177.7f, 1.0f), mat4RotateZ(0.7f)),
                     mat4Translate(401.25f, 299.6f, 0.0f));
    const vec4 tint{0.9f, 0.6f, 1.0f, 0.8f};
    for (const Case& t : textures) {
        SCOPED_TRACE(t.name);
        const vec2 size = texture_size(t.texture);
        const vec4 whole{0.0f, 0.0f, size.x, size.y};
        for (bool by_transform : {false, true}) {
            SCOPED_TRACE(by_transform ? "by transform" : "by centre and size");
            std::vector<TextureQuadVertex> written[2];
            Screen shown[2];
            for (int region = 0; region < 2; region++) {
                glClearColor(51.0f / 255.0f, 77.0f / 255.0f, 102.0f / 255.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                if (by_transform && region)
                    draw_texture_region_trans(t.texture, whole, turned, tint);
                else if (by_transform)
                    draw_texture_trans(t.texture, turned, tint);
                else if (region)
                    draw_texture_region(t.texture, whole, vec2{333.3f, 250.7f},
                                        vec2{-411.5f, 377.25f}, tint);
                else
                    draw_texture(t.texture, vec2{333.3f, 250.7f}, vec2{-411.5f, 377.25f}, tint);
                written[region].assign(pending(texture_quad_batch),
                                       pending(texture_quad_batch) + 6);
                flush();
                shown[region] = read_screen();
            }
            EXPECT_EQ(
                std::memcmp(written[0].data(), written[1].data(), 6 * sizeof(TextureQuadVertex)),
                0);
            EXPECT_TRUE(shown[0].pixels == shown[1].pixels);
            // The pictures are not trivially equal: the texture is on them.
            EXPECT_NE(shown[0].at(333, 250), (Rgba{51, 77, 102, 255}));
        }
    }
}

// A negative width or height shows the same cell mirrored, not its neighbour.
TEST_F(TexturedQuads, NegativeRegionExtentsMirrorTheCell)
{
    const uint32_t sheet = texture_of(image(4, 2, sheet_color), "cells");
    set_texture_filter(sheet, TEXTURE_FILTER_NEAREST);
    struct Case {
        const char* name;
        float width, height;
        bool mirror_x, mirror_y;
    };
    const Case cases[] = {
        {"as_is", 2, 2, false, false},
        {"mirrored_x", -2, 2, true, false},
        {"mirrored_y", 2, -2, false, true},
        {"mirrored_both", -2, -2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        // The second cell, texels 2..3 x 0..1, on 40x40 pixels at 380..419 x 280..319.
        draw_texture_region(sheet, vec4{2, 0, c.width, c.height}, vec2{400.0f, 300.0f},
                            vec2{40.0f, 40.0f}, kWhite);
        flush();
        const Screen s = read_screen();
        for (int by = 0; by < 2; by++)
            for (int bx = 0; bx < 2; bx++) {
                const int tx = 2 + (c.mirror_x ? 1 - bx : bx);
                const int ty = c.mirror_y ? 1 - by : by;
                SCOPED_TRACE("block " + std::to_string(bx) + ", " + std::to_string(by));
                EXPECT_EQ(count_not(s, 380 + 20 * bx, 280 + 20 * by, 400 + 20 * bx, 300 + 20 * by,
                                    sheet_color(tx, ty)),
                          0);
            }
    }
}

// Regions take slots like draw_texture in the same batch: every cell of the
// sheet shares the sheet's slot, whichever call drew it.
TEST_F(TexturedQuads, RegionsShareSlotsAndSubmissionsWithDrawTexture)
{
    ASSERT_EQ(max_textures, 32) << "needs a GL with at least 32 texture units";
    const uint32_t sheet = texture_of(pattern(8, 8, RGBA), "sheet");
    const uint32_t other = texture_of(pattern(2, 2, RGB), "other");
    RenderBatch* b = texture_quad_batch;
    const mat4 transform = mat4Multiply(mat4Scale(10, 10, 1), mat4Translate(50, 50, 0));
    trace_begin();
    for (int i = 0; i < 33; i++) {
        const vec4 cell{(float)(i % 4) * 2, (float)(i / 4 % 4) * 2, 2, 2};
        if (i == 5)
            draw_texture(other, vec2{20, 20}, vec2{8, 8}, kWhite);
        else if (i % 2)
            draw_texture_region_trans(sheet, cell, transform, kWhite);
        else
            draw_texture_region(sheet, cell, vec2{10.0f + i, 10.0f}, vec2{4, 4}, kWhite);
    }
    flush_batch(b);
    std::vector<std::string> calls = trace_end();
    EXPECT_EQ(calls_named(calls, {"glBindTextureUnit", "glNamedBufferSubData", "glDrawArrays"}),
              (std::vector<std::string>{bind(0, sheet), bind(1, other),
                                        "glNamedBufferSubData(" + std::to_string(b->vbo) +
                                            ", 0, 7920, " + trace_ptr(b->vertices) + ")",
                                        draw(198)}));
    std::vector<TextureQuadVertex> gpu(198);
    glGetNamedBufferSubData(b->vbo, 0, 198 * sizeof(TextureQuadVertex), gpu.data());
    for (int i = 0; i < 198; i++)
        ASSERT_EQ(gpu[(size_t)i].TexID, i / 6 == 5 ? 1.0f : 0.0f) << "vertex " << i;
}

TEST(TexturedAssertion, RegionBeforeSetupAbortsWithTheHintAndABadFilterWithItsOwn)
{
    const std::string expression = "texture_quad_batch != NULL && \"texture_quad_batch is null, "
                                   "was setup_textures() called?\"";
    for (const char* scenario :
         {"draw-texture-region-before-setup", "draw-texture-region-trans-before-setup"}) {
        SCOPED_TRACE(scenario);
        ProcessResult r = run_process({SCENARIO_PATH, scenario});
        expect_assertion_failure(r, expression, "draw_texture_region_trans");
        EXPECT_EQ(r.out, "");
    }
    ProcessResult r = run_process({SCENARIO_PATH, "texture-filter-out-of-range"});
    expect_assertion_failure(
        r,
        "(filter == TEXTURE_FILTER_LINEAR || filter == TEXTURE_FILTER_NEAREST) "
        "&& \"filter is not a TextureFilter\"",
        "set_texture_filter");
}

// Batches go out in the order they were created: with the coloured batch
// made first, rectangles drawn after many textured tiles end up under the
// tiles of the frame's last textured submission, unless the tiles are
// flushed before them.
TEST_F(Images, ALaterLayerNeedsTheEarlierLayersBatchFlushedFirst)
{
    Window window = test_window();
    capture_stdout([] {
        setup_quads();
        setup_textures();
    });
    ASSERT_EQ(max_textures, 32);
    Camera* camera = create_camera(vec2{0.0f, 0.0f});
    update_camera(camera, window);
    set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
    const Rgba tile{40, 160, 60, 255};
    const uint32_t grass = [&] {
        std::string out;
        const uint32_t t =
            load_logged(write("grass.png", encode_png(solid(2, 2, tile, tile))), &out);
        return t;
    }();
    const Rgba ui{250, 200, 10, 255};
    for (bool flush_tiles : {false, true}) {
        SCOPED_TRACE(flush_tiles ? "tiles flushed first" : "not flushed");
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // 20 x 15 tiles of 40 pixels, twice: two submissions, the first of
        // 416 tiles, the second of 184.
        for (int i = 0; i < 600; i++)
            draw_texture(grass, vec2{20.0f + 40 * (i % 300 % 20), 20.0f + 40 * (i % 300 / 20)},
                         vec2{40.0f, 40.0f}, kWhite);
        if (flush_tiles)
            flush_batch(texture_quad_batch);
        // A bar across the top row and one across the bottom row.
        draw_quad(vec2{400.0f, 20.0f}, vec2{800.0f, 20.0f},
                  vec4{ui.r / 255.0f, ui.g / 255.0f, ui.b / 255.0f, 1});
        draw_quad(vec2{400.0f, 580.0f}, vec2{800.0f, 20.0f},
                  vec4{ui.r / 255.0f, ui.g / 255.0f, ui.b / 255.0f, 1});
        flush();
        // Tile 0 went out with the early submission, before the bars (its
        // second drawing too); tile 299's second drawing with the frame's
        // flush, after them unless flushed first.
        EXPECT_EQ(read_pixel(20, 20), ui);
        EXPECT_EQ(read_pixel(780, 580), flush_tiles ? ui : tile);
        EXPECT_EQ(read_pixel(20, 40), tile);
    }
}
