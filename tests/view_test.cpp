// What is drawn is what shows: call order on request, state calls that apply
// from the call on (blend modes, use_camera), sprites turned about an
// origin, and regions of textures made with GL.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <batch2d/batch.h>
#include <batch2d/blend.h>
#include <batch2d/camera.h>
#include "gl_trace.h"
#include <batch2d/quad.h>
#include "support.h"
#include <batch2d/text.h>
#include <batch2d/textures.h>
#include <batch2d/uniform_buffer.h>

namespace
{

const int kWidth = 800;
const int kHeight = 600;
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

vec4 color8(int r, int g, int b, int a = 255)
{
    return vec4{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

Rgba rgba8(vec4 c)
{
    return Rgba{(uint8_t)std::lround(c.x * 255), (uint8_t)std::lround(c.y * 255),
                (uint8_t)std::lround(c.z * 255), (uint8_t)std::lround(c.w * 255)};
}

// A texture made with GL alone, w x h texels given row by row from the top,
// nearest filtering: the library has not recorded it.
Texture gl_texture(int w, int h, const std::vector<Rgba>& texels)
{
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glTextureStorage2D(name, 1, GL_RGBA8, w, h);
    glTextureSubImage2D(name, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

// Every pixel of the current framebuffer, row by row from the top.
std::vector<Rgba> read_frame()
{
    std::vector<Rgba> pixels((size_t)kWidth * kHeight);
    glFinish();
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<Rgba> flipped(pixels.size());
    for (int y = 0; y < kHeight; y++)
        std::copy_n(&pixels[(size_t)(kHeight - 1 - y) * kWidth], kWidth,
                    &flipped[(size_t)y * kWidth]);
    return flipped;
}

// A window with every primitive set up (coloured quads first, then
// textured quads, then text: the creation order), a camera in window units
// on binding 0 and a black screen.
class View : public testing::Test
{
  protected:
    void SetUp() override
    {
        window = test_window();
        capture_stdout([&] {
            setup_quads();
            setup_textures();
            setup_text();
            sans = load_font(kSans.c_str(), 64);
            bold = load_font(kBold.c_str(), 64);
        });
        ASSERT_FALSE(sans->fallback);
        ASSERT_FALSE(bold->fallback);
        white = gl_texture(1, 1, {Rgba{255, 255, 255, 255}});
        camera = create_camera(vec2{0.0f, 0.0f});
        buffer = create_uniform_buffer(sizeof(CameraMatrices));
        use_camera(camera, window, buffer);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    uint32_t draw_calls() const
    {
        return quad_batch->stats.draw_calls + texture_quad_batch->stats.draw_calls +
               text_batch->stats.draw_calls;
    }

    Window window = nullptr;
    Font* sans = nullptr;
    Font* bold = nullptr;
    Texture white = 0;
    Camera* camera = nullptr;
    UniformBuffer* buffer = nullptr;
};

// --- call order ---------------------------------------------------------------

enum Kind { SPRITE, QUAD, TEXT_SANS, TEXT_BOLD };

// Item k of a chain covers probe k and probe k + 1, 30 units below, and no
// other: wherever two items overlap, exactly one probe tells which is on top.
const float kChainX = 400.0f;
const float kChainTop = 60.0f;
const float kChainStep = 30.0f;

vec2 probe(int k) { return vec2{kChainX, kChainTop + kChainStep * (float)k}; }

// Draws item k: a 20 x 40 sprite or quad from 5 units above its probe, or
// the stem of an "I" (at least 40 texels tall) with its top there.
void draw_item(Kind kind, int k, vec4 color, Texture texture, Font* sans, Font* bold)
{
    const vec2 p = probe(k);
    if (kind == SPRITE || kind == QUAD) {
        const vec2 centre = {p.x, p.y - 5.0f + 20.0f};
        if (kind == SPRITE)
            draw_texture(texture, centre, vec2{20.0f, 40.0f}, color);
        else
            draw_quad(centre, vec2{20.0f, 40.0f}, color);
        return;
    }
    Font* font = kind == TEXT_SANS ? sans : bold;
    const Glyph& g = font->metrics.glyphs[font_glyph_slot('I')];
    ASSERT_GE(g.height, 40);
    // Whole units, so the glyph's texels meet pixels one to one.
    const float x = std::floor(p.x - (float)g.bearing_x - (float)g.width * 0.5f);
    const float y = std::floor(p.y - 5.0f - font->metrics.ascender + (float)g.bearing_y);
    draw_text(font, "I", vec2{x, y}, color);
}

// The colour of item k: twelve steps apart on every channel, all distinct.
vec4 item_color(int k) { return color8(40 + 15 * k, 230 - 12 * k, (90 + 37 * k) % 256); }

// Index of each kind's batch in creation order (quads, textures, text).
int batch_rank(Kind kind) { return kind == QUAD ? 0 : kind == SPRITE ? 1 : 2; }

struct ChainCase {
    const char* name;
    std::vector<Kind> items;
    int slots_taken_before; // sprites of distinct textures first, off the chain; -1: all but one
    int draws;              // submissions with vertices in call order
};

const ChainCase chain_cases[] = {
    // Every item changes primitive: one submission each.
    {"sprite, quad, text in turn",
     {SPRITE, QUAD, TEXT_SANS, SPRITE, QUAD, TEXT_SANS, SPRITE, QUAD, TEXT_SANS, SPRITE, QUAD,
      TEXT_SANS},
     0,
     12},
    // The textured batch submits itself when its slots run out (at item 1),
    // and text when its font changes (items 4 and 7): both before they
    // reserve. Nine changes of primitive, those three, and the last batch.
    {"slots running out and fonts changing",
     {SPRITE, SPRITE, QUAD, TEXT_SANS, TEXT_BOLD, SPRITE, TEXT_BOLD, TEXT_SANS, QUAD, SPRITE,
      SPRITE, QUAD},
     -1,
     11},
};

// Draws the chain's items in one frame, each sprite with a texture of its
// own, and returns the number of submissions that drew vertices.
size_t draw_chain(const ChainCase& c, Font* sans, Font* bold)
{
    const int before = c.slots_taken_before < 0 ? max_textures - 1 : c.slots_taken_before;
    std::vector<Texture> textures;
    for (size_t i = 0; i < (size_t)before + c.items.size(); i++)
        textures.push_back(gl_texture(1, 1, {Rgba{255, 255, 255, 255}}));
    trace_begin();
    for (int i = 0; i < before; i++)
        draw_texture(textures[(size_t)i], vec2{50.0f, 50.0f}, vec2{4.0f, 4.0f},
                     vec4{0.2f, 0.2f, 0.2f, 1.0f});
    for (size_t k = 0; k < c.items.size(); k++)
        draw_item(c.items[k], (int)k, item_color((int)k), textures[(size_t)before + k], sans, bold);
    flush();
    size_t draws = 0;
    for (const std::string& call : calls_named(trace_end(), {"glDrawArrays"}))
        draws += call.find(", 0)") == std::string::npos;
    return draws;
}

Rgba at(const std::vector<Rgba>& frame, vec2 p)
{
    return frame[(size_t)p.y * kWidth + (size_t)p.x];
}

TEST_F(View, CallOrderPutsEveryLaterCallOnTopWhateverDrewIt)
{
    set_draw_order(DRAW_ORDER_CALLS);
    for (const ChainCase& c : chain_cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(draw_chain(c, sans, bold), (size_t)c.draws);
        const std::vector<Rgba> frame = read_frame();
        for (size_t k = 0; k < c.items.size(); k++)
            EXPECT_EQ(rgba_text(at(frame, probe((int)k))), rgba_text(rgba8(item_color((int)k))))
                << "probe " << k;
    }
}

TEST_F(View, BatchOrderKeepsCreationOrderAtFlush)
{
    const ChainCase& c = chain_cases[0];
    EXPECT_EQ(draw_chain(c, sans, bold), 3u); // one per batch, at flush
    const std::vector<Rgba> frame = read_frame();
    // Where items k - 1 and k overlap, the one in the later batch lies on
    // top; within one batch the later call.
    for (size_t k = 0; k < c.items.size(); k++) {
        const size_t top = k > 0 && batch_rank(c.items[k - 1]) > batch_rank(c.items[k]) ? k - 1 : k;
        EXPECT_EQ(rgba_text(at(frame, probe((int)k))), rgba_text(rgba8(item_color((int)top))))
            << "probe " << k;
    }
}

TEST_F(View, FlushPendingSubmitsOnlyBatchesHoldingVerticesInCreationOrder)
{
    draw_text(sans, "I", vec2{10.0f, 10.0f}, item_color(0));
    draw_quad(vec2{100.0f, 100.0f}, vec2{10.0f, 10.0f}, item_color(1));
    const uint32_t quad_calls = quad_batch->stats.draw_calls;
    trace_begin();
    flush_pending();
    const std::vector<std::string> calls =
        calls_named(trace_end(), {"glUseProgram", "glDrawArrays"});
    // Quads first (made first), then text; the empty textured batch not at all.
    const std::vector<std::string> expected = {gl_call("glUseProgram", quad_batch->shader),
                                               gl_call("glDrawArrays", GL_TRIANGLES, 0, 6),
                                               gl_call("glUseProgram", 0u),
                                               gl_call("glUseProgram", text_batch->shader),
                                               gl_call("glDrawArrays", GL_TRIANGLES, 0, 6),
                                               gl_call("glUseProgram", 0u)};
    EXPECT_EQ(calls, expected);
    // The counters go on: only flush resets them.
    EXPECT_EQ(quad_batch->stats.draw_calls, quad_calls + 1);
    EXPECT_EQ(quad_batch->vertex_count, 0u);
    EXPECT_EQ(text_batch->vertex_count, 0u);
}

TEST(DrawOrder, ValuesOutsideTheEnumAbortWithTheirHint)
{
    ProcessResult r = run_process({SCENARIO_PATH, "draw-order-out-of-range"});
    expect_assertion_failure(r,
                             "(order == DRAW_ORDER_BATCHES || order == DRAW_ORDER_CALLS) && "
                             "\"order is not a DrawOrder\"",
                             "set_draw_order");
}

// --- state that applies at the call -------------------------------------------

TEST_F(View, UseCameraLeavesPendingGeometryWithTheCameraItWasDrawnUnder)
{
    for (DrawOrder order : {DRAW_ORDER_BATCHES, DRAW_ORDER_CALLS}) {
        SCOPED_TRACE(order == DRAW_ORDER_CALLS ? "call order" : "batch order");
        set_draw_order(order);
        glClear(GL_COLOR_BUFFER_BIT);
        Camera* world = create_camera(vec2{100.0f, 40.0f});
        world->zoom = 2.0f;
        use_camera(world, window, buffer);
        const vec2 sprite_at = {300.0f, 200.0f};
        draw_texture(white, sprite_at, vec2{10.0f, 10.0f}, color8(200, 30, 30));
        const vec2 on_screen = world_to_screen(world, window, sprite_at);

        Camera* ui = create_camera(vec2{0.0f, 0.0f});
        use_camera(ui, window, buffer);
        draw_quad(vec2{100.0f, 500.0f}, vec2{10.0f, 10.0f}, color8(30, 200, 30));
        flush();

        EXPECT_EQ(read_pixel((int)on_screen.x, (int)on_screen.y), (Rgba{200, 30, 30, 255}));
        // 10 units of the world are 20 of the window at zoom 2.
        EXPECT_EQ(read_pixel((int)on_screen.x + 8, (int)on_screen.y + 8), (Rgba{200, 30, 30, 255}));
        EXPECT_EQ(read_pixel((int)on_screen.x + 12, (int)on_screen.y), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(read_pixel(100, 500), (Rgba{30, 200, 30, 255}));
        // Where the UI camera would have put the sprite stays empty.
        EXPECT_EQ(read_pixel(300, 200), (Rgba{0, 0, 0, 255}));
    }
}

TEST(UseCamera, ABufferOfAnotherSizeAbortsWithItsHint)
{
    ProcessResult r = run_process({SCENARIO_PATH, "use-camera-small-buffer"});
    expect_assertion_failure(r,
                             "buffer->size == sizeof(CameraMatrices) && \"buffer is not the 128 "
                             "bytes of a camera's matrices\"",
                             "use_camera");
}

// --- blend modes --------------------------------------------------------------

// What each mode computes, on one channel and on alpha, from the README's
// table.
struct Blended {
    double rgb[3];
    double a;
};

Blended blend_formula(BlendMode mode, vec4 s, vec4 d)
{
    const double src[3] = {s.x, s.y, s.z};
    const double dst[3] = {d.x, d.y, d.z};
    const double sa = s.w, da = d.w;
    Blended out{};
    for (int i = 0; i < 3; i++) {
        double v = 0;
        switch (mode) {
        case BLEND_ALPHA: v = src[i] * sa + dst[i] * (1 - sa); break;
        case BLEND_ADDITIVE: v = src[i] * sa + dst[i]; break;
        case BLEND_MULTIPLY: v = src[i] * dst[i] + dst[i] * (1 - sa); break;
        case BLEND_PREMULTIPLIED: v = src[i] + dst[i] * (1 - sa); break;
        case BLEND_NONE: v = src[i]; break;
        case BLEND_ALPHA_TARGET: v = src[i] * sa + dst[i] * (1 - sa); break;
        }
        out.rgb[i] = std::clamp(v, 0.0, 1.0);
    }
    switch (mode) {
    case BLEND_ALPHA: out.a = sa * sa + da * (1 - sa); break;
    case BLEND_ADDITIVE:
    case BLEND_MULTIPLY: out.a = da; break;
    case BLEND_PREMULTIPLIED: out.a = sa + da * (1 - sa); break;
    case BLEND_NONE: out.a = sa; break;
    case BLEND_ALPHA_TARGET: out.a = sa + da * (1 - sa); break;
    }
    out.a = std::clamp(out.a, 0.0, 1.0);
    return out;
}

// An RGBA8 framebuffer object of the window's size, bound for drawing and
// reading while the value lives: the window's own framebuffer may hold no
// alpha.
struct OffscreenTarget {
    GLuint fbo = 0;
    GLuint colour = 0;
    OffscreenTarget()
    {
        glCreateTextures(GL_TEXTURE_2D, 1, &colour);
        glTextureStorage2D(colour, 1, GL_RGBA8, kWidth, kHeight);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, colour, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }
    ~OffscreenTarget() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
};

TEST_F(View, EachBlendModeComputesItsFormulaOnColourAndAlpha)
{
    OffscreenTarget target;
    ASSERT_EQ(glCheckNamedFramebufferStatus(target.fbo, GL_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
    const BlendMode modes[] = {BLEND_ALPHA,         BLEND_ADDITIVE, BLEND_MULTIPLY,
                               BLEND_PREMULTIPLIED, BLEND_NONE,     BLEND_ALPHA_TARGET};
    const vec4 sources[] = {color8(204, 102, 51, 255), color8(51, 153, 255, 128),
                            color8(255, 255, 255, 0), color8(102, 0, 204, 64)};
    const vec4 destinations[] = {color8(128, 64, 192, 255), color8(77, 230, 26, 102)};
    // One 20 x 20 cell per case, in rows of ten.
    struct Cell {
        BlendMode mode;
        vec4 s, d;
        int x, y;
    };
    std::vector<Cell> cells;
    for (BlendMode mode : modes)
        for (const vec4& s : sources)
            for (const vec4& d : destinations) {
                const int i = (int)cells.size();
                cells.push_back(Cell{mode, s, d, 20 + 40 * (i % 10), 20 + 40 * (i / 10)});
            }
    // Destinations copied as they are, then every source in its mode.
    set_blend_mode(BLEND_NONE);
    for (const Cell& c : cells)
        draw_quad(vec2{(float)c.x, (float)c.y}, vec2{20.0f, 20.0f}, c.d);
    for (const Cell& c : cells) {
        set_blend_mode(c.mode);
        draw_texture(white, vec2{(float)c.x, (float)c.y}, vec2{20.0f, 20.0f}, c.s);
    }
    flush();
    set_blend_mode(BLEND_ALPHA);
    const std::vector<Rgba> frame = read_frame();
    for (const Cell& c : cells) {
        SCOPED_TRACE("mode " + std::to_string((int)c.mode) + " source " + rgba_text(rgba8(c.s)) +
                     " over " + rgba_text(rgba8(c.d)));
        // The 8-bit values the GL holds: the destination as stored.
        const Rgba stored_d = rgba8(c.d);
        const vec4 d = color8(stored_d.r, stored_d.g, stored_d.b, stored_d.a);
        const Blended want = blend_formula(c.mode, c.s, d);
        const Rgba got = frame[(size_t)c.y * kWidth + (size_t)c.x];
        const uint8_t channels[4] = {got.r, got.g, got.b, got.a};
        for (int i = 0; i < 4; i++) {
            const double expected = i < 3 ? want.rgb[i] : want.a;
            EXPECT_NEAR(channels[i] / 255.0, expected, 1.0 / 255.0 + 1e-9)
                << "channel " << i << " got " << rgba_text(got);
        }
    }
}

TEST_F(View, ABlendModeChangeBetweenTwoSpritesAppliesToTheSecondOnly)
{
    draw_quad(vec2{400.0f, 300.0f}, vec2{400.0f, 100.0f}, color8(100, 50, 20));
    flush();
    const vec4 tint = color8(100, 100, 200, 128);
    draw_texture(white, vec2{300.0f, 300.0f}, vec2{40.0f, 40.0f}, tint);
    set_blend_mode(BLEND_ADDITIVE);
    draw_texture(white, vec2{500.0f, 300.0f}, vec2{40.0f, 40.0f}, tint);
    flush();
    set_blend_mode(BLEND_ALPHA);
    const vec4 d = color8(100, 50, 20);
    const Blended alpha = blend_formula(BLEND_ALPHA, tint, d);
    const Blended additive = blend_formula(BLEND_ADDITIVE, tint, d);
    const Rgba first = read_pixel(300, 300);
    const Rgba second = read_pixel(500, 300);
    EXPECT_NEAR(first.r / 255.0, alpha.rgb[0], 1.0 / 255.0);
    EXPECT_NEAR(first.b / 255.0, alpha.rgb[2], 1.0 / 255.0);
    EXPECT_NEAR(second.r / 255.0, additive.rgb[0], 1.0 / 255.0);
    EXPECT_NEAR(second.b / 255.0, additive.rgb[2], 1.0 / 255.0);
    EXPECT_GT(second.r, first.r + 40); // 150 against 100
}

TEST(BlendMode, ValuesOutsideTheEnumAbortWithTheirHint)
{
    ProcessResult r = run_process({SCENARIO_PATH, "blend-mode-out-of-range"});
    expect_assertion_failure(
        r, "mode >= BLEND_ALPHA && mode <= BLEND_ALPHA_TARGET && \"mode is not a BlendMode\"",
        "set_blend_mode");
}

// --- draw_texture_ex ------------------------------------------------------------

// A 4 x 2 sheet; its left 2 x 2 cells are four colours, its right half grey.
const Rgba kQuarter[4] = {{250, 0, 0, 255}, {0, 250, 0, 255}, {0, 0, 250, 255}, {250, 250, 0, 255}};
std::vector<Rgba> sheet_texels()
{
    const Rgba grey = {90, 90, 90, 255};
    return {kQuarter[0], kQuarter[1], grey, grey, kQuarter[2], kQuarter[3], grey, grey};
}

TEST_F(View, DrawTextureExWithCentreOriginAndNoTurnIsDrawTextureRegion)
{
    const Texture sheet = gl_texture(4, 2, sheet_texels());
    const vec4 region = {0.0f, 0.0f, 2.0f, 2.0f};
    draw_texture_region(sheet, region, vec2{200.5f, 300.25f}, vec2{101.0f, 63.0f},
                        vec4{1, 1, 1, 1});
    flush();
    const std::vector<Rgba> by_region = read_frame();
    glClear(GL_COLOR_BUFFER_BIT);
    draw_texture_ex(sheet, region, vec2{200.5f, 300.25f}, vec2{101.0f, 63.0f}, 0.0f,
                    vec2{50.5f, 31.5f}, vec4{1, 1, 1, 1});
    flush();
    EXPECT_TRUE(read_frame() == by_region);
}

TEST_F(View, DrawTextureExTurnsTheRegionAboutItsOrigin)
{
    const Texture sheet = gl_texture(4, 2, sheet_texels());
    const float pi = 3.14159265358979f;
    struct Case {
        float rotation;
        vec2 origin;
    } cases[] = {
        {0.0f, {0.0f, 0.0f}},     {pi / 2, {0.0f, 0.0f}},   {pi, {40.0f, 20.0f}},
        {-pi / 4, {80.0f, 0.0f}}, {pi / 6, {13.0f, 31.0f}}, {3 * pi / 2, {80.0f, 40.0f}},
    };
    const vec2 pos = {400.0f, 300.0f};
    const vec2 size = {80.0f, 40.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation));
        glClear(GL_COLOR_BUFFER_BIT);
        draw_texture_ex(sheet, vec4{0.0f, 0.0f, 2.0f, 2.0f}, pos, size, c.rotation, c.origin,
                        vec4{1, 1, 1, 1});
        flush();
        // The centre of each quarter of the quad, from its top-left corner,
        // turned about the origin (clockwise on screen for a positive angle).
        for (int q = 0; q < 4; q++) {
            const double lx = size.x * (0.25 + 0.5 * (q % 2)) - c.origin.x;
            const double ly = size.y * (0.25 + 0.5 * (q / 2)) - c.origin.y;
            const double cs = std::cos((double)c.rotation), sn = std::sin((double)c.rotation);
            const int x = (int)std::floor(pos.x + cs * lx - sn * ly);
            const int y = (int)std::floor(pos.y + sn * lx + cs * ly);
            EXPECT_EQ(read_pixel(x, y), kQuarter[q]) << "quarter " << q << " at " << x << "," << y;
        }
    }
}

// --- textures made with GL ------------------------------------------------------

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
