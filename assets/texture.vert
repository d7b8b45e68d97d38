#version 460 core
// Textured quads: positions in world units, placed with the camera's
// matrices from uniform binding 0; the slot picks the texture per quad.
layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Tint;
layout(location = 2) in vec2 TexCoord;
layout(location = 3) in float TexID;
// An effect's batch (BATCH2D_EFFECT defined after the #version line) adds
// the per-quad data, equal on all six vertices.
#ifdef BATCH2D_EFFECT
layout(location = 4) in vec4 Data;
flat out vec4 v_data;
#endif

layout(std140, binding = 0) uniform CameraMatrices {
    mat4 view;
    mat4 projection;
};

out vec4 v_tint;
out vec2 v_texcoord;
// Equal on all six vertices of a quad, so interpolation leaves it as it is
// up to rounding; the fragment shader rounds it to the slot. Not flat: a
// flat varying keeps llvmpipe from setting a quad up as one rectangle.
out float v_slot;

void main()
{
    v_tint = Tint;
    v_texcoord = TexCoord;
    v_slot = TexID;
#ifdef BATCH2D_EFFECT
    v_data = Data;
#endif
    gl_Position = projection * view * vec4(Position, 1.0);
}
