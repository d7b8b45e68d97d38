#version 460 core
// Glyph quads: positions in world units, placed with the camera's matrices
// from uniform binding 0; each names the font page its glyph lies in.
layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Tint;
layout(location = 2) in vec2 TexCoord;
layout(location = 3) in float Page;

layout(std140, binding = 0) uniform CameraMatrices {
    mat4 view;
    mat4 projection;
};

out vec4 v_tint;
out vec2 v_texcoord;
// Equal at a glyph's six vertices, so it interpolates to itself up to
// rounding; the fragment shader rounds it to the page. Not flat: a flat
// varying keeps llvmpipe from setting a quad up as one rectangle.
out float v_page;

void main()
{
    v_tint = Tint;
    v_texcoord = TexCoord;
    v_page = Page;
    gl_Position = projection * view * vec4(Position, 1.0);
}
