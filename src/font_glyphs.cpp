// Glyphs rasterised on demand: the code-point table, the faces tried in
// order, placing coverage through the sink, and the kerning of new pairs.
#include "font_glyphs.h"

#include <stdlib.h>
#include <string.h>

#include <batch2d/slibs.h>

#include "font_atlas.h"
#include "log.h"

void font_glyphs_init(FontGlyphs* glyphs, const FontMetrics* metrics, FT_Face face,
                      unsigned char* bytes, int pixel_height, GlyphPageSink sink, int label_number,
                      const char* label)
{
    memset(glyphs, 0, sizeof *glyphs);
    glyphs->metrics = metrics;
    glyphs->pixel_height = pixel_height;
    glyphs->density = 1.0f;
    glyphs->sink = sink;
    glyphs->label_number = label_number;
    const size_t length = strlen(label);
    char* copy = (char*)sl_calloc(length + 1, 1);
    memcpy(copy, label, length);
    glyphs->label = copy;
    if (face != NULL) {
        sl_append(&glyphs->faces,
                  GlyphFace{face, bytes, font_pair_kerning_source(face), PairShaper{}});
        glyphs->own_face = true;
    }
}

// Code points drawn as the box whatever the fonts hold: controls, and the
// replacement character, which malformed UTF-8 decodes to.
static bool always_box(uint32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) ||
           code_point == 0xFFFD || code_point >= 0x110000;
}

// Whether the atlas holds slot's own glyph rather than a copy of the box.
static bool atlas_has(const FontMetrics* m, int slot)
{
    const Glyph& g = m->glyphs[slot];
    const Glyph& box = m->glyphs[FONT_BOX_GLYPH];
    return !(g.width == box.width && g.height == box.height && g.x == box.x && g.y == box.y);
}

static void record(FontGlyphs* glyphs, uint32_t code_point, int id)
{
    int32_t** page = &glyphs->table[code_point >> 8];
    if (*page == NULL)
        *page = (int32_t*)sl_calloc(256, sizeof(int32_t));
    (*page)[code_point & 255] = id + 1;
}

// The first rendering failure of a font, in one line: later ones draw the
// box as quietly as the first.
static void report_failure(FontGlyphs* glyphs, uint32_t code_point, const char* reason)
{
    if (glyphs->reported_failure)
        return;
    glyphs->reported_failure = true;
    log_line(stdout, "[Font %d, %s] A glyph failed to rasterise and draws the box: U+%04X (%s)",
             glyphs->label_number, glyphs->label, (unsigned)code_point, reason);
}

// Renders code_point from face `source` into a new entry. Returns its id,
// FONT_BOX_GLYPH when it cannot be placed, or -1 when the face lacks it or
// its glyph fails (the next face may have it).
static int rasterise_entry(FontGlyphs* glyphs, size_t source, uint32_t code_point)
{
    GlyphFace* face = &glyphs->faces.data[source];
    GlyphEntry entry = {};
    unsigned char* coverage = NULL;
    const char* reason = NULL;
    const GlyphRender r = rasterise_code_point(face->face, code_point, glyphs->pixel_height,
                                               &entry.glyph, &coverage, &entry.index, &reason);
    if (r == GLYPH_MISSING)
        return -1;
    if (r == GLYPH_FAILED) {
        report_failure(glyphs, code_point, reason);
        return -1;
    }
    glyphs->rasterised++;
    Glyph& g = entry.glyph;
    // Layout in window units, as the atlas's glyphs have it.
    g.advance /= glyphs->density;
    if (g.width == 0 || g.height == 0) {
        // Blank (a space): no rectangle, only an advance.
        g.x = g.y = g.width = g.height = 0;
    } else {
        GlyphPlace place = {};
        const GlyphPlaceStatus status =
            glyphs->sink.place(glyphs->sink.user, g.width, g.height, &place);
        if (status != GLYPH_PLACED) {
            free(coverage);
            if (status == GLYPH_TOO_LARGE) {
                report_failure(glyphs, code_point, "Glyph larger than a page");
                return -1;
            }
            if (!glyphs->reported_no_room) {
                glyphs->reported_no_room = true;
                log_line(stdout,
                         "[Font %d, %s] Glyph pages full (%d of %dx%d): U+%04X and every "
                         "glyph not yet drawn draw the box",
                         glyphs->label_number, glyphs->label, FONT_MAX_PAGES,
                         glyphs->sink.page_size, glyphs->sink.page_size, (unsigned)code_point);
            }
            return FONT_BOX_GLYPH;
        }
        glyphs->sink.upload(glyphs->sink.user, &place, coverage, g.width, g.height);
        g.x = place.x;
        g.y = place.y;
        entry.page = place.page;
        // Page sides are powers of two: texel edges map exactly.
        const float side = (float)glyphs->sink.page_size;
        g.uv0 = vec2{(float)g.x / side, (float)g.y / side};
        g.uv1 = vec2{(float)(g.x + g.width) / side, (float)(g.y + g.height) / side};
    }
    free(coverage);
    entry.source = (int)source;
    entry.code_point = code_point;
    sl_append(&glyphs->entries, entry);
    return FONT_GLYPHS + (int)glyphs->entries.size - 1;
}

int font_glyphs_resolve(FontGlyphs* glyphs, uint32_t code_point)
{
    if (code_point >= 0x110000)
        return FONT_BOX_GLYPH;
    int id = -1;
    if (!always_box(code_point)) {
        const int slot = font_glyph_slot(code_point);
        const bool in_atlas = slot != FONT_BOX_GLYPH;
        if (in_atlas && glyphs->own_face && atlas_has(glyphs->metrics, slot))
            id = slot;
        // The font's own face already had its try at the atlas's code points.
        const size_t first = in_atlas && glyphs->own_face ? 1 : 0;
        for (size_t f = first; id < 0 && f < glyphs->faces.size; f++)
            id = rasterise_entry(glyphs, f, code_point);
    }
    if (id < 0)
        id = FONT_BOX_GLYPH;
    record(glyphs, code_point, id);
    return id;
}

void font_glyphs_add_face(FontGlyphs* glyphs, FT_Face face, unsigned char* bytes)
{
    sl_append(&glyphs->faces, GlyphFace{face, bytes, font_pair_kerning_source(face), PairShaper{}});
    // Code points that drew the box try the new face at their next look-up.
    for (int32_t* page : glyphs->table)
        for (int i = 0; page != NULL && i < 256; i++)
            if (page[i] == FONT_BOX_GLYPH + 1)
                page[i] = 0;
}

void font_glyphs_release(FontGlyphs* glyphs)
{
    for (int32_t*& page : glyphs->table) {
        free(page);
        page = NULL;
    }
    for (size_t i = 0; i < glyphs->faces.size; i++) {
        GlyphFace& f = glyphs->faces.data[i];
        font_release_pair_shaper(&f.shaper);
        FT_Done_Face(f.face);
        free(f.bytes);
    }
    free(glyphs->faces.data);
    free(glyphs->entries.data);
    free(glyphs->kern_keys);
    free(glyphs->kern_values);
    free((void*)glyphs->label);
    memset(glyphs, 0, sizeof *glyphs);
}

// --- kerning of new pairs ---------------------------------------------------

static inline uint64_t pair_key(int left, int right)
{
    return (uint64_t)(uint32_t)(left + 1) << 32 | (uint32_t)(right + 1);
}

static inline size_t pair_hash(uint64_t key, size_t capacity)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return (size_t)key & (capacity - 1);
}

// The slot of key in the cache: where it is, or the empty one it would go to.
static size_t find_pair(const FontGlyphs* glyphs, uint64_t key)
{
    size_t at = pair_hash(key, glyphs->kern_capacity);
    while (glyphs->kern_keys[at] != 0 && glyphs->kern_keys[at] != key)
        at = (at + 1) & (glyphs->kern_capacity - 1);
    return at;
}

// Room for one more pair, growing the cache up to its cap; false when full.
static bool pair_room(FontGlyphs* glyphs)
{
    if (glyphs->kern_capacity != 0 && (glyphs->kern_used + 1) * 2 <= glyphs->kern_capacity)
        return true;
    const size_t capacity = glyphs->kern_capacity == 0 ? 1024 : glyphs->kern_capacity * 2;
    if (capacity > GLYPH_KERN_CACHE_MAX)
        return false;
    uint64_t* old_keys = glyphs->kern_keys;
    float* old_values = glyphs->kern_values;
    const size_t old_capacity = glyphs->kern_capacity;
    glyphs->kern_keys = (uint64_t*)sl_calloc(capacity, sizeof(uint64_t));
    glyphs->kern_values = (float*)sl_calloc(capacity, sizeof(float));
    glyphs->kern_capacity = capacity;
    for (size_t i = 0; i < old_capacity; i++)
        if (old_keys[i] != 0) {
            const size_t at = find_pair(glyphs, old_keys[i]);
            glyphs->kern_keys[at] = old_keys[i];
            glyphs->kern_values[at] = old_values[i];
        }
    free(old_keys);
    free(old_values);
    return true;
}

// The face, code point and glyph index of an id that is not the box.
static void glyph_source(const FontGlyphs* glyphs, int id, int* source, uint32_t* code_point,
                         uint32_t* index)
{
    if (id < FONT_GLYPHS) {
        *source = 0;
        *code_point = font_slot_code_point(id);
        *index = FT_Get_Char_Index(glyphs->faces.data[0].face, *code_point);
        return;
    }
    const GlyphEntry& e = glyphs->entries.data[id - FONT_GLYPHS];
    *source = e.source;
    *code_point = e.code_point;
    *index = e.index;
}

float font_glyphs_kerning(FontGlyphs* glyphs, int left, int right)
{
    // The box kerns with nothing; the atlas's glyphs only come from the
    // font's own face.
    if (left == FONT_BOX_GLYPH || right == FONT_BOX_GLYPH)
        return 0.0f;
    const int left_source =
        left < FONT_GLYPHS ? 0 : glyphs->entries.data[left - FONT_GLYPHS].source;
    const int right_source =
        right < FONT_GLYPHS ? 0 : glyphs->entries.data[right - FONT_GLYPHS].source;
    // Pairs across faces do not kern.
    if (left_source != right_source || glyphs->faces.data[left_source].kerning == FONT_KERNING_NONE)
        return 0.0f;
    const uint64_t key = pair_key(left, right);
    if (glyphs->kern_capacity != 0) {
        const size_t at = find_pair(glyphs, key);
        if (glyphs->kern_keys[at] == key)
            return glyphs->kern_values[at];
    }
    int source = 0;
    uint32_t left_cp = 0, right_cp = 0, left_index = 0, right_index = 0;
    glyph_source(glyphs, left, &source, &left_cp, &left_index);
    glyph_source(glyphs, right, &source, &right_cp, &right_index);
    GlyphFace* face = &glyphs->faces.data[source];
    const float k = font_kern_pair(face->face, face->kerning, &face->shaper, left_cp, right_cp,
                                   left_index, right_index) /
                    glyphs->density;
    if (pair_room(glyphs)) {
        const size_t at = find_pair(glyphs, key);
        glyphs->kern_keys[at] = key;
        glyphs->kern_values[at] = k;
        glyphs->kern_used++;
    }
    return k;
}
