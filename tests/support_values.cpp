/*
 * Copies floats into integers of the same bits, and holds the expected camera matrices.
 */
#include "support_values.h"

#include <cstring>

std::vector<uint32_t> float_bits(const void* data, size_t count)
{
    std::vector<uint32_t> out(count);
    memcpy(out.data(), data, count * sizeof(float));
    return out;
}

std::vector<uint32_t> float_bits(const std::vector<float>& values)
{
    return float_bits(values.data(), values.size());
}

const std::vector<float> kCameraView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -3, 1};
// 2 / 800 and -2 / 600 scale window units; the minus makes y run downwards.
const std::vector<float> kCameraOrtho800x600 = {
    0.0025f, 0, 0, 0, 0, -0.0033333334f, 0, 0, 0, 0, -0.002f, 0, -1, 1, -1, 1};
