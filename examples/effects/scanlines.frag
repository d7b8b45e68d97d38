// An old screen: bright and dark bands that roll down with time, and the
// red channel taken a little to the left.
layout(std140, binding = 1) uniform Screen {
    float time;  // seconds
    float lines; // bands over the picture's height
};
vec4 effect(vec4 texel, vec4 tint, vec2 uv, vec4 data)
{
    float band = 0.5 + 0.5 * sin((uv.y * lines - time) * 6.2831853);
    float light = 0.7 + 0.3 * band;
    vec3 colour = vec3(effect_sample(uv - vec2(0.003, 0.0)).r, texel.g, texel.b);
    return vec4(colour * light, texel.a) * tint;
}
