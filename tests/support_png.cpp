/*
 * Builds PNG files in memory, from samples to finished bytes. encode_png lays the samples out as
 * rows, zlib_stored wraps those rows in a zlib stream, and png_file puts the signature, header and
 * optional palette and transparency in front of it. png_chunk frames each part with its length and
 * CRC. A caller with its own compressed stream enters at png_file.
 */
#include "support_png.h"

#include <algorithm>

int png_channels(PngColor color)
{
    switch (color) {
    case GREY: return 1;
    case GREY_ALPHA: return 2;
    case RGB: return 3;
    case PALETTE: return 1;
    case RGBA: return 4;
    }
    return 0;
}

void put_be32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((char)((v >> shift) & 255));
}

uint32_t be32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // The unsigned char cast stops bytes from 0x80 up from sign-extending over the higher ones. at
    // + 3 must lie inside bytes.
    for (size_t i = 0; i < 4; i++)
        v = v << 8 | (unsigned char)bytes[at + i];
    return v;
}

uint32_t crc32_of(const std::string& bytes)
{
    static uint32_t table[256];
    // Built on the first call. Entry 0 is zero even in a finished table, so entry 1 is the one
    // that tells whether it is filled.
    if (table[1] == 0)
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        crc = table[(crc ^ b) & 255] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A zlib stream of stored (uncompressed) deflate blocks.
static std::string zlib_stored(const std::string& raw)
{
    std::string out = "\x78\x01";
    size_t at = 0;
    // The body runs at least once, so empty input still gets its one final block, of length 0.
    do {
        // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465, and
        // only the second is marked final.
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        out.push_back(at + n == raw.size() ? 1 : 0); // final block?
        out.push_back((char)(n & 255));
        out.push_back((char)(n >> 8));
        out.push_back((char)(~n & 255));
        out.push_back((char)((~n >> 8) & 255));
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    // Adler-32 of the uncompressed bytes. The single byte 97 gives a = 98 and b = 98, stored as
    // 0x00620062.
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(out, b << 16 | a);
    return out;
}

void png_chunk(std::string& out, const char* type, const std::string& data)
{
    put_be32(out, (uint32_t)data.size());
    // The CRC covers the type and the data but not the length.
    const std::string body = std::string(type, 4) + data;
    out += body;
    put_be32(out, crc32_of(body));
}

const int kAdam7Passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::string encode_png(const Png& png)
{
    const int n = png_channels(png.color);
    std::string raw;
    auto put_row = [&](int y, int x0, int dx) {
        raw.push_back(0); // filter: none
        for (int x = x0; x < png.width; x += dx)
            for (int c = 0; c < n; c++) {
                uint16_t s = png.samples[((size_t)y * png.width + x) * n + c];
                if (png.depth == 16)
                    raw.push_back((char)(s >> 8));
                raw.push_back((char)(s & 255));
            }
    };
    if (png.interlaced) {
        for (const auto& p : kAdam7Passes) {
            // The width test matters: put_row pushes a filter byte even when no pixel follows. An
            // image 3 wide skips the pass that starts at column 4.
            if (p[0] >= png.width || p[1] >= png.height)
                continue; // empty passes are left out
            for (int y = p[1]; y < png.height; y += p[3])
                put_row(y, p[0], p[2]);
        }
    } else {
        for (int y = 0; y < png.height; y++)
            put_row(y, 0, 1);
    }
    return png_file(png, zlib_stored(raw));
}

std::string png_file(const Png& png, const std::string& idat)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, (uint32_t)png.width);
    put_be32(header, (uint32_t)png.height);
    header += (char)png.depth;
    header += (char)png.color;
    header += '\0'; // deflate
    header += '\0'; // adaptive filtering
    header += (char)(png.interlaced ? 1 : 0);
    png_chunk(out, "IHDR", header);
    // PNG wants the palette before the transparency, and both before the image data.
    if (!png.palette.empty())
        png_chunk(out, "PLTE", std::string(png.palette.begin(), png.palette.end()));
    if (!png.alpha.empty())
        png_chunk(out, "tRNS", std::string(png.alpha.begin(), png.alpha.end()));
    png_chunk(out, "IDAT", idat);
    png_chunk(out, "IEND", "");
    return out;
}
