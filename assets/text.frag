#version 460 core
// The GL defines this macro wherever it supports the extension; enabling it
// only there keeps a GL without it from warning at every compile.
#ifdef GL_ARB_shader_ballot
#extension GL_ARB_shader_ballot : enable
#endif
// A font's pages hold coverage in their red channel; it scales the tint's
// alpha, so blending lays the tint's colour over what is below by that
// coverage. Page i is bound to unit 32 + i, above the units of the textured
// quads' slots; a font has at most 16 pages.
const int PAGES = min(gl_MaxTextureImageUnits, 16);
layout(binding = 32) uniform sampler2D pages[PAGES];

in vec4 v_tint;
in vec2 v_texcoord;
in float v_page;
out vec4 frag_color;

// The page differs between the glyphs of one draw call, where indexing the
// sampler array with it would be undefined (the index must be dynamically
// uniform); both paths below index it only with a value the same for every
// invocation that runs the fetch, as the textured quads' shader does (see
// texture.frag for why each is written so). Level 0 is sampled explicitly:
// the fetches sit in divergent control flow. BATCH2D_TEXT_SWITCH forces the
// second path; BATCH2D_TEXT_PLAIN, for submissions whose glyphs all lie in
// page 0, samples that page alone.
#ifdef BATCH2D_TEXT_PLAIN
float coverage(int page, vec2 uv)
{
    return textureLod(pages[0], uv, 0.0).r;
}
#else
#if defined(GL_ARB_shader_ballot) && !defined(BATCH2D_TEXT_SWITCH)
float coverage(int page, vec2 uv)
{
    float texel = 0.0;
    bool done = false;
    do {
        int first = readFirstInvocationARB(page);
        if (page == first) {
            texel = textureLod(pages[clamp(first, 0, PAGES - 1)], uv, 0.0).r;
            done = true;
        }
    } while (!done);
    return texel;
}
#else
#define PAGE(i) case i: return textureLod(pages[min(i, PAGES - 1)], uv, 0.0).r;

float coverage(int page, vec2 uv)
{
    switch (page) {
    PAGE(0) PAGE(1) PAGE(2) PAGE(3) PAGE(4) PAGE(5) PAGE(6) PAGE(7)
    PAGE(8) PAGE(9) PAGE(10) PAGE(11) PAGE(12) PAGE(13) PAGE(14) PAGE(15)
    default: return 0.0;
    }
}
#endif
#endif

void main()
{
    // A value equal at every vertex interpolates to itself within rounding,
    // so adding a half and truncating gives the page on every GPU.
    frag_color = vec4(v_tint.rgb, v_tint.a * coverage(int(v_page + 0.5), v_texcoord));
}
