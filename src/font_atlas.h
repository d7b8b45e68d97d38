// Internal: a font's glyphs rasterised by FreeType into one coverage image,
// with no GL involved, so that the fuzz target runs it on its own.
#ifndef BATCH2D_FONT_ATLAS_H
#define BATCH2D_FONT_ATLAS_H

#include <stddef.h>
#include <stdint.h>

#include <batch2d/font.h>

// The reason for a font file over FONT_MAX_FILE_BYTES, read or in memory.
#define FONT_FILE_TOO_LARGE "File larger than 64 MiB"
// The reason for a font whose loading would have FreeType hold more than
// FONT_MEMORY_BUDGET (font.h).
#define FONT_TOO_LARGE "Font too large to load (over the 256 MiB FreeType budget)"

// The CPU side of a font: the atlas image (one coverage byte per texel, rows
// from the top, tightly packed), its glyphs, metrics and kerning.
// The metrics' atlas size is the image's: powers of two, at least 4; their
// kerning table is malloc'd (or NULL), and the caller owns it.
struct FontAtlas {
    unsigned char* pixels; // malloc'd; the caller frees it after the upload
    int glyphs_found;      // code points of the atlas the font itself has, rasterised
    int glyphs_failed;     // code points the font has whose glyph failed (drawn as the box)
    uint32_t first_failed; // the first of them, and why
    const char* first_failure;
    FontMetrics metrics;
};

// Rasterises the font in `bytes` at pixel_height into an atlas no side of
// which exceeds max_side. On failure returns false with *reason set (a
// static string) and leaves nothing allocated in *out.
bool rasterise_font(const unsigned char* bytes, size_t size, int pixel_height, int max_side,
                    FontAtlas* out, const char** reason);

// The fallback: an atlas holding only the box, which every glyph slot uses.
// Its image comes from sl_calloc (the process ends if that fails).
void box_font_atlas(int pixel_height, FontAtlas* out);

#endif
