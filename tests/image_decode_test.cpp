// The image decoder: only what the file holds (palettes shorter than their
// indices, CgBI files, inflated bytes the file never wrote) and memory within
// the decoding budget (the predicted peak, refusals before decoding, the
// largest image admitted, storage the GL cannot allocate).
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image_decode.h"
#include "support.h"
#include "support_images.h"
#include <batch2d/textures.h>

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
