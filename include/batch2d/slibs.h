// slibs.h - small utilities: growable arrays and a whole-file reader.
//
// Single-header module: the declarations are always visible; the definitions
// are compiled once, in the source that defines SLIBS_IMPLEMENTATION before
// including this header.
//
// Growable arrays are plain records with the fields `data`, `size` and
// `capacity` (counts of elements). They all grow by one rule: before an
// element is appended, if size >= capacity, the capacity becomes
// 2 * capacity + 1 and the block is reallocated (capacities 1, 3, 7, 15, ...).
// If the block cannot be enlarged, the old block stays valid, one line on
// standard error says so and the process ends with status 1: nothing that a
// caller appended is ever dropped silently.
//
// Not here: freeing on the caller's behalf, shrinking, removal.
#ifndef BATCH2D_SLIBS_H
#define BATCH2D_SLIBS_H

#include <stddef.h>
#include <stdio.h>

// Growable array of bytes; carries no terminator of its own. All zero = empty.
typedef struct sl_string {
    char* data;
    size_t size;
    size_t capacity;
} sl_string;

// Enlarges a block of *capacity elements of elem_size bytes by the growth
// rule and returns it, updating *capacity; ends the process if it cannot.
void* sl_grow(void* data, size_t* capacity, size_t elem_size);

// Appends one element to any growable array record.
template <typename Array, typename T>
inline void sl_append(Array* array, T value)
{
    if (array->size >= array->capacity)
        array->data = static_cast<decltype(array->data)>(
            sl_grow(array->data, &array->capacity, sizeof(*array->data)));
    array->data[array->size++] = value;
}

// Zero-filled heap block of count * size bytes; ends the process on failure.
void* sl_calloc(size_t count, size_t size);

// Opens path for reading if it is a regular file; NULL otherwise, with
// *reason "Unable to open file" or "Not a regular file". A FIFO, device or
// directory is refused without waiting on it: none has a size to read.
FILE* sl_open_regular_file(const char* path, const char** reason);

// Appends every byte of the file to buffer (no terminator). A path that cannot
// be opened, is not a regular file, or cannot be read whole prints a line on
// standard error and ends the process with status 1.
void sl_read_file(const char* filename, sl_string* buffer);
// sl_read_file for files of at most max_size bytes: a larger one is not read
// and ends the process with the line for a file that cannot be read.
void sl_read_file_at_most(const char* filename, sl_string* buffer, size_t max_size);
// The whole regular file at path, at most max_size bytes, in a new block of
// *size bytes (the caller frees it); nothing is fatal. NULL with *reason set
// otherwise: the reasons of sl_open_regular_file, too_large for a file over
// max_size (not read), "Out of memory" or "Unable to read file".
unsigned char* sl_read_file_bytes(const char* path, size_t max_size, const char* too_large,
                                  size_t* size, const char** reason);

#endif

#ifdef SLIBS_IMPLEMENTATION
#ifndef BATCH2D_SLIBS_IMPLEMENTED
#define BATCH2D_SLIBS_IMPLEMENTED

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// The library's log (src/log.cpp), which carries these lines as it does
// every other: one line on standard error, then the end of the process.
[[noreturn]] void fatal(FILE* stream, int status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void* sl_grow(void* data, size_t* capacity, size_t elem_size)
{
    size_t old_capacity = *capacity;
    // 2 * capacity + 1 elements must still be countable in bytes.
    if (old_capacity > (SIZE_MAX / elem_size - 1) / 2) {
        fatal(stderr, 1, "Error: could not grow array beyond %zu elements", old_capacity);
    }
    size_t new_capacity = 2 * old_capacity + 1;
    void* block = realloc(data, new_capacity * elem_size);
    if (block == NULL) {
        // realloc left the old block untouched: it and its contents stay valid.
        fatal(stderr, 1, "Error: could not grow array to %zu elements", new_capacity);
    }
    *capacity = new_capacity;
    return block;
}

void* sl_calloc(size_t count, size_t size)
{
    void* block = calloc(count, size);
    if (block == NULL && count != 0 && size != 0) {
        // Both factors: their product may not even fit in a size_t.
        fatal(stderr, 1, "Error: out of memory allocating %zu elements of %zu bytes", count, size);
    }
    return block;
}

static void sl_fail_open(const char* filename)
{
    fatal(stderr, 1, "Error: could not open file %s", filename);
}

FILE* sl_open_regular_file(const char* path, const char** reason)
{
    // Non-blocking, so that opening a FIFO cannot wait for a writer before
    // the check below; blocking again once it is known to be a file.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = "Unable to open file";
        return NULL;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *reason = "Not a regular file";
        return NULL;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (file == NULL) {
        close(fd);
        *reason = "Unable to open file";
    }
    return file;
}

unsigned char* sl_read_file_bytes(const char* path, size_t max_size, const char* too_large,
                                  size_t* size, const char** reason)
{
    FILE* file = sl_open_regular_file(path, reason);
    if (file == NULL)
        return NULL;
    unsigned char* bytes = NULL;
    struct stat st;
    if (fstat(fileno(file), &st) != 0) {
        *reason = "Unable to read file";
    } else if ((unsigned long long)st.st_size > max_size) {
        *reason = too_large;
    } else {
        *size = (size_t)st.st_size;
        bytes = (unsigned char*)malloc(*size > 0 ? *size : 1);
        if (bytes == NULL) {
            *reason = "Out of memory";
        } else if (fread(bytes, 1, *size, file) != *size) {
            *reason = "Unable to read file";
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    return bytes;
}

void sl_read_file(const char* filename, sl_string* buffer)
{
    sl_read_file_at_most(filename, buffer, SIZE_MAX);
}

void sl_read_file_at_most(const char* filename, sl_string* buffer, size_t max_size)
{
    const char* reason = NULL;
    FILE* file = sl_open_regular_file(filename, &reason);
    if (file == NULL)
        sl_fail_open(filename);

    if (fseek(file, 0, SEEK_END) != 0)
        sl_fail_open(filename);
    long end = ftell(file);
    if (end < 0 || fseek(file, 0, SEEK_SET) != 0)
        sl_fail_open(filename);

    size_t file_size = (size_t)end;
    if (file_size > max_size) {
        fclose(file);
        fatal(stderr, 1, "Error: could not read file %s", filename);
    }
    for (size_t i = 0; i < file_size; i++) {
        int c = getc(file);
        // A short read would hand on truncated text as if it were whole.
        if (c == EOF) {
            fatal(stderr, 1, "Error: could not read file %s", filename);
        }
        sl_append(buffer, (char)c);
    }
    fclose(file);
}

#endif
#endif
