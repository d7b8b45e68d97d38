// Text: the atlas against FreeType's own rendering of each glyph, what reaches
// the screen, layout and measuring, UTF-8 decoding, submissions, layering,
// and the box font for files that are not fonts.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/quad.h>
#include "support.h"
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

// Both the loader under test and ReferenceFace open these same files, so any difference in a glyph
// comes from the loading and drawing, not from two versions of a font.
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// --- FreeType's rendering, from a face of the test's own --------------------

struct Reference {
    // left runs from the pen to the bitmap's first column, and top runs from the baseline up to
    // its first row. left is negative when a glyph starts before its pen.
    int width = 0, height = 0, left = 0, top = 0;
    float advance = 0;
    std::vector<uint8_t> coverage; // rows from the top
};

// Owns the library and the face and releases both in its destructor. The tests keep it as a local
// and hand it on by reference, since a copy would release the same handles twice.
struct ReferenceFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ReferenceFace(const std::string& path, int pixel_height)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        // A width of 0 tells FreeType to use the height for both directions.
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_height), 0);
    }
    ~ReferenceFace()
    {
        // The face belongs to the library, so it has to go first.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    Reference glyph(uint32_t code_point) const
    {
        Reference r;
        // The load overwrites the face's single glyph slot, so everything needed from it is copied
        // into r before the next call. With FT_LOAD_RENDER the slot holds a finished bitmap, and
        // the check below makes sure it has one byte of coverage per pixel.
        EXPECT_EQ(FT_Load_Char(face, code_point, FT_LOAD_RENDER), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        EXPECT_EQ(b.pixel_mode, FT_PIXEL_MODE_GRAY);
        r.width = (int)b.width;
        r.height = (int)b.rows;
        r.left = face->glyph->bitmap_left;
        r.top = face->glyph->bitmap_top;
        // FreeType counts advances in 64ths of a pixel, so 640 becomes 10.
        r.advance = (float)(face->glyph->advance.x / 64);
        // Rows in the bitmap lie pitch bytes apart, which may be more than the width. Copying
        // pixel by pixel drops that padding, so coverage is indexed simply as y * width + x.
        for (int y = 0; y < r.height; y++)
            for (int x = 0; x < r.width; x++)
                r.coverage.push_back(b.buffer[y * b.pitch + x]);
        return r;
    }

    float kerning(uint32_t left, uint32_t right) const
    {
        // k starts at zero, so a pair for which FreeType gives nothing counts as unkerned. The
        // result is in 64ths of a pixel: -64 becomes -1.
        FT_Vector k{0, 0};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &k);
        return std::round((float)k.x / 64.0f);
    }

    // Dividing by a float keeps the fraction for the rounding; 1216 / 64 gives 19, while 1240 / 64
    // gives 19.375 and also rounds to 19.
    float line_height() const { return std::round(face->size->metrics.height / 64.0f); }
    float ascender() const { return std::round(face->size->metrics.ascender / 64.0f); }
};

// --- the screen --------------------------------------------------------------

int channel(float tint, float alpha, uint8_t coverage)
{
    // The expected value of one colour channel when the glyph is blended over black, where the
    // background adds nothing. With tint 0.5, alpha 1 and coverage 128 it is 64; with tint 0.8,
    // alpha 0.5 and full coverage it is 102.
    return (int)std::lround(255.0f * tint * alpha * (float)coverage / 255.0f);
}

// --- fixtures ------------------------------------------------------------------

// A window with the orthographic camera on binding 0 and a black screen;
// setup_text is left to the test unless it derives from Text.
class TextWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        camera = create_camera(vec2{0.0f, 0.0f});
        // The camera is updated from the window before camera->m goes into the uniform buffer,
        // because the projection depends on the window's size.
        update_camera(camera, window);
        set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
        clear();
    }

    static void clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Loading prints a line about its outcome, so it runs under capture_stdout. Tests that check
    // the line pass out; the others leave it null and the text is dropped.
    static Font* load(const std::string& path, int pixel_height, std::string* out = nullptr)
    {
        Font* font = nullptr;
        std::string printed = capture_stdout([&] { font = load_font(path.c_str(), pixel_height); });
        if (out != nullptr)
            *out = printed;
        return font;
    }

    // Checks that the glyph of code_point, drawn with its pen at pen_x on
    // the baseline `baseline`, shows FreeType's coverage times the tint, with
    // black around it.
    static void expect_glyph(const ReferenceFace& ref, uint32_t code_point, int pen_x, int baseline,
                             vec4 tint)
    {
        const Reference g = ref.glyph(code_point);
        const int gx = pen_x + g.left;
        // top counts upwards from the baseline while screen rows count downwards, hence the
        // subtraction: a baseline at 230 with a top of 23 starts the bitmap at row 207.
        const int gy = baseline - g.top;
        // The region reaches two pixels past the bitmap on each side, so ink that spills over or a
        // glyph shifted by a pixel shows up as a mismatch against black.
        const Region r = read_region(gx - 2, gy - 2, g.width + 4, g.height + 4);
        int wrong = 0;
        for (int y = r.y; y < r.y + r.height; y++)
            for (int x = r.x; x < r.x + r.width; x++) {
                // Coverage may be looked up just inside the bitmap; in the margin the index would
                // fall outside the vector or on another row.
                const bool inside = x >= gx && x < gx + g.width && y >= gy && y < gy + g.height;
                const uint8_t c =
                    inside ? g.coverage[(size_t)(y - gy) * g.width + (x - gx)] : (uint8_t)0;
                const Rgba got = r.at(x, y);
                const int want[3] = {channel(tint.x, tint.w, c), channel(tint.y, tint.w, c),
                                     channel(tint.z, tint.w, c)};
                // One step of difference is allowed per channel, since blending in the framebuffer
                // may round differently from channel().
                if (std::abs(got.r - want[0]) > 1 || std::abs(got.g - want[1]) > 1 ||
                    std::abs(got.b - want[2]) > 1) {
                    // Five pixels at most are reported for a glyph, but wrong goes on counting, so
                    // the final check gives the full extent.
                    if (++wrong <= 5)
                        ADD_FAILURE() << "U+" << std::hex << code_point << std::dec << " at " << x
                                      << ", " << y << ": " << rgba_text(got) << ", want " << want[0]
                                      << "," << want[1] << "," << want[2];
                }
            }
        EXPECT_EQ(wrong, 0) << "U+" << std::hex << code_point;
    }

    Window window = nullptr;
    Camera* camera = nullptr;
};

class Text : public TextWindow
{
  protected:
    void SetUp() override
    {
        // The window has to exist before setup_text, which creates GL objects and aborts without a
        // context.
        TextWindow::SetUp();
        capture_stdout([] { setup_text(); });
    }
};

// The glyph quads pending in the text batch: each quad's top-left position
// and texture coordinate.
struct Quad {
    // Equality is exact on the floats. Expected quads therefore have to be computed from the same
    // metrics and in whole-pixel steps, not approximated.
    float x, y, u, v;
    bool operator==(const Quad&) const = default;
};

std::vector<Quad> pending_quads()
{
    std::vector<Quad> quads;
    const TextVertex* v = (const TextVertex*)text_batch->vertices;
    // A glyph takes six vertices, two triangles, and the first of the six is its top-left corner.
    // Stepping by six therefore visits each glyph once, in drawing order.
    for (uint32_t i = 0; i < text_batch->vertex_count; i += 6)
        quads.push_back(Quad{v[i].Position.x, v[i].Position.y, v[i].TexCoord.x, v[i].TexCoord.y});
    return quads;
}

// Empties the text batch without drawing it. The count and the write pointer have to go back
// together; resetting one alone would leave new vertices at a place that the count does not
// describe.
void discard_pending()
{
    text_batch->vertex_count = 0;
    text_batch->vertex_ptr = text_batch->vertices;
}

} // namespace

// --- the atlas -----------------------------------------------------------------

TEST_F(TextWindow, AtlasHoldsFreeTypesRenderingOfEveryGlyphWithItsMetrics)
{
    // The sizes lie on either side of 25 pixels, below which FreeType scales kerning down, so the
    // table is compared in both ranges.
    for (int px : {16, 40}) {
        SCOPED_TRACE(px);
        std::string out;
        Font* font = load(kSans, px, &out);
        // A font that fell back would hold boxes in place of glyphs, so going on would bury the
        // cause under failures for each slot; the printed line gives the reason.
        ASSERT_FALSE(font->fallback) << out;
        EXPECT_EQ(out, "[Font " + std::to_string(font->atlas) + ", " + kSans +
                           "] Loaded successfully (191 glyphs, " +
                           std::to_string(font->metrics.atlas_width) + "x" +
                           std::to_string(font->metrics.atlas_height) + " atlas)\n");
        ReferenceFace ref(kSans, px);
        EXPECT_EQ(font->pixel_height, px);
        EXPECT_EQ(font->metrics.line_height, ref.line_height());
        EXPECT_EQ(font->metrics.ascender, ref.ascender());

        // These come from the GL texture itself, not from the font's record, so a mistake in the
        // upload or the sampling state is caught as well.
        GLint format = 0, w = 0, h = 0, min_filter = 0, mag_filter = 0;
        glGetTextureLevelParameteriv(font->atlas, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTextureLevelParameteriv(font->atlas, 0, GL_TEXTURE_WIDTH, &w);
        glGetTextureLevelParameteriv(font->atlas, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTextureParameteriv(font->atlas, GL_TEXTURE_MIN_FILTER, &min_filter);
        glGetTextureParameteriv(font->atlas, GL_TEXTURE_MAG_FILTER, &mag_filter);
        EXPECT_EQ(format, GL_R8);
        // Nearest filtering lets a glyph on the pixel grid show its texels unblended, which the
        // exact pixel comparisons in this file rest on.
        EXPECT_EQ(min_filter, GL_NEAREST);
        EXPECT_EQ(mag_filter, GL_NEAREST);
        ASSERT_EQ(w, font->metrics.atlas_width);
        ASSERT_EQ(h, font->metrics.atlas_height);
        std::vector<uint8_t> atlas((size_t)w * h);
        glGetTextureImage(font->atlas, 0, GL_RED, GL_UNSIGNED_BYTE, (GLsizei)atlas.size(),
                          atlas.data());

        // Slots below FONT_BOX_GLYPH each stand for a code point. The box slot has none and is
        // checked separately after the loop.
        for (int slot = 0; slot < FONT_BOX_GLYPH; slot++) {
            const uint32_t cp = font_slot_code_point(slot);
            SCOPED_TRACE(cp);
            const Reference r = ref.glyph(cp);
            const Glyph& g = font->metrics.glyphs[slot];
            // The sizes are asserted because the texel loop below walks the atlas by them and its
            // result is compared with the reference as a whole.
            ASSERT_EQ(g.width, r.width);
            ASSERT_EQ(g.height, r.height);
            EXPECT_EQ(g.bearing_x, r.left);
            EXPECT_EQ(g.bearing_y, r.top);
            EXPECT_EQ(g.advance, r.advance);
            // A blank glyph such as the space has an advance but no texels, so it has no rectangle
            // or texture coordinates to check.
            if (g.width == 0)
                continue;
            // Both bounds have to hold before the texels are read, or the index would run into the
            // next row or past the end of the vector.
            ASSERT_LE(g.x + g.width, w);
            ASSERT_LE(g.y + g.height, h);
            // Multiplying back has to land exactly on a texel edge. In an atlas 256 wide, a glyph
            // at x 12 has uv0.x 0.046875, and 0.046875 * 256 is 12 again; an offset would let
            // nearest sampling pick a neighbour.
            EXPECT_EQ(g.uv0.x * (float)w, (float)g.x);
            EXPECT_EQ(g.uv0.y * (float)h, (float)g.y);
            EXPECT_EQ(g.uv1.x * (float)w, (float)(g.x + g.width));
            EXPECT_EQ(g.uv1.y * (float)h, (float)(g.y + g.height));
            std::vector<uint8_t> texels;
            for (int y = 0; y < g.height; y++)
                for (int x = 0; x < g.width; x++)
                    texels.push_back(atlas[(size_t)(g.y + y) * w + g.x + x]);
            EXPECT_EQ(texels, r.coverage);
            // No other glyph's rectangle overlaps this one.
            for (int other = 0; other < slot; other++) {
                // Looking at earlier slots is enough, because overlap is mutual and so each pair
                // is compared once.
                const Glyph& o = font->metrics.glyphs[other];
                if (o.width == 0)
                    continue;
                // Two rectangles overlap when their ranges cross in both x and y. The comparisons
                // are strict, so glyphs may touch: one ending at x 20 and another starting at x 20
                // are fine.
                EXPECT_FALSE(o.x < g.x + g.width && g.x < o.x + o.width && o.y < g.y + g.height &&
                             g.y < o.y + o.height)
                    << "overlaps U+" << std::hex << font_slot_code_point(other);
            }
        }

        // Kerning: from FreeType, and negative for the classic pair.
        ASSERT_NE(font->metrics.kerning, nullptr);
        for (const char* pair : {"AV", "To", "LT", "Yo", "HH"}) {
            // The table is laid out by left glyph, then right: the row is the left slot times
            // FONT_GLYPHS and the column is the right slot. Swapping the two would give the
            // kerning of the reversed pair.
            const float k = font->metrics.kerning[font_glyph_slot((uint8_t)pair[0]) * FONT_GLYPHS +
                                                  font_glyph_slot((uint8_t)pair[1])];
            EXPECT_EQ(k, ref.kerning((uint8_t)pair[0], (uint8_t)pair[1])) << pair;
        }
        // The comparison above would also hold if both sides were zero for each pair. This makes
        // sure there is real kerning to compare.
        EXPECT_LT(font->metrics.kerning[font_glyph_slot('A') * FONT_GLYPHS + font_glyph_slot('V')],
                  0.0f);

        // The box: a hollow rectangle of full coverage.
        const Glyph& box = font->metrics.glyphs[FONT_BOX_GLYPH];
        // Three texels is the smallest size with a border on both sides and a hole between. At
        // width 3 the probes below fall on columns 0, 1 and 2, and 3 / 2 gives the middle one.
        ASSERT_GE(box.width, 3);
        ASSERT_GE(box.height, 3);
        // Takes coordinates relative to the box's own corner and finds the texel in the whole
        // atlas, whose rows are w bytes long.
        auto texel = [&](int x, int y) { return atlas[(size_t)(box.y + y) * w + box.x + x]; };
        EXPECT_EQ(texel(0, 0), 255);
        EXPECT_EQ(texel(box.width - 1, box.height - 1), 255);
        EXPECT_EQ(texel(box.width / 2, 0), 255);
        EXPECT_EQ(texel(0, box.height / 2), 255);
        EXPECT_EQ(texel(box.width / 2, box.height / 2), 0);
    }
}

// --- what reaches the screen ------------------------------------------------

TEST_F(Text, GlyphsOnThePixelGridShowFreeTypesCoverageTimesTheTint)
{
    Font* font = load(kSans, 32);
    ReferenceFace ref(kSans, 32);
    struct Case {
        const char* utf8;
        uint32_t code_point;
        vec4 tint;
    };
    // The code point is written out next to its bytes, so decoding is checked against a value that
    // the decoder did not produce. C3 A9, for example, carries the bits 3 and 0x29, and (3 << 6) |
    // 0x29 is 0xE9.
    const Case cases[] = {
        {"A", 'A', kWhite},
        {"g", 'g', vec4{1.0f, 0.5f, 0.25f, 1.0f}},
        {"\xC3\xA9", 0xE9, kWhite},                       // é
        {"\xC3\x9F", 0xDF, vec4{0.2f, 0.8f, 1.0f, 0.5f}}, // ß
        {"\xC3\x85", 0xC5, kWhite},                       // Å, above the cap height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // expect_glyph wants black around the glyph and blends its expected colours over black, so
        // the previous case has to be gone.
        clear();
        draw_text(font, c.utf8, vec2{100.0f, 200.0f}, c.tint);
        flush();
        // draw_text takes the top of the line, not the baseline. The baseline lies one ascender
        // lower, so the expected row is 200 plus the ascender, while the pen starts at x 100
        // unchanged.
        expect_glyph(ref, c.code_point, 100, 200 + (int)font->metrics.ascender, c.tint);
    }
}

// --- layout --------------------------------------------------------------------

TEST_F(Text, MeasureIsTheAdvancesWithKerningAndOneLineHeightPerLine)
{
    Font* font = load(kSans, 16);
    ReferenceFace ref(kSans, 16);
    for (const char* s : {"Hello", "AV", "AVAWAY", "Wave\nTo AVA", "", "a\n", " x ", "\n\n"}) {
        SCOPED_TRACE(s);
        // The expected size is built up independently from FreeType's own numbers: pen follows the
        // current line and width keeps the widest line so far.
        float width = 0, pen = 0;
        // The count starts at one, so an empty string is one line high and \"\\n\\n\" is three.
        int lines = 1;
        char previous = 0;
        for (const char* p = s; *p; p++) {
            // A newline closes the line and clears previous, so no kerning is taken between the
            // last glyph of one line and the first of the next.
            if (*p == '\n') {
                width = std::max(width, pen);
                pen = 0;
                lines++;
                previous = 0;
                continue;
            }
            if (previous != 0)
                pen += ref.kerning((uint8_t)previous, (uint8_t)*p);
            // The pen moves by the advance, not by the bitmap's width, so the spaces in \" x \"
            // count towards the width on both sides.
            pen += ref.glyph((uint8_t)*p).advance;
            previous = *p;
        }
        // The last line has no newline to close it, so it is compared here; in \"Wave\\nTo AVA\"
        // this is the line that decides the width.
        width = std::max(width, pen);
        const vec2 size = measure_text(font, s);
        // Exact equality works because advances, rounded kerning and the line height are all whole
        // pixels here, and floats add such small whole numbers without error.
        EXPECT_EQ(size.x, width);
        EXPECT_EQ(size.y, (float)lines * ref.line_height());
    }
    // The kerned pair is narrower than its two advances.
    EXPECT_LT(measure_text(font, "AV").x, ref.glyph('A').advance + ref.glyph('V').advance);
}

// The ink of drawn text is exactly where FreeType's glyphs put it, inside the
// measured box; the text reads the same drawn whole or in measured pieces.
TEST_F(Text, DrawnTextFillsTheMeasuredBoxAsFreeTypePlacesIt)
{
    Font* font = load(kSans, 16);
    ReferenceFace ref(kSans, 16);
    const vec2 pos{50.0f, 40.0f};
    for (const char* s : {"Hello", "AVATAR", "Wave\nTo AVA", "jump\n\nquilt"}) {
        SCOPED_TRACE(s);
        // The box starts inside out, so the first inked pixel sets all four edges. x1 and y1 are
        // exclusive, one past the last inked pixel.
        int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
        int overhang = 0; // of a line's first glyph with a negative left bearing
        float pen = pos.x;
        float baseline = pos.y + ref.ascender();
        char previous = 0;
        for (const char* p = s; *p; p++) {
            if (*p == '\n') {
                pen = pos.x;
                baseline += ref.line_height();
                previous = 0;
                continue;
            }
            if (previous != 0)
                pen += ref.kerning((uint8_t)previous, (uint8_t)*p);
            const Reference g = ref.glyph((uint8_t)*p);
            // previous is 0 just at the start of a line. A first glyph with a left bearing of -1
            // reaches one pixel before the text's position, giving an overhang of 1; a bearing of
            // zero or more leaves it unchanged.
            if (previous == 0)
                overhang = std::max(overhang, -g.left);
            for (int y = 0; y < g.height; y++)
                for (int x = 0; x < g.width; x++)
                    if (g.coverage[(size_t)y * g.width + x] != 0) {
                        // The pen plus the left bearing gives the bitmap's first column, and the
                        // baseline minus top its first row. Pixels without coverage are skipped,
                        // so empty bitmap edges do not widen the expected ink.
                        const int sx = (int)pen + g.left + x, sy = (int)baseline - g.top + y;
                        x0 = std::min(x0, sx);
                        y0 = std::min(y0, sy);
                        x1 = std::max(x1, sx + 1);
                        y1 = std::max(y1, sy + 1);
                    }
            pen += g.advance;
            previous = *p;
        }
        clear();
        draw_text(font, s, pos, kWhite);
        flush();
        // The region has to contain the whole text with room to spare, since ink outside it would
        // be missed rather than reported.
        const std::vector<int> ink = ink_box(read_region(0, 0, 400, 200));
        EXPECT_EQ(ink, (std::vector<int>{x0, y0, x1, y1}));
        const vec2 size = measure_text(font, s);
        // The left edge may stick out by the overhang found above; the other three edges have to
        // stay inside the measured box.
        EXPECT_GE(ink[0], (int)pos.x - overhang);
        // Without this cap a large overhang would loosen the check on the left edge until it
        // proved little.
        EXPECT_LE(overhang, 1);
        EXPECT_GE(ink[1], (int)pos.y);
        EXPECT_LE(ink[2], (int)(pos.x + size.x));
        EXPECT_LE(ink[3], (int)(pos.y + size.y));
    }

    // Whole, or in pieces placed by measure_text: the same pixels. The
    // pieces split where the font has no kerning.
    struct Split {
        const char* whole;
        const char* head;
        const char* tail;
        bool down; // the tail goes one line down
    };
    const Split splits[] = {
        {"Hello", "Hel", "lo", false},
        {"Score: 120", "Score: ", "120", false},
        {"Ab\ncd", "Ab", "cd", true},
        {"one\ntwo\nsix", "one\ntwo", "six", true},
    };
    for (const Split& sp : splits) {
        SCOPED_TRACE(sp.whole);
        // Two separate calls cannot kern across their seam, so a sideways split has to fall on a
        // pair without kerning. A tail on a new line needs no such check, because a line break
        // drops kerning anyway.
        if (!sp.down) {
            const char left = sp.head[strlen(sp.head) - 1];
            ASSERT_EQ(ref.kerning((uint8_t)left, (uint8_t)sp.tail[0]), 0.0f);
        }
        clear();
        draw_text(font, sp.whole, pos, kWhite);
        flush();
        const Region whole = read_region(0, 0, 400, 200);
        clear();
        // The measured size places the tail: its x is where the pen stands after the head, and its
        // y counts all the head's lines. For \"one\\ntwo\" that is two line heights, which puts
        // \"six\" on the third line.
        const vec2 head = measure_text(font, sp.head);
        draw_text(font, sp.head, pos, kWhite);
        draw_text(font, sp.tail,
                  sp.down ? vec2{pos.x, pos.y + head.y} : vec2{pos.x + head.x, pos.y}, kWhite);
        flush();
        EXPECT_TRUE(read_region(0, 0, 400, 200) == whole);
        // Two black screens would also compare equal, so this makes sure that something was drawn.
        EXPECT_NE(ink_box(whole)[0], -1);
    }
}

// --- UTF-8 ---------------------------------------------------------------------

TEST_F(Text, EveryMalformedSequenceAndMissingCodePointDrawsOneBox)
{
    // This value lies beyond U+10FFFF, the last code point, so it cannot be mistaken for a real
    // one.
    Font* font = load(kSans, 16);
    // Code points, or B for the box.
    const uint32_t B = 0xFFFFFFFF;
    auto s = [](uint32_t cp) { return cp; };
    struct Case {
        const char* name;
        // Some of these literals are split because a hex escape takes in each hex digit that
        // follows: \"\\xFF\" run together with \"B\" would be read as one escape, \\xFFB.
        const char* bytes;
        std::vector<uint32_t> code_points;
    };
    // A sequence that starts well but is cut short gives one box for the bytes that fit: E2 82
    // before x is one box, then x. Where a byte can never belong, it gets its own box and decoding
    // resumes at the next byte. 80 cannot follow E0, so E0 80 AF gives three boxes, one for E0 and
    // one for each stray continuation byte. Well-formed code points with no glyph give one box
    // each.
    const Case cases[] = {
        {"ASCII", "Ab", {s('A'), s('b')}},
        {"two-byte", "\xC3\xA9\xC3\x9F", {s(0xE9), s(0xDF)}},
        {"lone continuation", "\x80", {B}},
        {"invalid byte between letters",
         "A\xFF"
         "B",
         {s('A'), B, s('B')}},
        {"truncated two-byte at the end", "\xC3", {B}},
        {"truncated two-byte before ASCII", "\xC3(", {B, s('(')}},
        {"overlong two-byte", "\xC0\xAF", {B, B}},
        {"overlong three-byte", "\xE0\x80\xAF", {B, B, B}},
        {"surrogate", "\xED\xA0\x80", {B, B, B}},
        {"truncated three-byte", "\xE2\x82", {B}},
        {"truncated three-byte then letter", "\xE2\x82x", {B, s('x')}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {B, B, B, B}},
        {"truncated four-byte", "\xF0\x9F\x98", {B}},
        {"euro sign, rasterised when first drawn", "\xE2\x82\xAC", {s(0x20AC)}},
        {"unassigned, in no font", "\xCD\xB8", {B}},
        {"noncharacter U+10FFFF", "\xF4\x8F\xBF\xBF", {B}},
        {"U+FFFD itself", "\xEF\xBF\xBD", {B}},
        {"tab", "\t", {B}},
        {"C1 control", "\xC2\x85", {B}},
        {"no-break space",
         "a\xC2\xA0"
         "b",
         {s('a'), s(0xA0), s('b')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The batch starts empty, so the pending quads belong to this case alone; nothing is
        // flushed, because the vertices are compared and not the pixels.
        discard_pending();
        draw_text(font, c.bytes, vec2{10.0f, 10.0f}, kWhite);
        std::vector<Quad> want;
        float pen = 10.0f;
        // -1 means that there is no left neighbour to kern with, as at the start of the text and
        // after a box.
        int previous = -1;
        for (uint32_t cp : c.code_points) {
            // Pairs of the atlas kern from its table; the cases put glyphs
            // rasterised later alone.
            const int slot = cp == B ? FONT_BOX_GLYPH : font_glyph_slot(cp);
            // Kerning applies just between two real glyphs. In A, box, B the box resets previous,
            // so neither side of it is kerned.
            if (previous >= 0 && slot != FONT_BOX_GLYPH)
                pen += font->metrics.kerning[previous * FONT_GLYPHS + slot];
            previous = slot != FONT_BOX_GLYPH ? slot : -1;
            // The box glyph is the atlas's last slot; any other is the
            // code point's own, rasterised now if new.
            const FontGlyph fg = cp == B ? FontGlyph{font->metrics.glyphs[FONT_BOX_GLYPH], 0,
                                                     font->atlas, FONT_GLYPH_BOX}
                                         : font_glyph(font, cp);
            // If the font had no glyph of its own for this code point, the expected quad could
            // quietly become a box and match a wrongly drawn one. Checking the source rules that
            // out.
            if (cp != B) {
                EXPECT_EQ(fg.source, FONT_GLYPH_OWN) << std::hex << cp;
            }
            const Glyph& g = fg.glyph;
            // A blank glyph such as U+00A0 writes no quad but still moves the pen, so the glyph
            // after it is placed further along.
            if (g.width > 0)
                want.push_back(Quad{pen + (float)g.bearing_x,
                                    10.0f + font->metrics.ascender - (float)g.bearing_y, g.uv0.x,
                                    g.uv0.y});
            pen += g.advance;
        }
        // The whole lists are compared, so the number of glyphs, their order, their positions and
        // the part of the atlas they show all have to agree.
        EXPECT_EQ(pending_quads(), want);
        // Measuring has to decode the same way as drawing: a box counts with its own advance, and
        // a sequence taken as one box in one place and two in the other would differ here.
        EXPECT_EQ(measure_text(font, c.bytes).x, pen - 10.0f);
    }
    // The box is the glyph of no code point in the atlas.
    for (int slot = 0; slot < FONT_BOX_GLYPH; slot++)
        EXPECT_FALSE(
            font->metrics.glyphs[slot].uv0.x == font->metrics.glyphs[FONT_BOX_GLYPH].uv0.x &&
            font->metrics.glyphs[slot].uv0.y == font->metrics.glyphs[FONT_BOX_GLYPH].uv0.y &&
            font->metrics.glyphs[slot].width > 0)
            << slot;
    // The last case's glyphs are still pending and are not meant to reach the screen.
    discard_pending();
}

// A sequence cut off by the terminator ends there: with the string's last
// byte just before an unmapped page, a read past it would crash.
TEST_F(Text, DecodingNeverReadsPastTheTerminator)
{
    Font* font = load(kSans, 16);
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages are mapped together so that the second directly follows the first; it is then made
    // inaccessible, and any read or write in it ends the process.
    char* block = (char*)mmap(nullptr, (size_t)page * 2, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(mprotect(block + page, (size_t)page, PROT_NONE), 0);
    // The lead bytes promise two, three or four bytes and the string ends at different points
    // among them, so a decoder that trusts the promised length steps over the edge.
    for (const char* bytes : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "A\xF4\x8F", "\xE0", "\n", ""}) {
        SCOPED_TRACE(bytes);
        const size_t n = strlen(bytes) + 1;
        // The terminator becomes the last readable byte. With pages of 4096 bytes, C3 and its
        // terminator start at offset 4094, and a third byte would be at 4096, on the protected
        // page.
        char* text = block + page - n;
        memcpy(text, bytes, n);
        draw_text(font, text, vec2{10.0f, 10.0f}, kWhite);
        (void)measure_text(font, text);
    }
    flush();
    munmap(block, (size_t)page * 2);
}

// --- submissions and layering ------------------------------------------------

TEST_F(Text, OneFontSubmitsOncePer416Glyphs)
{
    Font* font = load(kSans, 16);
    struct Case {
        const char* name;
        int calls;
        std::string text; // per call
    };
    // Each case comes to 1000 visible glyphs, so the same counts are expected however the glyphs
    // are spread over calls or mixed with spaces.
    const Case cases[] = {
        {"one string of 1000", 1, std::string(1000, 'H')},
        {"100 strings of 10", 100, "Score1234!"},
        // Blank glyphs take no vertices: 1000 glyphs with 1000 spaces between.
        {"spaces between", 1,
         [] {
             std::string s;
             for (int i = 0; i < 1000; i++)
                 s += "x ";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Glyphs left from before go out first, and the counts are zeroed after that, because the
        // flush itself adds to them.
        flush();
        text_batch->stats = BatchStats{0, 0};
        for (int i = 0; i < c.calls; i++)
            draw_text(font, c.text.c_str(), vec2{0.0f, 100.0f}, kWhite);
        // 416 glyphs fill 2496 of the 2500 vertices.
        EXPECT_EQ(text_batch->stats.draw_calls, 2u);
        // The two submissions made while drawing are both full. A 417th glyph would need 2502
        // vertices, so the batch goes out at 416 and not in the middle of a glyph.
        EXPECT_EQ(text_batch->stats.total_verts, 2u * 2496u);
        // The two submissions took 832 glyphs, which leaves 168 of the 1000 waiting, or 1008
        // vertices.
        EXPECT_EQ(text_batch->vertex_count, (1000u - 832u) * 6u);
        flush();
        // One, not three: the flush starts the counts afresh, so afterwards they describe just its
        // own submission of the last 168 glyphs.
        EXPECT_EQ(text_batch->stats.draw_calls, 1u);
        EXPECT_EQ(text_batch->stats.total_verts, 168u * 6u);
    }
}

TEST_F(Text, AlternatingFontsSubmitsAtEachChangeWithEachFontsAtlas)
{
    // The fonts differ in file and in size, so a glyph drawn from the other font's atlas could not
    // pass for the right one.
    Font* small = load(kSans, 16);
    Font* large = load(kBold, 32);
    ReferenceFace ref_small(kSans, 16), ref_large(kBold, 32);
    text_batch->stats = BatchStats{0, 0};
    for (int i = 0; i < 6; i++) {
        Font* font = i % 2 == 0 ? small : large;
        // The glyphs stand 60 pixels apart, so none covers another and each can be checked on its
        // own.
        draw_text(font, i % 2 == 0 ? "a" : "W", vec2{20.0f + 60.0f * i, 100.0f}, kWhite);
    }
    // Five changes, each with glyphs pending; the last font waits for flush.
    EXPECT_EQ(text_batch->stats.draw_calls, 5u);
    // Each of the five submissions carried one glyph of six vertices.
    EXPECT_EQ(text_batch->stats.total_verts, 30u);
    // A change with nothing pending submits nothing.
    flush();
    // The empty string switches back to the small font while nothing is pending, and the next call
    // switches again. The single draw call counted below is the flush's own, so neither switch has
    // added one.
    draw_text(small, "", vec2{0, 0}, kWhite);
    draw_text(large, "a", vec2{0, 300}, kWhite);
    EXPECT_EQ(text_batch->stats.draw_calls, 1u);
    // The large \"a\" must not turn up in the picture drawn next.
    discard_pending();

    // The first round checked the counts; this one draws the same glyphs on a clean screen to
    // check the pixels.
    clear();
    for (int i = 0; i < 6; i++) {
        Font* font = i % 2 == 0 ? small : large;
        draw_text(font, i % 2 == 0 ? "a" : "W", vec2{20.0f + 60.0f * i, 100.0f}, kWhite);
    }
    flush();
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        // Each glyph is compared with its own face and baseline. A submission made with the wrong
        // atlas bound would show shapes that match neither.
        const ReferenceFace& ref = i % 2 == 0 ? ref_small : ref_large;
        expect_glyph(ref, i % 2 == 0 ? 'a' : 'W', 20 + 60 * i, 100 + (int)ref.ascender(), kWhite);
    }
}

// Batches submit in creation order: the text batch made last draws on top,
// and its atlas unit leaves the textured quads' slots as they were bound.
TEST_F(TextWindow, TextMadeAfterTheOtherBatchesLaysOnTopAndKeepsTheirTextures)
{
    capture_stdout([] {
        setup_text(); // a text batch before the others: under them
        setup_quads();
        setup_textures();
    });
    Font* font = load(kSans, 40);
    Font* other = load(kBold, 20);
    uint32_t checker = 0;
    // A file that cannot be opened yields the black and magenta checkerboard, whose known colours
    // the pixel checks below rely on.
    capture_stdout([&] { checker = load_texture("/nonexistent.png"); });
    ReferenceFace ref(kSans, 40);
    // A pixel of 'H' with full coverage (on its left stem).
    const Reference h = ref.glyph('H');
    // -1 means not found yet, and the outer loop stops once sx is set. At full coverage the glyph
    // hides what lies under it, so the pixel is pure red or pure background and can be compared
    // exactly.
    int sx = -1, sy = -1;
    for (int y = 0; y < h.height && sx < 0; y++)
        for (int x = 0; x < h.width; x++)
            if (h.coverage[(size_t)y * h.width + x] == 255) {
                sx = x;
                sy = y;
                break;
            }
    ASSERT_GE(sx, 0);
    const vec2 on_quad{100.0f, 100.0f}, on_texture{500.0f, 100.0f};
    const vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    auto frame = [&] {
        clear();
        draw_quad(vec2{150.0f, 150.0f}, vec2{200.0f, 200.0f}, vec4{0.0f, 1.0f, 0.0f, 1.0f});
        // Quads are placed by their centre: this one covers x 450 to 650 and y 50 to 250, and the
        // green one x 50 to 250. The two letters start at 100 and 500, inside them.
        draw_texture(checker, vec2{550.0f, 150.0f}, vec2{200.0f, 200.0f}, kWhite);
        // Another font first: changing fonts submits it at once, while the
        // textured quad still waits for its slot 0.
        draw_text(other, "x", vec2{10.0f, 500.0f}, kWhite);
        draw_text(font, "H", on_quad, red);
        draw_text(font, "H", on_texture, red);
        flush();
    };
    // Reads the chosen pixel of an H placed at `at`: the pen plus the left bearing plus the
    // column, and the baseline minus top plus the row.
    auto stem = [&](vec2 at) {
        return read_pixel((int)at.x + h.left + sx,
                          (int)at.y + (int)font->metrics.ascender - h.top + sy);
    };

    frame();
    // Text first: the quad and the textured quad cover it.
    EXPECT_EQ(stem(on_quad), (Rgba{0, 255, 0, 255}));
    // Which square of the checkerboard lies over the stem does not matter here. Either colour
    // shows that the red text is covered.
    const Rgba under_texture = stem(on_texture);
    EXPECT_TRUE(under_texture == (Rgba{0, 0, 0, 255}) || under_texture == (Rgba{255, 0, 255, 255}))
        << rgba_text(under_texture);

    // This replaces text_batch with a new one created after the quads and textures. The fonts
    // loaded earlier are used with it unchanged.
    capture_stdout([] { setup_text(); }); // now the last batch: on top
    frame();
    EXPECT_EQ(stem(on_quad), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(stem(on_texture), (Rgba{255, 0, 0, 255}));
    // The checkerboard still shows where no text is: slot 0 kept its texture.
    EXPECT_EQ(read_pixel(460, 60), (Rgba{0, 0, 0, 255}));
    // The probes lie ten pixels in from three corners of the textured quad. Neighbouring corners
    // differ in colour, so a quad that had lost its texture and showed one plain colour would
    // fail.
    EXPECT_EQ(read_pixel(640, 60), (Rgba{255, 0, 255, 255}));
    EXPECT_EQ(read_pixel(460, 240), (Rgba{255, 0, 255, 255}));
}

// Broken preconditions: drawing before setup_text, and the calls that need
// GL before create_window.
TEST(TextAssertion, BrokenPreconditionsAbortWithTheirHint)
{
    // The expected text is the source of the asserted expression, so changing the assertion or its
    // hint in the library means changing it here too.
    const std::string no_gl = "GLAD_GL_VERSION_1_0 && \"was create_window() called?\"";
    struct Case {
        const char* scenario;
        std::string expression;
        // The function in which the assertion fires, which may lie below the one called:
        // setup_text without a window stops in create_batch.
        const char* function;
    };
    const Case cases[] = {
        {"draw-text-before-setup",
         "text_batch != NULL && \"text_batch is null, was setup_text() called?\"", "draw_text"},
        {"load-font-before-window", no_gl, "load_font"},
        {"setup-text-before-window", no_gl, "create_batch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Each scenario runs in a process of its own, because a failed assertion would take the
        // test program down with it.
        ProcessResult r = run_process({SCENARIO_PATH, c.scenario});
        expect_assertion_failure(r, c.expression, c.function);
        EXPECT_EQ(r.out, "");
    }
}

// --- bad fonts -----------------------------------------------------------------

class BadFonts : public Text
{
  protected:
    // Returns the new file's path, so a case in the table can create its file in the same
    // expression.
    std::string write(const std::string& name, const std::string& bytes)
    {
        return scratch.write(name, bytes);
    }

    static std::string file_bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty string rather than an error, so a caller
        // that needs the contents has to check their size.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir scratch{"batch2d-fonts-"};
    // Members are initialised in the order they are declared, so scratch has to stay above dir.
    const std::string dir = scratch.path.string();
};

TEST_F(BadFonts, EachGivesTheFailureLineAndAVisibleBoxFont)
{
    const std::string sans = file_bytes(kSans);
    // The truncated fonts below are cut from these bytes. Without a real font here, the first half
    // would be just another empty file.
    ASSERT_GT(sans.size(), 100000u);
    struct Case {
        const char* name;
        std::string path;
        int pixel_height;
        const char* reason;
    };
    const std::string fifo = dir + "/pipe.ttf";
    // Opening a FIFO for reading normally blocks until someone writes to it, so the loader has to
    // find out the file's type before it tries to read; otherwise this case would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string oversize = dir + "/huge.ttf";
    // truncate stretches the empty file to one byte over the limit without writing 64 MiB of data.
    // It needs an existing file, which write makes first.
    ASSERT_EQ(truncate(write("huge.ttf", "").c_str(), (off_t)FONT_MAX_FILE_BYTES + 1), 0);
    // The reasons come from two places: some are the loader's own words, while \"unknown file
    // format\" and \"invalid stream operation\" are FreeType's names for its errors.
    const Case cases[] = {
        {"missing", dir + "/absent.ttf", 16, "Unable to open file"},
        {"directory", dir, 16, "Not a regular file"},
        {"FIFO", fifo, 16, "Not a regular file"},
        {"empty", write("empty.ttf", ""), 16, "invalid stream operation"},
        {"first 1000 bytes", write("head.ttf", sans.substr(0, 1000)), 16, "unknown file format"},
        {"first half", write("half.ttf", sans.substr(0, sans.size() / 2)), 16,
         "unknown file format"},
        {"PNG renamed", write("cat.ttf", file_bytes("assets/cat.png")), 16, "unknown file format"},
        {"over 64 MiB", oversize, 16, "File larger than 64 MiB"},
        {"pixel height 0", kSans, 0, "Pixel height outside 1 to 256"},
        {"pixel height 257", kSans, 257, "Pixel height outside 1 to 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        Font* font = load(c.path, c.pixel_height, &out);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(out, "[Font " + std::to_string(font->atlas) + ", " + c.path +
                           "] Failed to load font: " + c.reason + "\n");
        EXPECT_TRUE(font->fallback);
        // The box font still needs a usable height, so one out of range is moved to the nearest
        // limit: 0 becomes 1 and 257 becomes 256.
        EXPECT_EQ(font->pixel_height, std::clamp(c.pixel_height, 1, 256));
        EXPECT_EQ(font->metrics.line_height, (float)font->pixel_height);
        EXPECT_EQ(font->metrics.kerning, nullptr);
        EXPECT_LE(font->metrics.atlas_width * font->metrics.atlas_height, 256 * 256);
        const Glyph& box = font->metrics.glyphs[FONT_BOX_GLYPH];
        // Even at a height of 1 the box keeps three columns, so that it stays visible and hollow.
        EXPECT_GE(box.width, 3);
        // Each slot, the box's own included, carries the same rectangle and advance, so drawing
        // needs no special path for a font that failed to load.
        for (int slot = 0; slot < FONT_GLYPHS; slot++) {
            const Glyph& g = font->metrics.glyphs[slot];
            EXPECT_TRUE(g.x == box.x && g.y == box.y && g.width == box.width &&
                        g.height == box.height && g.advance == box.advance)
                << slot;
        }
    }
}

// Text in the box font shows one hollow box per glyph, spaces included.
TEST_F(BadFonts, BoxFontDrawsHollowBoxes)
{
    Font* font = load(dir + "/absent.ttf", 24);
    const Glyph& box = font->metrics.glyphs[FONT_BOX_GLYPH];
    draw_text(font, "a b", vec2{100.0f, 100.0f}, kWhite);
    flush();
    // The box's first row is found like that of any glyph: down by the ascender to the baseline,
    // then up by the vertical bearing.
    const int top = 100 + (int)font->metrics.ascender - box.bearing_y;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // The boxes are one advance apart, with no kerning to add because a fallback font has no
        // table.
        const int left = 100 + (int)(box.advance * (float)i) + box.bearing_x;
        const Rgba lit{255, 255, 255, 255}, dark{0, 0, 0, 255};
        EXPECT_EQ(read_pixel(left, top), lit);
        EXPECT_EQ(read_pixel(left + box.width - 1, top + box.height - 1), lit);
        EXPECT_EQ(read_pixel(left + box.width / 2, top), lit);
        EXPECT_EQ(read_pixel(left, top + box.height / 2), lit);
        // The centre is dark because the box is hollow, and the pixels just left and right of it
        // are dark because neighbouring boxes do not touch.
        EXPECT_EQ(read_pixel(left + box.width / 2, top + box.height / 2), dark);
        EXPECT_EQ(read_pixel(left - 1, top + box.height / 2), dark);
        EXPECT_EQ(read_pixel(left + box.width, top + box.height / 2), dark);
    }
    // Three advances for \"a b\": the space counts as a box like the letters.
    EXPECT_EQ(measure_text(font, "a b").x, 3.0f * box.advance);
}

// --- fonts for scaled displays -------------------------------------------------

namespace
{

// The counterpart of TextWindow::load for load_font_scaled, with the same optional capture of the
// printed line.
Font* load_scaled(const std::string& path, int pixel_height, float density,
                  std::string* out = nullptr)
{
    Font* font = nullptr;
    std::string printed =
        capture_stdout([&] { font = load_font_scaled(path.c_str(), pixel_height, density); });
    if (out != nullptr)
        *out = printed;
    return font;
}

std::vector<uint8_t> atlas_texels(const Font* font)
{
    // One byte per texel, in rows of atlas_width, since the atlas holds a single channel.
    std::vector<uint8_t> texels((size_t)font->metrics.atlas_width * font->metrics.atlas_height);
    glGetTextureImage(font->atlas, 0, GL_RED, GL_UNSIGNED_BYTE, (GLsizei)texels.size(),
                      texels.data());
    return texels;
}

// The bytes of the vertices pending in the text batch.
std::vector<uint8_t> pending_bytes()
{
    // Comparing raw bytes is stricter than comparing Quads: it takes in all six vertices of a
    // glyph and each of their fields, and tells apart floats that compare equal but differ in
    // their bits.
    const uint8_t* p = (const uint8_t*)text_batch->vertices;
    return std::vector<uint8_t>(p, p + (size_t)text_batch->vertex_count * sizeof(TextVertex));
}

} // namespace

// Density 1 is load_font: the same record, atlas, kerning, line and
// vertices, for fonts that load and fonts that fall back.
TEST_F(Text, LoadFontIsLoadFontScaledAtDensityOneBitForBit)
{
    struct Case {
        std::string path;
        int pixel_height;
    };
    // The last two cases fall back, one for a missing file and one for a height above 256, so the
    // box font is compared as well.
    const Case cases[] = {{kSans, 16}, {kBold, 40}, {"/no/such/font.ttf", 24}, {kSans, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.pixel_height));
        std::string plain_line, scaled_line;
        Font* plain = load(c.path, c.pixel_height, &plain_line);
        Font* scaled = load_scaled(c.path, c.pixel_height, 1.0f, &scaled_line);
        const std::string plain_name = std::to_string(plain->atlas);
        const std::string scaled_name = std::to_string(scaled->atlas);
        // Each load makes a texture of its own, so the printed names differ. The name begins at
        // index 6, right after \"[Font \", and is swapped for the other font's before the rest of
        // the line is compared.
        ASSERT_EQ(plain_line.find(plain_name), 6u);
        EXPECT_EQ(plain_line.replace(6, plain_name.size(), scaled_name), scaled_line);
        EXPECT_EQ(plain->density, 1.0f);
        EXPECT_EQ(scaled->density, 1.0f);
        EXPECT_EQ(plain->pixel_height, scaled->pixel_height);
        EXPECT_EQ(plain->fallback, scaled->fallback);
        const FontMetrics& a = plain->metrics;
        const FontMetrics& b = scaled->metrics;
        EXPECT_EQ(a.atlas_width, b.atlas_width);
        EXPECT_EQ(a.atlas_height, b.atlas_height);
        // The bit patterns are compared because == would accept 0 and -0 as equal.
        EXPECT_EQ(float_bits(&a.line_height, 1), float_bits(&b.line_height, 1));
        EXPECT_EQ(float_bits(&a.ascender, 1), float_bits(&b.ascender, 1));
        EXPECT_EQ(memcmp(a.glyphs, b.glyphs, sizeof a.glyphs), 0);
        EXPECT_EQ(a.kerning_source, b.kerning_source);
        // Both tables have to be there or neither, so that the memcmp below does not receive a
        // null pointer on one side.
        ASSERT_EQ(a.kerning == nullptr, b.kerning == nullptr);
        if (a.kerning != nullptr) {
            EXPECT_EQ(memcmp(a.kerning, b.kerning, sizeof(float) * FONT_GLYPHS * FONT_GLYPHS), 0);
        }
        EXPECT_EQ(atlas_texels(plain), atlas_texels(scaled));

        // Drawn off the pixel grid, where a scaled font would snap.
        draw_text(plain, "Wave To\nAVA \xC3\xA9", vec2{10.3f, 20.7f}, kWhite);
        // The vertices are copied out before the batch is emptied, because the second draw writes
        // over the same memory.
        const std::vector<uint8_t> plain_vertices = pending_bytes();
        discard_pending();
        draw_text(scaled, "Wave To\nAVA \xC3\xA9", vec2{10.3f, 20.7f}, kWhite);
        EXPECT_EQ(pending_bytes(), plain_vertices);
        discard_pending();
    }
}

// On a display that doubles (a window of 400 x 300 units, a framebuffer of
// 800 x 600), a font of density 2 shows each glyph exactly as FreeType
// renders it at twice the height, on whole framebuffer pixels wherever the
// text is put: the pen and the baseline go to the nearest pixel.
TEST_F(Text, DensityTwoShowsFreeTypesRenderingAtTwiceTheHeightOnTheDoubledFramebuffer)
{
    // The callback is called directly, so the window counts as 400 x 300 units while the
    // framebuffer keeps its 800 x 600 pixels; the ratio of 2 follows from that.
    window_size_callback(window, 400, 300);
    ASSERT_EQ(window_pixel_ratio(window), 2.0f);
    // SetUp made its projection for the larger window, so the camera is updated and uploaded again
    // to map the new units onto the framebuffer.
    update_camera(camera, window);
    set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
    Font* font = load_scaled(kSans, 24, window_pixel_ratio(window));
    ASSERT_FALSE(font->fallback);
    ReferenceFace ref(kSans, 48);
    EXPECT_EQ(font->pixel_height, 48);
    EXPECT_EQ(font->density, 2.0f);
    // The metrics used for layout are in window units, so the values rasterised at 48 pixels are
    // halved.
    EXPECT_EQ(font->metrics.line_height, ref.line_height() / 2.0f);
    EXPECT_EQ(font->metrics.ascender, ref.ascender() / 2.0f);
    for (int slot = 0; slot < FONT_BOX_GLYPH; slot++) {
        const Reference r = ref.glyph(font_slot_code_point(slot));
        const Glyph& g = font->metrics.glyphs[slot];
        // The advance is halved for layout, but width and height stay in texels of the atlas,
        // which has the full 48-pixel glyphs.
        EXPECT_EQ(g.advance, r.advance / 2.0f) << slot;
        EXPECT_EQ(g.width, r.width) << slot;
        EXPECT_EQ(g.height, r.height) << slot;
    }

    struct Case {
        const char* utf8;
        uint32_t code_point;
        vec2 pos; // window units
        vec4 tint;
    };
    const Case cases[] = {
        {"A", 'A', {50.0f, 100.0f}, kWhite},
        {"g", 'g', {120.5f, 40.5f}, vec4{1.0f, 0.5f, 0.25f, 1.0f}},        // on a framebuffer pixel
        {"\xC3\xA9", 0xE9, {200.3f, 150.2f}, kWhite},                      // é, rounded down
        {"\xC3\x9F", 0xDF, {30.8f, 200.7f}, vec4{0.2f, 0.8f, 1.0f, 0.5f}}, // ß, rounded up
        {"W", 'W', {300.25f, 60.75f}, kWhite},                             // halves go up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        clear();
        draw_text(font, c.utf8, c.pos, c.tint);
        flush();
        // Doubling gives framebuffer pixels, then the nearest one is taken. x 30.8 gives 61.6 and
        // so 62; x 300.25 gives 600.5, and lround takes the half up to 601.
        const int pen = (int)std::lround((double)c.pos.x * 2.0);
        // The ascender is in window units like the position, so it is added before doubling. Only
        // the sum is rounded, which keeps the baseline on a whole pixel.
        const int baseline = (int)std::lround(((double)c.pos.y + font->metrics.ascender) * 2.0);
        expect_glyph(ref, c.code_point, pen, baseline, c.tint);
    }
    // Gives the window its 800 x 600 units back, so that nothing afterwards inherits the ratio of
    // 2.
    window_size_callback(window, 800, 600);
}

// Layout stays in window units: a density-2 font measures as the
// density-1 font of the same height within their roundings, half a pixel
// per advance and per line, and a pixel per kerned pair (FreeType reduces
// kerning below 25 pixels).
TEST_F(Text, DensityTwoMeasuresAsTheDensityOneFontWithinRounding)
{
    for (int pixel_height : {12, 16, 24}) {
        SCOPED_TRACE(pixel_height);
        Font* one = load(kSans, pixel_height);
        Font* two = load_scaled(kSans, pixel_height, 2.0f);
        EXPECT_NEAR(two->metrics.line_height, one->metrics.line_height, 0.5f);
        for (const char* s : {"Hello, world", "AVAWAY To", "Ubung \xC3\x9C\x62ung 1234567890",
                              "Wave\nTo AVA", "", "iiiiiiiiiiiiiiiiiiiiii", "WWWWWWWW"}) {
            SCOPED_TRACE(s);
            // The most glyphs on a line (UTF-8 lead bytes), and the lines.
            int glyphs = 0, lines = 1, on_line = 0;
            // The loop has no condition of its own, because the terminator has to close the last
            // line before the loop ends.
            for (const char* p = s;; p++) {
                if (*p == '\n' || *p == 0) {
                    glyphs = std::max(glyphs, on_line);
                    if (*p == 0)
                        break;
                    lines++;
                    on_line = 0;
                } else if ((*p & 0xC0) != 0x80) {
                    // Bytes of the form 10xxxxxx continue a character and are skipped, so C3 9C
                    // counts as one glyph.
                    on_line++;
                }
            }
            // A line of n glyphs has n - 1 pairs; an empty string has none rather than -1.
            const float pairs = (float)std::max(glyphs - 1, 0);
            const vec2 a = measure_text(one, s);
            const vec2 b = measure_text(two, s);
            // For the 12 glyphs of \"Hello, world\" the widths may differ by 6 for the advances
            // and 11 for the pairs, 17 units in all.
            EXPECT_LE(std::fabs(b.x - a.x), 0.5f * (float)glyphs + pairs) << a.x << " vs " << b.x;
            EXPECT_LE(std::fabs(b.y - a.y), 0.5f * (float)lines);
        }
    }
}

// A density that is not finite and above 0 ends the process on an
// assertion, as does loading before the window; a pixel height that the
// density takes outside 1 to 256 gives the box font and its reason.
TEST_F(BadFonts, ScaledFontsCheckTheirDensityAndTheHeightItGives)
{
    const std::string no_gl = "GLAD_GL_VERSION_1_0 && \"was create_window() called?\"";
    const std::string density = "std::isfinite(density) && density > 0.0f && \"density must be "
                                "finite and above 0 (window_pixel_ratio)\"";
    struct Abort {
        // The scenario's name, followed by its argument if it takes one.
        std::vector<std::string> scenario;
        std::string expression;
    };
    const Abort aborts[] = {
        {{"load-font-scaled-before-window"}, no_gl}, {{"load-font-scaled-at", "0"}, density},
        {{"load-font-scaled-at", "-2"}, density},    {{"load-font-scaled-at", "nan"}, density},
        {{"load-font-scaled-at", "inf"}, density},
    };
    for (const Abort& a : aborts) {
        SCOPED_TRACE(a.scenario.back());
        std::vector<std::string> argv = {SCENARIO_PATH};
        argv.insert(argv.end(), a.scenario.begin(), a.scenario.end());
        ProcessResult r = run_process(argv);
        expect_assertion_failure(r, a.expression, "load_font_scaled");
        EXPECT_EQ(r.out, "");
    }
    // A density that is fine passes the check.
    ProcessResult fine = run_process({SCENARIO_PATH, "load-font-scaled-at", "1.5"});
    // The same scenario ends normally with a valid density, which shows that the failures above
    // come from the density and not from the scenario itself.
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_NE(fine.out.find("] Loaded successfully (191 glyphs"), std::string::npos) << fine.out;

    struct Case {
        int pixel_height;
        float density;
        int rasterised; // the box font's height
    };
    // 200 * 2 is 400 and 129 * 2 is 258, both held to 256. 1 * 0.25 and 3 * 0.1 round to 0 and are
    // raised to 1.
    const Case cases[] = {{200, 2.0f, 256}, {129, 2.0f, 256}, {1, 0.25f, 1}, {3, 0.1f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixel_height) + " at " + std::to_string(c.density));
        std::string out;
        Font* font = load_scaled(kSans, c.pixel_height, c.density, &out);
        EXPECT_EQ(out, "[Font " + std::to_string(font->atlas) + ", " + kSans +
                           "] Failed to load font: Pixel height times density outside 1 to 256\n");
        EXPECT_TRUE(font->fallback);
        EXPECT_EQ(font->pixel_height, c.rasterised);
        // The box font is scaled like any other, so its line height is divided by the density: 256
        // / 2 gives 128 units, and 1 / 0.25 gives 4.
        EXPECT_EQ(font->metrics.line_height, (float)c.rasterised / c.density);
    }
    // At the edges of the range: rasterised.
    EXPECT_FALSE(load_scaled(kSans, 128, 2.0f)->fallback);
    // 128 * 2 is exactly 256 and 2 * 0.5 is exactly 1, so both limits belong to the accepted
    // range.
    EXPECT_EQ(load_scaled(kSans, 128, 2.0f)->pixel_height, 256);
    EXPECT_EQ(load_scaled(kSans, 2, 0.5f)->pixel_height, 1);
}
