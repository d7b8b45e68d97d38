// Atlases: many images packed into pages (no overlap, padding copied from
// the edges, a page opened only when none has room, nothing moved or
// uploaded twice), linear filtering without bleeding, images of up to 32
// pages in one submission, files decoded and refused as load_texture does
// them with one shared fallback, the pages' storage and filter, and set-up
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <batch2d/atlas.h>
#include <batch2d/camera.h>
#include "atlas_pages.h"
#include "gl_trace.h"
#include "support.h"
#include "support_images.h"
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

int clamp_to(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// width x height RGBA8 texels with `padding` texels around them, each a copy
// of the nearest edge texel: what a padded rectangle in a page must hold.
std::vector<uint8_t> padded(const std::vector<uint8_t>& texels, int width, int height, int padding)
{
    std::vector<uint8_t> out;
    for (int y = -padding; y < height + padding; y++)
        for (int x = -padding; x < width + padding; x++) {
            const size_t at = ((size_t)clamp_to(y, 0, height - 1) * (size_t)width +
                               (size_t)clamp_to(x, 0, width - 1)) *
                              4;
            out.insert(out.end(), texels.begin() + (long)at, texels.begin() + (long)at + 4);
        }
    return out;
}

// The w x h block of a page read back whose top-left texel is (x, y).
std::vector<uint8_t> block(const TextureImage& page, int x, int y, int w, int h)
{
    std::vector<uint8_t> out;
    for (int row = y; row < y + h; row++)
        for (int i = 0; i < w * 4; i++)
            out.push_back(
                page.pixels[((size_t)row * (size_t)page.width + (size_t)x) * 4 + (size_t)i]);
    return out;
}

std::vector<uint8_t> solid_texels(int w, int h, Rgba c)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < w * h; i++)
        out.insert(out.end(), {c.r, c.g, c.b, c.a});
    return out;
}

// A colour of its own for each of 64 images.
Rgba colour_of(int i)
{
    return Rgba{(uint8_t)(i * 4), (uint8_t)(255 - i * 3), (uint8_t)((i * 37) & 255), 255};
}

// The index of the atlas's page whose texture is `texture`; -1 for none.
int page_of(const Atlas* atlas, Texture texture)
{
    for (int i = 0; i < atlas_page_count(atlas); i++)
        if (atlas_page(atlas, i) == texture)
            return i;
    return -1;
}

// A window with the textured batch, a camera in window units on binding 0,
// a black screen, a scratch directory, and the lines of one atlas.
class Atlases : public TexturedImages
{
  protected:
    // create_atlas, checking its line and keeping its number for the lines
    // that follow.
    Atlas* make(int page_size, int padding)
    {
        Atlas* atlas = nullptr;
        const std::string out = capture_stdout([&] { atlas = create_atlas(page_size, padding); });
        number = number_after(out, "[Atlas ");
        EXPECT_EQ(out, "[Atlas " + std::to_string(number) + "] Created (pages of " +
                           size(page_size) + ", padding " + std::to_string(padding) + ")\n");
        EXPECT_EQ(atlas_page_count(atlas), 0);
        return atlas;
    }

    static std::string size(int side) { return std::to_string(side) + "x" + std::to_string(side); }

    std::string page_line(int page, Texture texture, int side) const
    {
        return "[Atlas " + std::to_string(number) + "] Page " + std::to_string(page) +
               " opened (texture " + std::to_string(texture) + ", " + size(side) + ")\n";
    }
    std::string added_line(const std::string& label, int w, int h, int channels, int page, int x,
                           int y) const
    {
        return "[Atlas " + std::to_string(number) + ", " + label + "] Added (" + std::to_string(w) +
               "x" + std::to_string(h) + ", " + std::to_string(channels) + " channels) to page " +
               std::to_string(page) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
               ")\n";
    }
    std::string failed_line(const std::string& label, const std::string& reason) const
    {
        return "[Atlas " + std::to_string(number) + ", " + label +
               "] Failed to load image data: " + reason + "\n";
    }

    int number = 0;
};

// --- packing -----------------------------------------------------------------

// Texel (x, y) of image i of the packing table: it differs from the texels
// next to it, from the other images' and from a cleared page (alpha 200 up).
std::vector<uint8_t> packed_texels(int i, int w, int h)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            out.insert(out.end(), {(uint8_t)((x * 11 + i) & 255), (uint8_t)((y * 7 + i * 3) & 255),
                                   (uint8_t)(i & 255), (uint8_t)(200 + (i >> 8))});
    return out;
}

// 500 sizes from a seeded generator: mostly small, some wide, tall or
// large, and three that take a page's whole width or height with padding.
std::vector<std::pair<int, int>> packing_sizes(int page_size, int padding)
{
    std::mt19937 rng(20240611);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 500; i++) {
        const int kind = in(0, 9);
        if (kind < 7)
            sizes.push_back({in(1, 32), in(1, 32)});
        else if (kind == 7)
            sizes.push_back({in(64, 300), in(1, 16)});
        else if (kind == 8)
            sizes.push_back({in(1, 16), in(64, 300)});
        else
            sizes.push_back({in(100, 250), in(100, 250)});
    }
    const int whole = page_size - 2 * padding;
    sizes[150] = {whole, whole};
    sizes[300] = {whole, 3};
    sizes[450] = {2, whole};
    return sizes;
}

// A page as a skyline packer sees it: per column, the row below the lowest
// rectangle placed over it. A rectangle has room in the page when some
// position has the rectangle's height left below the skyline.
struct Skyline {
    int side;
    std::vector<int> bottom;

    explicit Skyline(int s) : side(s), bottom((size_t)s, 0) {}

    bool has_room(int w, int h) const
    {
        for (int x = 0; x + w <= side; x++) {
            const int top = *std::max_element(bottom.begin() + x, bottom.begin() + x + w);
            if (top + h <= side)
                return true;
        }
        return false;
    }
    void add(int x, int y, int w, int h)
    {
        for (int c = x; c < x + w; c++)
            bottom[(size_t)c] = std::max(bottom[(size_t)c], y + h);
    }
};

} // namespace

// Every image keeps its own padded rectangle, reads back exactly (padding
// equal to the edge texels, the rest of each page transparent) after all
// the later pages opened, goes to a later page only when no earlier one has
// room, and is uploaded once: its rectangle and padding alone.
TEST_F(Atlases, FiveHundredImagesPackWithoutOverlapAndReadBackExactly)
{
    const int side = 512;
    const int pad = 2;
    Atlas* atlas = make(side, pad);
    const std::vector<std::pair<int, int>> sizes = packing_sizes(side, pad);
    struct Placed {
        int page, x, y, w, h;
        std::vector<uint8_t> texels;
    };
    std::vector<Placed> placed;
    std::vector<Skyline> skylines;
    std::vector<std::vector<int>> owners; // per page texel: the image whose padding holds it
    std::vector<std::string> uploads;     // each upload's call, up to its pointer
    trace_begin();
    for (int i = 0; i < (int)sizes.size(); i++) {
        const auto [w, h] = sizes[(size_t)i];
        const std::string label = "image " + std::to_string(i);
        SCOPED_TRACE(label + ", " + std::to_string(w) + "x" + std::to_string(h));
        const std::vector<uint8_t> texels = packed_texels(i, w, h);
        const int pages_before = atlas_page_count(atlas);
        AtlasImage image{};
        const std::string out = capture_stdout(
            [&] { image = atlas_add_pixels(atlas, texels.data(), w, h, label.c_str()); });
        const int page = page_of(atlas, image.texture);
        ASSERT_GE(page, 0);
        const int x = (int)image.region.x;
        const int y = (int)image.region.y;
        ASSERT_EQ(image.region.x, (float)x);
        ASSERT_EQ(image.region.y, (float)y);
        ASSERT_EQ(image.region.z, (float)w);
        ASSERT_EQ(image.region.w, (float)h);
        ASSERT_TRUE(x >= pad && y >= pad && x + w + pad <= side && y + h + pad <= side)
            << "at " << x << ", " << y;

        const bool opened = atlas_page_count(atlas) == pages_before + 1;
        ASSERT_TRUE(opened || atlas_page_count(atlas) == pages_before);
        if (opened) {
            EXPECT_EQ(page, pages_before) << "an image that opens a page goes into it";
            skylines.emplace_back(side);
            owners.emplace_back((size_t)side * side, -1);
        }
        for (int earlier = 0; earlier < page; earlier++)
            EXPECT_FALSE(skylines[(size_t)earlier].has_room(w + 2 * pad, h + 2 * pad))
                << "went to page " << page << " although page " << earlier << " had room";
        skylines[(size_t)page].add(x - pad, y - pad, w + 2 * pad, h + 2 * pad);
        int overlapping = 0;
        for (int py = y - pad; py < y + h + pad; py++)
            for (int px = x - pad; px < x + w + pad; px++) {
                int& owner = owners[(size_t)page][(size_t)py * side + px];
                if (owner != -1)
                    overlapping++;
                owner = i;
            }
        EXPECT_EQ(overlapping, 0) << "texels shared with earlier images, padding included";

        EXPECT_EQ(out, (opened ? page_line(page, image.texture, side) : "") +
                           added_line(label, w, h, 4, page, x, y));
        const std::string call = gl_call("glTextureSubImage2D", image.texture, 0, x - pad, y - pad,
                                         w + 2 * pad, h + 2 * pad, GL_RGBA, GL_UNSIGNED_BYTE);
        uploads.push_back(call.substr(0, call.size() - 1) + ", ");
        placed.push_back({page, x, y, w, h, texels});
    }
    const std::vector<std::string> calls = calls_named(trace_end(), {"glTextureSubImage2D"});
    ASSERT_EQ(calls.size(), uploads.size()) << "one upload per image";
    for (size_t i = 0; i < calls.size(); i++)
        EXPECT_EQ(calls[i].rfind(uploads[i], 0), 0u) << calls[i] << "\nwant " << uploads[i];
    // The table must fill pages for the rules above to mean anything.
    ASSERT_GE(atlas_page_count(atlas), 4);

    for (int page = 0; page < atlas_page_count(atlas); page++) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Texture texture = atlas_page(atlas, page);
        const TextureImage level = read_texture(texture);
        ASSERT_EQ(level.width, side);
        ASSERT_EQ(level.height, side);
        EXPECT_EQ(level.format, GL_RGBA8);
        EXPECT_EQ(texture_size(texture).x, (float)side);
        EXPECT_EQ(texture_size(texture).y, (float)side);
        int wrong = 0;
        for (int ty = 0; ty < side; ty++)
            for (int tx = 0; tx < side; tx++) {
                const int owner = owners[(size_t)page][(size_t)ty * side + tx];
                uint8_t want[4] = {0, 0, 0, 0};
                if (owner >= 0) {
                    const Placed& p = placed[(size_t)owner];
                    const std::vector<uint8_t>& one = p.texels;
                    const size_t at = ((size_t)clamp_to(ty - p.y, 0, p.h - 1) * p.w +
                                       (size_t)clamp_to(tx - p.x, 0, p.w - 1)) *
                                      4;
                    std::copy(one.begin() + (long)at, one.begin() + (long)at + 4, want);
                }
                const uint8_t* got = &level.pixels[((size_t)ty * side + tx) * 4];
                if (!std::equal(want, want + 4, got)) {
                    if (wrong++ == 0)
                        ADD_FAILURE()
                            << "texel " << tx << ", " << ty << " of image " << owner << ": "
                            << rgba_text(Rgba{got[0], got[1], got[2], got[3]}) << ", want "
                            << rgba_text(Rgba{want[0], want[1], want[2], want[3]});
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// --- filtering ---------------------------------------------------------------

// A red sprite in the middle of a 3 x 3 grid of sprites of other colours,
// all with green or blue, drawn 1.5 times its size between pixel centres
// and turned: with any padding every pixel is the sprite's red or the black
// screen. Without padding the same drawing does show its neighbours, so the
// fixture can see bleeding.
TEST_F(Atlases, LinearFilteringAtOneAndAHalfTimesShowsNoNeighbour)
{
    const Rgba red{255, 0, 0, 255};
    const Rgba others[8] = {{0, 255, 0, 255},   {0, 0, 255, 255},   {0, 255, 255, 255},
                            {255, 255, 0, 255}, {255, 0, 255, 255}, {255, 255, 255, 255},
                            {0, 128, 255, 255}, {128, 255, 0, 255}};
    struct Draw {
        const char* name;
        vec2 pos;
        float rotation;
    } draws[] = {
        {"1.5x", vec2{200.3f, 150.6f}, 0.0f},
        {"1.5x turned", vec2{300.45f, 150.2f}, 0.4f},
    };
    for (int pad : {0, 1, 2, 8}) {
        SCOPED_TRACE("padding " + std::to_string(pad));
        const int cell = 8 + 2 * pad;
        Atlas* atlas = make(3 * cell, pad);
        AtlasImage images[9];
        capture_stdout([&] {
            for (int k = 0; k < 9; k++) {
                const std::vector<uint8_t> texels =
                    solid_texels(8, 8, k == 4 ? red : others[k < 4 ? k : k - 1]);
                images[k] = atlas_add_pixels(atlas, texels.data(), 8, 8, "cell");
            }
        });
        // What the test relies on: the red sprite has a neighbour on each side.
        ASSERT_EQ(atlas_page_count(atlas), 1);
        ASSERT_EQ(images[4].region.x, (float)(cell + pad));
        ASSERT_EQ(images[4].region.y, (float)(cell + pad));
        for (const Draw& d : draws) {
            SCOPED_TRACE(d.name);
            glClear(GL_COLOR_BUFFER_BIT);
            if (d.rotation == 0.0f)
                draw_atlas_image(images[4], d.pos, vec2{12.0f, 12.0f}, kWhite);
            else
                draw_texture_ex(images[4].texture, images[4].region, d.pos, vec2{12.0f, 12.0f},
                                d.rotation, vec2{6.0f, 6.0f}, kWhite);
            flush();
            const Region around = read_region((int)d.pos.x - 15, (int)d.pos.y - 15, 30, 30);
            const Rgba black{0, 0, 0, 255};
            int sprite = 0;
            int neighbour = 0;
            int other = 0; // neither the sprite's red nor the black screen
            for (const Rgba& p : around.pixels) {
                sprite += p == red ? 1 : 0;
                neighbour += p.g != 0 || p.b != 0 ? 1 : 0;
                other += p != red && p != black ? 1 : 0;
            }
            EXPECT_GE(sprite + other, 120) << "the sprite covers about 144 pixels";
            if (pad == 0) {
                EXPECT_GT(neighbour, 0) << "without padding the neighbours show";
            } else {
                EXPECT_EQ(neighbour, 0);
                EXPECT_EQ(other, 0) << "the padding holds the sprite's own red";
            }
        }
    }
}

// --- submissions -------------------------------------------------------------

// Images of one page take one slot and draw with the plain program; images
// of 32 pages still go out in one submission, a 33rd page opens a second.
// Each image shows its own colour where it was drawn.
TEST_F(Atlases, ImagesOfUpTo32PagesDrawInOneSubmission)
{
    ASSERT_EQ(max_textures, 32);
    const auto* data = static_cast<const TextureQuadBatchData*>(texture_quad_batch->data);
    struct Case {
        const char* name;
        int page_size, padding, side, images, pages;
    } cases[] = {
        {"64 images of one page", 256, 1, 16, 64, 1},
        {"32 pages", 8, 0, 8, 32, 32},
        {"33 pages", 8, 0, 8, 33, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Atlas* atlas = make(c.page_size, c.padding);
        std::vector<AtlasImage> images;
        capture_stdout([&] {
            for (int i = 0; i < c.images; i++) {
                const std::vector<uint8_t> texels = solid_texels(c.side, c.side, colour_of(i));
                images.push_back(atlas_add_pixels(atlas, texels.data(), c.side, c.side, "solid"));
            }
        });
        ASSERT_EQ(atlas_page_count(atlas), c.pages);
        auto centre = [](int i) {
            return vec2{20.0f + (float)(i % 16) * 40, 20.0f + (i / 16) * 40.0f};
        };

        glClear(GL_COLOR_BUFFER_BIT);
        trace_begin();
        for (int i = 0; i < c.images; i++)
            draw_atlas_image(images[(size_t)i], centre(i), vec2{32.0f, 32.0f}, kWhite);
        flush();
        const std::vector<std::string> calls =
            calls_named(trace_end(), {"glUseProgram", "glBindTextureUnit", "glDrawArrays"});
        std::vector<std::string> expected;
        for (int first = 0; first < c.pages; first += 32) {
            const int pages = std::min(32, c.pages - first);
            // Every tint is white: the programs without the multiply.
            expected.push_back(gl_call("glUseProgram", data->programs[pages == 1 ? 2 : 3]));
            for (int slot = 0; slot < pages; slot++)
                expected.push_back(
                    gl_call("glBindTextureUnit", slot, atlas_page(atlas, first + slot)));
            int quads = 0;
            for (const AtlasImage& image : images) {
                const int page = page_of(atlas, image.texture);
                quads += page >= first && page < first + pages ? 1 : 0;
            }
            expected.push_back(gl_call("glDrawArrays", GL_TRIANGLES, 0, quads * 6));
            expected.push_back(gl_call("glUseProgram", 0));
        }
        EXPECT_EQ(calls, expected);
        for (int i = 0; i < c.images; i++) {
            const vec2 at = centre(i);
            EXPECT_EQ(read_pixel((int)at.x, (int)at.y), colour_of(i)) << "image " << i;
        }
    }
}

// --- decoding and failures ---------------------------------------------------

// A file decodes to the texels load_texture gives it. Every image that
// cannot be had, by file or by pixels, prints one line with load_texture's
// reason where it has one (the same decoder and budget) and gets the one
// fallback of the atlas, placed with its padding in a page opened for it at
// the first failure.
TEST_F(Atlases, FilesDecodeAsLoadTextureDoesAndFailuresShareOneFallback)
{
    Atlas* atlas = make(32, 1);
    const std::string fits = write("fits.png", encode_png(pattern(30, 30, RGB)));
    AtlasImage image{};
    std::string out = capture_stdout([&] { image = atlas_add_image(atlas, fits.c_str()); });
    ASSERT_EQ(atlas_page_count(atlas), 1);
    EXPECT_EQ(out, page_line(0, atlas_page(atlas, 0), 32) + added_line(fits, 30, 30, 3, 0, 1, 1));
    std::string ignored;
    const TextureImage loaded = read_texture(load_logged(fits, &ignored));
    EXPECT_EQ(block(read_texture(atlas_page(atlas, 0)), 0, 0, 32, 32),
              padded(loaded.pixels, 30, 30, 1));

    const std::string cat = encode_png(pattern(12, 9, RGBA));
    Png huge;
    huge.width = 10000;
    huge.height = 10000;
    huge.color = RGBA;
    const std::string empty_zlib("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    const std::vector<uint8_t> texel = {9, 8, 7, 6};
    const std::vector<uint8_t> column = solid_texels(1, 31, Rgba{1, 2, 3, 4});
    struct Case {
        const char* name;
        bool from_file;
        std::string path;      // from_file: the file (empty: a null path)
        const uint8_t* pixels; // otherwise: the pixels,
        int width, height;     // their size
        const char* label;     // and label
        std::string reason;
        bool texture_fails; // load_texture refuses the file too
    } cases[] = {
        {"missing file", true, dir.file("missing.png"), nullptr, 0, 0, nullptr,
         "Unable to open file", true},
        {"directory", true, dir.path.string(), nullptr, 0, 0, nullptr, "Not a regular file", true},
        {"text", true, write("text.png", "text"), nullptr, 0, 0, nullptr,
         "Image not of any known type, or corrupt", true},
        {"JPEG", true, write("photo.jpg", std::string("\xFF\xD8\xFF\xE0 and more", 14)), nullptr, 0,
         0, nullptr, "Only PNG images are decoded (the file is JPEG)", true},
        {"truncated", true, write("half.png", cat.substr(0, cat.size() / 2)), nullptr, 0, 0,
         nullptr, "Corrupt PNG: a chunk runs past the end of the file (truncated?)", true},
        {"over the decoding budget", true, write("huge.png", png_file(huge, empty_zlib)), nullptr,
         0, 0, nullptr, "Image too large to decode (over the 512 MiB decoding budget)", true},
        {"wider than a page", true, write("wide.png", encode_png(pattern(31, 4, RGB))), nullptr, 0,
         0, nullptr, "Image of 31x4 does not fit in pages of 32x32 with padding 1", false},
        {"null path", true, "", nullptr, 0, 0, nullptr, "No path (null pointer)", false},
        {"null pixels", false, "", nullptr, 4, 4, "nothing", "No image data (null pointer)", false},
        {"0 wide", false, "", texel.data(), 0, 5, "flat", "No image data (0x5 texels)", false},
        {"negative height", false, "", texel.data(), 3, -1, "upside", "No image data (3x-1 texels)",
         false},
        {"taller than a page", false, "", column.data(), 1, 31, "column",
         "Image of 1x31 does not fit in pages of 32x32 with padding 1", false},
        {"null label", false, "", nullptr, 1, 1, nullptr, "No image data (null pointer)", false},
        {"INT_MAX wide", false, "", texel.data(), INT_MAX, 1, "endless",
         "Image of 2147483647x1 does not fit in pages of 32x32 with padding 1", false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* path = c.path.empty() ? nullptr : c.path.c_str();
        out = capture_stdout([&] {
            image = c.from_file ? atlas_add_image(atlas, path)
                                : atlas_add_pixels(atlas, c.pixels, c.width, c.height, c.label);
        });
        const std::string label =
            c.from_file ? (path ? path : "(null)") : (c.label ? c.label : "(null)");
        // The fallback opens the second page at the first failure, then stays.
        ASSERT_EQ(atlas_page_count(atlas), 2);
        EXPECT_EQ(out, (first ? page_line(1, atlas_page(atlas, 1), 32) : "") +
                           failed_line(label, c.reason));
        first = false;
        EXPECT_EQ(image.texture, atlas_page(atlas, 1));
        EXPECT_EQ(image.region.x, 1.0f);
        EXPECT_EQ(image.region.y, 1.0f);
        EXPECT_EQ(image.region.z, 2.0f);
        EXPECT_EQ(image.region.w, 2.0f);
        if (c.texture_fails) {
            std::string texture_out;
            const uint32_t name = load_logged(c.path, &texture_out);
            EXPECT_EQ(texture_out, texture_failure_line(name, c.path, c.reason));
        }
    }
    const TextureImage page = read_texture(atlas_page(atlas, 1));
    std::vector<uint8_t> want = padded(kFallbackPixels, 2, 2, 1);
    EXPECT_EQ(block(page, 0, 0, 4, 4), want);
    // The rest of the page is as cleared: transparent.
    std::vector<uint8_t> rest = page.pixels;
    for (int y = 0; y < 4; y++)
        std::fill_n(rest.begin() + (long)y * 32 * 4, 16, 0);
    EXPECT_EQ(rest, std::vector<uint8_t>(32 * 32 * 4, 0));
}

// --- pages -------------------------------------------------------------------

// Pages clamp and filter linearly like loaded images, with one level;
// set_atlas_filter sets every open page and the pages opened later.
TEST_F(Atlases, PagesTakeTheAtlasFilterThoseOpenedLaterToo)
{
    Atlas* atlas = make(16, 0);
    const std::vector<uint8_t> whole = solid_texels(16, 16, Rgba{10, 20, 30, 40});
    const TextureParams nearest{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, 1};
    struct Step {
        const char* name;
        int set; // -1: add a page-filling image; else the filter to set
        std::vector<TextureParams> pages;
    } steps[] = {
        {"first page", -1, {kDecodedParams}},
        {"nearest", TEXTURE_FILTER_NEAREST, {nearest}},
        {"a page opened after", -1, {nearest, nearest}},
        {"linear", TEXTURE_FILTER_LINEAR, {kDecodedParams, kDecodedParams}},
        {"and after that", -1, {kDecodedParams, kDecodedParams, kDecodedParams}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.set < 0)
            capture_stdout([&] { atlas_add_pixels(atlas, whole.data(), 16, 16, "whole"); });
        else
            set_atlas_filter(atlas, (TextureFilter)s.set);
        ASSERT_EQ(atlas_page_count(atlas), (int)s.pages.size());
        for (int i = 0; i < atlas_page_count(atlas); i++)
            EXPECT_EQ(read_texture_params(atlas_page(atlas, i)), s.pages[(size_t)i])
                << "page " << i;
    }
}

// Pages of another texel format, as a font's coverage pages are: one byte
// a texel, so the padded rows of 5 bytes need an unpack alignment of 1, and
// a limit of two pages, after which a rectangle finds no room.
TEST(AtlasPages, SingleChannelPagesPadOddRowsAndStopAtTheirLimit)
{
    test_window();
    // Static: pages live until the process ends, as every library record does.
    static AtlasPages pages =
        atlas_pages_make(AtlasPageFormat{GL_R8, GL_RED, 1}, 8, 1, 2, GL_NEAREST);
    struct Step {
        int w, h;
        AtlasPlaceStatus status;
        int page, x, y;
        bool opened;
    } steps[] = {
        // 5x4 with their padding: two to a page, one above the other.
        {3, 2, ATLAS_PLACED, 0, 1, 1, true},        {3, 2, ATLAS_PLACED, 0, 1, 5, false},
        {3, 2, ATLAS_PLACED, 1, 1, 1, true},        {3, 2, ATLAS_PLACED, 1, 1, 5, false},
        {3, 2, ATLAS_OUT_OF_PAGES, 0, 0, 0, false}, {7, 1, ATLAS_TOO_LARGE, 0, 0, 0, false},
    };
    std::vector<std::vector<uint8_t>> expected(2, std::vector<uint8_t>(64, 0));
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n));
        std::vector<uint8_t> texels;
        for (int i = 0; i < s.w * s.h; i++)
            texels.push_back((uint8_t)(40 * n + 7 * i + 1));
        AtlasPlace place{-1, -1, -1, false};
        ASSERT_EQ(atlas_pages_place(&pages, s.w, s.h, &place), s.status);
        n++;
        if (s.status != ATLAS_PLACED)
            continue;
        EXPECT_EQ(place.page, s.page);
        EXPECT_EQ(place.x, s.x);
        EXPECT_EQ(place.y, s.y);
        EXPECT_EQ(place.opened, s.opened);
        atlas_pages_upload(&pages, &place, texels.data(), s.w, s.h);
        for (int y = -1; y <= s.h; y++)
            for (int x = -1; x <= s.w; x++)
                expected[(size_t)s.page][(size_t)(s.y + y) * 8 + (size_t)(s.x + x)] =
                    texels[(size_t)clamp_to(y, 0, s.h - 1) * s.w + (size_t)clamp_to(x, 0, s.w - 1)];
    }
    ASSERT_EQ(pages.pages.size, 2u);
    for (int page = 0; page < 2; page++) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Texture texture = atlas_pages_texture(&pages, page);
        const TextureImage level = read_texture(texture);
        EXPECT_EQ(level.format, GL_R8);
        std::vector<uint8_t> red;
        for (size_t i = 0; i < level.pixels.size(); i += 4)
            red.push_back(level.pixels[i]);
        EXPECT_EQ(red, expected[(size_t)page]);
        EXPECT_EQ(read_texture_params(texture),
                  (TextureParams{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, 1}));
    }
}

// --- set-up failures ---------------------------------------------------------

// Sizes and paddings an atlas cannot have end the process with one line and
// status 255; the limits themselves are accepted. Pages open only when an
// image needs one, so even GL_MAX_TEXTURE_SIZE costs nothing at creation.
TEST_F(Atlases, SizesAndPaddingsOutsideTheLimitsFailWithOneLineAndStatus255)
{
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    const std::string max = std::to_string(max_texture);
    const std::string too_large = std::to_string(max_texture + 1);
    struct Case {
        std::string size, padding, line;
        int status;
    } cases[] = {
        {"0", "0",
         "[Atlas] Cannot create pages of 0x0: padding 0 needs at least 2x2 for the fallback", 255},
        {"-5", "0",
         "[Atlas] Cannot create pages of -5x-5: padding 0 needs at least 2x2 for the fallback",
         255},
        {"1", "0",
         "[Atlas] Cannot create pages of 1x1: padding 0 needs at least 2x2 for the fallback", 255},
        {"5", "2",
         "[Atlas] Cannot create pages of 5x5: padding 2 needs at least 6x6 for the fallback", 255},
        {too_large, "0",
         "[Atlas] Cannot create pages of " + too_large + "x" + too_large +
             ": larger than GL_MAX_TEXTURE_SIZE (" + max + ")",
         255},
        {"16", "-1", "[Atlas] Cannot create an atlas with padding -1: padding runs from 0 to 8",
         255},
        {"64", "9", "[Atlas] Cannot create an atlas with padding 9: padding runs from 0 to 8", 255},
        {"2", "0", "[Atlas 1] Created (pages of 2x2, padding 0)", 0},
        {"18", "8", "[Atlas 1] Created (pages of 18x18, padding 8)", 0},
        {max, "8", "[Atlas 1] Created (pages of " + max + "x" + max + ", padding 8)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size + ", padding " + c.padding);
        const ProcessResult r = run_process({SCENARIO_PATH, "create-atlas", c.size, c.padding});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.line + "\n");
    }
}

// A page the GL cannot allocate ends the process with its line, as a render
// target's does; with room to spare the same page opens.
TEST_F(Atlases, APageTheGlCannotAllocateFailsWithOneLineAndStatus255)
{
    const ProcessResult tight = run_process({SCENARIO_PATH, "atlas-page-bounded", "4096", "8"});
    EXPECT_EQ(tight.status, 255) << tight.err;
    EXPECT_EQ(tight.out, "[Atlas 1] The GL could not allocate page 0's storage (4096x4096)\n");
    const ProcessResult roomy = run_process({SCENARIO_PATH, "atlas-page-bounded", "4096", "400"});
    EXPECT_EQ(roomy.status, 0) << roomy.err;
    EXPECT_EQ(split_lines(roomy.out).size(), 2u) << roomy.out;
    EXPECT_EQ(roomy.out.find("Failed"), std::string::npos) << roomy.out;
}

// Broken preconditions of the atlas calls fail an assertion naming the call.
TEST(AtlasAssertions, NullAtlasesEarlyCallsAndPagesOutOfRange)
{
    const std::string null_atlas = "(atlas) != NULL && \"atlas is null, was it made by "
                                   "create_atlas()?\"";
    const std::string range = "index >= 0 && (size_t)index < atlas->pages.pages.size && \"atlas "
                              "page index out of range\"";
    struct Case {
        std::vector<std::string> scenario;
        std::string expression, function;
    } cases[] = {
        {{"create-atlas-before-window"},
         "GLAD_GL_VERSION_1_0 && \"was create_window() called?\"",
         "create_atlas"},
        {{"atlas-call-null", "add-image"}, null_atlas, "atlas_add_image"},
        {{"atlas-call-null", "add-pixels"}, null_atlas, "atlas_add_pixels"},
        {{"atlas-call-null", "set-filter"}, null_atlas, "set_atlas_filter"},
        {{"atlas-call-null", "page-count"}, null_atlas, "atlas_page_count"},
        {{"atlas-call-null", "page"}, null_atlas, "atlas_page"},
        {{"atlas-page-out-of-range", "1"}, range, "atlas_page"},
        {{"atlas-page-out-of-range", "-1"}, range, "atlas_page"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {SCENARIO_PATH};
        argv.insert(argv.end(), c.scenario.begin(), c.scenario.end());
        SCOPED_TRACE(c.scenario.back());
        expect_assertion_failure(run_process(argv), c.expression, c.function);
    }
}
