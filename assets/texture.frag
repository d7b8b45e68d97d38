#version 460 core
// Element i of the array samples texture unit i: the units are fixed here,
// since the library sets no uniform. The library uses as many slots as the
// GL has texture image units, at most 32; the array has exactly that many
// elements, so it also links on a GL with fewer than 32 units.
const int SLOTS = min(gl_MaxTextureImageUnits, 32);
layout(binding = 0) uniform sampler2D textures[SLOTS];

in vec4 v_tint;
in vec2 v_texcoord;
flat in int v_slot;
out vec4 frag_color;

// Indexing a sampler array with a value that differs within one draw call
// is undefined in GLSL 4.60 (the index must be dynamically uniform), and
// some GPUs then sample the wrong texture. A switch over constant indices is
// always defined. Inside that non-uniform control flow implicit derivatives
// are undefined too, so level 0 (the only level) is sampled explicitly.
// Slots at or past SLOTS never occur; clamping keeps every case a valid
// constant index whatever SLOTS is.
#define SLOT(i) case i: return textureLod(textures[min(i, SLOTS - 1)], uv, 0.0);

vec4 sample_slot(int slot, vec2 uv)
{
    switch (slot) {
    SLOT(0) SLOT(1) SLOT(2) SLOT(3) SLOT(4) SLOT(5) SLOT(6) SLOT(7)
    SLOT(8) SLOT(9) SLOT(10) SLOT(11) SLOT(12) SLOT(13) SLOT(14) SLOT(15)
    SLOT(16) SLOT(17) SLOT(18) SLOT(19) SLOT(20) SLOT(21) SLOT(22) SLOT(23)
    SLOT(24) SLOT(25) SLOT(26) SLOT(27) SLOT(28) SLOT(29) SLOT(30) SLOT(31)
    default: return vec4(0.0);
    }
}

void main()
{
    frag_color = sample_slot(v_slot, v_texcoord) * v_tint;
}
