#version 460 core
// The GL defines this macro wherever it supports the extension; enabling it
// only there keeps a GL without it from warning at every compile.
#ifdef GL_ARB_shader_ballot
#extension GL_ARB_shader_ballot : enable
#endif
// Element i of the array samples texture unit i: the units are fixed here,
// since the library sets no uniform. The library uses as many slots as the
// GL has texture image units, at most 32; the array has exactly that many
// elements, so it also links on a GL with fewer than 32 units.
// An effect (BATCH2D_EFFECT defined after the #version line) keeps the last
// BATCH2D_EFFECT_TEXTURES units for its own textures, so it selects among
// that many fewer slots.
#ifndef BATCH2D_EFFECT_TEXTURES
#define BATCH2D_EFFECT_TEXTURES 0
#endif
const int SLOTS = min(gl_MaxTextureImageUnits, 32) - BATCH2D_EFFECT_TEXTURES;
layout(binding = 0) uniform sampler2D textures[SLOTS];

// BATCH2D_TEXTURE_WHITE (defined with or without BATCH2D_TEXTURE_PLAIN)
// builds the copy for submissions whose quads all have the tint (1, 1, 1, 1):
// the texel times 1.0 is the texel, so it neither reads nor multiplies the
// tint.
#ifndef BATCH2D_TEXTURE_WHITE
in vec4 v_tint;
#endif
in vec2 v_texcoord;
in float v_slot;
out vec4 frag_color;

// The slot differs between the quads of one draw call, and a GPU may shade
// fragments of several quads in one subgroup, where indexing the sampler
// array with the slot is undefined (the index must be dynamically uniform).
// Both paths below index it only with a value that is the same for every
// invocation that executes the fetch. Each fetch sits in control flow that
// differs between invocations, where implicit derivatives are undefined, so
// level 0 (the only level) is sampled explicitly. Clamping keeps every index
// inside the array whatever SLOTS is; slots at or past SLOTS never occur.
// Defining BATCH2D_TEXTURE_SWITCH before this point forces the second path.
// Defining BATCH2D_TEXTURE_PLAIN instead drops the selection: the library
// builds that copy for submissions whose quads all hold slot 0, where one
// plain sampler at unit 0 is both defined and the cheapest fetch.
#ifdef BATCH2D_TEXTURE_PLAIN
vec4 sample_slot(int slot, vec2 uv)
{
    return textureLod(textures[0], uv, 0.0);
}
#else
#if defined(GL_ARB_shader_ballot) && !defined(BATCH2D_TEXTURE_SWITCH)
// Waterfall: each pass takes the slot of the first active invocation, which
// readFirstInvocationARB returns to the whole subgroup, so the index is
// uniform there; the invocations holding that slot fetch inside the branch
// and leave, the rest go round again. Every pass retires at least one
// invocation, and a subgroup makes one pass per distinct slot it holds. The
// fetch must stay in the branch: after the loop the invocations of several
// passes may run it together, with different indices. They leave through
// the test at the end of the pass: after a break or return in the branch
// Mesa 22's llvmpipe hands every invocation the texel of the last pass, and
// with the test at the top it runs the body, fetch included, once more.
vec4 sample_slot(int slot, vec2 uv)
{
    vec4 texel = vec4(0.0);
    bool done = false;
    do {
        int first = readFirstInvocationARB(slot);
        if (slot == first) {
            texel = textureLod(textures[clamp(first, 0, SLOTS - 1)], uv, 0.0);
            done = true;
        }
    } while (!done);
    return texel;
}
#else
// Switch over constant indices: each case names one array element, so every
// index is a constant; a subgroup runs the cases of all the slots it holds.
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
#endif
#endif

// An effect's prelude follows this file and has its own main.
#ifndef BATCH2D_EFFECT
void main()
{
    // A value equal at every vertex interpolates to itself within rounding,
    // so adding a half and truncating gives the slot on every GPU.
    const vec4 texel = sample_slot(int(v_slot + 0.5), v_texcoord);
#ifdef BATCH2D_TEXTURE_WHITE
    frag_color = texel;
#else
    frag_color = texel * v_tint;
#endif
}
#endif
