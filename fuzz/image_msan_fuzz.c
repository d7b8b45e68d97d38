/* Fuzz target under MemorySanitizer: the library's image decode path, in
 * plain C with the C library alone, so every byte it hands on is tracked
 * from where it came. A pixel that the file does not determine (bytes of
 * the decoder's stack or of a fresh allocation) is reported. */
#include <stddef.h>
#include <stdint.h>

#include "image_decode.h"

#include <sanitizer/msan_interface.h>

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0, height = 0, channels = 0;
    const char* reason = NULL;
    unsigned char* pixels = batch2d_decode_image(data, size, &width, &height, &channels, &reason);
    if (pixels != NULL) {
        __msan_check_mem_is_initialized(pixels, (size_t)width * (size_t)height * 4);
        __msan_check_mem_is_initialized(&channels, sizeof channels);
        batch2d_free_image(pixels);
    } else {
        __msan_check_mem_is_initialized(reason, 1);
    }
    return 0;
}
