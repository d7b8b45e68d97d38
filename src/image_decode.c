// The image decoder: stb_image's implementation, configured here and nowhere
// else, and the library's checks around it (image_decode.h says what they
// guard against).
//
// stb_image is hardened against hostile files:
// - images larger than 16384 pixels on a side are refused before any
//   allocation (a header can claim 100000 x 100000);
// - every allocation goes through a counting allocator (budget_alloc.h), which
//   refuses whatever would take the bytes held by one decode past its budget
//   (BATCH2D_IMAGE_BUDGET), and a PNG whose decode would need more is
//   refused before the decoder starts;
// - only PNG is decoded unless BATCH2D_TRUSTED_IMAGE_FORMATS is defined:
//   stb_image's other decoders have known memory-safety faults (JPEG
//   Huffman tables, uninitialised pixels from PNM, PIC and TGA, a heap
//   over-read on a 19-byte 16-bit PGM, an endless loop on a truncated RLE
//   HDR file that hangs the load for good). A file of a disabled format
//   fails like any undecodable file.
// - stb_image expands a palette index past the file's palette from its own
//   uninitialised stack memory: every PLTE chunk of a palette image is handed
//   over padded to 256 opaque black entries, so such an index gives black
//   (also behind the CgBI chunks the decoder accepts before IHDR). A
//   tRNS chunk longer than the file's palette is refused, as the decoder
//   would refuse it unpadded.
// - stb_image takes a deflate distance code of 30 or 31 as distance 0 and
//   copies output bytes it has not written yet: every block it gets is
//   zero-filled, or they would be whatever the heap held before.
#include "image_decode.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "budget_alloc.h"

// The decoder's allocator: blocks zeroed (see above why), counted against
// the decoding budget.
static BudgetAlloc batch2d_image_budget = BUDGET_ALLOC_INIT(BATCH2D_IMAGE_BUDGET, 1);

#define STBI_MALLOC(size) batch2d_budget_malloc(&batch2d_image_budget, size)
#define STBI_REALLOC(block, size) batch2d_budget_realloc(&batch2d_image_budget, block, size)
#define STBI_FREE(block) batch2d_budget_free(&batch2d_image_budget, block)
#define STBI_MAX_DIMENSIONS 16384
// User-facing failure texts ("Unable to open file", ...) for the log line.
#define STBI_FAILURE_USERMSG
#ifndef BATCH2D_TRUSTED_IMAGE_FORMATS
#define STBI_ONLY_PNG
#endif
// Private to this file: a program that compiles stb_image itself links beside it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

size_t batch2d_image_peak_bytes(void) { return batch2d_budget_peak(&batch2d_image_budget); }

// stb_image has no public call that clears its failure reason, so this
// writes the variable that its own error helper sets.
static void batch2d_image_clear_failure_reason(void) { stbi__g_failure_reason = NULL; }

// --- what a PNG holds -----------------------------------------------------------

static uint32_t batch2d_be32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

#define BATCH2D_CHUNK(a, b, c, d) ((uint32_t)(a) << 24 | (uint32_t)(b) << 16 | (c) << 8 | (d))

typedef struct Batch2dPng {
    // Header, when the first chunk is one the decoder accepts (valid_header).
    int valid_header;
    size_t width, height;
    int depth, color, interlaced;
    int grey_or_rgb_transparency; // tRNS on a grey or RGB image: one more channel
    // Image data as the decoder gathers it: its buffer before and after the
    // last time it grows.
    size_t data_buffer, data_buffer_before;
    // Bytes the palettes gain when padded to 256 entries.
    size_t palette_padding;
    const char* failure; // why the file cannot be decoded, found by the scan
} Batch2dPng;

static const unsigned char batch2d_png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

static int batch2d_is_png(const unsigned char* bytes, size_t size)
{
    return size >= 8 && memcmp(bytes, batch2d_png_signature, 8) == 0;
}

// Reads the header the way the decoder checks it: anything it would refuse
// is left for it to refuse with its own reason.
static void batch2d_read_header(Batch2dPng* png, const unsigned char* data, uint32_t length)
{
    if (length != 13)
        return;
    const uint32_t width = batch2d_be32(data);
    const uint32_t height = batch2d_be32(data + 4);
    const int depth = data[8];
    const int color = data[9];
    if (width == 0 || height == 0 || width > STBI_MAX_DIMENSIONS || height > STBI_MAX_DIMENSIONS)
        return;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return;
    if (color > 6 || (color == 3 && depth == 16) || (color != 3 && (color & 1)))
        return;
    if (data[10] != 0 || data[11] != 0 || data[12] > 1)
        return;
    png->valid_header = 1;
    png->width = width;
    png->height = height;
    png->depth = depth;
    png->color = color;
    png->interlaced = data[12];
}

// Walks the chunks up to IEND as the decoder will, noting what the decode
// needs; png->failure says why the decoder must not be given the file.
static Batch2dPng batch2d_scan_png(const unsigned char* bytes, size_t size)
{
    Batch2dPng png;
    memset(&png, 0, sizeof png);
    size_t at = 8;
    size_t data_size = 0;
    size_t palette_entries = 0; // of the last PLTE chunk, as the file has it
    int first = 1;
    for (;;) {
        if (size - at < 8) {
            png.failure = "Corrupt PNG: the file ends before its IEND chunk (truncated?)";
            return png;
        }
        const uint32_t length = batch2d_be32(bytes + at);
        const uint32_t type = batch2d_be32(bytes + at + 4);
        const unsigned char* data = bytes + at + 8;
        // The decoder reads IEND's type and nothing after it.
        if (type == BATCH2D_CHUNK('I', 'E', 'N', 'D'))
            return png;
        if (size - at - 8 < 4 || length > size - at - 8 - 4) {
            png.failure = "Corrupt PNG: a chunk runs past the end of the file (truncated?)";
            return png;
        }
        if (first && type == BATCH2D_CHUNK('C', 'g', 'B', 'I')) {
            // The decoder steps over any number of these (Apple's CgBI
            // marker: raw deflate data) before IHDR, and so does the scan.
        } else if (first) {
            // The decoder refuses a file that does not start with IHDR.
            if (type != BATCH2D_CHUNK('I', 'H', 'D', 'R'))
                return png;
            batch2d_read_header(&png, data, length);
            if (!png.valid_header)
                return png;
            first = 0;
        } else if (type == BATCH2D_CHUNK('P', 'L', 'T', 'E') && png.color == 3) {
            // An empty or malformed palette is the decoder's to refuse.
            palette_entries = length % 3 == 0 && length <= 768 ? length / 3 : 0;
            if (palette_entries > 0)
                png.palette_padding += 768 - length;
        } else if (type == BATCH2D_CHUNK('t', 'R', 'N', 'S')) {
            if (png.color == 3 && length > palette_entries) {
                // The decoder's check, against the palette the file has.
                png.failure = "Corrupt PNG";
                return png;
            }
            if (png.color == 0 || png.color == 2)
                png.grey_or_rgb_transparency = 1;
        } else if (type == BATCH2D_CHUNK('I', 'D', 'A', 'T')) {
            // The decoder's buffer: 4096 bytes or the first chunk, doubled
            // until the data fits.
            if (data_size + length > png.data_buffer) {
                size_t buffer = png.data_buffer;
                if (buffer == 0)
                    buffer = length > 4096 ? length : 4096;
                while (data_size + length > buffer)
                    buffer *= 2;
                png.data_buffer_before = png.data_buffer;
                png.data_buffer = buffer;
            }
            data_size += length;
        }
        at += 12 + (size_t)length;
    }
}

static size_t batch2d_max(size_t a, size_t b) { return a > b ? a : b; }

// Inflated bytes of a w x h image of n samples of `depth` bits: a filter byte
// and the packed samples per row.
static size_t batch2d_filtered_size(size_t w, size_t h, size_t n, size_t depth)
{
    return (w == 0 || h == 0) ? 0 : h * (1 + (n * w * depth + 7) / 8);
}

// The peak of the bytes held while the decoder decodes the scanned PNG
// (header valid) as 8-bit RGBA, `size` encoded bytes included.
static size_t batch2d_png_cost(const Batch2dPng* png, size_t size)
{
    static const int xorig[7] = {0, 4, 0, 2, 0, 1, 0};
    static const int yorig[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int xspc[7] = {8, 8, 4, 4, 2, 2, 1};
    static const int yspc[7] = {8, 8, 8, 4, 4, 2, 2};
    const size_t w = png->width;
    const size_t h = png->height;
    const size_t depth = (size_t)png->depth;
    const int palette = png->color == 3;
    const size_t n = palette ? 1 : (size_t)((png->color & 2 ? 3 : 1) + (png->color & 4 ? 1 : 0));
    const size_t sample = depth == 16 ? 2 : 1;
    // Channels of the decoder's own image: RGB gains alpha at once, grey and
    // RGB gain it from tRNS.
    const size_t out_n = n == 3 || png->grey_or_rgb_transparency ? n + 1 : n;
    const size_t image = w * h * out_n * sample;
    const size_t rgba8 = w * h * 4;

    // The encoded bytes, and their copy with padded palettes.
    size_t input = size;
    if (palette && png->palette_padding > 0)
        input += size + png->palette_padding;

    // Gathering the image data: the buffer's last growth.
    size_t peak = input + png->data_buffer_before + png->data_buffer;

    // Inflating: a first guess of the size, doubled until the data fits.
    const size_t guess = (w * depth + 7) / 8 * h * n + h;
    size_t needed = 0;
    size_t largest_pass = 0;
    if (png->interlaced) {
        for (int p = 0; p < 7; p++) {
            const size_t pw = (w + (size_t)(xspc[p] - 1 - xorig[p])) / (size_t)xspc[p];
            const size_t ph = (h + (size_t)(yspc[p] - 1 - yorig[p])) / (size_t)yspc[p];
            needed += batch2d_filtered_size(pw, ph, n, depth);
            largest_pass = batch2d_max(largest_pass, pw * ph * out_n * sample);
        }
    } else {
        needed = batch2d_filtered_size(w, h, n, depth);
    }
    size_t inflated = guess;
    while (inflated < needed)
        inflated *= 2;
    const size_t inflating = inflated > guess ? inflated / 2 + inflated : guess;
    peak = batch2d_max(peak, input + png->data_buffer + inflating);

    // Unfiltering into the image, pass by pass into a pass image when interlaced.
    peak = batch2d_max(peak, input + inflated + image + largest_pass);
    if (palette) {
        // Expanding the palette into RGBA, the inflated data still held.
        peak = batch2d_max(peak, input + inflated + image + rgba8);
    } else {
        // Converting to four channels, then 16-bit samples to 8-bit.
        if (out_n != 4)
            peak = batch2d_max(peak, input + image + rgba8 * sample);
        if (sample == 2)
            peak = batch2d_max(peak, input + rgba8 * 2 + rgba8);
    }
    return peak;
}

size_t batch2d_png_decode_cost(const unsigned char* bytes, size_t size)
{
    if (bytes == NULL || !batch2d_is_png(bytes, size))
        return 0;
    Batch2dPng png = batch2d_scan_png(bytes, size);
    if (png.failure != NULL || !png.valid_header)
        return 0;
    return batch2d_png_cost(&png, size);
}

// A copy of the PNG with every palette of fewer than 256 entries padded with
// opaque black (the decoder checks no CRC, so the old ones stay), or NULL
// when the allocator refuses it.
static unsigned char* batch2d_pad_palettes(const unsigned char* bytes, size_t size,
                                           size_t padded_size)
{
    unsigned char* out = (unsigned char*)STBI_MALLOC(padded_size);
    if (out == NULL)
        return NULL;
    memcpy(out, bytes, 8);
    size_t from = 8;
    size_t to = 8;
    for (;;) {
        const uint32_t length = batch2d_be32(bytes + from);
        const uint32_t type = batch2d_be32(bytes + from + 4);
        if (type == BATCH2D_CHUNK('I', 'E', 'N', 'D')) {
            memcpy(out + to, bytes + from, size - from);
            return out;
        }
        if (type == BATCH2D_CHUNK('P', 'L', 'T', 'E') && length > 0 && length % 3 == 0 &&
            length <= 768) {
            static const unsigned char full[4] = {0, 0, 3, 0}; // 768
            memcpy(out + to, full, 4);
            memcpy(out + to + 4, bytes + from + 4, 4 + length);
            memset(out + to + 8 + length, 0, 768 - length);
            memcpy(out + to + 8 + 768, bytes + from + 8 + length, 4);
            to += 12 + 768;
        } else {
            memcpy(out + to, bytes + from, 12 + (size_t)length);
            to += 12 + (size_t)length;
        }
        from += 12 + (size_t)length;
    }
}

#ifndef BATCH2D_TRUSTED_IMAGE_FORMATS
// The reason for a file of a format this build leaves out, told by its magic
// bytes; NULL when they name none (TGA has none: it stays unknown).
static const char* batch2d_other_format(const unsigned char* bytes, size_t size)
{
    static const struct {
        const char* magic;
        size_t length;
        const char* reason;
    } formats[] = {
        {"\xFF\xD8\xFF", 3, "Only PNG images are decoded (the file is JPEG)"},
        {"GIF87a", 6, "Only PNG images are decoded (the file is GIF)"},
        {"GIF89a", 6, "Only PNG images are decoded (the file is GIF)"},
        {"8BPS", 4, "Only PNG images are decoded (the file is PSD)"},
        {"#?RADIANCE\n", 11, "Only PNG images are decoded (the file is HDR)"},
        {"#?RGBE\n", 7, "Only PNG images are decoded (the file is HDR)"},
        {"\x53\x80\xF6\x34", 4, "Only PNG images are decoded (the file is PIC)"},
        {"P5\n", 3, "Only PNG images are decoded (the file is PGM)"},
        {"P5 ", 3, "Only PNG images are decoded (the file is PGM)"},
        {"P6\n", 3, "Only PNG images are decoded (the file is PPM)"},
        {"P6 ", 3, "Only PNG images are decoded (the file is PPM)"},
        {"II*\0", 4, "Only PNG images are decoded (the file is TIFF)"},
        {"MM\0*", 4, "Only PNG images are decoded (the file is TIFF)"},
        {"qoif", 4, "Only PNG images are decoded (the file is QOI)"},
    };
    for (size_t i = 0; i < sizeof formats / sizeof formats[0]; i++)
        if (size >= formats[i].length && memcmp(bytes, formats[i].magic, formats[i].length) == 0)
            return formats[i].reason;
    // "BM" alone starts many a text: a BMP's info header has one of five sizes.
    if (size >= 18 && bytes[0] == 'B' && bytes[1] == 'M' && bytes[15] == 0 && bytes[16] == 0 &&
        bytes[17] == 0 &&
        (bytes[14] == 12 || bytes[14] == 40 || bytes[14] == 56 || bytes[14] == 108 ||
         bytes[14] == 124))
        return "Only PNG images are decoded (the file is BMP)";
    if (size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WEBP", 4) == 0)
        return "Only PNG images are decoded (the file is WebP)";
    return NULL;
}
#endif

// The decode, with the encoded bytes counted as held already.
static unsigned char* batch2d_decode_counted(const unsigned char* bytes, size_t size, int* width,
                                             int* height, int* channels, const char** reason)
{
    const unsigned char* input = bytes;
    size_t input_size = size;
    unsigned char* padded = NULL;
    if (batch2d_is_png(bytes, size)) {
        Batch2dPng png = batch2d_scan_png(bytes, size);
        if (png.failure != NULL) {
            *reason = png.failure;
            return NULL;
        }
        if (png.valid_header) {
            if (batch2d_png_cost(&png, size) > BATCH2D_IMAGE_BUDGET) {
                *reason = BATCH2D_IMAGE_TOO_LARGE;
                return NULL;
            }
            if (png.color == 3 && png.palette_padding > 0) {
                padded = batch2d_pad_palettes(bytes, size, size + png.palette_padding);
                if (padded == NULL) {
                    *reason =
                        batch2d_image_budget.refused ? BATCH2D_IMAGE_TOO_LARGE : "Out of memory";
                    return NULL;
                }
                input = padded;
                input_size = size + png.palette_padding;
            }
        }
    }

#ifndef BATCH2D_TRUSTED_IMAGE_FORMATS
    // The decoder would call these "not of any known type".
    if (!batch2d_is_png(bytes, size) && batch2d_other_format(bytes, size) != NULL) {
        *reason = batch2d_other_format(bytes, size);
        return NULL;
    }
#endif
    batch2d_image_clear_failure_reason();
    unsigned char* pixels =
        stbi_load_from_memory(input, (int)input_size, width, height, channels, 4);
    if (pixels == NULL) {
        if (batch2d_image_budget.refused)
            *reason = BATCH2D_IMAGE_TOO_LARGE;
        else if (stbi_failure_reason() != NULL)
            *reason = stbi_failure_reason();
        else if (batch2d_image_budget.failed)
            *reason = "Out of memory";
        else
            // The decoder gives no reason for a deflate block of type 3.
            *reason = batch2d_is_png(bytes, size) ? "Corrupt PNG" : "Corrupt image";
    }
    STBI_FREE(padded);
    return pixels;
}

unsigned char* batch2d_decode_image(const unsigned char* bytes, size_t size, int* width,
                                    int* height, int* channels, const char** reason)
{
    *reason = NULL;
    batch2d_budget_begin(&batch2d_image_budget);
    // The encoded bytes count: the same image costs the same from a file or memory.
    if (!batch2d_budget_count(&batch2d_image_budget, size)) {
        *reason = BATCH2D_IMAGE_TOO_LARGE;
        return NULL;
    }
    unsigned char* pixels = batch2d_decode_counted(bytes, size, width, height, channels, reason);
    batch2d_budget_uncount(&batch2d_image_budget, size);
    return pixels;
}

void batch2d_free_image(unsigned char* pixels) { stbi_image_free(pixels); }

// With STB_IMAGE_STATIC, stb_image declares static functions it never
// defines (those of the formats left out, and one it lacks altogether).
// GCC reports them at the end of the file, with the warning state in force
// there; this file's own functions are still checked where they stand.
#pragma GCC diagnostic ignored "-Wunused-function"
