#version 460 core
// Element i of the array samples texture unit i: the units are fixed here,
// since the library sets no uniform.
layout(binding = 0) uniform sampler2D textures[32];

in vec4 v_tint;
in vec2 v_texcoord;
flat in int v_slot;
out vec4 frag_color;

// Indexing a sampler array with a value that differs within one draw call
// is undefined in GLSL 4.60 (the index must be dynamically uniform), and
// some GPUs then sample the wrong texture. A switch over constant indices is
// always defined. Inside that non-uniform control flow implicit derivatives
// are undefined too, so level 0 (the only level) is sampled explicitly.
vec4 sample_slot(int slot, vec2 uv)
{
    switch (slot) {
    case 0: return textureLod(textures[0], uv, 0.0);
    case 1: return textureLod(textures[1], uv, 0.0);
    case 2: return textureLod(textures[2], uv, 0.0);
    case 3: return textureLod(textures[3], uv, 0.0);
    case 4: return textureLod(textures[4], uv, 0.0);
    case 5: return textureLod(textures[5], uv, 0.0);
    case 6: return textureLod(textures[6], uv, 0.0);
    case 7: return textureLod(textures[7], uv, 0.0);
    case 8: return textureLod(textures[8], uv, 0.0);
    case 9: return textureLod(textures[9], uv, 0.0);
    case 10: return textureLod(textures[10], uv, 0.0);
    case 11: return textureLod(textures[11], uv, 0.0);
    case 12: return textureLod(textures[12], uv, 0.0);
    case 13: return textureLod(textures[13], uv, 0.0);
    case 14: return textureLod(textures[14], uv, 0.0);
    case 15: return textureLod(textures[15], uv, 0.0);
    case 16: return textureLod(textures[16], uv, 0.0);
    case 17: return textureLod(textures[17], uv, 0.0);
    case 18: return textureLod(textures[18], uv, 0.0);
    case 19: return textureLod(textures[19], uv, 0.0);
    case 20: return textureLod(textures[20], uv, 0.0);
    case 21: return textureLod(textures[21], uv, 0.0);
    case 22: return textureLod(textures[22], uv, 0.0);
    case 23: return textureLod(textures[23], uv, 0.0);
    case 24: return textureLod(textures[24], uv, 0.0);
    case 25: return textureLod(textures[25], uv, 0.0);
    case 26: return textureLod(textures[26], uv, 0.0);
    case 27: return textureLod(textures[27], uv, 0.0);
    case 28: return textureLod(textures[28], uv, 0.0);
    case 29: return textureLod(textures[29], uv, 0.0);
    case 30: return textureLod(textures[30], uv, 0.0);
    case 31: return textureLod(textures[31], uv, 0.0);
    default: return vec4(0.0);
    }
}

void main()
{
    frag_color = sample_slot(v_slot, v_texcoord) * v_tint;
}
