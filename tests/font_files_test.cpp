// Hostile and unusual font files: FreeType's memory within its budget, a
// broken glyph among good ones, fonts without a space, kerning from GPOS and
// from kern tables, and what a large kern table costs. The fonts are cut
// from the installed DejaVu Sans by tests/make_fonts.py, so none is committed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "text.h"

namespace
{

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font of the given kind (see make_fonts.py) written into dir.
std::string make_font(const TempDir& dir, const std::string& kind)
{
    const std::string path = dir.file(kind + ".ttf");
    const ProcessResult r =
        run_process({"/usr/bin/python3", SOURCE_DIR "/tests/make_fonts.py", kind, path});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

int slot_of(char c) { return font_glyph_slot((uint8_t)c); }

bool same_rectangle(const Glyph& a, const Glyph& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class FontFiles : public testing::Test
{
  protected:
    void SetUp() override { test_window(); }

    // Loads path at pixel_height; *out gets what was printed.
    Font* load(const std::string& path, int pixel_height, std::string* out)
    {
        Font* font = nullptr;
        *out = capture_stdout([&] { font = load_font(path.c_str(), pixel_height); });
        return font;
    }

    TempDir dir{"batch2d-font-files-"};
};

} // namespace

// A 1 MB WOFF file whose one table inflates to 1 GiB: FreeType's allocation
// for it is refused, so the load fails with the budget's reason, and the
// process never holds the gigabyte.
TEST_F(FontFiles, WoffBombIsRefusedWithinTheFreeTypeBudget)
{
    const std::string bomb = make_font(dir, "woff-bomb");
    ASSERT_LT(std::filesystem::file_size(bomb), 2u << 20);
    auto measured = [](const std::string& path) {
        return wait_process(spawn_process({SCENARIO_PATH, "load-font-measured", path}), 60);
    };
    const ProcessResult plain = measured(kSans);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_NE(plain.out.find("fallback: 0\n"), std::string::npos) << plain.out;
    const ProcessResult r = measured(bomb);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const int name = number_after(r.out, "[Font ");
    EXPECT_EQ(lines[0], "[Font " + std::to_string(name) + ", " + bomb +
                            "] Failed to load font: Font too large to load (over the 256 MiB "
                            "FreeType budget)");
    EXPECT_EQ(lines[1], "fallback: 1");
    // Under the budget on top of what the process needs for a font anyway.
    const int own_kb = number_after(plain.out, "peak resident: ");
    const int peak_kb = number_after(r.out, "peak resident: ");
    EXPECT_GT(own_kb, 0);
    EXPECT_LT(peak_kb, own_kb + (int)(FONT_MEMORY_BUDGET / 1024)) << "kB";
}

// Q, a composite of glyph 0xFFFE, cannot be rasterised: it draws the box,
// every other glyph is kept, and a second line counts the failure.
TEST_F(FontFiles, BrokenGlyphDrawsTheBoxAndTheOthersAreKept)
{
    const std::string path = make_font(dir, "broken-q");
    std::string out;
    const Font* font = load(path, 16, &out);
    std::string sans_out;
    const Font* sans = load(kSans, 16, &sans_out);
    ASSERT_FALSE(font->fallback) << out;
    const std::vector<std::string> lines = split_lines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    const std::string tag = "[Font " + std::to_string(font->atlas) + ", " + path + "] ";
    // The cut holds U+0020-U+007E: all of them rasterise but Q.
    EXPECT_EQ(lines[0], tag + "Loaded successfully (94 glyphs, " +
                            std::to_string(font->metrics.atlas_width) + "x" +
                            std::to_string(font->metrics.atlas_height) + " atlas)");
    const std::string failed = tag + "Glyphs that failed to rasterise and draw the box: 1 (first "
                                     "U+0051: ";
    EXPECT_EQ(lines[1].substr(0, failed.size()), failed);
    EXPECT_EQ(lines[1].back(), ')');

    const Glyph* glyphs = font->metrics.glyphs;
    EXPECT_TRUE(same_rectangle(glyphs[slot_of('Q')], glyphs[FONT_BOX_GLYPH]));
    for (char c : {'O', 'P', 'R', 'q', 'A'}) {
        SCOPED_TRACE(c);
        const Glyph& g = glyphs[slot_of(c)];
        const Glyph& s = sans->metrics.glyphs[slot_of(c)];
        EXPECT_FALSE(same_rectangle(g, glyphs[FONT_BOX_GLYPH]));
        EXPECT_EQ(g.width, s.width);
        EXPECT_EQ(g.height, s.height);
        EXPECT_EQ(g.advance, s.advance);
    }
}

// A font without a space glyph still draws spaces blank, with an advance of
// its own: the no-break space's when it has one, else a quarter of the em.
TEST_F(FontFiles, MissingSpacesAreBlankWithTheFontsOwnAdvance)
{
    std::string out;
    const Font* sans = load(kSans, 20, &out);
    const float no_break_advance = sans->metrics.glyphs[font_glyph_slot(0xA0)].advance;
    struct Case {
        const char* kind;
        float space_advance; // for U+0020 and U+00A0 alike
    } cases[] = {
        {"no-space", no_break_advance}, {"no-spaces", 5.0f}, // 20 / 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Font* font = load(make_font(dir, c.kind), 20, &out);
        ASSERT_FALSE(font->fallback) << out;
        for (uint32_t code_point : {0x20u, 0xA0u}) {
            const Glyph& g = font->metrics.glyphs[font_glyph_slot(code_point)];
            EXPECT_EQ(g.width, 0) << code_point;
            EXPECT_EQ(g.height, 0) << code_point;
            EXPECT_EQ(g.advance, c.space_advance) << code_point;
        }
        const float a = font->metrics.glyphs[slot_of('a')].advance;
        EXPECT_EQ(measure_text((Font*)font, "a a").x, 2 * a + c.space_advance);
    }
}
