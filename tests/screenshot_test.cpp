// Pictures the programs save: scripts/demo without a display, and the
// examples' --screenshot. They are read back with ImageMagick, apart from
// the library's own decoder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>

#include "support.h"

namespace
{

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // row by row from the top
    Rgba at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

Picture read_png(const std::string& path)
{
    Picture p;
    std::istringstream(shell_output("identify -format '%w %h' '" + path + "' 2>/dev/null")) >>
        p.width >> p.height;
    const std::string raw = shell_output("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    if (p.width <= 0 || raw.size() != (size_t)p.width * p.height * 4)
        return Picture{};
    p.pixels.resize((size_t)p.width * p.height);
    memcpy(p.pixels.data(), raw.data(), raw.size());
    return p;
}

size_t count_if_near(const Picture& p, Rgba want, int tolerance)
{
    size_t n = 0;
    for (const Rgba& c : p.pixels)
        n += near_rgb(c, want, tolerance);
    return n;
}

size_t count_translucent(const Picture& p)
{
    size_t n = 0;
    for (const Rgba& c : p.pixels)
        n += c.a != 255;
    return n;
}

const std::regex timing_line("frame_time: [0-9]+\\.[0-9]{6} fps: ([0-9]+\\.[0-9]{6}|inf)");

} // namespace

// Without a display the first command ends by itself: a few seconds of the
// demo, a picture of its window, Escape, the last timing line, status 0.
TEST(DemoScript, WithoutADisplayEndsWithAPictureOfTheCats)
{
    const TempDir scratch("batch2d-pictures-");
    const std::string dir = scratch.path.string();
    // A copy of the program, so its picture and log go beside it.
    ASSERT_EQ(system(("cp '" DEMO_PATH "' '" + dir + "/test'").c_str()), 0);
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = wait_process(spawn_process({"env", "-u", "DISPLAY", "DEMO=" + dir + "/test",
                                                  SOURCE_DIR "/scripts/demo"}),
                                   60);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    RecordProperty("seconds", std::to_string(seconds));

    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "picture: " + dir + "/demo.png");
    EXPECT_EQ(lines[1], "log: " + dir + "/demo.log");
    // The last timing line of the demo's own log.
    std::string last_timing;
    for (const std::string& line : split_lines(shell_output("cat '" + dir + "/demo.log'")))
        if (std::regex_match(line, timing_line))
            last_timing = line;
    EXPECT_FALSE(last_timing.empty());
    EXPECT_EQ(lines[2], last_timing);

    const Picture p = read_png(dir + "/demo.png");
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 600);
    EXPECT_EQ(count_translucent(p), 0u);
    // The cats: mostly their orange fur, some green eyes, nothing of the
    // fallback's magenta.
    EXPECT_GT(count_if_near(p, Rgba{235, 150, 60, 255}, 16), p.pixels.size() / 3);
    EXPECT_GT(count_if_near(p, Rgba{110, 200, 90, 255}, 40), 500u);
    EXPECT_EQ(count_if_near(p, Rgba{255, 0, 255, 255}, 30), 0u);
}

// A program that ends before it shows a window: its output and its status.
TEST(DemoScript, WithoutADisplayReturnsTheStatusOfADemoThatFails)
{
    ProcessResult r = wait_process(
        spawn_process({"env", "-u", "DISPLAY", "DEMO=" SCENARIO_PATH, SOURCE_DIR "/scripts/demo"}),
        60);
    EXPECT_EQ(r.status, 2) << r.out << r.err; // the scenario program without a scenario
    EXPECT_NE(r.err.find("scenario: unknown scenario"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("picture:"), std::string::npos) << r.out;
}

// The layers example draws in call order: the status bar lies over the
// tiles, the early submissions' and the last ones alike.
TEST(ExampleScreenshots, LayersShowTheUiOverTheTiles)
{
    const TempDir scratch("batch2d-pictures-");
    const std::string dir = scratch.path.string();
    const std::string png = dir + "/layers.png";
    ProcessResult r = run_process({EXAMPLES_DIR "/layers", "--frames", "2", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture p = read_png(png);
    ASSERT_EQ(p.width, 800);
    // The status bar over tile 280 (submitted early) and tile 299 (in the
    // frame's last submission), the yellow box over tile 297; grass above.
    EXPECT_EQ(p.at(10, 590), (Rgba{26, 26, 38, 255}));
    EXPECT_EQ(p.at(795, 590), (Rgba{26, 26, 38, 255}));
    EXPECT_EQ(p.at(700, 575), (Rgba{242, 204, 51, 255}));
    const Rgba grass = p.at(700, 530);
    EXPECT_EQ(grass.r, 60);
    EXPECT_EQ(grass.b, 60);
}

// The game draws its world through a camera that follows the player and
// zooms, then its HUD through another, in call order with no flush between:
// the HUD lies over the world, and the crosshair (drawn last) where the
// laser sight ends, at the aim screen_to_world found.
TEST(ExampleScreenshots, GameShowsTheHudOverTheWorldThroughItsOwnCamera)
{
    const TempDir scratch("batch2d-pictures-");
    const std::string png = scratch.path.string() + "/game.png";
    ProcessResult r = run_process({EXAMPLES_DIR "/game", "--frames", "90", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture p = read_png(png);
    ASSERT_EQ(p.width, 800);
    // The health bar, opaque, and the crosshair's white where the scripted
    // cursor is on the last frame (t = 89 * 0.05).
    EXPECT_EQ(p.at(600, 30), (Rgba{230, 51, 38, 255}));
    const double t = 89 * 0.05;
    const int cx = (int)std::floor(500.0 + 110.0 * std::cos(t * 1.3));
    const int cy = (int)std::floor(230.0 + 50.0 * std::sin(t));
    EXPECT_EQ(p.at(cx, cy), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(p.at(cx + 6, cy), (Rgba{255, 255, 255, 255}));
    // The player in the middle of the window, whatever the zoom.
    EXPECT_TRUE(near_rgb(p.at(397, 300), Rgba{60, 170, 230, 255}, 2)) << rgba_text(p.at(397, 300));
}

// The pixel-art example presents its 320x180 target at scale 3 in its
// 1024x640 window: every texel is a whole 3x3 block, the bars around are
// one colour, and the picture is not.
TEST(ExampleScreenshots, PixelArtShowsEveryTexelAsAWholeBlockInsideBars)
{
    const TempDir scratch("batch2d-pictures-");
    const std::string png = scratch.path.string() + "/pixel_art.png";
    ProcessResult r =
        run_process({EXAMPLES_DIR "/pixel_art", "--frames", "2", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture p = read_png(png);
    ASSERT_EQ(p.width, 1024);
    ASSERT_EQ(p.height, 640);
    EXPECT_EQ(count_translucent(p), 0u);
    const int left = 32, top = 50, scale = 3;
    const Rgba bar = p.at(0, 0);
    size_t uneven_blocks = 0, wrong_bars = 0;
    std::set<uint32_t> colours;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const bool inside =
                x >= left && x < left + 320 * scale && y >= top && y < top + 180 * scale;
            if (!inside) {
                wrong_bars += p.at(x, y) != bar;
                continue;
            }
            const Rgba c = p.at(x, y);
            colours.insert((uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b);
            const int bx = left + (x - left) / scale * scale;
            const int by = top + (y - top) / scale * scale;
            uneven_blocks += c != p.at(bx, by);
        }
    EXPECT_EQ(wrong_bars, 0u);
    EXPECT_EQ(uneven_blocks, 0u);
    EXPECT_GT(colours.size(), 20u);
}

// The interface example clips in call order: the inventory's rows only
// inside its list (whatever the scroll), its title cut at the panel's edge,
// the minimap's colours filling exactly the square its clip follows, and
// the dialogue's runs of colour inside its box, the heading centred and the
// hint ending at the right margin.
TEST(ExampleScreenshots, InterfaceClipsItsListAndMinimapAndColoursItsDialogue)
{
    const TempDir scratch("batch2d-pictures-");
    const std::string png = scratch.path.string() + "/interface.png";
    ProcessResult r =
        run_process({EXAMPLES_DIR "/interface", "--frames", "30", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture p = read_png(png);
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 600);
    auto any_of = [](Rgba c, std::initializer_list<Rgba> set) {
        for (const Rgba& s : set)
            if (c == s)
                return true;
        return false;
    };
    auto inside = [](int x, int y, int x0, int y0, int x1, int y1) {
        return x >= x0 && x < x1 && y >= y0 && y < y1;
    };
    const std::initializer_list<Rgba> rows = {{52, 56, 74, 255}, {44, 47, 63, 255}};
    const std::initializer_list<Rgba> world = {
        {70, 120, 60, 255}, {60, 105, 52, 255}, {35, 75, 40, 255}, {60, 170, 230, 255}};
    const std::initializer_list<Rgba> map = {
        {40, 60, 90, 255}, {34, 52, 80, 255}, {90, 110, 150, 255}, {255, 220, 80, 255}};

    // Rows: only in the list's clip (40, 84, 240 x 346), which they fill
    // from side to side, a row cut at its top edge.
    size_t rows_outside = 0, rows_inside = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (any_of(p.at(x, y), rows))
                (inside(x, y, 40, 84, 280, 430) ? rows_inside : rows_outside)++;
    EXPECT_EQ(rows_outside, 0u);
    EXPECT_GT(rows_inside, 240u * 346 / 2);
    EXPECT_TRUE(any_of(p.at(40, 84), rows) && any_of(p.at(279, 84), rows));
    EXPECT_FALSE(any_of(p.at(100, 83), rows));

    // The title, wider than its panel, cut at the panel's clip: the world
    // alone just right of the panel's outline.
    size_t not_world = 0;
    for (int y = 45; y < 80; y++)
        for (int x = 290; x < 330; x++)
            not_world += !any_of(p.at(x, y), world);
    EXPECT_EQ(not_world, 0u);

    // The minimap: its colours fill a 160 x 160 square around (690, 120),
    // and nothing else.
    size_t map_outside = 0, map_inside = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const bool in_square = inside(x, y, 610, 40, 770, 200);
            if (any_of(p.at(x, y), map))
                (in_square ? map_inside : map_outside)++;
        }
    EXPECT_EQ(map_outside, 0u);
    EXPECT_EQ(map_inside, 160u * 160u);

    // The dialogue box (320, 420, 450 x 150): each run's colour drawn in it
    // and nowhere else.
    for (const Rgba run :
         {Rgba{255, 200, 60, 255}, Rgba{120, 190, 255, 255}, Rgba{110, 230, 120, 255}}) {
        SCOPED_TRACE(rgba_text(run));
        size_t in_box = 0, elsewhere = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++)
                if (p.at(x, y) == run)
                    (inside(x, y, 320, 420, 770, 570) ? in_box : elsewhere)++;
        EXPECT_GT(in_box, 10u);
        EXPECT_EQ(elsewhere, 0u);
    }
    // The heading's ink centred on the box (545) and the hint's ending at
    // the right margin (754), within a glyph's side bearing.
    auto ink_columns = [&](int y0, int y1, Rgba colour, int* left, int* right) {
        *left = p.width;
        *right = -1;
        for (int y = y0; y < y1; y++)
            for (int x = 320; x < 770; x++)
                if (near_rgb(p.at(x, y), colour, 40)) {
                    *left = std::min(*left, x);
                    *right = std::max(*right, x + 1);
                }
    };
    int left = 0, right = 0;
    ink_columns(426, 452, Rgba{200, 190, 150, 255}, &left, &right);
    EXPECT_LE(std::abs((left + right) - 2 * 545), 4) << left << ".." << right;
    ink_columns(540, 564, Rgba{150, 155, 170, 255}, &left, &right);
    EXPECT_GE(right, 750);
    EXPECT_LE(right, 754);
}

// The effects example: the slime that is hit flashes white while its
// neighbour keeps its green, the slimes burn away through the noise more
// and more, the scan-line effect bands the flat background, and the
// nine-slice panel keeps its frame 8 pixels wide across 720.
TEST(ExampleScreenshots, EffectsShowFlashDissolveScanLinesAndPanel)
{
    const TempDir scratch("batch2d-pictures-");
    const std::string png = scratch.path.string() + "/effects.png";
    ProcessResult r = run_process({EXAMPLES_DIR "/effects", "--frames", "5", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture p = read_png(png);
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 600);
    // Pixels of the 40 x 40 square at the middle of slime i that are its green.
    auto green_in_slime = [&](int i) {
        int green = 0;
        const int cx = (40 + 64 * i) * 2;
        for (int y = 380; y < 420; y++)
            for (int x = cx - 20; x < cx + 20; x++) {
                const Rgba c = p.at(x, y);
                green += c.g > c.r + 40 && c.g > c.b + 40;
            }
        return green;
    };
    const int whole = green_in_slime(0);
    EXPECT_GT(whole, 1300); // of 1600: the eyes and the dark bands apart
    EXPECT_GT(green_in_slime(2), 1300);
    EXPECT_LT(green_in_slime(1), 50) << "the hit slime is white";
    const Rgba flash = p.at(208, 400);
    EXPECT_GT(flash.r, 140);
    EXPECT_LT(std::abs(flash.r - flash.g) + std::abs(flash.g - flash.b), 40) << rgba_text(flash);
    // Each burns further than the one before it.
    EXPECT_LT(green_in_slime(3), whole - 100);
    EXPECT_LT(green_in_slime(4), green_in_slime(3));
    EXPECT_LT(green_in_slime(5), green_in_slime(4));
    // The background is one colour in the scene; down the window the bands
    // make it brighter and darker, several times over 40 rows.
    std::set<int> blues;
    int turns = 0;
    for (int y = 1; y < 40; y++) {
        blues.insert(p.at(20, y).b);
        const int before = p.at(20, y).b - p.at(20, y - 1).b;
        const int after = p.at(20, y + 1).b - p.at(20, y).b;
        turns += before > 0 && after <= 0;
    }
    EXPECT_GE(blues.size(), 4u);
    EXPECT_GE(turns, 3);
    // The panel spans x 40 to 760 and y 480 to 590. Its 8-texel borders keep
    // 8 pixels: the dark outline, the light frame on the next 5, then the
    // middle's colour, on every side.
    for (int x : {40, 759}) {
        EXPECT_EQ(p.at(x, 535), (Rgba{20, 20, 30, 255})) << x;
    }
    for (int x : {41, 45, 754, 758}) {
        EXPECT_EQ(p.at(x, 535), (Rgba{200, 180, 120, 255})) << x;
    }
    EXPECT_EQ(p.at(400, 483), (Rgba{200, 180, 120, 255}));
    EXPECT_EQ(p.at(400, 586), (Rgba{200, 180, 120, 255}));
    for (int x : {46, 753}) {
        EXPECT_TRUE(near_rgb(p.at(x, 535), Rgba{30, 34, 60, 255}, 12)) << x;
    }
    const Rgba middle = p.at(400, 570);
    EXPECT_TRUE(near_rgb(middle, Rgba{30, 34, 60, 255}, 12)) << rgba_text(middle);
}

// The languages example: each greeting's glyphs come from DejaVu Sans or,
// for Chinese and Japanese, from the fallback, never the box; its ink lies
// in its own line, and the fallback lines show glyphs of different shapes,
// not a row of identical boxes. The 64 tiles of the sprite sheet come from
// one atlas page in one submission, each showing its own colour through
// its middle with the background between them.
TEST(ExampleScreenshots, LanguagesDrawEveryScriptAndTheSheetInOneSubmission)
{
    const TempDir scratch("batch2d-pictures-");
    const std::string png = scratch.path.string() + "/languages.png";
    ProcessResult r =
        run_process({EXAMPLES_DIR "/languages", "--frames", "3", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture p = read_png(png);
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 600);
    const Rgba background = p.at(2, 2);

    struct Line {
        std::string language;
        int top, bottom, own, fallback, box;
    };
    std::vector<Line> lines;
    const std::regex line_re("([A-Za-z]+): top ([0-9]+), bottom ([0-9]+), ([0-9]+) own, ([0-9]+) "
                             "fallback, ([0-9]+) box");
    for (std::sregex_iterator m(r.out.begin(), r.out.end(), line_re), end; m != end; ++m)
        lines.push_back(Line{(*m)[1], std::stoi((*m)[2]), std::stoi((*m)[3]), std::stoi((*m)[4]),
                             std::stoi((*m)[5]), std::stoi((*m)[6])});
    ASSERT_EQ(lines.size(), 8u) << r.out;

    // Text lies left of the sheet (x < 470); each band holds its line's ink.
    std::vector<int> band_of(p.height, -1);
    for (size_t i = 0; i < lines.size(); i++)
        for (int y = std::max(lines[i].top - 4, 0); y < std::min(lines[i].bottom + 4, p.height);
             y++)
            band_of[y] = (int)i;
    std::vector<size_t> ink(lines.size(), 0);
    size_t stray = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < 470; x++)
            if (p.at(x, y) != background)
                band_of[y] < 0 ? stray++ : ink[band_of[y]]++;
    EXPECT_EQ(stray, 0u);

    for (size_t i = 0; i < lines.size(); i++) {
        const Line& l = lines[i];
        SCOPED_TRACE(l.language);
        EXPECT_EQ(l.box, 0);
        EXPECT_GT(ink[i], 200u);
        const bool cjk = l.language == "Chinese" || l.language == "Japanese";
        EXPECT_EQ(cjk ? l.own : l.fallback, 0);
        EXPECT_GT(cjk ? l.fallback : l.own, 5);
        if (!cjk)
            continue;
        // Cut the line into runs of inked columns; a run's shape is its ink
        // mask. Boxes would all share one shape.
        std::set<std::string> shapes;
        std::string shape;
        for (int x = 0; x <= 470; x++) {
            std::string column;
            for (int y = l.top; x < 470 && y < l.bottom; y++)
                column += p.at(x, y) != background ? '#' : '.';
            if (column.find('#') != std::string::npos) {
                shape += column;
            } else if (!shape.empty()) {
                shapes.insert(shape);
                shape.clear();
            }
        }
        EXPECT_GE(shapes.size(), 4u) << "boxes give one shape";
    }

    const std::regex stats_re("last frame: ([0-9]+) sprite submissions, ([0-9]+) atlas pages");
    std::smatch stats;
    ASSERT_TRUE(std::regex_search(r.out, stats, stats_re)) << r.out;
    EXPECT_EQ(stats[1], "1");
    EXPECT_EQ(stats[2], "1");

    // The sheet: 32 x 32 quads centred 36 apart from (498, 176).
    std::set<uint32_t> colours;
    for (int t = 0; t < 64; t++) {
        SCOPED_TRACE("tile " + std::to_string(t));
        const int cx = 498 + (t % 8) * 36, cy = 176 + (t / 8) * 36;
        const Rgba middle = p.at(cx, cy);
        EXPECT_NE(middle, background);
        colours.insert((uint32_t)middle.r << 16 | (uint32_t)middle.g << 8 | middle.b);
        size_t uneven = 0;
        for (int y = cy - 10; y < cy + 10; y++)
            for (int x = cx - 10; x < cx + 10; x++)
                uneven += p.at(x, y) != middle;
        EXPECT_EQ(uneven, 0u) << rgba_text(middle);
        // The gap right of and below the quad is background.
        EXPECT_EQ(p.at(cx + 17, cy), background);
        EXPECT_EQ(p.at(cx, cy + 17), background);
    }
    EXPECT_EQ(colours.size(), 64u);
}
