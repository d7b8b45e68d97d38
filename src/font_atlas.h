// Internal: a font's glyphs rasterised by FreeType into one coverage image,
// with no GL involved, so that the fuzz target runs it on its own.
#ifndef BATCH2D_FONT_ATLAS_H
#define BATCH2D_FONT_ATLAS_H

#include <stddef.h>
#include <stdint.h>

#include <batch2d/font.h>

#include "font_kerning.h"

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
    KerningReport kerning_report;
};

// FreeType's face record (FT_Face points to one), so that this header does
// not need FreeType's.
struct FT_FaceRec_;

// Rasterises the font in `bytes` at pixel_height into an atlas no side of
// which exceeds max_side. On failure returns false with *reason set (a
// static string) and leaves nothing allocated in *out. With keep_face, a
// successful load leaves the face open at pixel_height in *keep_face for
// glyphs rasterised later (bytes must then live as long as it does).
bool rasterise_font(const unsigned char* bytes, size_t size, int pixel_height, int max_side,
                    FontAtlas* out, const char** reason, FT_FaceRec_** keep_face = NULL);

// A face of the font in `bytes` (which must outlive it) at pixel_height,
// within the same budget as a load; NULL with *reason set when FreeType
// refuses it.
FT_FaceRec_* font_open_face(const unsigned char* bytes, size_t size, int pixel_height,
                            const char** reason);

// What rendering one glyph gave.
enum GlyphRender {
    GLYPH_RENDERED, // *glyph and *coverage set (coverage NULL for a blank glyph)
    GLYPH_MISSING,  // the face maps no glyph to the code point
    GLYPH_FAILED,   // it has one, which could not be rendered (*reason says why)
};

// Renders the glyph of code_point from a face of font_open_face or
// rasterise_font, at the size it was opened with: its metrics into *glyph
// (rectangle position left at 0) and its coverage, rows from the top,
// malloc'd into *coverage for the caller to free. *index receives the
// face's glyph index (0 when missing). Each call is a use of FreeType's
// budget of its own.
GlyphRender rasterise_code_point(FT_FaceRec_* face, uint32_t code_point, int pixel_height,
                                 Glyph* glyph, unsigned char** coverage, uint32_t* index,
                                 const char** reason);

// The fallback: an atlas holding only the box, which every glyph slot uses.
// Its image comes from sl_calloc (the process ends if that fails).
void box_font_atlas(int pixel_height, FontAtlas* out);

#endif
