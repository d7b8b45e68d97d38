// Texture objects: loading from files and from memory (every PNG kind, the
// fallback and its reasons, the size limit, decoded pixels released) and the
// sizes the library records, for the textures it made and for those made
// with GL.
#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gl_trace.h"
#include "support.h"
#include "support_images.h"
#include "support_view.h"
#include <batch2d/textures.h>

namespace
{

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

// --- textures made with GL ------------------------------------------------------

namespace
{

TEST_F(View, TextureSizeAsksTheGlOnceForATextureItDidNotMake)
{
    const Texture sheet = gl_texture(4, 2, sheet_texels());
    trace_begin();
    const vec2 first = texture_size(sheet);
    const vec2 second = texture_size(sheet);
    const std::vector<std::string> calls = trace_end();
    EXPECT_EQ(first.x, 4.0f);
    EXPECT_EQ(first.y, 2.0f);
    EXPECT_EQ(second.x, 4.0f);
    EXPECT_EQ(second.y, 2.0f);
    EXPECT_EQ(calls_named(calls, {"glGetTextureLevelParameteriv"}).size(), 2u); // width, height
    EXPECT_EQ(calls_named(calls, {"glIsTexture"}).size(), 1u);

    // Its region draws its texels, not black.
    draw_texture_region(sheet, vec4{0.0f, 1.0f, 1.0f, 1.0f}, vec2{100.0f, 100.0f},
                        vec2{20.0f, 20.0f}, vec4{1, 1, 1, 1});
    flush();
    EXPECT_EQ(read_pixel(100, 100), kQuarter[2]);
}

TEST_F(View, TextureSizeOfANameThatIsNoTextureStaysZeroWithoutGlErrors)
{
    GLuint unbound = 0;
    glGenTextures(1, &unbound); // a name, not yet a texture object
    GLuint no_storage = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &no_storage);
    for (GLuint name : {0u, unbound, no_storage, no_storage + 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(name);
        for (int twice = 0; twice < 2; twice++) {
            const vec2 size = texture_size(name);
            EXPECT_EQ(size.x, 0.0f);
            EXPECT_EQ(size.y, 0.0f);
        }
    }
    // Storage given later is seen then.
    glTextureStorage2D(no_storage, 1, GL_RGBA8, 3, 5);
    EXPECT_EQ(texture_size(no_storage).x, 3.0f);
    EXPECT_EQ(texture_size(no_storage).y, 5.0f);
}

} // namespace
