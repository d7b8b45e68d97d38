// Internal: the glyphs of a font beyond its load-time atlas, rasterised the
// first time a code point is drawn or measured and kept, with no GL
// involved: where a glyph's coverage goes is the caller's (a GlyphPageSink),
// so that the fuzz target runs the whole path on its own.
//
// Glyph ids: 0 to FONT_GLYPHS - 1 are the atlas's slots (FONT_BOX_GLYPH the
// box), on page 0; later ids are glyphs rasterised on demand, each on the
// page its sink placed it on (1 and up). A table keyed by code point holds
// each code point's id once it has been looked up, so drawing a glyph seen
// before is two loads and allocates nothing.
//
// A code point goes to the first face that has it: the font's own, then its
// fallbacks in the order added. One that no face has, or whose glyph cannot
// be rendered or placed, draws the box.
#ifndef BATCH2D_FONT_GLYPHS_H
#define BATCH2D_FONT_GLYPHS_H

#include <stddef.h>
#include <stdint.h>

#include <batch2d/font.h>

#include "font_kerning.h"

// Where a rendered glyph went: its page (1 and up) and first texel there.
struct GlyphPlace {
    int page;
    int x, y;
};

enum GlyphPlaceStatus {
    GLYPH_PLACED,
    GLYPH_NO_ROOM,  // every page the font may hold is full
    GLYPH_TOO_LARGE // larger than a page
};

// Where coverage goes: place finds room for width x height texels, upload
// writes them there (rows from the top, tightly packed). page_size is the
// pages' side in texels, for texture coordinates.
struct GlyphPageSink {
    void* user;
    GlyphPlaceStatus (*place)(void* user, int width, int height, GlyphPlace* place);
    void (*upload)(void* user, const GlyphPlace* place, const unsigned char* coverage, int width,
                   int height);
    int page_size;
};

// A glyph rasterised on demand.
struct GlyphEntry {
    Glyph glyph;         // rectangle in its page, uvs normalised to the page
    int page;            // 1 and up
    int source;          // the face it came from: 0 the font's own, 1 and up its fallbacks
    uint32_t code_point; // for kerning by shaping
    uint32_t index;      // the face's glyph index
};

// A face glyphs are rasterised from.
struct GlyphFace {
    FT_Face face;
    unsigned char* bytes; // the file, which the face reads from
    FontKerningSource kerning;
    PairShaper shaper;
};

// Table pages of 256 code points each, up to U+10FFFF.
#define GLYPH_TABLE_PAGES (0x110000 / 256)
// Most kerning pairs cached; past it a pair is kerned again each time.
#define GLYPH_KERN_CACHE_MAX (1u << 18)

struct FontGlyphs {
    const FontMetrics* metrics; // the atlas's glyphs (ids below FONT_GLYPHS)
    int pixel_height;
    float density;     // window units of advances and kerning: texels over density (1 until set)
    int label_number;  // the font's lines: [Font N, path]
    const char* label; // its path, copied
    GlyphPageSink sink;
    int32_t* table[GLYPH_TABLE_PAGES]; // id + 1 per code point, 0 until looked up
    struct {
        GlyphEntry* data;
        size_t size, capacity;
    } entries;
    struct {
        GlyphFace* data;
        size_t size, capacity;
    } faces; // [0] the font's own when it has one (own_face)
    bool own_face;
    // Kerning of pairs involving an on-demand glyph, open addressing: key
    // (left id + 1) << 32 | (right id + 1), 0 empty.
    uint64_t* kern_keys;
    float* kern_values;
    size_t kern_capacity, kern_used;
    size_t rasterised;     // glyphs rendered on demand, for tests and benchmarks
    bool reported_no_room; // the line saying pages are full was printed
    bool reported_failure; // the line of the first glyph that failed was printed
};

// Starts `glyphs` for a font with the load's metrics, its face (NULL for
// the box font) and the file that face reads. Code points the atlas holds
// draw from it.
void font_glyphs_init(FontGlyphs* glyphs, const FontMetrics* metrics, FT_Face face,
                      unsigned char* bytes, int pixel_height, GlyphPageSink sink, int label_number,
                      const char* label);

// Adds a fallback face; code points that drew the box until now are looked
// up again.
void font_glyphs_add_face(FontGlyphs* glyphs, FT_Face face, unsigned char* bytes);

// Looks a code point up for the first time: rasterises it if a face has
// it, and records its id.
int font_glyphs_resolve(FontGlyphs* glyphs, uint32_t code_point);

// Frees what init, add_face and resolve made: the table, the entries, the
// kerning cache, the label, and each face with the file it reads. The
// pages the sink filled are the sink's.
void font_glyphs_release(FontGlyphs* glyphs);

// Kerning of a pair of which one id at least is an on-demand glyph.
float font_glyphs_kerning(FontGlyphs* glyphs, int left, int right);

// The id of a code point's glyph.
inline int font_glyph_id(FontGlyphs* glyphs, uint32_t code_point)
{
    if (code_point < 0x110000) {
        const int32_t* page = glyphs->table[code_point >> 8];
        if (page != NULL && page[code_point & 255] != 0)
            return page[code_point & 255] - 1;
    }
    return font_glyphs_resolve(glyphs, code_point);
}

inline const Glyph* font_glyph_of(const FontGlyphs* glyphs, int id)
{
    return id < FONT_GLYPHS ? &glyphs->metrics->glyphs[id]
                            : &glyphs->entries.data[id - FONT_GLYPHS].glyph;
}

inline int font_glyph_page(const FontGlyphs* glyphs, int id)
{
    return id < FONT_GLYPHS ? 0 : glyphs->entries.data[id - FONT_GLYPHS].page;
}

// The pen adjustment between two glyphs.
inline float font_pair_kerning(const FontGlyphs* glyphs, int left, int right)
{
    if (left < FONT_GLYPHS && right < FONT_GLYPHS) {
        const float* k = glyphs->metrics->kerning;
        return k != NULL ? k[left * FONT_GLYPHS + right] : 0.0f;
    }
    return font_glyphs_kerning((FontGlyphs*)glyphs, left, right);
}

#endif
