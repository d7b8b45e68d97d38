// Scenarios that end the process: drawing before set-up and a null camera.
#include "camera.h"
#include "probe.h"
#include "quad.h"
#include "textures.h"

static const vec4 white{1.0f, 1.0f, 1.0f, 1.0f};

static ProbeScenario draw_quad_before_setup{
    "draw_quad_before_setup", [] {
        draw_quad(vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
    }};

static ProbeScenario draw_quad_trans_before_setup{"draw_quad_trans_before_setup",
                                                  [] { draw_quad_trans(mat4Identity(), white); }};

static ProbeScenario draw_texture_before_setup{
    "draw_texture_before_setup", [] {
        draw_texture(1, vec2{10.0f, 10.0f}, vec2{4.0f, 4.0f}, white);
    }};

static ProbeScenario draw_texture_trans_before_setup{
    "draw_texture_trans_before_setup", [] { draw_texture_trans(1, mat4Identity(), white); }};

static ProbeScenario update_null_camera{"update_null_camera", [] {
                                            Window window = create_window(64, 48, "probe");
                                            update_camera(nullptr, window);
                                        }};
