// Exact values: floats compared by their bit patterns, and the matrices the
// camera must produce.
#ifndef BATCH2D_TESTS_SUPPORT_VALUES_H
#define BATCH2D_TESTS_SUPPORT_VALUES_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The bit patterns of count floats at data, or of values: for comparisons
// that tell -0 from 0 and see NaN.
std::vector<uint32_t> float_bits(const void* data, size_t count);
std::vector<uint32_t> float_bits(const std::vector<float>& values);

// The camera's matrices, column-major, for a camera at (0, 0) in an 800 x 600
// window with the orthographic projection.
extern const std::vector<float> kCameraView;
extern const std::vector<float> kCameraOrtho800x600;

#endif
