// Fuzz target: the whole-file reader. Whatever the bytes, they come back
// whole, after what the buffer already held, with no terminator added.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#define SLIBS_IMPLEMENTATION
#include <batch2d/slibs.h>

// One scratch file for the whole run, removed from the temporary directory
// as soon as it is made: the reader opens it through the descriptor's path
// under /proc, so nothing is left behind however the run ends.
static int scratch_file(char* path, size_t path_size)
{
    char name[] = "/tmp/batch2d-fuzz-read-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0 || unlink(name) != 0)
        abort();
    snprintf(path, path_size, "/proc/self/fd/%d", fd);
    return fd;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char path[64];
    static int fd = scratch_file(path, sizeof path);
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
