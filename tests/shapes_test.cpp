// Shapes: their pixels against exact outlines, uniform alpha, shapes larger
// than the batch, and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/camera.h>
#include <batch2d/quad.h>
#include <batch2d/render_target.h>
#include <batch2d/shapes.h>
#include "support.h"
#include <batch2d/uniform_buffer.h>

namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The window, the coloured batch and an orthographic camera, over black.
class ShapeScene : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window(kWidth, kHeight);
        capture_stdout([] { setup_quads(); });
        camera = create_camera(vec2{0.0f, 0.0f});
        buffer = create_uniform_buffer(sizeof(CameraMatrices));
        update_camera(camera, window);
        set_uniform_data(buffer, camera->m);
        clear();
    }

    static void clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Red channel of every pixel after a flush, row 0 at the top.
    static std::vector<uint8_t> red_after_flush()
    {
        flush();
        const Region frame = read_region(0, 0, kWidth, kHeight, kHeight);
        std::vector<uint8_t> red(frame.pixels.size());
        for (size_t i = 0; i < red.size(); i++)
            red[i] = frame.pixels[i].r;
        return red;
    }

    Window window = nullptr;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
};

const vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const vec4 kHalfWhite{1.0f, 1.0f, 1.0f, 0.5f};

// Which pixels an exact shape must and must not cover: inside(p) says how
// far inside the outline the point lies (negative outside).
struct Expectation {
    int must_miss = 0; // pixels that lie outside but were drawn
    int must_hit = 0;  // pixels that lie inside but were not drawn
    int inside_seen = 0;
};

Expectation compare(const std::vector<uint8_t>& red,
                    const std::function<float(float, float)>& depth, float hit_margin,
                    float miss_margin)
{
    Expectation e;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const float d = depth((float)x + 0.5f, (float)y + 0.5f);
            const bool drawn = red[(size_t)y * kWidth + x] != 0;
            if (d > hit_margin) {
                e.inside_seen++;
                e.must_hit += !drawn;
            } else if (d < -miss_margin) {
                e.must_miss += drawn;
            }
        }
    return e;
}

} // namespace

// A line is the rectangle of its thickness centred on the segment: every
// pixel centre inside it is drawn, none outside (a hundredth of a pixel
// spared at the edges, where the GL's rounding decides).
TEST_F(ShapeScene, LineCoversThePixelsOfItsRectangle)
{
    struct Case {
        vec2 a, b;
        float thickness;
    } cases[] = {
        {{100.0f, 100.0f}, {700.0f, 100.0f}, 4.0f},
        {{50.5f, 500.25f}, {300.75f, 260.5f}, 7.5f},
        {{400.0f, 50.0f}, {410.0f, 580.0f}, 1.5f},
        {{780.0f, 590.0f}, {600.3f, 400.1f}, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.x) + "," + std::to_string(c.a.y));
        clear();
        draw_line(c.a, c.b, c.thickness, kWhite);
        const std::vector<uint8_t> red = red_after_flush();
        const float dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const Expectation e = compare(
            red,
            [&](float x, float y) {
                const float along = ((x - c.a.x) * dx + (y - c.a.y) * dy) / length;
                const float across = std::fabs(((x - c.a.x) * -dy + (y - c.a.y) * dx) / length);
                return std::fmin(std::fmin(along, length - along), c.thickness / 2 - across);
            },
            0.01f, 0.01f);
        EXPECT_GT(e.inside_seen, 0);
        EXPECT_EQ(e.must_hit, 0);
        EXPECT_EQ(e.must_miss, 0);
    }
}

// The chosen segment count keeps the inscribed polygon within a quarter
// pixel of the circle, and no smaller count would, inside the bounds.
TEST(CircleSegments, AreTheFewestWithinAQuarterPixelInsideTheBounds)
{
    const double pi = 3.141592653589793;
    auto error = [&](float r, int n) { return (double)r * (1.0 - std::cos(pi / n)); };
    for (float r : {0.5f, 2.0f, 5.0f, 10.0f, 33.3f, 100.0f, 1000.0f, 5000.0f, 12000.0f}) {
        SCOPED_TRACE(r);
        const int n = circle_segments(r);
        EXPECT_GE(n, SHAPE_MIN_SEGMENTS);
        EXPECT_LE(n, SHAPE_MAX_SEGMENTS);
        EXPECT_LE(error(r, n), 0.25);
        if (n > SHAPE_MIN_SEGMENTS) {
            EXPECT_GT(error(r, n - 1), 0.25);
        }
    }
    EXPECT_EQ(circle_segments(1e6f), SHAPE_MAX_SEGMENTS);
    EXPECT_EQ(circle_segments(0.0f), SHAPE_MIN_SEGMENTS);
}

// Circles and rings: pixel centres more than a quarter pixel inside the
// exact outline are drawn, none outside it.
TEST_F(ShapeScene, CircleAndRingPixelsLieWithinTheQuarterPixelRule)
{
    struct Case {
        vec2 centre;
        float inner, outer; // inner 0: a circle
    } cases[] = {
        {{400.0f, 300.0f}, 0.0f, 250.0f}, {{100.3f, 120.7f}, 0.0f, 9.5f},
        {{600.5f, 200.5f}, 0.0f, 3.0f},   {{400.0f, 300.0f}, 180.0f, 260.0f},
        {{150.2f, 450.6f}, 20.5f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inner) + " " + std::to_string(c.outer));
        clear();
        if (c.inner == 0.0f)
            draw_circle(c.centre, c.outer, kWhite);
        else
            draw_ring(c.centre, c.inner, c.outer, kWhite);
        const std::vector<uint8_t> red = red_after_flush();
        const float eps = 0.01f;
        auto distance = [&](float x, float y) {
            return std::hypot(x - c.centre.x, y - c.centre.y);
        };
        // Outer edge: inside by more than a quarter, drawn; outside, not.
        const Expectation outer = compare(
            red,
            [&](float x, float y) {
                const float d = distance(x, y);
                if (c.inner > 0.0f && d < c.inner + eps)
                    return 0.0f; // the hole is checked below
                return c.outer - 0.25f - d;
            },
            eps, 0.25f + eps);
        EXPECT_GT(outer.inside_seen, 0);
        EXPECT_EQ(outer.must_hit, 0);
        EXPECT_EQ(outer.must_miss, 0);
        if (c.inner > 0.0f) {
            // The hole: more than a quarter inside the inner circle, empty;
            // outside it (and inside the outer rule), drawn.
            const Expectation hole = compare(
                red,
                [&](float x, float y) {
                    const float d = distance(x, y);
                    if (d > c.outer - 0.25f - eps)
                        return 0.0f;
                    return d - c.inner;
                },
                eps, 0.25f + eps);
            EXPECT_EQ(hole.must_hit, 0);
            EXPECT_EQ(hole.must_miss, 0);
        }
    }
}

// Half-transparent white over black: a pixel covered once reads one value,
// twice another. Every shape whose parts meet (ring segments, outline bands,
// polyline joins and bevels) shows one value wherever it is drawn.
TEST_F(ShapeScene, TranslucentShapesCoverNoPixelTwice)
{
    const vec2 zigzag[] = {{40, 60},  {200, 60},  {220, 200}, {120, 150},
                           {60, 250}, {300, 260}, {80, 290}};
    const vec2 square[] = {{420, 40}, {560, 40}, {560, 180}, {420, 180}};
    const vec2 star_free[] = {{620, 60}, {760, 80}, {700, 200}, {640, 150}};
    const vec2 hexagon[] = {{100, 400}, {140, 380}, {180, 400}, {180, 440}, {140, 460}, {100, 440}};
    struct Case {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"open polyline, mitres and bevels",
         [&] { draw_polyline(zigzag, 7, 9.0f, kHalfWhite, false); }},
        {"closed polyline", [&] { draw_polyline(square, 4, 11.0f, kHalfWhite, true); }},
        {"closed polyline, sharp", [&] { draw_polyline(star_free, 4, 6.5f, kHalfWhite, true); }},
        {"ring",
         [] {
             draw_ring(vec2{400, 400}, 60.5f, 90.0f, kHalfWhite);
         }},
        {"thin ring",
         [] {
             draw_ring(vec2{600, 450}, 40.0f, 41.0f, kHalfWhite);
         }},
        {"outline",
         [] {
             draw_rect_outline(vec2{300, 500}, vec2{150, 90}, 7.3f, kHalfWhite);
         }},
        {"thick outline",
         [] {
             draw_rect_outline(vec2{720, 300}, vec2{60, 40}, 25.0f, kHalfWhite);
         }},
        {"circle",
         [] {
             draw_circle(vec2{60, 540}, 40.0f, kHalfWhite);
         }},
        {"polygon", [&] { draw_polygon(hexagon, 6, kHalfWhite); }},
    };
    // The value of one coverage, from a lone quad.
    draw_quad(vec2{5, 5}, vec2{4, 4}, kHalfWhite);
    const uint8_t once = red_after_flush()[(size_t)5 * kWidth + 5];
    ASSERT_GT(once, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.draw();
        const std::vector<uint8_t> red = red_after_flush();
        size_t covered = 0, other = 0;
        for (uint8_t v : red) {
            covered += v == once;
            other += v != once && v != 0;
        }
        EXPECT_GT(covered, 100u);
        EXPECT_EQ(other, 0u);
    }
}

// A turn sharper than the mitre limit is bevelled: the mitre's tip stays
// empty. A right angle keeps its mitre: the outer corner is square.
TEST_F(ShapeScene, JoinsAreMitredUpToTheLimitAndBevelledPastIt)
{
    const vec2 right_angle[] = {{100, 100}, {200, 100}, {200, 200}};
    const vec2 sharp[] = {{100, 300}, {300, 300}, {100, 330}};
    draw_polyline(right_angle, 3, 20.0f, kWhite, false);
    draw_polyline(sharp, 3, 20.0f, kWhite, false);
    const std::vector<uint8_t> red = red_after_flush();
    auto at = [&](int x, int y) { return red[(size_t)y * kWidth + x]; };
    EXPECT_EQ(at(208, 91), 255); // the right angle's outer corner
    EXPECT_EQ(at(211, 89), 0);
    EXPECT_EQ(at(298, 295), 255);
    // The mitre would reach about 135 pixels past the point.
    for (int x = 305; x < 440; x += 5)
        EXPECT_EQ(at(x, 301), 0) << x;
}

// A hairpin's inner corner stays within its segments: nothing is drawn
// behind the first point, where the exact corner would lie 150 px back.
TEST_F(ShapeScene, HairpinJoinStaysWithinItsSegments)
{
    const vec2 hairpin[] = {{100, 400}, {160, 400}, {100, 404}};
    draw_polyline(hairpin, 3, 10.0f, kWhite, false);
    const std::vector<uint8_t> red = red_after_flush();
    int behind = 0, drawn = 0;
    for (int y = 350; y < 450; y++)
        for (int x = 0; x < 200; x++) {
            const bool lit = red[(size_t)y * kWidth + x] != 0;
            behind += lit && x < 95;
            drawn += lit;
        }
    EXPECT_EQ(behind, 0);
    EXPECT_GT(drawn, 400);
}

// Shapes with more vertices than the batch holds go out in several
// submissions, each of whole triangles, and are drawn entire and uniform.
//
// The centre lies off the pixel grid's diagonals. Centred on (400, 300), the
// ring's edge at 225 degrees passes 9e-6 px from the centre of pixel
// (315, 215); softpipe then produces that pixel for neither of the two
// triangles that share the edge, drawn in one call with identical endpoints
// (llvmpipe produces it for one), against GL's rule that exactly one of them
// does. Off the diagonals no pixel centre comes that close to an edge.
TEST_F(ShapeScene, ShapeLargerThanTheBatchIsSplitAndStaysWhole)
{
    ASSERT_LT(quad_batch->max_vertices, 4000u);
    const vec2 centre{400.25f, 300.125f};
    std::vector<vec2> disc;
    for (int i = 0; i < 3000; i++) {
        const double a = 6.283185307179586 * i / 3000;
        disc.push_back(
            vec2{centre.x + 200.0f * (float)std::cos(a), centre.y + 200.0f * (float)std::sin(a)});
    }
    struct Case {
        const char* name;
        std::function<void()> draw;
        float inner, outer;
    } cases[] = {
        {"polygon of 3000 points", [&] { draw_polygon(disc.data(), 3000, kHalfWhite); }, 0.0f,
         199.5f},
        {"ring of 512 segments",
         [&] { draw_ring_segments(centre, 100.0f, 200.0f, 512, kHalfWhite); }, 100.5f, 199.5f},
        {"closed polyline of 3000 points",
         [&] { draw_polyline(disc.data(), 3000, 10.0f, kHalfWhite, true); }, 195.5f, 204.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // A quad first, so the first submission comes part-way through.
        draw_quad(vec2{5, 5}, vec2{4, 4}, kHalfWhite);
        c.draw();
        EXPECT_LT(quad_batch->vertex_count, quad_batch->max_vertices);
        EXPECT_EQ(quad_batch->vertex_count % 3, 0u);
        const uint32_t early = quad_batch->stats.draw_calls;
        const std::vector<uint8_t> red = red_after_flush();
        EXPECT_GE(early, 1u);
        const uint8_t once = red[(size_t)5 * kWidth + 5];
        int missing = 0, uneven = 0;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                const float d = std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y);
                const uint8_t v = red[(size_t)y * kWidth + x];
                if (d > c.inner && d < c.outer)
                    missing += v != once;
                uneven += v != 0 && v != once;
            }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(uneven, 0);
    }
}

// Lines of thickness 0 are one framebuffer pixel wide at every zoom and
// rotation of the camera, and in a render target; a line of thickness 2
// widens with the zoom. Each case crosses its lines with a row or column of
// pixels and counts the lit ones in each crossing.
TEST_F(ShapeScene, HairlinesStayOnePixelWideAtAnyZoom)
{
    const vec2 square[] = {{350, 250}, {450, 250}, {450, 350}, {350, 350}};
    struct Case {
        const char* name;
        float zoom, rotation, thickness;
        std::function<void()> draw;
        bool vertical_scan; // count along the column x = 400, else the row y = 300
        int crossings;      // lines the scan crosses
        int width;          // lit pixels in each crossing
    } cases[] = {
        {"line at zoom 1", 1.0f, 0.0f, 0.0f,
         [] {
             draw_line(vec2{300, 280}, vec2{500, 280}, 0.0f, kWhite);
         },
         true, 1, 1},
        {"line at zoom 4", 4.0f, 0.0f, 0.0f,
         [] {
             draw_line(vec2{300, 290}, vec2{500, 290}, 0.0f, kWhite);
         },
         true, 1, 1},
        {"line at zoom 0.25", 0.25f, 0.0f, 0.0f,
         [] {
             draw_line(vec2{0, 100}, vec2{800, 100}, 0.0f, kWhite);
         },
         true, 1, 1},
        {"turned a quarter at zoom 3", 3.0f, 1.5707964f, 0.0f,
         [] {
             draw_line(vec2{300, 290}, vec2{500, 290}, 0.0f, kWhite);
         },
         false, 1, 1},
        {"thickness 2 at zoom 4", 4.0f, 0.0f, 2.0f,
         [] {
             draw_line(vec2{300, 290}, vec2{500, 290}, 2.0f, kWhite);
         },
         true, 1, 8},
        {"closed polyline at zoom 5", 5.0f, 0.0f, 0.0f,
         [&] { draw_polyline(square, 4, 0.0f, kWhite, true); }, true, 2, 1},
        {"polyline at zoom 5 across", 5.0f, 0.0f, 0.0f,
         [] {
             const vec2 v[] = {{380, 200}, {380, 400}, {420, 400}, {420, 200}};
             draw_polyline(v, 4, 0.0f, kWhite, false);
         },
         false, 2, 1},
        {"rectangle outline at zoom 2", 2.0f, 0.0f, 0.0f,
         [] {
             draw_rect_outline(vec2{400, 300}, vec2{100, 80}, 0.0f, kWhite);
         },
         true, 2, 1},
        {"rectangle outline at zoom 0.5", 0.5f, 0.0f, 0.0f,
         [] {
             draw_rect_outline(vec2{400, 300}, vec2{300, 200}, 0.0f, kWhite);
         },
         false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        camera->zoom = c.zoom;
        camera->rotation = c.rotation;
        use_camera(camera, window, buffer);
        c.draw();
        const std::vector<uint8_t> red = red_after_flush();
        std::vector<int> runs; // lengths of the lit runs along the scan
        int run = 0;
        const int n = c.vertical_scan ? kHeight : kWidth;
        for (int i = 0; i <= n; i++) {
            const bool lit =
                i < n &&
                red[c.vertical_scan ? (size_t)i * kWidth + 400 : 300 * kWidth + (size_t)i] > 0;
            if (lit) {
                run++;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        EXPECT_EQ(runs.size(), (size_t)c.crossings);
        for (int r : runs)
            EXPECT_EQ(r, c.width);
    }
    camera->zoom = 1.0f;
    camera->rotation = 0.0f;
    use_camera(camera, window, buffer);
}

// In a render target a hairline is one of the target's texels wide, at the
// target's zoom, and back in the window one pixel again.
TEST_F(ShapeScene, HairlinesInARenderTargetAreOneTexelWide)
{
    RenderTarget* target = nullptr;
    capture_stdout([&] { target = create_render_target(200, 100); });
    begin_render_target(target);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    camera->zoom = 3.0f;
    use_camera(camera, window, buffer);
    draw_line(vec2{50, 40}, vec2{150, 40}, 0.0f, kWhite);
    end_render_target();
    camera->zoom = 1.0f;
    use_camera(camera, window, buffer);
    clear();
    draw_line(vec2{100, 200}, vec2{700, 200}, 0.0f, kWhite);
    const std::vector<uint8_t> red = red_after_flush();
    const TextureImage image = read_texture(target->texture);
    ASSERT_EQ(image.width, 200);
    int lit_texels = 0;
    for (int y = 0; y < 100; y++)
        lit_texels += image.pixels[((size_t)y * 200 + 100) * 4] > 0;
    EXPECT_EQ(lit_texels, 1);
    int lit_pixels = 0;
    for (int y = 0; y < kHeight; y++)
        lit_pixels += red[(size_t)y * kWidth + 400] > 0;
    EXPECT_EQ(lit_pixels, 1);
}

// Degenerate shapes write no vertex; counts beyond the cap are capped.
TEST_F(ShapeScene, DegenerateInputDrawsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const vec2 p{100, 100};
    const vec2 one[] = {{100, 100}};
    const vec2 repeated[] = {{100, 100}, {100, 100}, {100, 100}};
    const vec2 pair[] = {{100, 100}, {200, 100}};
    const vec2 poisoned[] = {{100, 100}, {nan, 100}, {200, 200}};
    struct Case {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"zero-length line", [&] { draw_line(p, p, 3.0f, kWhite); }},
        {"line of negative thickness",
         [&] {
             draw_line(p, vec2{200, 200}, -2.0f, kWhite);
         }},
        {"line of NaN thickness",
         [&] {
             draw_line(p, vec2{200, 200}, nan, kWhite);
         }},
        {"line to NaN",
         [&] {
             draw_line(p, vec2{nan, 200}, 2.0f, kWhite);
         }},
        {"line to infinity",
         [&] {
             draw_line(p, vec2{inf, 200}, 2.0f, kWhite);
         }},
        {"polyline of none", [&] { draw_polyline(pair, 0, 3.0f, kWhite, false); }},
        {"polyline of one", [&] { draw_polyline(one, 1, 3.0f, kWhite, true); }},
        {"polyline of null", [&] { draw_polyline(nullptr, 5, 3.0f, kWhite, false); }},
        {"polyline of one point repeated", [&] { draw_polyline(repeated, 3, 3.0f, kWhite, true); }},
        {"polyline through NaN", [&] { draw_polyline(poisoned, 3, 3.0f, kWhite, false); }},
        {"polyline of NaN thickness", [&] { draw_polyline(pair, 2, nan, kWhite, false); }},
        {"polygon of two", [&] { draw_polygon(pair, 2, kWhite); }},
        {"polygon of null", [&] { draw_polygon(nullptr, 4, kWhite); }},
        {"polygon through NaN", [&] { draw_polygon(poisoned, 3, kWhite); }},
        {"triangle through NaN",
         [&] {
             draw_triangle(p, vec2{nan, 0}, vec2{0, 0}, kWhite);
         }},
        {"circle of radius 0", [&] { draw_circle(p, 0.0f, kWhite); }},
        {"circle of NaN radius", [&] { draw_circle(p, nan, kWhite); }},
        {"circle of infinite radius", [&] { draw_circle(p, inf, kWhite); }},
        {"circle at NaN",
         [&] {
             draw_circle(vec2{nan, 0}, 10.0f, kWhite);
         }},
        {"circle of 2 segments", [&] { draw_circle_segments(p, 10.0f, 2, kWhite); }},
        {"circle of -5 segments", [&] { draw_circle_segments(p, 10.0f, -5, kWhite); }},
        {"ring inside out", [&] { draw_ring(p, 20.0f, 10.0f, kWhite); }},
        {"ring of no width", [&] { draw_ring(p, 10.0f, 10.0f, kWhite); }},
        {"ring of NaN radius", [&] { draw_ring(p, nan, 10.0f, kWhite); }},
        {"ring of 0 segments", [&] { draw_ring_segments(p, 5.0f, 10.0f, 0, kWhite); }},
        {"outline of zero width",
         [&] {
             draw_rect_outline(p, vec2{0, 10}, 2.0f, kWhite);
         }},
        {"outline of negative size",
         [&] {
             draw_rect_outline(p, vec2{-10, -10}, 2.0f, kWhite);
         }},
        {"outline of NaN thickness",
         [&] {
             draw_rect_outline(p, vec2{10, 10}, nan, kWhite);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw();
        EXPECT_EQ(quad_batch->vertex_count, 0u);
    }
    EXPECT_EQ(red_after_flush()[(size_t)100 * kWidth + 100], 0);

    // Counts past the cap draw the capped count, with a ring two triangles each.
    draw_circle_segments(p, 10.0f, 1000000000, kWhite);
    EXPECT_EQ(quad_batch->vertex_count, 3u * SHAPE_MAX_SEGMENTS);
    flush();
    const uint32_t before = quad_batch->stats.total_verts;
    draw_ring_segments(p, 5.0f, 10.0f, 1000000000, kWhite);
    EXPECT_EQ(quad_batch->stats.total_verts - before + quad_batch->vertex_count,
              6u * SHAPE_MAX_SEGMENTS);
    flush();
    // The closed pair and the open one are the same single segment.
    draw_polyline(pair, 2, 3.0f, kWhite, true);
    EXPECT_EQ(quad_batch->vertex_count, 6u);
}

// Finite input at the edges of the float range never writes a non-finite
// vertex: lines far shorter or longer than a length's square can hold in
// float keep their thickness, and a shape whose vertices would pass the
// largest float draws nothing.
TEST_F(ShapeScene, FiniteInputAtTheFloatEdgesWritesOnlyFiniteVertices)
{
    const float big = 3.0e38f;
    const vec2 tiny_path[] = {{0, 0}, {1e-25f, 0}, {1e-25f, 1e-25f}, {0, 2e-25f}};
    const vec2 tiny_hairpin[] = {{0, 0}, {4e-25f, 0}, {0, 1e-26f}};
    const vec2 across[] = {{-big, -big}, {big, -big}, {big, big}};
    const vec2 far_triangle[] = {{big, big}, {-big, big}, {0, -big}};
    struct Case {
        const char* name;
        std::function<void()> draw;
        bool draws;
    } cases[] = {
        {"line 1e-25 long",
         [] {
             draw_line({0, 0}, {1e-25f, 0}, 2.0f, kWhite);
         },
         true},
        {"line of the least float length",
         [] {
             draw_line({0, 0}, {1e-45f, 1e-45f}, 2.0f, kWhite);
         },
         true},
        {"line 1e20 long",
         [] {
             draw_line({0, 100}, {1e20f, 100}, 4.0f, kWhite);
         },
         true},
        {"line from -3e38 to 3e38",
         [&] {
             draw_line({-big, 5}, {big, 5}, 2.0f, kWhite);
         },
         true},
        {"line 3e38 thick",
         [] {
             draw_line({0, 0}, {10, 0}, 3.0e38f, kWhite);
         },
         true},
        {"line at 3.4e38, too thick to stay finite",
         [] {
             draw_line({3.4e38f, 0}, {3.4e38f, 100}, 1e38f, kWhite);
         },
         false},
        {"polyline of 1e-25 segments", [&] { draw_polyline(tiny_path, 4, 1.0f, kWhite, false); },
         true},
        {"polyline hairpin of 1e-25 segments",
         [&] { draw_polyline(tiny_hairpin, 3, 1.0f, kWhite, false); }, true},
        {"polyline across the float range", [&] { draw_polyline(across, 3, 2.0f, kWhite, false); },
         true},
        {"closed polyline across the float range",
         [&] { draw_polyline(far_triangle, 3, 10.0f, kWhite, true); }, true},
        {"polyline whose mitres pass the float range",
         [&] { draw_polyline(across, 3, 1e38f, kWhite, true); }, false},
        {"triangle across the float range",
         [&] { draw_triangle(far_triangle[0], far_triangle[1], far_triangle[2], kWhite); }, true},
        {"circle of radius 1e37 at 3e38",
         [&] {
             draw_circle({big, big}, 1e37f, kWhite);
         },
         true},
        {"circle of radius 1e38 at 3e38",
         [&] {
             draw_circle({big, 0}, 1e38f, kWhite);
         },
         false},
        {"ring of radius 1e38 at -3e38",
         [&] {
             draw_ring({-big, 0}, 1e37f, 1e38f, kWhite);
         },
         false},
        {"ring of radius 1e38 at 0",
         [] {
             draw_ring({0, 0}, 1e37f, 1e38f, kWhite);
         },
         true},
        {"outline 3e38 wide at 0",
         [&] {
             draw_rect_outline({0, 0}, {big, big}, 1e37f, kWhite);
         },
         true},
        {"outline 2e38 wide at 3e38",
         [&] {
             draw_rect_outline({big, 0}, {2e38f, 10}, 1.0f, kWhite);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuadVertex* v = static_cast<const QuadVertex*>(quad_batch->vertices);
        c.draw();
        int non_finite = 0;
        for (uint32_t i = 0; i < quad_batch->vertex_count; i++)
            non_finite += !std::isfinite(v[i].Position.x) || !std::isfinite(v[i].Position.y) ||
                          !std::isfinite(v[i].Position.z);
        EXPECT_EQ(non_finite, 0);
        EXPECT_EQ(quad_batch->vertex_count > 0, c.draws) << quad_batch->vertex_count;
        flush();
    }
    // The long line keeps its full thickness: 2 either side of y = 100.
    draw_line({0, 100}, {1e20f, 100}, 4.0f, kWhite);
    const QuadVertex* v = static_cast<const QuadVertex*>(quad_batch->vertices);
    ASSERT_EQ(quad_batch->vertex_count, 6u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(std::fabs(v[i].Position.y - 100.0f), 2.0f) << "vertex " << i;
}

// Without setup_quads every shape stops on the coloured batch's assertion.
TEST(ShapesBeforeSetup, StopOnTheMissingBatchAssertion)
{
    for (const char* shape :
         {"line", "polyline", "outline", "triangle", "polygon", "circle", "ring"}) {
        SCOPED_TRACE(shape);
        const ProcessResult r = run_process({SCENARIO_PATH, "draw-shape-before-setup", shape});
        EXPECT_EQ(r.status, 134) << r.err;
        EXPECT_NE(
            r.err.find("quad_batch != NULL && \"quad_batch is null, was setup_quads() called?\""),
            std::string::npos)
            << r.err;
    }
}
