// Fuzz target: the image decoder exactly as the library configures it.
#include <cstddef>
#include <cstdint>

#include "stb_image_config.h"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (size_t)INT32_MAX)
        return 0;
    int width = 2, height = 2, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(data, (int)size, &width, &height, &channels, 4);
    if (pixels != nullptr) {
        // Read every byte the loader hands on: uninitialised or out-of-bounds
        // pixels show up under the sanitizers here.
        unsigned sum = 0;
        for (size_t i = 0; i < (size_t)width * (size_t)height * 4; i++)
            sum += pixels[i];
        volatile unsigned sink = sum;
        (void)sink;
        stbi_image_free(pixels);
    } else {
        (void)stbi_failure_reason();
    }
    return 0;
}
