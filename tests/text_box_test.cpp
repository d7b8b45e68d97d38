// Text boxes and colour runs: where lines break and what they measure, each
// aligned line on screen against draw_text of that line, the height limit,
// the tint of every glyph of a run, and strings that end at a break.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const TextAlign kAligns[] = {TEXT_ALIGN_LEFT, TEXT_ALIGN_CENTRE, TEXT_ALIGN_RIGHT};

const char* align_name(TextAlign align)
{
    return align == TEXT_ALIGN_LEFT ? "left" : align == TEXT_ALIGN_CENTRE ? "centre" : "right";
}

// Where a line `width` wide starts in a box of `room` units: flush left,
// centred on a whole unit (half the space left, rounded down), or flush right.
float aligned_offset(TextAlign align, float room, float width)
{
    room = std::max(room, 0.0f);
    if (align == TEXT_ALIGN_CENTRE)
        return std::floor((room - width) / 2.0f);
    if (align == TEXT_ALIGN_RIGHT)
        return room - width;
    return 0.0f;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += p;
    return s;
}

// A glyph quad pending in the text batch: its top-left corner, texture
// coordinate and tint.
struct Quad {
    float x, y, u, v;
    vec4 tint;
    bool operator==(const Quad& o) const
    {
        return x == o.x && y == o.y && u == o.u && v == o.v && tint.x == o.tint.x &&
               tint.y == o.tint.y && tint.z == o.tint.z && tint.w == o.tint.w;
    }
};

std::vector<Quad> pending_quads()
{
    std::vector<Quad> quads;
    const TextVertex* v = (const TextVertex*)text_batch->vertices;
    for (uint32_t i = 0; i < text_batch->vertex_count; i += 6)
        quads.push_back(
            Quad{v[i].Position.x, v[i].Position.y, v[i].TexCoord.x, v[i].TexCoord.y, v[i].Tint});
    return quads;
}

void discard_pending()
{
    text_batch->vertex_count = 0;
    text_batch->vertex_ptr = text_batch->vertices;
}

// A window with the orthographic camera, the text batch and DejaVu Sans at
// 16 pixels.
class TextBox : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        Camera* camera = create_camera(vec2{0.0f, 0.0f});
        update_camera(camera, window);
        set_uniform_data(create_uniform_buffer(sizeof(CameraMatrices)), camera->m);
        capture_stdout([&] {
            setup_text();
            font = load_font(kSans, 16);
        });
        ASSERT_FALSE(font->fallback);
        clear();
    }

    static void clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    float w(const std::string& s) const { return measure_text(font, s.c_str()).x; }
    float line_height() const { return font->metrics.line_height; }

    // Draws the parts as one run each (or through draw_text_box when there
    // is one) in white and returns the size the call reports.
    vec2 draw(const std::vector<std::string>& parts, vec4 box, TextAlign align) const
    {
        if (parts.size() == 1)
            return draw_text_box(font, parts[0].c_str(), box, align, kWhite);
        std::vector<TextRun> runs;
        for (const std::string& p : parts)
            runs.push_back(TextRun{p.c_str(), kWhite});
        return draw_text_runs(font, runs.data(), (int)runs.size(), box, align);
    }

    // Each line drawn on its own by draw_text, one line height apart, where
    // its alignment in the box puts it.
    void draw_reference(const std::vector<std::string>& lines, vec4 box, TextAlign align) const
    {
        for (size_t i = 0; i < lines.size(); i++) {
            const float x = box.x + aligned_offset(align, box.z, w(lines[i]));
            draw_text(font, lines[i].c_str(), vec2{x, box.y + (float)i * line_height()}, kWhite);
        }
    }

    Window window = nullptr;
    Font* font = nullptr;
};

// --- lines ------------------------------------------------------------------------

// Each case: its text (several parts are drawn as runs), the wrap width, and
// the lines it must give. Every case is checked four ways: text_lines gives
// those lines' bytes and widths; measure_text_box gives their box; each
// alignment draws exactly what draw_text draws of each line at its aligned
// place, inside the box the call returns; and that box is the measured one,
// bit for bit.
TEST_F(TextBox, LinesBreakMeasureAndDrawAsOne)
{
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        float wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"exact fit", {"Hello world"}, w("Hello world"), {"Hello world"}},
        {"one unit less", {"Hello world"}, w("Hello world") - 1.0f, {"Hello", "world"}},
        {"greedy over several words",
         {"My quick brown dog runs"},
         w("My quick brown"),
         {"My quick brown", "dog runs"}},
        {"a word wider than the box, broken between glyphs",
         {"Go Llanfairpwllgwyn"},
         w("Llanfairpw"),
         {"Go", "Llanfairpw", "llgwyn"}},
        {"a box narrower than any glyph", {"abc"}, 1.0f, {"a", "b", "c"}},
        {"an indent before a word wider than the box", {"  abc"}, 1.0f, {"  a", "b", "c"}},
        {"trailing spaces are not counted", {"Hello   "}, w("Hello"), {"Hello"}},
        {"spaces at a break belong to neither line",
         {"Hello     world"},
         w("Hello wor"),
         {"Hello", "world"}},
        {"spaces before a newline", {"ab  \ncd"}, 0.0f, {"ab", "cd"}},
        {"leading spaces count", {"  Hello"}, w("  Hello"), {"  Hello"}},
        {"an empty line between two newlines", {"one\n\ntwo"}, 0.0f, {"one", "", "two"}},
        {"newlines alone", {"\n\n"}, 0.0f, {"", "", ""}},
        {"a newline at the end", {"end\n"}, w("end"), {"end", ""}},
        {"the empty text", {""}, 10.0f, {""}},
        {"no wrap width: newlines only", {"Hello world\nagain"}, 0.0f, {"Hello world", "again"}},
        {"a negative wrap width", {"Hello world"}, -5.0f, {"Hello world"}},
        {"a hyphen at the edge", {"well-lit"}, w("well-"), {"well-", "lit"}},
        {"a hyphen before the room runs out",
         {"a well-known"},
         w("a well-known") - 1.0f,
         {"a well-", "known"}},
        {"a run boundary inside a word", {"Hello wo", "rld"}, w("Hello wo"), {"Hello", "world"}},
        {"kerning across a run boundary", {"A", "VA"}, w("AVA"), {"AVA"}},
        {"kerning across a run boundary, one unit less", {"A", "VA"}, w("AVA") - 1.0f, {"AV", "A"}},
        {"empty runs", {"", "Hel", "", "lo", ""}, 0.0f, {"Hello"}},
        {"malformed UTF-8 before a break",
         {"Hello\xC3 world"},
         w("Hello\xC3 wor"),
         {"Hello\xC3", "world"}},
        {"malformed UTF-8 after a break", {"x \xF0\x9F"}, w("x"), {"x", "\xF0\x9F"}},
        {"malformed UTF-8 before a newline", {"ab\xE2\x82\ncd"}, 0.0f, {"ab\xE2\x82", "cd"}},
        {"malformed UTF-8 at a run's end", {"ab\xC3", " cd"}, w("ab\xC3"), {"ab\xC3", "cd"}},
    };
    // The cases rely on DejaVu Sans kerning this pair, and on the rest of a
    // long word fitting the box once broken.
    ASSERT_LT(w("AV"), w("A") + w("V"));
    ASSERT_LE(w("llgwyn"), w("Llanfairpw"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = joined(c.parts);
        float widest = 0.0f;
        for (const std::string& line : c.lines)
            widest = std::max(widest, w(line));
        const vec2 want{widest, (float)c.lines.size() * line_height()};

        if (c.parts.size() == 1) {
            TextLine lines[8];
            const int n = text_lines(font, text.c_str(), c.wrap, lines, 8);
            ASSERT_EQ(n, (int)c.lines.size());
            int after = 0; // lines follow one another
            for (int i = 0; i < n; i++) {
                SCOPED_TRACE(i);
                EXPECT_GE(lines[i].start, after);
                ASSERT_LE((size_t)(lines[i].start + lines[i].length), text.size());
                EXPECT_EQ(text.substr((size_t)lines[i].start, (size_t)lines[i].length),
                          c.lines[(size_t)i]);
                EXPECT_EQ(lines[i].width, w(c.lines[(size_t)i]));
                after = lines[i].start + lines[i].length;
            }
        }
        const vec2 measured = measure_text_box(font, text.c_str(), c.wrap);
        EXPECT_EQ(measured.x, want.x);
        EXPECT_EQ(measured.y, want.y);

        for (TextAlign align : kAligns) {
            SCOPED_TRACE(align_name(align));
            const vec4 box{100.0f, 50.0f, c.wrap, 0.0f};
            clear();
            const vec2 drawn = draw(c.parts, box, align);
            flush();
            const Region got = read_region(0, 0, 800, 300);
            EXPECT_EQ(float_bits(&drawn, 2), float_bits(&measured, 2));

            clear();
            draw_reference(c.lines, box, align);
            flush();
            EXPECT_TRUE(got == read_region(0, 0, 800, 300));

            // The ink lies inside the returned box, placed as its widest
            // line is. (The texts avoid glyphs whose ink overhangs their
            // advance, as an 'f' or a 'j' starting a line does.)
            const std::vector<int> ink = ink_box(got);
            if (ink[0] < 0)
                continue;
            const float left = box.x + aligned_offset(align, box.z, drawn.x);
            EXPECT_GE(ink[0], (int)left);
            EXPECT_GE(ink[1], (int)box.y);
            EXPECT_LE(ink[2], (int)(left + drawn.x));
            EXPECT_LE(ink[3], (int)(box.y + drawn.y));
        }
    }
}

// A centred or right-aligned line sits where its alignment puts it to the
// pixel, whatever spaces follow it: with an odd or fractional room left the
// centred line keeps whole pixels (its ink is exactly draw_text's at the
// rounded place, not half a pixel off), and a right-aligned one ends on the
// box's edge.
TEST_F(TextBox, AlignedLinesLandOnWholePixels)
{
    const float width = w("Hi");
    struct Case {
        const char* text;
        float room;
    };
    const Case cases[] = {
        {"Hi", width + 40.0f},  {"Hi", width + 41.0f}, {"Hi   ", width + 41.0f},
        {"Hi\n", width + 7.0f}, {"Hi", width},         {"Hi", width + 40.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.room);
        for (TextAlign align : kAligns) {
            SCOPED_TRACE(align_name(align));
            clear();
            draw_text_box(font, c.text, vec4{200.0f, 100.0f, c.room, 0.0f}, align, kWhite);
            flush();
            const Region got = read_region(0, 0, 600, 200);
            const float x = 200.0f + aligned_offset(align, c.room, width);
            clear();
            draw_text(font, "Hi", vec2{x, 100.0f}, kWhite);
            flush();
            EXPECT_TRUE(got == read_region(0, 0, 600, 200)) << "want the line at " << x;
            if (align == TEXT_ALIGN_CENTRE) {
                EXPECT_EQ(x, std::floor(x));
            }
        }
    }
}

// Lines whose whole height fits the box are drawn, the rest are not; a
// height <= 0 draws every line.
TEST_F(TextBox, LinesBelowTheBoxHeightAreNotDrawn)
{
    const char* text = "one\ntwo\nsix";
    const std::vector<std::string> lines = {"one", "two", "six"};
    const float lh = line_height();
    struct Case {
        float height;
        size_t lines;
    };
    const Case cases[] = {
        {0.0f, 3},   {-1.0f, 3}, {3 * lh + 10.0f, 3}, {3 * lh, 3}, {3 * lh - 1.0f, 2},
        {2 * lh, 2}, {lh, 1},    {lh - 1.0f, 0},      {0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const vec4 box{50.0f, 40.0f, 0.0f, c.height};
        clear();
        const vec2 drawn = draw_text_box(font, text, box, TEXT_ALIGN_LEFT, kWhite);
        flush();
        const Region got = read_region(0, 0, 400, 200);
        const std::vector<std::string> shown(lines.begin(), lines.begin() + (long)c.lines);
        float widest = 0.0f;
        for (const std::string& line : shown)
            widest = std::max(widest, w(line));
        EXPECT_EQ(drawn.x, widest);
        EXPECT_EQ(drawn.y, (float)c.lines * lh);
        clear();
        draw_reference(shown, box, TEXT_ALIGN_LEFT);
        flush();
        EXPECT_TRUE(got == read_region(0, 0, 400, 200));
        if (c.lines == 0) {
            EXPECT_EQ(ink_box(got)[0], -1);
        }
    }
}

TEST_F(TextBox, TextLinesWritesAtMostMaxLinesAndCountsThemAll)
{
    const char* text = "a b c d";
    TextLine all[4];
    ASSERT_EQ(text_lines(font, text, 1.0f, all, 4), 4);
    for (int max : {0, 1, 3}) {
        SCOPED_TRACE(max);
        TextLine lines[5];
        for (TextLine& line : lines)
            line = TextLine{-7, -7, -7.0f};
        EXPECT_EQ(text_lines(font, text, 1.0f, lines, max), 4);
        for (int i = 0; i < 5; i++) {
            const TextLine want = i < max ? all[i] : TextLine{-7, -7, -7.0f};
            EXPECT_EQ(lines[i].start, want.start) << i;
            EXPECT_EQ(lines[i].length, want.length) << i;
            EXPECT_EQ(lines[i].width, want.width) << i;
        }
    }
    EXPECT_EQ(text_lines(font, text, 1.0f, nullptr, 0), 4);
}

// --- runs ------------------------------------------------------------------------

// Runs draw the glyphs the box draws of their joined text, quad for quad,
// each in the tint of the run it came from.
TEST_F(TextBox, EachGlyphOfARunTakesItsTintWhereTheJoinedTextPutsIt)
{
    const vec4 tints[] = {{1.0f, 0.0f, 0.0f, 1.0f},
                          {0.0f, 1.0f, 0.0f, 0.5f},
                          {0.0f, 0.0f, 1.0f, 1.0f},
                          {0.25f, 0.5f, 0.75f, 1.0f}};
    struct Case {
        const char* name;
        std::vector<std::string> parts; // ASCII: every byte but a space or newline has ink
        float wrap;
    };
    const Case cases[] = {
        {"inside a word", {"Hel", "lo world"}, 0.0f},
        {"at kerned pairs", {"A", "V", "A", "V"}, 0.0f},
        {"at a space, wrapped", {"Hello", " ", "world"}, w("Hello wo")},
        {"across a wrap inside a word", {"Llanfair", "pwllgwyn"}, w("Llanfairpw")},
        {"after a hyphen", {"well-", "known"}, w("well-kno")},
        {"around a newline", {"ab\n", "cd", "\nef"}, 0.0f},
        {"with empty runs", {"", "ab", "", "cd"}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.parts.size(), 4u);
        const std::string text = joined(c.parts);
        for (TextAlign align : kAligns) {
            SCOPED_TRACE(align_name(align));
            const vec4 box{30.0f, 20.0f, c.wrap, 0.0f};
            discard_pending();
            const vec2 whole = draw_text_box(font, text.c_str(), box, align, kWhite);
            std::vector<Quad> want = pending_quads();
            // The tint of each inked byte, in order.
            size_t q = 0;
            for (size_t run = 0; run < c.parts.size(); run++)
                for (char ch : c.parts[run])
                    if (ch != ' ' && ch != '\n' && q < want.size())
                        want[q++].tint = tints[run];
            ASSERT_EQ(q, want.size());

            discard_pending();
            std::vector<TextRun> runs;
            for (size_t run = 0; run < c.parts.size(); run++)
                runs.push_back(TextRun{c.parts[run].c_str(), tints[run]});
            const vec2 size = draw_text_runs(font, runs.data(), (int)runs.size(), box, align);
            EXPECT_EQ(pending_quads(), want);
            EXPECT_EQ(float_bits(&size, 2), float_bits(&whole, 2));
        }
    }
    discard_pending();
    // No runs are the empty text: one empty line, nothing drawn.
    const vec2 none = draw_text_runs(font, nullptr, 0, vec4{0, 0, 100, 0}, TEXT_ALIGN_LEFT);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, line_height());
    EXPECT_EQ(text_batch->vertex_count, 0u);
}

// The tints reach the screen: each run's glyphs show in its colour.
TEST_F(TextBox, RunsShowTheirColours)
{
    const TextRun runs[] = {{"Hi", vec4{1.0f, 0.0f, 0.0f, 1.0f}},
                            {" there", vec4{0.0f, 1.0f, 0.0f, 1.0f}}};
    const vec4 box{40.0f, 30.0f, w("there"), 0.0f};
    ASSERT_GT(w("Hi there"), box.z);
    draw_text_runs(font, runs, 2, box, TEXT_ALIGN_LEFT);
    flush();
    const Region got = read_region(0, 0, 300, 100);
    // "Hi" on the first line in red, "there" on the second in green.
    clear();
    draw_text(font, "Hi", vec2{box.x, box.y}, runs[0].tint);
    draw_text(font, "there", vec2{box.x, box.y + line_height()}, runs[1].tint);
    flush();
    EXPECT_TRUE(got == read_region(0, 0, 300, 100));
    const std::vector<int> ink = ink_box(got);
    EXPECT_NE(ink[0], -1);
}

// --- the ends of strings -----------------------------------------------------------

// Strings whose terminator is the last byte before an unmapped page, broken
// into lines at every glyph: a read past any of them would crash.
TEST_F(TextBox, BreakingNeverReadsPastAStringsEnd)
{
    const long page = sysconf(_SC_PAGESIZE);
    char* block = (char*)mmap(nullptr, (size_t)page * 2, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(mprotect(block + page, (size_t)page, PROT_NONE), 0);
    const char* ends[] = {"\xC3", "ab \xE2\x82", "a-\xF0\x9F\x98", "x \n",  "  ",
                          "",     "A\xF4\x8F",   "well-",          "w \xC3"};
    for (const char* bytes : ends) {
        SCOPED_TRACE(bytes);
        const size_t n = strlen(bytes) + 1;
        char* text = block + page - n;
        memcpy(text, bytes, n);
        for (float wrap : {0.0f, 1.0f, w("a")}) {
            TextLine lines[8];
            const int count = text_lines(font, text, wrap, lines, 8);
            EXPECT_GE(count, 1);
            const vec2 measured = measure_text_box(font, text, wrap);
            const vec2 drawn =
                draw_text_box(font, text, vec4{10, 10, wrap, 0}, TEXT_ALIGN_CENTRE, kWhite);
            EXPECT_EQ(float_bits(&drawn, 2), float_bits(&measured, 2));
            // As the first run and as the last.
            const TextRun first[] = {{text, kWhite}, {"b", kWhite}};
            const TextRun last[] = {{"b ", kWhite}, {text, kWhite}};
            draw_text_runs(font, first, 2, vec4{10, 10, wrap, 0}, TEXT_ALIGN_RIGHT);
            draw_text_runs(font, last, 2, vec4{10, 10, wrap, 0}, TEXT_ALIGN_LEFT);
        }
    }
    flush();
    munmap(block, (size_t)page * 2);
}

// Broken preconditions fail assertions that name them.
TEST(TextBoxAssertion, BrokenPreconditionsAbortWithTheirHint)
{
    struct Case {
        const char* scenario;
        std::string expression;
        const char* function;
    };
    const Case cases[] = {
        {"draw-text-box-before-setup",
         "text_batch != NULL && \"text_batch is null, was setup_text() called?\"", "draw_text_box"},
        {"draw-text-runs-before-setup",
         "text_batch != NULL && \"text_batch is null, was setup_text() called?\"",
         "draw_text_runs"},
        {"text-align-out-of-range",
         "align >= TEXT_ALIGN_LEFT && align <= TEXT_ALIGN_RIGHT && \"align is not a TextAlign\"",
         "draw_text_box"},
        {"text-run-without-text", "runs[i].utf8 != NULL && \"every run needs its text\"",
         "draw_text_runs"},
        {"text-lines-without-room",
         "max_lines >= 0 && (lines != NULL || max_lines == 0) && \"lines may be NULL only with "
         "max_lines 0\"",
         "text_lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        ProcessResult r = run_process({SCENARIO_PATH, c.scenario});
        expect_assertion_failure(r, c.expression, c.function);
    }
}

} // namespace
