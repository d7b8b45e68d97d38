// Hostile and unusual font files: FreeType's memory within its budget, a
// broken glyph among good ones, fonts without a space, kerning from GPOS and
// from kern tables, and what a large kern table costs. The fonts are cut
// from the installed DejaVu Sans by tests/make_fonts.py, so none is committed.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "font_atlas.h"
#include "support.h"
#include <batch2d/slibs.h>
#include <batch2d/text.h>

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

float kerning(const Font* font, char left, char right)
{
    return font->metrics.kerning == nullptr
               ? 0.0f
               : font->metrics.kerning[slot_of(left) * FONT_GLYPHS + slot_of(right)];
}

// FreeType's own kerning of the file, from its kern table, in whole pixels.
struct KernReference {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    KernReference(const std::string& path, int pixel_height)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_height), 0);
    }
    ~KernReference()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    float operator()(uint32_t left, uint32_t right) const
    {
        FT_Vector k{0, 0};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &k);
        return std::round((float)k.x / 64.0f);
    }
};

// The scenario's load of path in a process of its own: its lines, then
// "fallback: N" and "peak resident: N kB".
ProcessResult measured_load(const std::string& path)
{
    return wait_process(spawn_process({SCENARIO_PATH, "load-font-measured", path}), 60);
}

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
    const ProcessResult plain = measured_load(kSans);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_NE(plain.out.find("fallback: 0\n"), std::string::npos) << plain.out;
    const ProcessResult r = measured_load(bomb);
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

// The same kerning cut two ways from DejaVu Sans: in GPOS alone (read by
// shaping, as text shaping reads it) and in the kern table alone (as
// FreeType's kerning call reads it). Both give FreeType's whole pixels of
// the kern table for every pair, and the record says where they came from.
TEST_F(FontFiles, KerningFromGposAndFromTheKernTableAgree)
{
    const std::string gpos = make_font(dir, "gpos-only");
    const std::string kern = make_font(dir, "kern-only");
    for (int pixel_height : {16, 40}) {
        SCOPED_TRACE(pixel_height);
        std::string out;
        const Font* from_gpos = load(gpos, pixel_height, &out);
        const Font* from_kern = load(kern, pixel_height, &out);
        EXPECT_EQ(from_gpos->metrics.kerning_source, FONT_KERNING_GPOS);
        EXPECT_EQ(from_kern->metrics.kerning_source, FONT_KERNING_KERN);
        ASSERT_NE(from_gpos->metrics.kerning, nullptr);
        ASSERT_NE(from_kern->metrics.kerning, nullptr);
        const KernReference reference(kern, pixel_height);
        int kerned = 0;
        for (int left = 0; left < FONT_BOX_GLYPH; left++)
            for (int right = 0; right < FONT_BOX_GLYPH; right++) {
                const size_t at = (size_t)left * FONT_GLYPHS + (size_t)right;
                const float want =
                    reference(font_slot_code_point(left), font_slot_code_point(right));
                ASSERT_EQ(from_kern->metrics.kerning[at], want) << left << " " << right;
                ASSERT_EQ(from_gpos->metrics.kerning[at], want) << left << " " << right;
                kerned += want != 0.0f;
            }
        EXPECT_GT(kerned, 100);
        EXPECT_LT(kerning(from_gpos, 'A', 'V'), 0.0f);
        EXPECT_EQ(measure_text((Font*)from_gpos, "AV").x, measure_text((Font*)from_kern, "AV").x);
    }
}

// A kern table of 32 unsorted subtables of 10,920 pairs: FreeType's kerning
// call searches every subtable for each of the 191 x 191 pairs (seconds a
// load); read once per subtable, the load costs what a small font costs
// (scripts/bench-fonts measures it). The one pair among the atlas's glyphs
// is found, as FreeType finds it.
TEST_F(FontFiles, UnsortedKernTableIsReadOncePerSubtable)
{
    const std::string path = make_font(dir, "unsorted-kern");
    ASSERT_GT(std::filesystem::file_size(path), 2000000u);
    std::string out;
    const Font* font = load(path, 40, &out);
    ASSERT_FALSE(font->fallback) << out;
    EXPECT_EQ(font->metrics.kerning_source, FONT_KERNING_KERN);
    const KernReference reference(path, 40);
    EXPECT_EQ(kerning(font, 'A', 'V'), reference('A', 'V'));
    EXPECT_LT(kerning(font, 'A', 'V'), 0.0f);
    EXPECT_EQ(kerning(font, 'V', 'A'), 0.0f);
    EXPECT_EQ(kerning(font, 'T', 'o'), 0.0f);
}

// A GPOS whose kern feature reaches thousands of lookups, each applied to
// every pair of the atlas's glyphs when shaped: GPOS kerning is skipped with
// one line, and the kern table kerns instead if there is one. A few
// lookups, up to the cap, and DejaVu Sans keep their GPOS kerning.
TEST_F(FontFiles, GposKerningPastTheLookupCapIsSkippedWithOneLine)
{
    const std::string cap = std::to_string(FONT_GPOS_LOOKUP_CAP);
    const std::string past = std::to_string(FONT_GPOS_LOOKUP_CAP + 1);
    struct Case {
        std::string kind; // make_fonts.py kind; empty for DejaVu Sans itself
        FontKerningSource source;
        std::string line; // the second line after the tag, or empty for none
    } cases[] = {
        {"", FONT_KERNING_GPOS, ""},
        {"gpos-lookups-8", FONT_KERNING_GPOS, ""},
        {"gpos-lookups-" + cap, FONT_KERNING_GPOS, ""},
        {"gpos-lookups-" + past, FONT_KERNING_KERN,
         "GPOS kerning skipped: its kern feature reaches " + past + " lookups, more than " + cap +
             "; kerning from the kern table"},
        {"gpos-lookups-3000", FONT_KERNING_KERN,
         "GPOS kerning skipped: its kern feature reaches 3000 lookups, more than " + cap +
             "; kerning from the kern table"},
        {"gpos-lookups-3000-no-kern", FONT_KERNING_NONE,
         "GPOS kerning skipped: its kern feature reaches 3000 lookups, more than " + cap +
             "; no kerning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = c.kind.empty() ? kSans : make_font(dir, c.kind);
        std::string out;
        const Font* font = load(path, 40, &out);
        ASSERT_FALSE(font->fallback) << out;
        const std::string tag = "[Font " + std::to_string(font->atlas) + ", " + path + "] ";
        const std::vector<std::string> lines = split_lines(out);
        ASSERT_EQ(lines.size(), c.line.empty() ? 1u : 2u) << out;
        EXPECT_EQ(lines[0].substr(0, tag.size() + 19), tag + "Loaded successfully") << out;
        if (!c.line.empty()) {
            EXPECT_EQ(lines[1], tag + c.line);
        }
        EXPECT_EQ(font->metrics.kerning_source, c.source);
        if (c.source == FONT_KERNING_NONE) {
            EXPECT_EQ(font->metrics.kerning, nullptr);
            continue;
        }
        ASSERT_NE(font->metrics.kerning, nullptr);
        EXPECT_LT(kerning(font, 'A', 'V'), 0.0f);
        if (c.kind.empty())
            continue;
        // The made GPOS kerns A-V alone; the kern table as FreeType reads it.
        const KernReference reference(path, 40);
        for (int left = 0; left < FONT_BOX_GLYPH; left++)
            for (int right = 0; right < FONT_BOX_GLYPH; right++) {
                const float k = font->metrics.kerning[left * FONT_GLYPHS + right];
                const bool a_v = left == slot_of('A') && right == slot_of('V');
                const float want =
                    c.source == FONT_KERNING_KERN
                        ? reference(font_slot_code_point(left), font_slot_code_point(right))
                    : a_v ? k
                          : 0.0f;
                ASSERT_EQ(k, want) << left << " " << right;
            }
    }
}

// Kern tables that FreeType's kerning call reads in its own way: a sorted
// subtable listing one pair twice or three times (its binary search lands on
// a later entry), an unsorted one (its linear search takes the first),
// subtables that add, override or are not read, and a table running on past
// its subtables. Every pair of the atlas kerns as FreeType kerns it.
TEST_F(FontFiles, KernTablesKernAsFreeTypesKerningCallDoes)
{
    const char* kinds[] = {"kern-sorted-twice", "kern-sorted-thrice", "kern-unsorted-twice",
                           "kern-subtables", "kern-padded"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string path = make_font(dir, kind);
        std::string out;
        const Font* font = load(path, 40, &out);
        ASSERT_FALSE(font->fallback) << out;
        EXPECT_EQ(font->metrics.kerning_source, FONT_KERNING_KERN);
        ASSERT_NE(font->metrics.kerning, nullptr);
        const KernReference reference(path, 40);
        // Each table kerns A-V: the pair the cases are about.
        EXPECT_NE(reference('A', 'V'), 0.0f);
        EXPECT_EQ(kerning(font, 'A', 'V'), reference('A', 'V'));
        int differing = 0;
        for (int left = 0; left < FONT_BOX_GLYPH; left++)
            for (int right = 0; right < FONT_BOX_GLYPH; right++)
                differing += font->metrics.kerning[left * FONT_GLYPHS + right] !=
                             reference(font_slot_code_point(left), font_slot_code_point(right));
        EXPECT_EQ(differing, 0);
    }
}

// Every code point of the atlas maps to A, and 32 subtables list (A, A)
// 10,920 times each: each glyph pair is read once per subtable and its value
// spread to the 191 x 191 slot pairs once, not once per entry (which took
// half a minute; scripts/bench-fonts times the load). It kerns as FreeType
// does: the entry its binary search finds, summed over the subtables.
TEST_F(FontFiles, GlyphSharedByManyCodePointsIsKernedOncePerSubtable)
{
    const std::string path = make_font(dir, "many-to-one-kern");
    ASSERT_GT(std::filesystem::file_size(path), 2000000u);
    size_t size = 0;
    const char* reason = nullptr;
    unsigned char* bytes =
        sl_read_file_bytes(path.c_str(), FONT_MAX_FILE_BYTES, "too large", &size, &reason);
    ASSERT_NE(bytes, nullptr) << reason;
    FontAtlas atlas;
    ASSERT_TRUE(rasterise_font(bytes, size, 40, 4096, &atlas, &reason)) << reason;
    free(bytes);
    const KerningReport& work = atlas.kerning_report;
    const size_t slot_pairs = (size_t)FONT_BOX_GLYPH * FONT_BOX_GLYPH;
    EXPECT_EQ(work.kern_entries, 32u * 10920u);
    EXPECT_LE(work.kern_slot_writes, 32u * slot_pairs);
    EXPECT_EQ(atlas.metrics.kerning_source, FONT_KERNING_KERN);
    ASSERT_NE(atlas.metrics.kerning, nullptr);
    const KernReference reference(path, 40);
    const float want = reference('A', 'A');
    EXPECT_NE(want, 0.0f);
    for (int left = 0; left < FONT_BOX_GLYPH; left++)
        for (int right = 0; right < FONT_BOX_GLYPH; right++)
            ASSERT_EQ(atlas.metrics.kerning[left * FONT_GLYPHS + right], want)
                << left << " " << right;
    free(atlas.pixels);
    free(atlas.metrics.kerning);
}

// WOFF files of about 270 KB whose kern table inflates to 240 or 255 MiB.
// FreeType holds the inflated font within its budget; the kern table is
// copied only as far as it can be read, and within the budget too. So the
// 240 MiB one peaks no higher than the same bytes in a table nothing reads,
// and the 255 MiB one, whose copy would pass the budget, is refused.
TEST_F(FontFiles, KernTableInflatedFromAWoffIsCopiedWithinTheBudget)
{
    const ProcessResult unread = measured_load(make_font(dir, "woff-pad-bomb"));
    ASSERT_EQ(unread.status, 0) << unread.err;
    ASSERT_NE(unread.out.find("fallback: 0\n"), std::string::npos) << unread.out;
    const int unread_kb = number_after(unread.out, "peak resident: ");
    ASSERT_GT(unread_kb, 240 * 1024) << unread.out;
    struct Case {
        const char* kind;
        const char* result; // the load's line after the tag
    } cases[] = {
        {"woff-kern-bomb", "Loaded successfully (95 glyphs, "},
        {"woff-kern-bomb-255",
         "Failed to load font: Font too large to load (over the 256 MiB FreeType budget)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = make_font(dir, c.kind);
        ASSERT_LT(std::filesystem::file_size(path), 400u << 10);
        const ProcessResult r = measured_load(path);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = split_lines(r.out);
        ASSERT_EQ(lines.size(), 3u) << r.out;
        const std::string line = "[Font " + std::to_string(number_after(r.out, "[Font ")) + ", " +
                                 path + "] " + c.result;
        EXPECT_EQ(lines[0].substr(0, line.size()), line);
        // The reader's copy is 2 MiB at most: the slack is for the noise,
        // wider under AddressSanitizer, whose quarantine keeps freed blocks
        // resident for a while. A whole copy would add 240 MiB either way.
#ifdef __SANITIZE_ADDRESS__
        const int slack_kb = 64 * 1024;
#else
        const int slack_kb = 16 * 1024;
#endif
        EXPECT_LT(number_after(r.out, "peak resident: "), unread_kb + slack_kb) << "kB";
    }
}
