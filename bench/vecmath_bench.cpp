// Microbenchmarks of the math on the quad drawing path: the per-quad matrix
// product, the per-corner point transform, and one whole quad (scale and
// translate, then six corners).

#include <batch2d/vecmath.h>

#include <benchmark/benchmark.h>

namespace
{

// The unit quad as two triangles, in drawing order.
const vec3 kQuadCorners[6] = {
    {-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},
    {-0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},  {0.5f, 0.5f, 0.0f},
};

void BM_mat4Multiply(benchmark::State& state)
{
    mat4 left = mat4Multiply(mat4RotateZ(0.3f), mat4Scale(2.0f, 3.0f, 1.0f));
    mat4 right = mat4Translate(5.0f, -6.0f, 0.5f);
    for (auto _ : state) {
        // Inputs are opaque every iteration so the product is not hoisted.
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        mat4 product = mat4Multiply(left, right);
        benchmark::DoNotOptimize(product);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mat4Multiply);

void BM_vec3Transform(benchmark::State& state)
{
    mat4 transform =
        mat4Multiply(mat4Scale(64.0f, 32.0f, 1.0f), mat4Translate(100.0f, 50.0f, 0.0f));
    vec3 point = {0.5f, -0.5f, 0.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(transform);
        benchmark::DoNotOptimize(point);
        vec3 moved = vec3Transform(point, transform);
        benchmark::DoNotOptimize(moved);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_vec3Transform);

// One quad as the textured and coloured quads place it: scale to its size,
// move to its centre, and write its six transformed corners to memory.
void BM_QuadTransform(benchmark::State& state)
{
    float w = 64.0f, h = 32.0f, x = 100.0f, y = 50.0f;
    vec3 vertices[6];
    for (auto _ : state) {
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        mat4 transform = mat4Multiply(mat4Scale(w, h, 1.0f), mat4Translate(x, y, 0.0f));
        for (int i = 0; i < 6; ++i)
            vertices[i] = vec3Transform(kQuadCorners[i], transform);
        benchmark::DoNotOptimize(vertices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuadTransform);

} // namespace
