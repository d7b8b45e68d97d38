// Fuzz target: the whole-file reader. Whatever the bytes, they come back
// whole, after what the buffer already held, with no terminator added.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#define SLIBS_IMPLEMENTATION
#include "slibs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char path[] = "/tmp/batch2d-fuzz-read-XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0)
        abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        abort();

    // The first byte of input decides how much the buffer holds before.
    size_t prefix = size > 0 ? data[0] % 8 : 0;
    sl_string buffer = {nullptr, 0, 0};
    for (size_t i = 0; i < prefix; i++)
        sl_append(&buffer, 'p');
    sl_read_file(path, &buffer);

    if (buffer.size != prefix + size || buffer.capacity < buffer.size)
        abort();
    if (size > 0 && memcmp(buffer.data + prefix, data, size) != 0)
        abort();
    free(buffer.data);
    return 0;
}
