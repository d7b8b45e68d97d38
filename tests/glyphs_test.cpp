// Glyphs past the load-time atlas: rasterised when first drawn, against
// FreeType's own rendering; fallback fonts; the box for what no font has;
// later frames rasterising nothing; kerning of new pairs; page budgets and
// a hostile string of every code point.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include "support.h"
#include <batch2d/text.h>
#include <batch2d/uniform_buffer.h>

namespace
{

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kCjk = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The code points of a UTF-8 string (which the test writes well-formed).
std::vector<uint32_t> code_points(const std::string& utf8)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = (unsigned char)utf8[i];
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; k++)
            cp = cp << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += (size_t)n;
    }
    return out;
}

std::string utf8_of(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | cp >> 6);
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | cp >> 12);
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | cp >> 18);
        s += (char)(0x80 | (cp >> 12 & 0x3F));
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// FreeType's rendering from a face of the test's own.
struct ReferenceFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ReferenceFace(const std::string& path, int pixel_height)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_height), 0);
    }
    ~ReferenceFace()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    // Coverage rows from the top, with the bitmap's size and offsets.
    struct Bitmap {
        int width = 0, height = 0, left = 0, top = 0;
        std::vector<uint8_t> coverage;
    };
    Bitmap render(uint32_t cp) const
    {
        Bitmap b;
        EXPECT_EQ(FT_Load_Char(face, cp, FT_LOAD_RENDER), 0);
        const FT_Bitmap& bm = face->glyph->bitmap;
        b.width = (int)bm.width;
        b.height = (int)bm.rows;
        b.left = face->glyph->bitmap_left;
        b.top = face->glyph->bitmap_top;
        for (int y = 0; y < b.height; y++)
            for (int x = 0; x < b.width; x++)
                b.coverage.push_back(bm.buffer[y * bm.pitch + x]);
        return b;
    }
    bool has(uint32_t cp) const { return FT_Get_Char_Index(face, cp) != 0; }
    float kerning(uint32_t left, uint32_t right) const
    {
        FT_Vector k{0, 0};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &k);
        return std::round((float)k.x / 64.0f);
    }
};

// Pixels that are not black.
int count_lit(const Region& r)
{
    int n = 0;
    for (const Rgba& p : r.pixels)
        n += p.r != 0 || p.g != 0 || p.b != 0;
    return n;
}

// A page's texels in the glyph's rectangle, rows from the top.
std::vector<uint8_t> page_texels(const FontGlyph& g)
{
    std::vector<uint8_t> texels((size_t)g.glyph.width * (size_t)g.glyph.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureSubImage(g.texture, 0, g.glyph.x, g.glyph.y, 0, g.glyph.width, g.glyph.height, 1,
                         GL_RED, GL_UNSIGNED_BYTE, (GLsizei)texels.size(), texels.data());
    return texels;
}

class Glyphs : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        camera = create_camera(vec2{0.0f, 0.0f});
        update_camera(camera, window);
        set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
        capture_stdout([] { setup_text(); });
        clear();
    }
    static void clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    static Font* load(const std::string& path, int pixel_height)
    {
        Font* font = nullptr;
        capture_stdout([&] { font = load_font(path.c_str(), pixel_height); });
        return font;
    }

    // Draws code point cp alone with its pen at (40, baseline 100) and
    // checks the screen shows FreeType's coverage there, black around it.
    // With `filler`, that many glyphs of the atlas are drawn first, lower
    // down, in the same frame.
    static void expect_drawn(Font* font, const ReferenceFace& ref, uint32_t cp, int filler = 0)
    {
        clear();
        const float pen = 40.0f, baseline = 100.0f;
        if (filler > 0)
            draw_text(font, std::string((size_t)filler, '.').c_str(), vec2{0.0f, 400.0f}, kWhite);
        draw_text(font, utf8_of(cp).c_str(), vec2{pen, baseline - font->metrics.ascender}, kWhite);
        flush();
        const ReferenceFace::Bitmap b = ref.render(cp);
        const int gx = (int)pen + b.left, gy = (int)baseline - b.top;
        const Region r = read_region(gx - 2, gy - 2, b.width + 4, b.height + 4);
        int wrong = 0;
        for (int y = r.y; y < r.y + r.height; y++)
            for (int x = r.x; x < r.x + r.width; x++) {
                const bool inside = x >= gx && x < gx + b.width && y >= gy && y < gy + b.height;
                const int want = inside ? b.coverage[(size_t)(y - gy) * b.width + (x - gx)] : 0;
                if (std::abs(r.at(x, y).r - want) > 1 && ++wrong <= 3)
                    ADD_FAILURE() << "U+" << std::hex << cp << std::dec << " at " << x << ", " << y
                                  << ": " << rgba_text(r.at(x, y)) << ", want " << want;
            }
        EXPECT_EQ(wrong, 0) << "U+" << std::hex << cp;
    }

    Window window = nullptr;
    Camera* camera = nullptr;
};

} // namespace

// A full text batch is submitted by the glyph that does not fit; when that
// glyph lies on a later page, it still draws from its page, whatever the
// submission before it reset.
TEST_F(Glyphs, AGlyphOfALaterPageAfterAFullBatchDrawsFromItsPage)
{
    Font* font = load(kSans, 24);
    const ReferenceFace ref(kSans, 24);
    const uint32_t cp = 0x141; // Ł
    ASSERT_EQ(font_glyph(font, cp).page, 1);
    const int glyphs_per_batch = (int)(text_batch->max_vertices / 6);
    for (int filler : {glyphs_per_batch - 1, glyphs_per_batch, glyphs_per_batch + 1}) {
        SCOPED_TRACE(filler);
        expect_drawn(font, ref, cp, filler);
    }
}

// Latin with diacritics, Greek and Cyrillic: each glyph past the atlas is
// rasterised on first use into a page as FreeType renders it, and draws so.
TEST_F(Glyphs, NewGlyphsHoldAndDrawFreeTypesCoverage)
{
    for (int height : {16, 24, 40}) {
        SCOPED_TRACE(height);
        Font* font = load(kSans, height);
        const ReferenceFace ref(kSans, height);
        for (uint32_t cp : code_points("Łódź Ελληνικά Русский")) {
            if (cp == ' ')
                continue;
            const FontGlyph g = font_glyph(font, cp);
            EXPECT_EQ(g.source, FONT_GLYPH_OWN) << std::hex << cp;
            // ó lies in the atlas, the others in page 1.
            EXPECT_EQ(g.page, cp <= 0xFF ? 0 : 1) << std::hex << cp;
            const ReferenceFace::Bitmap b = ref.render(cp);
            ASSERT_EQ(g.glyph.width, b.width);
            ASSERT_EQ(g.glyph.height, b.height);
            EXPECT_EQ(g.glyph.bearing_x, b.left);
            EXPECT_EQ(g.glyph.bearing_y, b.top);
            EXPECT_EQ(page_texels(g), b.coverage) << "U+" << std::hex << cp;
            expect_drawn(font, ref, cp);
        }
    }
}

// CJK through the fallback: boxes before it is added, its glyphs after;
// a code point no font has stays the box; glyphs of both fonts draw in one
// submission.
TEST_F(Glyphs, FallbackFontDrawsWhatTheFontLacksAndTheBoxStaysLast)
{
    Font* font = load(kSans, 24);
    const ReferenceFace cjk(kCjk, 24);
    const std::vector<uint32_t> japanese = code_points("日本語");
    for (uint32_t cp : japanese)
        EXPECT_EQ(font_glyph(font, cp).source, FONT_GLYPH_BOX) << std::hex << cp;
    const std::string printed = capture_stdout([&] { font_add_fallback(font, kCjk.c_str()); });
    EXPECT_NE(printed.find("] Fallback 1 added ("), std::string::npos) << printed;
    for (uint32_t cp : japanese) {
        ASSERT_TRUE(cjk.has(cp));
        const FontGlyph g = font_glyph(font, cp);
        EXPECT_EQ(g.source, 1) << std::hex << cp;
        EXPECT_EQ(page_texels(g), cjk.render(cp).coverage) << std::hex << cp;
        expect_drawn(font, cjk, cp);
    }
    // U+0378 is unassigned: in no font, so the box, drawn as malformed UTF-8 is.
    const ReferenceFace sans(kSans, 24);
    ASSERT_FALSE(sans.has(0x378) || cjk.has(0x378));
    const FontGlyph none = font_glyph(font, 0x378);
    EXPECT_EQ(none.source, FONT_GLYPH_BOX);
    clear();
    draw_text(font, "\xCD\xB8", vec2{10.0f, 10.0f}, kWhite);
    flush();
    const Region box = read_region(0, 0, 60, 60);
    clear();
    draw_text(font, "\xFF", vec2{10.0f, 10.0f}, kWhite);
    flush();
    EXPECT_TRUE(read_region(0, 0, 60, 60) == box);
    EXPECT_GT(count_lit(box), 0);
    // A mixed line: one submission.
    draw_text(font, "Łódź 日本語 Русский", vec2{10.0f, 200.0f}, kWhite);
    flush();
    EXPECT_EQ(text_batch->last_frame.draw_calls, 1u);
    // A file that is not a font adds nothing, with its reason.
    const std::string bad = capture_stdout([&] { font_add_fallback(font, "/nonexistent.ttf"); });
    EXPECT_NE(bad.find("] Failed to add fallback font: Unable to open file"), std::string::npos)
        << bad;
    EXPECT_EQ(font_glyph_stats(font).fallbacks, 1);
}

// The second frame of the same text, drawn and measured, rasterises nothing
// and draws the same pixels.
TEST_F(Glyphs, LaterFramesRasteriseNothing)
{
    Font* font = load(kSans, 20);
    capture_stdout([&] { font_add_fallback(font, kCjk.c_str()); });
    const char* text = "Łódź Ελληνικά Русский 日本語";
    std::vector<Region> frames;
    std::vector<size_t> rasterised;
    for (int frame = 0; frame < 3; frame++) {
        clear();
        (void)measure_text(font, text);
        draw_text(font, text, vec2{10.0f, 10.0f}, kWhite);
        flush();
        frames.push_back(read_region(0, 0, 500, 60));
        rasterised.push_back(font_glyph_stats(font).rasterised);
    }
    // Each distinct code point past the atlas once.
    std::vector<uint32_t> distinct;
    for (uint32_t cp : code_points(text))
        if (cp > 0xFF && std::find(distinct.begin(), distinct.end(), cp) == distinct.end())
            distinct.push_back(cp);
    EXPECT_EQ(rasterised[0], distinct.size());
    EXPECT_EQ(rasterised[1], rasterised[0]);
    EXPECT_EQ(rasterised[2], rasterised[0]);
    EXPECT_TRUE(frames[1] == frames[0]);
    EXPECT_TRUE(frames[2] == frames[0]);
}

// Pairs with a glyph rasterised later kern as FreeType's kerning call gives
// for DejaVu Sans (whose GPOS and kern table agree), measured as drawn.
TEST_F(Glyphs, KerningOfNewPairsEqualsFreeTypes)
{
    for (int height : {16, 32}) {
        SCOPED_TRACE(height);
        Font* font = load(kSans, height);
        const ReferenceFace ref(kSans, height);
        // Each letter of Latin Extended-A, Greek and Cyrillic capitals
        // beside letters that often kern: the pairs FreeType kerns must be
        // among them, and every pair must agree.
        std::vector<std::string> pairs;
        for (uint32_t cp = 0x100; cp < 0x180; cp++)
            for (const char* other : {"A", "V", "T", "o", "."}) {
                pairs.push_back(utf8_of(cp) + other);
                pairs.push_back(other + utf8_of(cp));
            }
        for (uint32_t cp = 0x391; cp < 0x3AA; cp++)
            pairs.push_back(utf8_of(cp) + utf8_of(0x391));
        for (uint32_t cp = 0x410; cp < 0x430; cp++)
            pairs.push_back(utf8_of(cp) + utf8_of(0x410));
        int kerned = 0;
        for (const std::string& pair_text : pairs) {
            const char* pair = pair_text.c_str();
            const std::vector<uint32_t> cps = code_points(pair);
            const float alone = measure_text(font, utf8_of(cps[0]).c_str()).x +
                                measure_text(font, utf8_of(cps[1]).c_str()).x;
            const float k = measure_text(font, pair).x - alone;
            EXPECT_EQ(k, ref.kerning(cps[0], cps[1])) << pair;
            kerned += k != 0.0f;
            // Cached: the same again.
            EXPECT_EQ(measure_text(font, pair).x - alone, k) << pair;
        }
        EXPECT_GT(kerned, 0) << "no pair kerned: the table checks nothing";
    }
    // Across a fallback boundary nothing kerns.
    Font* font = load(kSans, 24);
    capture_stdout([&] { font_add_fallback(font, kCjk.c_str()); });
    const float a = measure_text(font, "T").x, b = measure_text(font, "日").x;
    EXPECT_EQ(measure_text(font, "T日").x, a + b);
}

// Every code point DejaVu Sans maps, in one frame: each new glyph in a page
// inside its bounds, none overlapping another, pages opened only as they
// fill, and the whole drawn in one submission.
TEST_F(Glyphs, EveryCodePointOfTheFontFillsPagesCorrectly)
{
    Font* font = load(kSans, 24);
    const ReferenceFace ref(kSans, 24);
    std::string text;
    std::vector<uint32_t> mapped;
    FT_UInt index = 0;
    for (FT_ULong cp = FT_Get_First_Char(ref.face, &index); index != 0;
         cp = FT_Get_Next_Char(ref.face, cp, &index)) {
        if (cp < 0x100 || cp == 0xFFFD || (cp >= 0x7F && cp <= 0x9F))
            continue;
        mapped.push_back((uint32_t)cp);
        text += utf8_of((uint32_t)cp);
    }
    ASSERT_GT(mapped.size(), 5000u);
    draw_text(font, text.c_str(), vec2{0.0f, 0.0f}, kWhite);
    flush();
    const FontGlyphStats stats = font_glyph_stats(font);
    EXPECT_EQ(stats.rasterised, mapped.size());
    EXPECT_GE(stats.pages, 3);
    EXPECT_LT(stats.pages, FONT_MAX_PAGES);
    // 416 glyphs a submission: the pages themselves cause none.
    const size_t inked = [&] {
        size_t n = 0;
        for (uint32_t cp : mapped)
            n += font_glyph(font, cp).glyph.width > 0;
        return n;
    }();
    EXPECT_EQ(text_batch->last_frame.draw_calls, (inked + 415) / 416);
    const int side = FONT_PAGE_SIZE;
    std::vector<std::vector<uint8_t>> used((size_t)stats.pages,
                                           std::vector<uint8_t>((size_t)side * side, 0));
    std::vector<int> last_glyph_page;
    int highest = 0, overlaps = 0;
    for (uint32_t cp : mapped) {
        const FontGlyph g = font_glyph(font, cp);
        ASSERT_NE(g.source, FONT_GLYPH_BOX) << std::hex << cp;
        if (g.glyph.width == 0)
            continue;
        ASSERT_GE(g.page, 1);
        ASSERT_LT(g.page, stats.pages);
        EXPECT_EQ(g.texture, font_page(font, g.page));
        // A page opens only after the ones before it: pages fill in order.
        EXPECT_LE(g.page, highest + 1) << std::hex << cp;
        highest = std::max(highest, g.page);
        ASSERT_TRUE(g.glyph.x >= 1 && g.glyph.y >= 1 && g.glyph.x + g.glyph.width < side &&
                    g.glyph.y + g.glyph.height < side);
        // With its padding texel around it.
        for (int y = g.glyph.y - 1; y <= g.glyph.y + g.glyph.height; y++)
            for (int x = g.glyph.x - 1; x <= g.glyph.x + g.glyph.width; x++)
                overlaps += used[(size_t)g.page][(size_t)y * side + x]++ != 0;
    }
    EXPECT_EQ(overlaps, 0);
    // A sample of glyphs on every page holds FreeType's coverage.
    for (size_t i = 0; i < mapped.size(); i += 97) {
        const FontGlyph g = font_glyph(font, mapped[i]);
        if (g.glyph.width > 0) {
            EXPECT_EQ(page_texels(g), ref.render(mapped[i]).coverage) << std::hex << mapped[i];
        }
    }
}

// At a large height the pages fill: later glyphs draw the box, one line
// says so once, and the glyphs placed before keep drawing.
TEST_F(Glyphs, PastTheLastPageNewGlyphsDrawTheBoxWithOneLine)
{
    Font* font = load(kSans, 200);
    // Latin Extended-A and -B, Greek and Cyrillic: more than 15 pages hold.
    std::string text;
    for (uint32_t cp = 0x100; cp < 0x530; cp++)
        text += utf8_of(cp);
    const std::string printed = capture_stdout([&] {
        (void)measure_text(font, text.c_str());
        (void)measure_text(font, utf8_of(0x531).c_str());
    });
    EXPECT_EQ(font_glyph_stats(font).pages, FONT_MAX_PAGES);
    const std::vector<std::string> lines = split_lines(printed);
    ASSERT_EQ(lines.size(), 1u) << printed;
    EXPECT_NE(lines[0].find("] Glyph pages full (16 of 1024x1024): U+"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("draw the box"), std::string::npos) << lines[0];
    EXPECT_EQ(font_glyph(font, 0x531).source, FONT_GLYPH_BOX);
    EXPECT_EQ(font_glyph(font, 0x52F).source, FONT_GLYPH_BOX);
    EXPECT_EQ(font_glyph(font, 0x100).source, FONT_GLYPH_OWN);
}

// Every code point in one string, with a fallback: the process ends, and
// its peak resident memory stays within the pages' budget over a plain load.
TEST(GlyphBudget, AMillionCodePointsStayWithinTheBudget)
{
    const ProcessResult plain =
        wait_process(spawn_process({SCENARIO_PATH, "load-font-measured", kSans}), 60);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const ProcessResult r =
        wait_process(spawn_process({SCENARIO_PATH, "million-code-points"}), 240);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const int pages = number_after(r.out, "pages: ");
    EXPECT_LE(pages, FONT_MAX_PAGES);
    EXPECT_GT(number_after(r.out, "rasterised: "), 5000);
    const int own_kb = number_after(plain.out, "peak resident: ");
    const int peak_kb = number_after(r.out, "peak resident: ");
    // The pages at most three times over (the driver's copies and the
    // uploads' staging), and 64 MiB for the string of 4 MiB as it grew,
    // the fallback's file, the code-point table and the glyph records.
    // AddressSanitizer's shadow memory, redzones and quarantine make
    // resident sizes meaningless there: the ordinary builds check them.
#ifndef __SANITIZE_ADDRESS__
    const int page_kb = FONT_PAGE_SIZE * FONT_PAGE_SIZE / 1024;
    EXPECT_LT(peak_kb, own_kb + 3 * FONT_MAX_PAGES * page_kb + 64 * 1024) << r.out;
#else
    (void)own_kb;
    (void)peak_kb;
#endif
}
