// font.h - fonts rasterised by FreeType into one coverage atlas.
//
// load_font rasterises printable ASCII and Latin-1 (U+0020-U+007E and
// U+00A0-U+00FF) at one pixel height into a single-channel GL_R8 atlas with
// nearest filtering: a glyph drawn 1:1 at an integer position shows exactly
// the coverage FreeType rendered. A file that cannot be opened or is not a
// font gives a fallback font of the same height whose every glyph is a
// hollow box, and a line says why: failed text stays visible. So does one
// FreeType would have to hold more than FONT_MEMORY_BUDGET for. A glyph
// that fails to rasterise draws the box while the others are kept, and a
// second line counts such glyphs. A font without a space (or no-break space)
// glyph draws it blank, advancing as the other one does or, lacking both,
// by a quarter of the em.
//
// The record is plain: the atlas texture and its metrics, per glyph its
// rectangle, bearing and advance, and a kerning table when the font has one.
// Kerning is read once, at load: from GPOS when the font kerns there (each
// pair shaped by HarfBuzz, as text shaping would kern it), else from the
// kern table, as FreeType's kerning call reads it; whole pixels rounded as
// FreeType rounds kerning. A GPOS kern feature reaching more than 256
// lookups is not shaped (a line says so): the kern table kerns instead.
// Drawing only looks pairs up.
// The rasteriser (src/font_atlas.h) fills the metrics with no GL involved
// and depends on this header alone; load_font, with the GL upload, lives
// with the text that draws fonts (src/text.cpp, text.h).
//
// Every other code point a font maps is rasterised the first time it is
// drawn or measured, into the font's own coverage pages (GL_R8, FONT_PAGE_SIZE
// a side, packed as atlas pages are), and kept: a code point is looked up in
// a table once, so later draws cost what the atlas's glyphs cost and
// allocate nothing. A code point the font lacks comes from its fallbacks
// (font_add_fallback), tried in order; when none has it, it draws the box.
// Kerning between such glyphs comes from the same source as the atlas's,
// looked up once per pair and kept; glyphs of different faces do not kern.
// A font holds at most FONT_MAX_PAGES pages, its atlas included: past them
// a new glyph draws the box, and one line per font says so.
//
// Not here: shaping beyond pair kerning, right-to-left text, releasing fonts.
#ifndef BATCH2D_FONT_H
#define BATCH2D_FONT_H

#include <stddef.h>
#include <stdint.h>

#include <batch2d/vecmath.h>

// Glyph slots of a font: U+0020-U+007E, U+00A0-U+00FF, then the box.
#define FONT_GLYPHS 192
// The slot of the box glyph, drawn for malformed UTF-8 and missing code points.
#define FONT_BOX_GLYPH 191

// Pixel heights load_font accepts; others fail and fall back to the nearest.
#define FONT_MIN_PIXEL_HEIGHT 1
#define FONT_MAX_PIXEL_HEIGHT 256
// Largest font file load_font reads.
#define FONT_MAX_FILE_BYTES (64u << 20)
// Most bytes FreeType may hold for one load_font, on top of what it held
// before (a WOFF table can inflate to gigabytes from a small file).
#define FONT_MEMORY_BUDGET ((size_t)256 << 20)

// One glyph in the atlas. Blank glyphs (the space) have no rectangle.
typedef struct Glyph {
    int x, y;          // top-left texel of its rectangle in the atlas
    int width, height; // rectangle size in texels
    int bearing_x;     // from the pen to the rectangle's left edge
    int bearing_y;     // from the baseline up to the rectangle's top edge
    float advance;     // pen movement to the next glyph
    vec2 uv0, uv1;     // the rectangle's top-left and bottom-right, normalised
} Glyph;

// Where a font's kerning comes from: the OpenType GPOS table (read by
// shaping each pair, as text shaping would), the older kern table, or nowhere.
typedef enum FontKerningSource {
    FONT_KERNING_NONE,
    FONT_KERNING_GPOS,
    FONT_KERNING_KERN,
} FontKerningSource;

// What the rasteriser measures: the atlas image's size, the line metrics,
// the glyphs and their kerning.
typedef struct FontMetrics {
    int atlas_width;   // texels
    int atlas_height;  // texels
    float line_height; // baseline-to-baseline distance
    float ascender;    // from a line's top down to its baseline
    Glyph glyphs[FONT_GLYPHS];
    // FONT_GLYPHS x FONT_GLYPHS pen adjustments, [left slot][right slot];
    // NULL when the font has no kerning.
    float* kerning;
    FontKerningSource kerning_source; // where kerning came from

} FontMetrics;

// Side in texels of the pages glyphs rasterised after the load go into
// (smaller when GL_MAX_TEXTURE_SIZE is).
#define FONT_PAGE_SIZE 1024
// Most pages a font holds, its load-time atlas included: 16 of 1024 x 1024
// coverage texels are 16 MiB.
#define FONT_MAX_PAGES 16

struct FontGlyphs;
struct FontPageSet;

typedef struct Font {
    uint32_t atlas;            // GL_R8 coverage texture, nearest filtering: page 0
    int pixel_height;          // the size it was rasterised at, in pixels
    bool fallback;             // true: every glyph is the box
    FontMetrics metrics;       // as the rasteriser measured them, divided by density
    float density;             // atlas texels per window unit: 1 for load_font
    struct FontGlyphs* glyphs; // glyphs rasterised on demand, and the faces they come from
    struct FontPageSet* pages; // the textures of its pages
} Font;

// The font at path rasterised at pixel_height, or the box font; never NULL.
// Needs the GL context. Prints one line either way. load_font_scaled(path,
// pixel_height, 1), bit for bit.
Font* load_font(const char* path, int pixel_height);
// The same font for a display of `density` framebuffer pixels per window
// unit (window_pixel_ratio): rasterised at pixel_height * density pixels
// (rounded; 1 to 256), with its line height, ascender, advances and kerning
// divided by density, so that layout stays in window units while each
// glyph's texels land 1:1 on framebuffer pixels. A glyph's rectangle and
// bearings stay in atlas texels; drawing divides them by density and, for
// a density other than 1, puts each glyph on whole framebuffer pixels (the
// pen and baseline rounded to the nearest), which are whole pixels on
// screen under the orthographic camera at zoom 1. density must be finite
// and above 0 (an assertion otherwise).
Font* load_font_scaled(const char* path, int pixel_height, float density);

// Adds the font at path, at font's pixel height, to the fonts tried in order
// for a code point font lacks; code points that drew the box until now draw
// from it if it has them. A file that cannot be loaded (the reasons and
// budget of load_font) adds nothing. One line either way.
void font_add_fallback(Font* font, const char* path);

// Where a code point's glyph comes from.
typedef enum FontGlyphSource {
    FONT_GLYPH_BOX = -1, // no font has it (or its pages were full): the box
    FONT_GLYPH_OWN = 0,  // the font itself; fallbacks count from 1, in order added
} FontGlyphSource;

// A code point's glyph as drawing uses it, rasterised now if it is new.
typedef struct FontGlyph {
    Glyph glyph;      // rectangle in its page, bearing and advance
    int page;         // 0 (the atlas) to FONT_MAX_PAGES - 1
    uint32_t texture; // that page's texture
    int source;       // FONT_GLYPH_BOX, FONT_GLYPH_OWN or the fallback's number
} FontGlyph;
FontGlyph font_glyph(Font* font, uint32_t code_point);

// What a font holds so far.
typedef struct FontGlyphStats {
    int pages;         // its atlas and the pages opened since
    size_t rasterised; // glyphs rasterised after the load
    int fallbacks;     // fallbacks added
} FontGlyphStats;
FontGlyphStats font_glyph_stats(const Font* font);
// The texture of page `page` (0 to pages - 1).
uint32_t font_page(const Font* font, int page);

// The glyph slot of a code point: its own, or FONT_BOX_GLYPH.
inline int font_glyph_slot(uint32_t code_point)
{
    if (code_point >= 0x20 && code_point <= 0x7E)
        return (int)code_point - 0x20;
    if (code_point >= 0xA0 && code_point <= 0xFF)
        return (int)code_point - 0xA0 + 95;
    return FONT_BOX_GLYPH;
}

// The code point of a glyph slot below FONT_BOX_GLYPH.
inline uint32_t font_slot_code_point(int slot)
{
    return slot < 95 ? (uint32_t)slot + 0x20 : (uint32_t)(slot - 95) + 0xA0;
}

#endif
