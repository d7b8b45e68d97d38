#version 460 core
// The atlas holds coverage in its red channel; it scales the tint's alpha,
// so blending lays the tint's colour over what is below by that coverage.
// Unit 32 lies above the units of the textured quads' slots.
layout(binding = 32) uniform sampler2D atlas;

in vec4 v_tint;
in vec2 v_texcoord;
out vec4 frag_color;

void main()
{
    frag_color = vec4(v_tint.rgb, v_tint.a * textureLod(atlas, v_texcoord, 0.0).r);
}
