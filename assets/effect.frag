// An effect's prelude: it follows assets/texture.frag (built with
// BATCH2D_EFFECT and BATCH2D_EFFECT_TEXTURES defined, so the slot selection
// and the quad's inputs are that file's) and precedes the effect's own file,
// which starts at its line 1 and defines effect().
// Flat, unlike the slot: the game's data must arrive bit for bit, which an
// interpolated constant does not promise.
flat in vec4 v_data;

// The effect's extra textures, on the units just past the slots.
#if BATCH2D_EFFECT_TEXTURES > 0
layout(binding = SLOTS + 0) uniform sampler2D effect_texture0;
#endif
#if BATCH2D_EFFECT_TEXTURES > 1
layout(binding = SLOTS + 1) uniform sampler2D effect_texture1;
#endif
#if BATCH2D_EFFECT_TEXTURES > 2
layout(binding = SLOTS + 2) uniform sampler2D effect_texture2;
#endif
#if BATCH2D_EFFECT_TEXTURES > 3
layout(binding = SLOTS + 3) uniform sampler2D effect_texture3;
#endif

// The quad's own texture at any coordinates, its slot selected by
// texture.frag's sample_slot: the one place this file reads the slot.
vec4 effect_sample(vec2 uv)
{
    return sample_slot(int(v_slot + 0.5), uv);
}

vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data);

void main()
{
    frag_color = effect(effect_sample(v_texcoord), v_tint, v_texcoord, v_data);
}
