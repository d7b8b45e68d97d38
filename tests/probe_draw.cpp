// Scenarios that end the process: drawing before set-up, a filter that is
// not one, and a null camera.
#include "camera.h"
#include "probe.h"
#include "quad.h"
#include "textures.h"

// Registers one scenario per library call that is expected to end the process. Static
// initialisation only stores each lambda in the probe_scenarios() map; the library is called when
// a scenario is run. None of the lambdas calls exit, so a library call that returned would simply
// hand control back to whatever ran the scenario.
static const vec4 white{1.0f, 1.0f, 1.0f, 1.0f};

// No window or batch is created first. quad_test.cpp expects the failed assertion to be reported
// from draw_quad_trans for draw_quad as well.
static ProbeScenario draw_quad_before_setup{
    "draw_quad_before_setup", [] {
        draw_quad(vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
    }};

static ProbeScenario draw_quad_trans_before_setup{"draw_quad_trans_before_setup",
                                                  [] { draw_quad_trans(mat4Identity(), white); }};

static ProbeScenario draw_texture_before_setup{
    "draw_texture_before_setup", [] {
        // The 1 names no loaded texture, since this scenario creates neither a window nor a
        // texture.
        draw_texture(1, vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
    }};

static ProbeScenario draw_texture_trans_before_setup{
    "draw_texture_trans_before_setup", [] { draw_texture_trans(1, mat4Identity(), white); }};

static ProbeScenario draw_texture_region_before_setup{
    "draw_texture_region_before_setup", [] {
        draw_texture_region(1, vec4{0, 0, 1, 1}, vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
    }};

static ProbeScenario draw_texture_region_trans_before_setup{
    "draw_texture_region_trans_before_setup", [] {
        draw_texture_region_trans(1, vec4{0, 0, 1, 1}, mat4Identity(), white);
    }};

static ProbeScenario texture_filter_out_of_range{
    "texture_filter_out_of_range", [] {
        create_window(64, 48, "probe");
        // The argument is evaluated first, so the image is loaded, with the window already
        // created, before the filter value 2 is passed.
        set_texture_filter(load_texture("assets/cat.png"), (TextureFilter)2);
    }};

static ProbeScenario update_null_camera{"update_null_camera", [] {
                                            Window window = create_window(64, 48, "probe");
                                            // The window is real, which leaves the null camera as
                                            // the only bad argument.
                                            update_camera(nullptr, window);
                                        }};
