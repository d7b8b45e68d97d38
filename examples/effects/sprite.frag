// Sprites that flash when hit and burn away: data.x is the flash (0 none,
// 1 white), data.y the dissolve threshold against the noise image in
// effect_texture0 (0 whole, 1 gone), with a hot rim where it is about to go.
vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)
{
    vec4 colour = texel * tint;
    float noise = texture(effect_texture0, uv).r;
    if (noise < data.y)
        discard;
    float rim = data.y > 0.0 ? 1.0 - smoothstep(0.0, 0.12, noise - data.y) : 0.0;
    colour.rgb = mix(colour.rgb, vec3(1.0, 0.55, 0.1), rim);
    colour.rgb = mix(colour.rgb, vec3(1.0), data.x);
    return colour;
}
