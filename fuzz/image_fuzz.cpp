// Fuzz target: the library's image decode path (the one load_texture and
// load_texture_from_memory share), with the decoder exactly as configured.
#include <cstddef>
#include <cstdint>

#include "image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 2, height = 2, channels = 0;
    const char* reason = nullptr;
    unsigned char* pixels = batch2d_decode_image(data, size, &width, &height, &channels, &reason);
    if (pixels != nullptr) {
        // Read every byte the loader hands on: out-of-bounds pixels show up
        // under AddressSanitizer here (uninitialised ones need the
        // MemorySanitizer target).
        unsigned sum = 0;
        for (size_t i = 0; i < (size_t)width * (size_t)height * 4; i++)
            sum += pixels[i];
        volatile unsigned sink = sum;
        (void)sink;
        batch2d_free_image(pixels);
    } else if (reason == nullptr) {
        __builtin_trap(); // every failure has its reason
    }
    // No decode holds more than its budget.
    if (batch2d_image_peak_bytes() > BATCH2D_IMAGE_BUDGET)
        __builtin_trap();
    return 0;
}
